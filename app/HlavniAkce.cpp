// The main window's command table, its menu and tool bar, and the commands
// that the main window carries out itself. Commands of the other rooms are
// one call into their room.

#include "app/Hlavni.h"
#include "app/ImageList.h"
#include "app/WindowHosts.h"
#include "backup/BackupProgress.h"
#include "backup/ObnovitZalohu_f.h"
#include "base/BookProfile.h"
#include "base/Dialogy.h"
#include "base/ErrorReport.h"
#include "base/Formats.h"
#include "base/TextRoutines.h"
#include "db/BookCopy.h"
#include "db/RecordSet.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/HelpWindow.h"
#include "dialogs/InputDialogs.h"
#include "dialogs/PeriodDialog.h"
#include "editing/BookModel.h"
#include "editing/Editace_f.h"
#include "export/ExportCommand.h"
#include "printcalls/Report.h"
#include "search/FindInColumn.h"
#include "search/Hledat_f.h"
#include "settings/Nastaveni_f.h"
#include "settings/Settings.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace {

struct Command {
    QAction* THlavni::*action;
    const char* name;
    const char16_t* caption;
    const char16_t* hint;
    QKeySequence shortcut;
    int picture; // -1: none
    void (THlavni::*execute)();
};

} // namespace

void THlavni::buildCommands() {
    const Command table[] = {
        {&THlavni::Akce_KopirovatZaznam, "Akce_KopirovatZaznam", u"&Kopírovat záznam", u"Kopírovat záznam",
         QKeySequence(Qt::CTRL | Qt::Key_C), 5, &THlavni::Akce_KopirovatZaznamExecute},
        {&THlavni::Akce_Hledat, "Akce_Hledat", u"&Hledat", u"Hledat", QKeySequence(Qt::CTRL | Qt::Key_F), 6,
         &THlavni::Akce_HledatExecute},
        {&THlavni::Akce_HledatDalsi, "Akce_HledatDalsi", u"Hledat &další", u"Hledat další výskyty výrazu",
         QKeySequence(Qt::Key_F3), 7, &THlavni::Akce_HledatDalsiExecute},
        {&THlavni::Akce_PrechodNaZaznam, "Akce_PrechodNaZaznam", u"&Přechod na záznam", u"Přechod na záznam",
         QKeySequence(Qt::CTRL | Qt::Key_G), 8, &THlavni::Akce_PrechodNaZaznamExecute},
        {&THlavni::Akce_NaZacatek, "Akce_NaZacatek", u"&První záznam", u"Přechod na první záznam",
         QKeySequence(), 14, &THlavni::Akce_NaZacatekExecute},
        {&THlavni::Akce_Vzad, "Akce_Vzad", u"Př&edchozí záznam", u"Přechod na předchozí záznam",
         QKeySequence(), 15, &THlavni::Akce_VzadExecute},
        {&THlavni::Akce_Vpred, "Akce_Vpred", u"Násle&dující záznam", u"Přechod na následující záznam",
         QKeySequence(), 16, &THlavni::Akce_VpredExecute},
        {&THlavni::Akce_NaKonec, "Akce_NaKonec", u"Pos&lední záznam", u"Přechod na poslední záznam",
         QKeySequence(), 17, &THlavni::Akce_NaKonecExecute},
        {&THlavni::Akce_Novy, "Akce_Novy", u"&Nový záznam", u"Nový záznam", QKeySequence(Qt::Key_Insert), 11,
         &THlavni::Akce_NovyExecute},
        {&THlavni::Akce_Edit, "Akce_Edit", u"&Oprava záznamu", u"Oprava záznamu",
         QKeySequence(Qt::SHIFT | Qt::Key_Insert), 12, &THlavni::Akce_EditExecute},
        {&THlavni::Akce_Smazat, "Akce_Smazat", u"&Smazat záznam", u"Smazat záznam",
         QKeySequence(Qt::SHIFT | Qt::Key_Delete), 13, &THlavni::Akce_SmazatExecute},
        {&THlavni::Akce_Sestava01, "Akce_Sestava01", u"&Základní přehled", u"Základní přehled",
         QKeySequence(), 2, &THlavni::Akce_SestavaExecute},
        {&THlavni::Akce_Sestava02, "Akce_Sestava02", u"&Rozšířený přehled", u"Rozšířený přehled",
         QKeySequence(), 2, &THlavni::Akce_SestavaExecute},
        {&THlavni::Akce_Sestava03, "Akce_Sestava03", u"&Neuhrazené faktury", u"Neuhrazené faktury",
         QKeySequence(), 2, &THlavni::Akce_SestavaExecute},
        {&THlavni::Akce_SestavaObdobi, "Akce_SestavaObdobi", u"&Přehled za období…", u"Přehled za období",
         QKeySequence(), 2, &THlavni::Akce_SestavaObdobiExecute},
        {&THlavni::Akce_Export, "Akce_Export", u"&Export databáze", u"Export databázové tabulky",
         QKeySequence(), 1, &THlavni::Akce_ExportExecute},
        {&THlavni::Akce_Import, "Akce_Import", u"&Import…", u"Import záznamů ze souboru do knihy faktur",
         QKeySequence(), -1, &THlavni::Akce_ImportExecute},
        {&THlavni::Akce_NacistEFakturu, "Akce_NacistEFakturu", u"Načíst e-&fakturu…",
         u"Načíst e-fakturu (ISDOC, evropskou e-fakturu nebo PDF s ní) jako nový záznam knihy",
         QKeySequence(), -1, &THlavni::Akce_NacistEFakturuExecute},
        {&THlavni::Akce_UlozitKopii, "Akce_UlozitKopii", u"&Uložit kopii knihy…",
         u"Uložit kopii knihy faktur do zvoleného souboru, například na USB disk", QKeySequence(), -1,
         &THlavni::Akce_UlozitKopiiExecute},
        {&THlavni::Akce_ObnovitZalohu, "Akce_ObnovitZalohu", u"&Obnovit ze zálohy…",
         u"Obnovit knihu faktur ze zálohy", QKeySequence(), -1, &THlavni::Akce_ObnovitZalohuExecute},
        {&THlavni::Akce_Nastaveni, "Akce_Nastaveni", u"&Nastavení prostředí", u"Nastavení prostředí",
         QKeySequence(), 19, &THlavni::Akce_NastaveniExecute},
        {&THlavni::Akce_ZmenaTabulkaDB, "Akce_ZmenaTabulkaDB", u"&Změna knihy faktur", u"Změna knihy faktur",
         QKeySequence(), 25, &THlavni::Akce_ZmenaTabulkaDBExecute},
        {&THlavni::Akce_Napoveda, "Akce_Napoveda", u"&Podrobná nápověda", u"Podrobná nápověda",
         QKeySequence(Qt::Key_F1), 20, &THlavni::Akce_NapovedaExecute},
        {&THlavni::Akce_Domu, "Akce_Domu", u"Ordovan - &domovská stránka", u"Ordovan - domovská stránka",
         QKeySequence(), -1, &THlavni::Akce_DomuExecute},
        {&THlavni::Akce_OProgramu, "Akce_OProgramu", u"&O programu", u"O programu", QKeySequence(), -1,
         &THlavni::Akce_OProgramuExecute},
        {&THlavni::Akce_KonecProgramu, "Akce_KonecProgramu", u"&Konec", u"Ukončení programu",
         QKeySequence(Qt::CTRL | Qt::Key_Q), 4, &THlavni::Akce_KonecProgramuExecute},
    };
    for (const Command& c : table) {
        auto* a = new QAction(QString::fromUtf16(c.caption), this);
        a->setObjectName(QLatin1String(c.name));
        a->setToolTip(QString::fromUtf16(c.hint));
        a->setStatusTip(QString::fromUtf16(c.hint));
        a->setShortcut(c.shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
        if (c.picture >= 0)
            a->setIcon(ImageList1(c.picture));
        // The slot boundary: a command's failure is reported here and goes no further.
        connect(a, &QAction::triggered, this,
                [this, execute = c.execute] { dialogy::reportErrors([&] { (this->*execute)(); }); });
        this->*c.action = a;
        addAction(a);
    }
    Akce_Sestava01->setData(1);
    Akce_Sestava02->setData(2);
    Akce_Sestava03->setData(3);
    // A program whose build names no web site offers no command that would lead nowhere.
    Akce_Domu->setVisible(!about::homePageAddress().isEmpty());
}

void THlavni::buildMenusAndToolBar() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto menu = [bar](const char* name, const QString& title) {
        QMenu* m = bar->addMenu(title);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    QMenu* soubor = menu("HMenu_Soubor", QStringLiteral("&Soubor"));
    soubor->addAction(Akce_Export);
    soubor->addAction(Akce_Import);
    soubor->addAction(Akce_NacistEFakturu);
    soubor->addSeparator();
    QMenu* tisk = soubor->addMenu(ImageList1(3), QStringLiteral("&Tisk"));
    tisk->setObjectName(QStringLiteral("HMenu_Tisk"));
    tisk->addAction(Akce_Sestava01);
    tisk->addAction(Akce_Sestava02);
    tisk->addAction(Akce_Sestava03);
    tisk->addSeparator();
    tisk->addAction(Akce_SestavaObdobi);
    soubor->addSeparator();
    soubor->addAction(Akce_UlozitKopii);
    soubor->addAction(Akce_ObnovitZalohu);
    soubor->addSeparator();
    soubor->addAction(Akce_KonecProgramu);

    QMenu* upravy = menu("HMenu_Upravy", QStringLiteral("Úpr&avy"));
    upravy->addAction(Akce_KopirovatZaznam);
    upravy->addSeparator();
    upravy->addAction(Akce_Hledat);
    upravy->addAction(Akce_HledatDalsi);
    upravy->addSeparator();
    upravy->addAction(Akce_PrechodNaZaznam);

    QMenu* data = menu("HMenu_Data", QStringLiteral("&Data"));
    data->addActions({Akce_Novy, Akce_Edit, Akce_Smazat});
    data->addSeparator();
    data->addActions({Akce_NaZacatek, Akce_Vzad, Akce_Vpred, Akce_NaKonec});

    QMenu* nastroje = menu("HMenu_Nastroje", QStringLiteral("&Nástroje"));
    nastroje->addActions({Akce_Nastaveni, Akce_ZmenaTabulkaDB});

    QMenu* napoveda = menu("HMenu_Napoveda", QStringLiteral("Nápo&věda"));
    napoveda->addActions({Akce_Napoveda, Akce_Domu});
    napoveda->addSeparator();
    napoveda->addAction(Akce_OProgramu);

    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar1->setIconSize(QSize(24, 24));
    ToolBar1->addAction(Akce_KonecProgramu);
    ToolBar1->addSeparator();
    PMenu_Tisk = new QMenu(this);
    PMenu_Tisk->setObjectName(QStringLiteral("PMenu_Tisk"));
    PMenu_Tisk->addAction(Akce_Sestava01);
    PMenu_Tisk->addAction(Akce_Sestava02);
    PMenu_Tisk->addAction(Akce_Sestava03);
    PMenu_Tisk->addSeparator();
    PMenu_Tisk->addAction(Akce_SestavaObdobi);
    TB_Tisk = new QToolButton(ToolBar1);
    TB_Tisk->setObjectName(QStringLiteral("TB_Tisk"));
    TB_Tisk->setText(QStringLiteral("Tisk"));
    TB_Tisk->setToolTip(QStringLiteral("Tisk"));
    TB_Tisk->setIcon(ImageList1(3));
    connect(TB_Tisk, &QToolButton::clicked, this, &THlavni::TB_TiskClick);
    ToolBar1->addWidget(TB_Tisk)->setText(TB_Tisk->text());
    ToolBar1->addSeparator();
    ToolBar1->addActions({Akce_KopirovatZaznam, Akce_Hledat, Akce_HledatDalsi, Akce_PrechodNaZaznam});
    ToolBar1->addSeparator();
    ToolBar1->addActions({Akce_Novy, Akce_Edit, Akce_Smazat});
    ToolBar1->addSeparator();
    ToolBar1->addActions({Akce_NaZacatek, Akce_Vzad, Akce_Vpred, Akce_NaKonec});
    ToolBar1->addSeparator();
    ToolBar1->addActions({Akce_Nastaveni, Akce_ZmenaTabulkaDB});
    ToolBar1->addSeparator();
    ToolBar1->addAction(Akce_Napoveda);
}

// ---- Record commands ----

QString THlavni::recordClipboardText() const {
    const RecordSet& rs = session_->records();
    QStringList lines;
    for (int i = 1; i < kFieldCount; ++i) {
        const Field f = static_cast<Field>(i);
        const QVariant v = rs.value(f);
        QString text;
        if (f == Field::Celkem)
            text = formats::amountCopy(v.toLongLong(), INI.Mena);
        else if (isDateField(f))
            text = formats::dateCopy(v.toDate());
        else
            text = v.toString();
        // Each value goes with the title of the column that shows its field,
        // wherever the user has dragged that column.
        lines.append(model_->title(BookModel::columnOfField(f)) + QStringLiteral(": ") + text);
    }
    return lines.join(QStringLiteral("\r\n"));
}

void THlavni::Akce_KopirovatZaznamExecute() {
    QGuiApplication::clipboard()->setText(recordClipboardText());
}

void THlavni::Akce_SmazatExecute() {
    // The record the question names is the one deleted, by its key: while the
    // question is open another workstation's change can move the grid.
    const qint64 id = session_->records().bookmark();
    const QString cislo = session_->records().value(Field::Cislo).toString();
    if (AskBox(QStringLiteral("Varování"),
               QStringLiteral("Opravdu chcete odstranit záznam \"") + cislo + QStringLiteral("\" ?"),
               2) != dialogy::Yes)
        return;
    if (id == 0) {
        session_->records().remove();
        return;
    }
    if (!session_->records().removeRecord(id))
        InfoBox(QStringLiteral("Záznam „") + cislo +
                QStringLiteral("“ už v knize není: mezitím ho odstranil jiný uživatel."));
}

void THlavni::Akce_NaZacatekExecute() {
    session_->records().first();
}

void THlavni::Akce_VzadExecute() {
    session_->records().prior();
}

void THlavni::Akce_VpredExecute() {
    session_->records().next();
}

void THlavni::Akce_NaKonecExecute() {
    session_->records().last();
}

void THlavni::Akce_PrechodNaZaznamExecute() {
    const int p = session_->records().recNo();
    const int n = session_->records().recordCount();
    int chosen = p;
    if (InputNumberDialog(chosen, 1, n, QStringLiteral("Přejít na záznam ..."),
                          QStringLiteral("Zadejte pořadí záznamu od 1 do ") + QString::number(n)))
        session_->records().moveTo(chosen);
}

void THlavni::Akce_KonecProgramuExecute() {
    close();
}

// ---- The book switch ----

void THlavni::Akce_ZmenaTabulkaDBExecute() {
    int index = INI.TypProstredi;
    QStringList items;
    for (const BookProfile& book : bookProfiles())
        items.append(book.choiceItem);
    if (!ChoiceDialog(items, index, QString(), QStringLiteral("Vyberte knihu faktur")) ||
        index == INI.TypProstredi)
        return;
    switchToBook(index);
}

void THlavni::switchToBook(int index) {
    // A choice that cannot be saved is not made: the message tells why, and
    // the book shown stays the one the settings name.
    settings::writeTypProstredi(iniPath(), index);
    INI.TypProstredi = index;
    BookTable = currentBook().table;
    OpenBook();
    showFigures();
    La_TypProstredi->setText(currentBook().label);
}

// ---- Commands of the other rooms ----

void THlavni::Akce_NovyExecute() {
    EditaceNovyZaznam(*this);
}

void THlavni::Akce_EditExecute() {
    EditaceOpravaZaznamu(*this);
}

void THlavni::Akce_HledatExecute() {
    THledat window(searchHost(), this);
    window.exec();
}

void THlavni::Akce_HledatDalsiExecute() {
    if (HledParam.SearchText.isEmpty())
        return;
    if (!FindInColumn(session_->records(), HledParam.SearchField, HledParam.SearchText, HledParam.WholeValue))
        InfoBox(QStringLiteral("Hledaný výraz: ") + HledParam.SearchText + QStringLiteral(" nebyl nalezen."));
}

void THlavni::Akce_SestavaExecute() {
    const auto* action = qobject_cast<const QAction*>(sender());
    RunBookReport(ProgramDir, INI, La_TypProstredi->text(), session_->connection(),
                  action ? action->data().toInt() : 0, session_->clock().today());
}

void THlavni::Akce_SestavaObdobiExecute() {
    if (!PeriodDialog(periodChoice_, currentBookSettings().dateCaptions, today_))
        return;
    RunPeriodReport(ProgramDir, INI, La_TypProstredi->text(), session_->connection(), periodChoice_,
                    session_->clock().today());
}

void THlavni::Akce_ExportExecute() {
    SaveDialog1.ExportBook(
        this, session_->connection(), BookTable, session_->records().isOpen(),
        session_->records().recordCount(),
        exportcommand::proposedName(INI.TypProstredi, TodayStamp(session_->clock().today())));
}

// The chosen copy replaces the book after a question; the book as it was is
// itself copied first, so the step can be undone from the same window.
void THlavni::Akce_ObnovitZalohuExecute() {
    if (session_->connection().isServer()) {
        InfoBox(QStringLiteral("Kniha faktur je na databázovém serveru. Zálohy a jejich obnovení zajišťuje "
                               "správce serveru (pg_dump a pg_restore)."));
        return;
    }
    session_->connection().refuseWhileHeld();
    QString copy;
    QDateTime made;
    bool outside = false;
    {
        TObnovitZalohu window(databasePath(), INI.Mena, this, copyOpenDialog_);
        if (window.exec() != QDialog::Accepted || window.chosenCopy().isEmpty())
            return;
        copy = window.chosenCopy();
        made = window.chosenMade();
        outside = window.chosenIsOutside();
    }
    // A copy kept elsewhere is named, so that the question says which file replaces the book.
    const QString which = outside ? QStringLiteral(" „%1“").arg(QDir::toNativeSeparators(copy)) : QString();
    if (AskBox(QStringLiteral("Varování"),
               QStringLiteral("Opravdu chcete knihu faktur nahradit zálohou%3 z %1 %2?\r\nSoučasná kniha se "
                              "předtím uloží jako další záloha.")
                   .arg(formats::dateDisplay(made.date()), made.time().toString(QStringLiteral("HH:mm:ss")),
                        which),
               2) != dialogy::Yes)
        return;
    // The day's copy gives way: the copy made now holds the book as it is.
    dailyBackup_.reset();
    La_Zaloha->hide();
    if (!backupBeforeChange(QStringLiteral("Kniha proto nebyla obnovena ze zálohy a zůstala beze změny.")))
        return;
    const QString book = databasePath();
    session_->records().close();
    session_->connection().close();
    QString error;
    QString details;
    try {
        backups::runWithProgress(this, QStringLiteral("Obnovení knihy faktur ze zálohy ..."), false,
                                 [&](const bookcopy::Progress&) {
                                     backups::restoreCopy(copy, book);
                                     return QString();
                                 });
    } catch (const backups::BackupError& e) {
        error = e.message();
        details = e.details();
    }
    reopenDatabase();
    if (!error.isEmpty())
        dialogy::ErrorBox(error, details);
}

// A whole copy of the book, made with the engine's online backup while the
// program goes on, to a file the user chooses (a USB stick, another disk).
void THlavni::Akce_UlozitKopiiExecute() {
    if (session_->connection().isServer()) {
        InfoBox(QStringLiteral("Kniha faktur je na databázovém serveru. Kopii obou knih do souboru uložíte "
                               "v okně Nástroje → Nastavení prostředí, na stránce Databáze tlačítkem "
                               "„Zkopírovat knihu ze serveru do souboru…“."));
        return;
    }
    const QDateTime now = session_->clock().now();
    const QString folder = copyFolder_.isEmpty() ? QDir::homePath() : copyFolder_;
    // Named as the copies in Zalohy are, so that the restore window knows when it was made.
    const QString proposed = QDir(folder).filePath(backups::copyFileName(now));
    const QString target =
        copySaveDialog_ ? copySaveDialog_(this, proposed) : backupdialogs::showSaveCopyDialog(this, proposed);
    if (target.isEmpty())
        return;
    copyFolder_ = QFileInfo(target).absolutePath();
    const QString book = databasePath();
    QString written;
    try {
        written = backups::runWithProgress(this, QStringLiteral("Ukládání kopie knihy faktur ..."), true,
                                           [&](const bookcopy::Progress& progress) {
                                               return backups::saveCopyAs(book, target, progress) ? target
                                                                                                  : QString();
                                           });
    } catch (const backups::BackupError& e) {
        // The book is as it was, and so is an earlier file at the target.
        dialogy::ErrorBox(e.message(), e.details());
        return;
    }
    if (written.isEmpty())
        return;
    // The copy is read back: what the user carries away is a book, and these are its figures.
    QStringList tables;
    for (const BookProfile& profile : bookProfiles())
        tables.append(profile.table);
    const auto figures = bookcopy::bookFigures(written, tables);
    QStringList lines;
    for (int b = 0; b < figures.size(); ++b)
        if (figures[b])
            lines.append(QStringLiteral("%1: počet záznamů %2, součet částek %3")
                             .arg(bookProfiles()[b].label, QLocale().toString(figures[b]->count),
                                  formats::totalText(figures[b]->total, INI.Mena)));
    InfoBoxCaption(QStringLiteral("Uložit kopii knihy"),
                   QStringLiteral("Kopie knihy faktur byla uložena do souboru „%1“.\r\n\r\n%2")
                       .arg(QDir::toNativeSeparators(written), lines.join(QStringLiteral("\r\n"))));
}

bool THlavni::backupBeforeChange(const QString& abandoned) {
    // A server's books are backed up on the server (pg_dump), not beside the program.
    if (session_->connection().isServer())
        return true;
    return backups::copyBeforeChange(this, databasePath(), session_->clock().now(), abandoned);
}

void THlavni::Akce_ImportExecute() {
    // The columns as the grid shows them now, in their order on the screen.
    QList<importcommand::Column> columns;
    const QHeaderView* titles = DBGrid1->horizontalHeader();
    for (int visual = 0; visual < BookModel::kColumns; ++visual) {
        const int c = titles->logicalIndex(visual);
        columns.append({BookModel::fieldOfColumn(c), model_->title(c)});
    }
    const qint64 before = session_->records().bookmark();
    // The book as it was is copied into Zalohy before the first row is written.
    ImportCommand1.beforeWrite = [this] {
        return backupBeforeChange(QStringLiteral("Import se proto neprovedl; kniha zůstala beze změny."));
    };
    const std::optional<qint64> first =
        ImportCommand1.ImportBook(this, session_->connection(), BookTable, columns);
    if (!first)
        return;
    // The book is read anew: the stored rows appear, the counter and every
    // figure follow; the first imported record becomes current.
    OpenBook();
    if (*first == 0 || !session_->records().gotoBookmark(*first))
        session_->records().gotoBookmark(before);
    showFigures();
}

void THlavni::Akce_NastaveniExecute() {
    // The Databáze page copies the books between the book file and a server.
    EngineCopyHost host;
    host.bookFile = databasePath();
    host.bookFileOpen = session_->connection().isOpen() && !session_->connection().isServer();
    host.programDir = ProgramDir;
    host.password = &session_->serverPassword();
    host.passwordServer = session_->serverAddress();
    host.saveDialog = bookSaveDialog_;
    if (TNastaveni::execute(INI, iniPath(), this, std::move(host)))
        setWindowTitle(caption());
}

// The guide from the program folder, in the program's own help window.
void THlavni::Akce_NapovedaExecute() {
    ShowHelp(ProgramDir, helpWindow_);
}

void THlavni::Akce_DomuExecute() {
    OpenHomePage();
}

void THlavni::Akce_OProgramuExecute() {
    ShowAboutWindow(ProgramDir,
                    session_->connection().isServer()
                        ? QStringLiteral("PostgreSQL ") + session_->serverAddress().describe()
                        : databasePath(),
                    this);
}

// The print button is a plain button: its menu opens at a fixed point of the
// window's outer rectangle, which is where the button stands.
void THlavni::TB_TiskClick() {
    PMenu_Tisk->popup(frameGeometry().topLeft() + QPoint(30, 70));
}
