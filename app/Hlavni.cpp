#include "app/Hlavni.h"

#include "dialogs/Dialogy.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QScreen>
#include <QStatusBar>

THlavni::THlavni(const QString& programDir, QWidget* parent) : QMainWindow(parent), ProgramDir(programDir) {
    setObjectName(QStringLiteral("Hlavni"));
    buildLayout();
    started_ = startUp();
}

THlavni::~THlavni() = default;

QString THlavni::iniPath() const {
    return settings::iniPath(ProgramDir);
}

QString THlavni::databasePath() const {
    return ProgramDir + QStringLiteral("Ordovan") + QStringLiteral(".mdb");
}

QString THlavni::bookTableFor(int typProstredi) {
    switch (typProstredi) {
    case 0:
        return QStringLiteral("FDosle");
    case 1:
        return QStringLiteral("FOdeslane");
    default:
        return QString();
    }
}

QString THlavni::bookLabelFor(int typProstredi) {
    switch (typProstredi) {
    case 0:
        return QStringLiteral("Došlé faktury");
    case 1:
        return QStringLiteral("Odeslané faktury");
    default:
        return QString();
    }
}

void THlavni::buildLayout() {
    setMinimumSize(kMinimumSize);
    resize(kDesignedSize);
    setCentralWidget(new QWidget(this));
    auto* panel = new QWidget(this);
    panel->setFixedHeight(34);
    auto* row = new QHBoxLayout(panel);
    La_TypProstredi = new QLabel(panel);
    La_TypProstredi->setObjectName(QStringLiteral("La_TypProstredi"));
    row->addWidget(La_TypProstredi);
    row->addStretch(1);
    statusBar()->addWidget(panel, 1);
    statusBar()->setSizeGripEnabled(false);
}

void THlavni::fatal(const QString& caption, const QString& message) {
    WarningBox(caption, message);
    QCoreApplication::exit(1);
}

bool THlavni::startUp() {
    QCoreApplication::setApplicationName(QStringLiteral("Ordovan"));

    INI = settings::readTINI(iniPath());

    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect(0, 0, 1024, 768);
    if (INI.UkladatFrm) {
        // Stored values are applied as they are; the minimum size still holds.
        const QRect g = settings::readWindowGeometry(iniPath(), QRect(QPoint(0, 0), size()));
        move(g.topLeft());
        resize(g.size());
    } else {
        move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
    }
    EditaceLeft = (screen.width() - kEditaceSize.width()) / 2;
    EditaceTop = (screen.height() - kEditaceSize.height()) / 2;

    setWindowTitle(INI.NazevSubjektu.isEmpty() ? QStringLiteral("Ordovan")
                                               : QStringLiteral("Ordovan - ") + INI.NazevSubjektu);
    // A TypProstredi that names no book (only a hand-edited file has one)
    // falls back to the received book; the file is not rewritten.
    if (bookTableFor(INI.TypProstredi).isEmpty())
        INI.TypProstredi = 0;
    BookTable = bookTableFor(INI.TypProstredi);
    La_TypProstredi->setText(bookLabelFor(INI.TypProstredi));

    const QString dbPath = databasePath();
    if (!QFileInfo(dbPath).isFile()) {
        if (!Database::writeEmptyDatabase(dbPath) || !QFileInfo(dbPath).isFile()) {
            fatal(QString(), QStringLiteral("Nebyl nalezen soubor databáze \"") + dbPath +
                                 QStringLiteral("\" a pokus o jeho nové založení selhal.") +
                                 QStringLiteral("\r\n") + QStringLiteral("Aplikace bude ukončena."));
            return false;
        }
    }
    try {
        connection_.open(dbPath);
    } catch (const DbError&) {
        fatal(QString(), QStringLiteral("Selhalo připojení k databázi. Aplikace bude ukončena."));
        return false;
    }
    for (const QString& table : {QStringLiteral("FDosle"), QStringLiteral("FOdeslane")}) {
        if (!connection_.bookTableExists(table) && !connection_.createBookTable(table)) {
            fatal(
                QStringLiteral("Upozornění"),
                QStringLiteral("Databáze neobsahuje tabulku \"") + table +
                    QStringLiteral("\" a pokus o založení této tabulky se nezdařil. Aplikace bude ukončena. "
                                   "Kontaktujte autora programu."));
            return false;
        }
    }
    return true;
}
