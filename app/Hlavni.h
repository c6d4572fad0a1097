#pragma once
// The main window: start-up, the hub of every command, and the holder of the
// open book (a BookSession: the connection, the settings record, the book's
// record set and the clock) and of the shared state other windows use.
// Commands live in the rooms; the slots here only call them, and the record
// set's handlers show what the session's invoice rules decide.
//
// Its state is its own. The other windows get what they need through the
// hosts it hands out (editaceHost, searchHost); everything else is reached as
// a user reaches it: the commands (QActions named Akce_...), the grid
// ("DBGrid1") and the status line's labels, found by their object names.

#include "backup/BookBackups.h"
#include "base/ReportPeriod.h"
#include "db/Database.h"
#include "editing/Editace_f.h"
#include "einvoice/EInvoiceCommand.h"
#include "export/ExportCommand.h"
#include "import/ImportCommand.h"
#include "search/Hledat_f.h"
#include "session/BookSession.h"
#include "settings/BookSettings.h"
#include "settings/TINI.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPoint>
#include <functional>
#include <memory>

class BookModel;
class HelpWindow;
class QAction;
class QLabel;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QMenu;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class RecordSet;

class THlavni : public QMainWindow {
    Q_OBJECT
public:
    // Outer size of the window as designed.
    static constexpr QSize kDesignedSize{960, 640};
    static constexpr QSize kMinimumSize{820, 596};

    // programDir ends with the path separator. The whole start-up runs here;
    // started() tells whether it succeeded.
    explicit THlavni(const QString& programDir, QWidget* parent = nullptr);
    // The book and the settings file in dataDir (ending with the separator)
    // instead of beside the program.
    THlavni(const QString& programDir, const QString& dataDir, QWidget* parent = nullptr);
    ~THlavni() override;

    bool started() const { return started_; }
    // Closing could not save the window's geometry or the columns' widths
    // (the user was told); the program then ends with exit code 1.
    bool closingSaveFailed() const { return closingSaveFailed_; }

    // The one connection, and the current book's record set (data set and
    // data source in one), which the other windows and the rooms work on.
    Database& connection() { return session_->connection(); }
    RecordSet& records() { return session_->records(); }
    // The open book and its invoice rules.
    BookSession& session() { return *session_; }
    // The settings file and the book, in the data folder.
    QString iniPath() const;
    QString databasePath() const;

    // What the editing window gets of the main window: the record set, the
    // current book's captions and numbering, where it opens, the moves.
    EditaceHost editaceHost();
    // What the search window gets: the grid's columns in their present order,
    // the search parameters of the run, the record set's scan and moves.
    SearchHost searchHost();

    // The save dialog of the export command. The desktop's own by default;
    // a caller that cannot show one (a test) puts another in its place.
    void setSaveDialog(exportcommand::SaveDialog dialog);
    // The program's clock (the session's): every today and now, the overdue
    // invoices and the refresh when the next day begins, a new record's dates
    // and number, the copies' names, the report's date. The system's by
    // default, another one in a test.
    void setClock(std::function<QDateTime()> clock);
    // The open dialog of the import command, the same way.
    void setOpenDialog(importcommand::OpenDialog dialog);
    // The open dialog of the e-invoice command, the same way.
    void setEInvoiceOpenDialog(einvoicecommand::OpenDialog dialog);
    // The save dialog of the settings window's copy of the server's books, the same way.
    void setBookSaveDialog(std::function<QString(QWidget* parent, const QString& proposed)> dialog);
    // The dialogs of a copy of the book kept elsewhere: where "Uložit kopii
    // knihy" writes it and which one "Obnovit ze zálohy" takes, the same way.
    void setCopyDialogs(std::function<QString(QWidget* parent, const QString& proposed)> save,
                        std::function<QString(QWidget* parent, const QString& folder)> open);

