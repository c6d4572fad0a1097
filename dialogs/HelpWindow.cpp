#include "dialogs/HelpWindow.h"

#include "base/Dialogy.h"
#include "dialogs/ScreenFit.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace help {
namespace {

constexpr auto kPageRole = Qt::UserRole;
constexpr auto kAnchorRole = Qt::UserRole + 1;

QString readPage(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// The text of a piece of HTML: tags dropped, entities decoded, blanks joined.
QString plainText(const QString& html) {
    return QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
}

QString titleOf(const QString& html) {
    static const QRegularExpression re(QStringLiteral("<title>(.*?)</title>"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(html);
    return m.hasMatch() ? plainText(m.captured(1)) : QString();
}

QList<Entry> sectionsOf(const QString& page, const QString& html) {
    static const QRegularExpression re(QStringLiteral("<h2\\s+id=\"([^\"]+)\"[^>]*>(.*?)</h2>"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    QList<Entry> sections;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        sections.append({page, m.captured(1), plainText(m.captured(2)), {}});
    }
    return sections;
}

// The pages that the start page's contents list names, in its order, with the
// texts of their links.
QList<QPair<QString, QString>> listedPages(const QString& html) {
    QList<QPair<QString, QString>> pages;
    const qsizetype heading = html.indexOf(QStringLiteral("id=\"obsah\""));
    if (heading < 0)
        return pages;
    const qsizetype start = html.indexOf(QStringLiteral("<ol"), heading);
    const qsizetype end = html.indexOf(QStringLiteral("</ol>"), start);
    if (start < 0 || end < 0)
        return pages;
    static const QRegularExpression link(QStringLiteral("<li>\\s*<a\\s+href=\"([^\"#]+)\"[^>]*>(.*?)</a>"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    const QString list = html.mid(start, end - start);
    for (auto it = link.globalMatch(list); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        pages.append({m.captured(1), plainText(m.captured(2))});
    }
    return pages;
}

} // namespace

QString guideFolder(const QString& programDir) {
    return programDir + QStringLiteral("napoveda/");
}

QString startPage() {
    return QStringLiteral("index.html");
}

QList<Entry> readContents(const QString& folder) {
    QList<Entry> entries;
    const QString start = readPage(folder + startPage());
    if (start.isEmpty())
        return entries;
    entries.append({startPage(), QString(), QStringLiteral("Úvod"), sectionsOf(startPage(), start)});
    for (const auto& [page, text] : listedPages(start)) {
        const QString html = readPage(folder + page);
        if (html.isEmpty())
            continue;
        entries.append({page, QString(), text.isEmpty() ? titleOf(html) : text, sectionsOf(page, html)});
    }
    return entries;
}

} // namespace help

namespace {

// The guide's pictures are as large as the windows they show; one wider than
// the page is made to fit, smoothly, rather than drawn in part.
class GuideBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override {
        QVariant resource = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::ImageResource)
            return resource;
        QImage image;
        if (resource.typeId() == QMetaType::QByteArray)
            image.loadFromData(resource.toByteArray());
        else if (resource.typeId() == QMetaType::QImage)
            image = resource.value<QImage>();
        else
            return resource;
        const int room = qMax(320, viewport()->width() - 2 * int(document()->documentMargin()) - 16);
        if (image.isNull() || image.width() <= room)
            return resource;
        return image.scaledToWidth(room, Qt::SmoothTransformation);
    }
};

} // namespace

HelpWindow::HelpWindow(const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window), folder_(folder) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Nápověda – Ordovan"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    column->addWidget(tools);

    auto* split = new QSplitter(this);
    contents_ = new QTreeWidget(split);
    contents_->setObjectName(QStringLiteral("Obsah"));
    contents_->setHeaderLabel(QStringLiteral("Obsah"));
    contents_->header()->setSectionsClickable(false);
    browser_ = new GuideBrowser(split);
    browser_->setObjectName(QStringLiteral("Stranka"));
    // Links are followed here: pages of the guide in the window, the rest outside.
    browser_->setOpenLinks(false);
    split->addWidget(contents_);
    split->addWidget(browser_);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 800});
    column->addWidget(split, 1);

