#include "dialogs/AboutDialog.h"

#include "base/Dialogy.h"
#include "base/TextRoutines.h"
#include "dialogs/PlainText.h"
#include "dialogs/ScreenFit.h"
#include "printcalls/Report.h"
#include "version.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>

namespace about {

QString homePageAddress() {
    return QStringLiteral(ORDOVAN_HOME_PAGE).trimmed();
}
QString siteAddress(const QString& address) {
    QString site = address;
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    site.remove(scheme);
    while (site.endsWith(u'/'))
        site.chop(1);
    return site;
}
QString releaseDate() {
    return BuildDateText();
}
QString licenceName() {
    return QStringLiteral("MIT");
}
QColor captionColor() {
    return QColor(120, 145, 177);
}

} // namespace about

namespace {

// The web site's link: maroon and underlined, the underline gone while the
// pointer rests on it; a click opens the site in the browser.
class LinkLabel : public QLabel {
public:
    LinkLabel(const QString& text, const QString& address, QWidget* parent)
        : QLabel(text, parent), address_(address) {
        setTextFormat(Qt::PlainText);
        setCursor(Qt::PointingHandCursor);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, QColor(128, 0, 0));
        setPalette(p);
        setUnderline(true);
    }

protected:
    void enterEvent(QEnterEvent* e) override {
        setUnderline(false);
        QLabel::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        setUnderline(true);
        QLabel::leaveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            ShellOpen(address_, QString());
        QLabel::mouseReleaseEvent(e);
    }

private:
    void setUnderline(bool on) {
        QFont f = font();
        f.setUnderline(on);
        setFont(f);
    }

    QString address_;
};

QLabel* label(QWidget* parent, const QString& name, const QString& text, int left, int top) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->move(left, top);
    l->adjustSize();
    return l;
}

} // namespace

QDialog* createAboutDialog(bool appendTitle, const QColor& captionColor, const QString& version,
                           const QString& releaseDate, const QString& printModuleVersion,
                           const QString& licence, QWidget* parent, const QString& homePage) {
    auto* w = new QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    w->setObjectName(QStringLiteral("AboutDialog"));
    w->setWindowTitle(appendTitle ? QStringLiteral("O programu ") + dialogy::applicationTitle()
                                  : QStringLiteral("O programu"));
    w->setFixedSize(about::kClientWidth, about::kClientHeight);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    screenfit::centreOnScreen(w);

    struct Row {
        int top;
        QString caption;
        QString value;
    };
    const Row rows[] = {
        {24, QStringLiteral("Verze programu:"), version + QStringLiteral("     ") + releaseDate},
        {48, QStringLiteral("Verze tiskového modulu:"), QStringLiteral("PM01  ") + printModuleVersion},
        {72, QStringLiteral("Licence:"), licence},
        {96, QStringLiteral("Vývoj:"), QStringLiteral("Projekt Ordovan")},
        {120, QStringLiteral("Nápověda:"), QStringLiteral("klávesa F1 v hlavním okně")},
        {144, QStringLiteral("Poděkování:"), QStringLiteral("Qt 6 a SQLite 3")},
    };
    // The layout's columns are fixed: the window's font is made small enough
    // (the toolkit's 8 points where the desktop's font is larger) for the
    // widest bold caption to end before the values begin.
    QFont windowFont = w->font();
    QFont captionFont = windowFont;
    captionFont.setBold(true);
    const QString widest = QStringLiteral("Verze tiskového modulu:");
    while (QFontMetrics(captionFont).horizontalAdvance(widest) > 216 - 56 - 6 &&
           captionFont.pointSizeF() > 6) {
        windowFont.setPointSizeF(windowFont.pointSizeF() - 0.5);
        captionFont.setPointSizeF(windowFont.pointSizeF());
    }
    w->setFont(windowFont);
    auto caption = [&](int row, const QString& text, int top) {
        QLabel* l = label(w, QStringLiteral("La_Popis%1").arg(row), text, 56, top);
        l->setFont(captionFont);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, captionColor);
        l->setPalette(p);
        l->adjustSize();
    };
    int n = 0;
    for (const Row& r : rows) {
        ++n;
        caption(n, r.caption, r.top);
        label(w, QStringLiteral("La_Hodnota%1").arg(n), r.value, 216, r.top);
    }
    // The web site's row only when the build names a site.
    if (!homePage.isEmpty()) {
        caption(7, QStringLiteral("Domovská stránka:"), 168);
        auto* link = new LinkLabel(about::siteAddress(homePage), homePage, w);
        link->setObjectName(QStringLiteral("La_Hodnota7"));
        link->move(216, 168);
        link->adjustSize();
    }

    auto* ok = new QPushButton(QStringLiteral("Ok"), w);
    ok->setObjectName(QStringLiteral("Tl_Ok"));
    ok->setGeometry(376, 196, 75, 25);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, w, &QDialog::reject);
    return w;
}

void AboutDialog(bool appendTitle, const QColor& captionColor, const QString& version,
                 const QString& releaseDate, const QString& printModuleVersion, const QString& licence,
                 QWidget* parent) {
    std::unique_ptr<QDialog> w(createAboutDialog(appendTitle, captionColor, version, releaseDate,
                                                 printModuleVersion, licence, parent));
    w->exec();
}

void addBookLine(QDialog* window, const QString& bookPath) {
    const QString text = QStringLiteral("Kniha: ") + QDir::toNativeSeparators(bookPath);
    const QString shown = QStringLiteral("Kniha: ") + pathFromHome(bookPath);
    auto* line = new QLabel(window);
    line->setObjectName(QStringLiteral("La_Kniha"));
    line->setTextFormat(Qt::PlainText);
    // From the rows' left edge to just before Tl_Ok, level with its text.
    constexpr int left = 56;
    constexpr int width = 376 - 8 - left;
    line->setText(line->fontMetrics().elidedText(shown, Qt::ElideMiddle, width));
    line->setToolTip(dialogy::plainToolTip(text));
    line->setGeometry(left, 196, width, 25);
    line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void ShowAboutWindow(const QString& programDir, const QString& bookPath, QWidget* parent) {
    const QString version = ExeVersionText();
    QString moduleVersion;
    PrintModuleVersion(programDir, moduleVersion);
    std::unique_ptr<QDialog> w(createAboutDialog(true, about::captionColor(), version, about::releaseDate(),
                                                 moduleVersion, about::licenceName(), parent));
    addBookLine(w.get(), bookPath);
    w->exec();
}

void OpenHomePage(const QString& address) {
    if (!address.isEmpty())
        ShellOpen(address, QString());
}