    // A copy of the book before a change of the whole book (an import, a
    // restore); false, after one message that ends with abandoned (the
    // sentence saying the change is not made), when none could be made, and
    // the change must not go ahead.
    bool backupBeforeChange(const QString& abandoned);

private slots:
    void Akce_KopirovatZaznamExecute();
    void Akce_HledatExecute();
    void Akce_HledatDalsiExecute();
    void Akce_PrechodNaZaznamExecute();
    void Akce_NaZacatekExecute();
    void Akce_VzadExecute();
    void Akce_VpredExecute();
    void Akce_NaKonecExecute();
    void Akce_NovyExecute();
    void Akce_EditExecute();
    void Akce_SmazatExecute();
    // The reports: the sending action's tag (1, 2 or 3) tells them apart.
    void Akce_SestavaExecute();
    // An overview for a period, chosen in the period dialog.
    void Akce_SestavaObdobiExecute();
    void Akce_ExportExecute();
    void Akce_UlozitKopiiExecute();
    void Akce_ObnovitZalohuExecute();
    void Akce_ImportExecute();
    void Akce_NacistEFakturuExecute();
    void Akce_NastaveniExecute();
    void Akce_ZmenaTabulkaDBExecute();
    void Akce_NapovedaExecute();
    void Akce_DomuExecute();
    void Akce_OProgramuExecute();
    void Akce_KonecProgramuExecute();
    void TB_TiskClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // E-invoice files dropped on the window are loaded as the command loads them.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool startUp();
    // "Ordovan - " and the company name, and what tells of a book opened for reading only.
    QString caption() const;
    void fatal(const QString& caption, const QString& message);
    // What opening the books asks of the window: the server's password, the
    // question whether to use the book file, a window for a long step.
    BookSession::OpenCallbacks openCallbacks();
    // Shows a verdict of the invoice rules; true when the command goes on.
    bool followVerdict(const Verdict& verdict);
    void buildLayout();
    void buildCommands();
    void buildMenusAndToolBar();
    void connectRecordSet();
    void syncGridToRecord();
    void gridRowChosen(int row);

    // The profile and the settings of the book TypProstredi chooses.
    const BookProfile& currentBook() const;
    settings::BookSettings currentBookSettings() const;

    // Shows the book of the selector value index, as the book switch does.
    void switchToBook(int index);
    // E-invoices: one file is shown in the editing window as a new record,
    // several in a preview; nothing is stored without the user's word.
    void loadEInvoices(const QStringList& paths);
    void loadOneEInvoice(const einvoicecommand::Item& item);
    void loadSeveralEInvoices(QList<einvoicecommand::Item> items);
    // The local files a drag carries; empty when it carries none.
    static QStringList droppedFiles(const QMimeData* data);

    // (Re)opens BookTable in the record set and lays out the grid's columns.
    void OpenBook();
    // The columns' widths when none are remembered: every column whole at the
    // window's present width, as far as the fixed-form columns leave room.
    QList<int> defaultColumnWidths() const;
    // The day's first start copies the book into Zalohy, on a thread of its
    // own; the status line shows how far it is when it takes a while.
    void startDailyBackup();
    void dailyBackupProgress(qint64 done, qint64 total);
    void dailyBackupFinished(const QString& error, const QString& details);
    // Opens the book file again after it was replaced: the connection, the
    // tables, the grid, the counter and the total.
    void reopenDatabase();

    // Puts the total of the current book into La_Celkem.
    void ShowTotal();
    // Puts the unpaid and overdue figures of the current book into La_Neuhrazeno.
    void ShowUnpaid();
    // Every figure of the status line that the book's contents give: the
    // total and the unpaid and overdue figures. Whatever changes the book
    // (a store, a deletion, an import, a restore, another workstation) calls
    // this, never one of the two alone.
    void showFigures();
    // After midnight the overdue rows and figures are those of the new day.
    void watchForNextDay();
    // The numeric part of the next invoice number of the current book.
    QString NextInvoiceNumber();
    // The text the copy command puts on the clipboard.
    QString recordClipboardText() const;

    // The handlers of the record set and of its data source.
    bool ADODataSet1BeforeInsert();
    void ADODataSet1AfterInsert();
    bool ADODataSet1BeforePost();
    // Another workstation changed a book: the grid, counter and figures follow.
    void otherStationChanged(const QString& table);
    void ADODataSet1AfterPost();
    void ADODataSet1AfterDelete();
    void DataSource1DataChange();
    void DataSource1StateChange();