    QAction* back = tools->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Zpět"));
    back->setObjectName(QStringLiteral("Zpet"));
    back->setShortcut(QKeySequence::Back);
    back->setToolTip(QStringLiteral("Zpět na předchozí stránku (Alt+šipka vlevo)"));
    back->setEnabled(false);
    QAction* forward =
        tools->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Vpřed"));
    forward->setObjectName(QStringLiteral("Vpred"));
    forward->setShortcut(QKeySequence::Forward);
    forward->setToolTip(QStringLiteral("Znovu na stránku, ze které jste se vrátili (Alt+šipka vpravo)"));
    forward->setEnabled(false);
    QAction* home = tools->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Úvod"));
    home->setObjectName(QStringLiteral("Uvod"));
    home->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    home->setToolTip(QStringLiteral("Úvodní stránka s obsahem nápovědy (Alt+Home)"));
    connect(back, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(home, &QAction::triggered, this, [this] { showPage(help::startPage()); });
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::linkClicked);
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::followSource);
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    for (const help::Entry& e : help::readContents(folder_)) {
        auto* item = new QTreeWidgetItem(contents_, {e.title});
        item->setData(0, help::kPageRole, e.page);
        for (const help::Entry& s : e.sections) {
            auto* section = new QTreeWidgetItem(item, {s.title});
            section->setData(0, help::kPageRole, s.page);
            section->setData(0, help::kAnchorRole, s.anchor);
        }
    }
    // The keyboard moves through the contents as the mouse does.
    connect(contents_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { entryChosen(item); });
    connect(contents_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { entryChosen(item); });
}

QUrl HelpWindow::pageUrl(const QString& page, const QString& anchor) const {
    QUrl url = QUrl::fromLocalFile(folder_ + page);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return url;
}

void HelpWindow::showPage(const QString& page, const QString& anchor) {
    browser_->setSource(pageUrl(page, anchor));
}

void HelpWindow::entryChosen(QTreeWidgetItem* item) {
    if (!item || syncing_)
        return;
    const QString page = item->data(0, help::kPageRole).toString();
    const QString anchor = item->data(0, help::kAnchorRole).toString();
    const QUrl target = pageUrl(page, anchor);
    if (target.adjusted(QUrl::RemoveFragment) == browser_->source().adjusted(QUrl::RemoveFragment)) {
        // The page is shown already: only its place changes.
        if (anchor.isEmpty())
            browser_->verticalScrollBar()->setValue(0);
        else
            browser_->scrollToAnchor(anchor);
        return;
    }
    browser_->setSource(target);
}

void HelpWindow::linkClicked(const QUrl& link) {
    const QUrl url = browser_->source().resolved(link);
    // The guide's pages, and the reference pages (Markdown) it links to, show here.
    if (url.isLocalFile() && (url.fileName().endsWith(QStringLiteral(".html")) ||
                              url.fileName().endsWith(QStringLiteral(".md")))) {
        browser_->setSource(url);
        return;
    }
    // A web or mail address, or a file of another kind.
    ShellOpen(url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString(), QString());
}

void HelpWindow::followSource(const QUrl& url) {
    // The start page's own title says it is the help; the others say so in front.
    const QString title = browser_->documentTitle();
    const QString page = url.fileName();
    if (title.isEmpty())
        setWindowTitle(QStringLiteral("Nápověda – Ordovan"));
    else if (page == help::startPage())
        setWindowTitle(title);
    else
        setWindowTitle(QStringLiteral("Nápověda – ") + title);
    const QString anchor = url.fragment();
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < contents_->topLevelItemCount() && !found; ++i) {
        QTreeWidgetItem* item = contents_->topLevelItem(i);
        if (item->data(0, help::kPageRole).toString() != page)
            continue;
        found = item;
        for (int j = 0; j < item->childCount(); ++j)
            if (!anchor.isEmpty() && item->child(j)->data(0, help::kAnchorRole).toString() == anchor)
                found = item->child(j);
    }
    if (!found)
        return;
    syncing_ = true;
    if (found->parent())
        found->parent()->setExpanded(true);
    else
        found->setExpanded(true);
    contents_->setCurrentItem(found);
    contents_->scrollToItem(found);
    syncing_ = false;
}

void ShowHelp(const QString& programDir, std::unique_ptr<HelpWindow>& window) {
    if (!window) {
        const QString folder = help::guideFolder(programDir);
        const QString first = folder + help::startPage();
        if (!QFileInfo(first).isFile()) {
            InfoBox(QStringLiteral("Nápověda nebyla nalezena: ve složce programu chybí soubor \"") +
                    QDir::toNativeSeparators(first) + QStringLiteral("\". Nainstalujte program znovu."));
            return;
        }
        window = std::make_unique<HelpWindow>(folder);
        const QRect area = screenfit::availableArea(window.get());
        window->resize(qMin(1180, area.width() * 85 / 100), qMin(880, area.height() * 88 / 100));
        screenfit::centreOnScreen(window.get());
        window->show();
        // After showing, so that the pictures are fitted to the page's real width.
        window->showPage(help::startPage());
    } else {
        window->show();
    }
    window->raise();
    window->activateWindow();
}