    // The open book: the connection, the record set, the settings record
    // (INI) and the clock.
    std::unique_ptr<BookSession> session_;
    QString ProgramDir;
    // Where the book and the settings file live.
    QString dataDir_;
    TINI& INI;
    QString BookTable;
    // Where the editing window opens next in this run (EditaceLeft, EditaceTop).
    QPoint editacePlace_;
    THledParam HledParam;
    // The period dialog's last choice, for the run.
    PeriodChoice periodChoice_;
    // The export's save dialog and the file type chosen last, for the run.
    ExportCommand SaveDialog1;
    // The import's open dialog, for the run.
    ImportCommand ImportCommand1;
    // The e-invoice command's open dialog; the desktop's when empty.
    einvoicecommand::OpenDialog eInvoiceOpenDialog_;
    // The save dialog of the copy of the server's books; the desktop's when empty.
    std::function<QString(QWidget* parent, const QString& proposed)> bookSaveDialog_;
    // The dialogs of a copy kept elsewhere; the desktop's when empty.
    std::function<QString(QWidget* parent, const QString& proposed)> copySaveDialog_;
    std::function<QString(QWidget* parent, const QString& folder)> copyOpenDialog_;
    // Where the last copy was saved, for the run.
    QString copyFolder_;

    BookModel* model_ = nullptr;
    bool started_ = false;
    bool closingSaveFailed_ = false;
    bool syncingGrid_ = false;

    // The grid and the status line.
    QTableView* DBGrid1 = nullptr;
    QLabel* La_Pocitadlo = nullptr;
    QLabel* La_Rezim = nullptr;
    QLabel* La_TypProstredi = nullptr;
    QLabel* La_CelkemPopiska = nullptr;
    QLabel* La_Celkem = nullptr;
    QLabel* La_Neuhrazeno = nullptr;
    // The day the overdue invoices are judged on (by the session's clock),
    // and the timer that notices the next one.
    QDate today_;
    QTimer* dayTimer_ = nullptr;
    QLabel* La_Zaloha = nullptr;

    // The day's copy of the book while it is being made.
    std::unique_ptr<backups::BackupJob> dailyBackup_;
    QElapsedTimer dailyBackupClock_;

    // The command table.
    QAction* Akce_KopirovatZaznam = nullptr;
    QAction* Akce_Hledat = nullptr;
    QAction* Akce_HledatDalsi = nullptr;
    QAction* Akce_PrechodNaZaznam = nullptr;
    QAction* Akce_NaZacatek = nullptr;
    QAction* Akce_Vzad = nullptr;
    QAction* Akce_Vpred = nullptr;
    QAction* Akce_NaKonec = nullptr;
    QAction* Akce_Novy = nullptr;
    QAction* Akce_Edit = nullptr;
    QAction* Akce_Smazat = nullptr;
    QAction* Akce_Sestava01 = nullptr;
    QAction* Akce_Sestava02 = nullptr;
    QAction* Akce_Sestava03 = nullptr;
    QAction* Akce_SestavaObdobi = nullptr;
    QAction* Akce_Export = nullptr;
    QAction* Akce_UlozitKopii = nullptr;
    QAction* Akce_ObnovitZalohu = nullptr;
    QAction* Akce_Import = nullptr;
    QAction* Akce_NacistEFakturu = nullptr;
    QAction* Akce_Nastaveni = nullptr;
    QAction* Akce_ZmenaTabulkaDB = nullptr;
    QAction* Akce_Napoveda = nullptr;
    QAction* Akce_Domu = nullptr;
    QAction* Akce_OProgramu = nullptr;
    QAction* Akce_KonecProgramu = nullptr;

    QToolBar* ToolBar1 = nullptr;
    QToolButton* TB_Tisk = nullptr;
    QMenu* PMenu_Tisk = nullptr;

    // The help window of this run, once F1 has opened it.
    std::unique_ptr<HelpWindow> helpWindow_;
};
