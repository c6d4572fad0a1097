#include "app/Hlavni.h"

#include "app/DataFolder.h"
#include "app/FitLabel.h"
#include "app/OverdueDelegate.h"
#include "backup/BackupProgress.h"
#include "base/Dialogy.h"
#include "base/ErrorReport.h"
#include "base/Formats.h"
#include "base/Payment.h"
#include "base/TextRoutines.h"
#include "db/RecordSet.h"
#include "dialogs/HelpWindow.h"
#include "dialogs/InputDialogs.h"
#include "dialogs/PlainText.h"
#include "dialogs/ScreenFit.h"
#include "editing/BookModel.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

THlavni::THlavni(const QString& programDir, QWidget* parent) : THlavni(programDir, programDir, parent) {}

THlavni::THlavni(const QString& programDir, const QString& dataDir, QWidget* parent)
    : QMainWindow(parent), session_(std::make_unique<BookSession>(dataDir)), ProgramDir(programDir),
      dataDir_(dataDir), INI(session_->settings()) {
    setObjectName(QStringLiteral("Hlavni"));
    buildCommands();
    buildLayout();
    buildMenusAndToolBar();
    // E-invoice files may be dropped anywhere on the window.
    setAcceptDrops(true);
    connectRecordSet();
    started_ = startUp();
    if (!started_)
        return;
    // Start-up is complete: the grid shows the current book and its total.
    today_ = session_->clock().today();
    model_->setToday(today_);
    try {
        OpenBook();
        showFigures();
    } catch (const AppError& e) {
        dialogy::ErrorBox(e.message(), e.details());
    }
    dayTimer_ = new QTimer(this);
    dayTimer_->setSingleShot(true);
    connect(dayTimer_, &QTimer::timeout, this, [this] { dialogy::reportErrors([&] { watchForNextDay(); }); });
    watchForNextDay();
    startDailyBackup();
    // What other workstations store, change or delete appears here too.
    session_->connection().watchChanges(
        [this](const QString& table) { dialogy::reportErrors([&] { otherStationChanged(table); }); });
}

THlavni::~THlavni() {
    // A copy under way stops and leaves nothing behind.
    dailyBackup_.reset();
    // The grid's model goes before the record set it reads.
    if (DBGrid1)
        DBGrid1->setModel(nullptr);
    delete model_;
    model_ = nullptr;
    session_->records().close();
}

QString THlavni::iniPath() const {
    return session_->iniPath();
}

void THlavni::setSaveDialog(exportcommand::SaveDialog dialog) {
    SaveDialog1.saveDialog = std::move(dialog);
}

void THlavni::setOpenDialog(importcommand::OpenDialog dialog) {
    ImportCommand1.openDialog = std::move(dialog);
}

void THlavni::setEInvoiceOpenDialog(einvoicecommand::OpenDialog dialog) {
    eInvoiceOpenDialog_ = std::move(dialog);
}

void THlavni::setBookSaveDialog(std::function<QString(QWidget* parent, const QString& proposed)> dialog) {
    bookSaveDialog_ = std::move(dialog);
}

void THlavni::setCopyDialogs(std::function<QString(QWidget* parent, const QString& proposed)> save,
                             std::function<QString(QWidget* parent, const QString& folder)> open) {
    copySaveDialog_ = std::move(save);
    copyOpenDialog_ = std::move(open);
}

QString THlavni::databasePath() const {
    return session_->databasePath();
}

QString THlavni::caption() const {
    const QString title = INI.NazevSubjektu.isEmpty() ? QStringLiteral("Ordovan")
                                                      : QStringLiteral("Ordovan - ") + INI.NazevSubjektu;
    return session_->readOnly() ? title + QStringLiteral(" (kniha jen pro čtení)") : title;
}

const BookProfile& THlavni::currentBook() const {
    return session_->currentBook();
}

settings::BookSettings THlavni::currentBookSettings() const {
    return session_->currentBookSettings();
}

void THlavni::fatal(const QString& caption, const QString& message) {
    WarningBox(caption, message);
    QCoreApplication::exit(1);
}

BookSession::OpenCallbacks THlavni::openCallbacks() {
    BookSession::OpenCallbacks c;
    c.password = [](const QString& prompt, QString& password) {
        return PasswordDialog(password, QStringLiteral("Heslo k serveru"), prompt);
    };
    c.useFileInstead = [](const QString& question, const QString& details) {
        return AskBox(QStringLiteral("Připojení k databázovému serveru"), question, 2, details) ==
               dialogy::Yes;
    };
    c.withProgress = [this](const QString& text, const std::function<void()>& work) {
        backups::runWithProgress(this, text, false, [&](const bookcopy::Progress&) {
            work();
            return QString();
        });
    };
    return c;
}

bool THlavni::startUp() {
    QCoreApplication::setApplicationName(QStringLiteral("Ordovan"));
    removeStaleTempFiles(dataDir_);
    // A book beside a program whose folder cannot be written is the user's
    // book: never passed over for another one without a word.
    const BookChoice book = chooseBook(ProgramDir, dataDir_);
    if (book.kind == BookChoice::Kind::Stop) {
        QCoreApplication::exit(1);
        return false;
    }
    if (book.kind == BookChoice::Kind::ReadOnly)
        session_->useBookReadOnly(book.bookPath);

    INI = settings::readTINI(iniPath());
    const QString unread = settings::unreadWarning(iniPath());
    if (!unread.isEmpty())
        WarningBox(QString(), unread);

    // The remembered place and size may be of another screen, font or
    // scale: the window comes onto the screen as it is now, as a whole.
    if (INI.UkladatFrm) {
        const QRect g = settings::readWindowGeometry(iniPath(), QRect(QPoint(0, 0), size()));
        move(g.topLeft());
        resize(g.size());
        screenfit::bringOnScreen(this);
    } else {
        screenfit::centreOnScreen(this);
    }
    const QRect area = screenfit::availableArea(this);
    editacePlace_ = area.topLeft() + QPoint((area.width() - TEditace::kOuterSize.width()) / 2,
                                            (area.height() - TEditace::kOuterSize.height()) / 2);

    setWindowTitle(caption());
    // A TypProstredi that names no book (only a hand-edited file has one)
    // falls back to the received book; the file is not rewritten.
    if (!bookProfile(INI.TypProstredi))
        INI.TypProstredi = 0;
    BookTable = currentBook().table;
    La_TypProstredi->setText(currentBook().label);

    const BookSession::OpenOutcome opened = session_->open(openCallbacks());
    if (!opened.opened) {
        if (opened.text.isEmpty())
            QCoreApplication::exit(1);
        else
            fatal(opened.caption, opened.text);
        return false;
    }
    return true;
}

// ---- Layout: the grid and the status line ----

void THlavni::buildLayout() {
    setMinimumSize(kMinimumSize);
    resize(kDesignedSize);
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    model_ = new BookModel(session_->records());
    DBGrid1 = new QTableView(central);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(model_);
    DBGrid1->setItemDelegate(new OverdueDelegate(DBGrid1));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setShowGrid(true);
    DBGrid1->setWordWrap(false);
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->installEventFilter(this); // Ctrl+C belongs to the copy-record command
    QHeaderView* titles = DBGrid1->horizontalHeader();
    titles->setSectionsMovable(true);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setHighlightSections(false);
    titles->setStretchLastSection(false);
    // The record indicator. Rows of one fixed height keep a book of a
    // million records as cheap to show as an empty one.
    QHeaderView* indicator = DBGrid1->verticalHeader();
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    indicator->setFixedWidth(14);
    indicator->setSectionsClickable(false);
    indicator->setHighlightSections(false);
    column->addWidget(DBGrid1, 1);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { Akce_Edit->trigger(); });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Only a browsing record set follows the grid: while a record is
                // pending, the grid's row moves by itself (a dropped new record
                // leaves the grid), which must not store the record being dropped.
                if (current.isValid() && session_->records().state() == DataSetState::Browse)
                    dialogy::reportErrors([&] { gridRowChosen(current.row()); });
            });

    auto* panel = new QFrame(central);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(34);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(16);
    auto label = [panel](const char* name, const QString& text) {
        auto* l = new QLabel(panel);
        // The currency mark and the book's label come from the settings file.
        l->setTextFormat(Qt::PlainText);
        l->setText(text);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    La_Pocitadlo = label("La_Pocitadlo", QStringLiteral("0 z 0"));
    La_Pocitadlo->setMinimumWidth(110);
    La_Rezim = label("La_Rezim", QString());
    La_Rezim->setMinimumWidth(90);
    La_TypProstredi = label("La_TypProstredi", QString());
    La_TypProstredi->setStyleSheet(QStringLiteral("QLabel { color: #000080; font-weight: bold; }"));
    La_TypProstredi->setCursor(Qt::PointingHandCursor);
    La_TypProstredi->setToolTip(Akce_ZmenaTabulkaDB->toolTip());
    La_TypProstredi->installEventFilter(this);
    La_CelkemPopiska = label("La_CelkemPopiska", QStringLiteral("Celkem:"));
    La_Celkem = label("La_Celkem", QString());
    La_Celkem->setStyleSheet(QStringLiteral("QLabel { color: #800000; font-weight: bold; }"));
    La_Celkem->setMinimumWidth(140);
    La_Celkem->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The unpaid and overdue figures take the room the others leave: on one
    // line, on two when narrower, cut short only when even those do not fit.
    La_Neuhrazeno = new FitLabel(panel);
    La_Neuhrazeno->setTextFormat(Qt::PlainText);
    La_Neuhrazeno->setObjectName(QStringLiteral("La_Neuhrazeno"));
    La_Neuhrazeno->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(La_Pocitadlo);
    row->addWidget(La_Rezim);
    row->addWidget(La_TypProstredi);
    row->addWidget(La_Neuhrazeno, 1);
    La_Zaloha = label("La_Zaloha", QString());
    La_Zaloha->hide();
    row->addWidget(La_Zaloha);
    row->addWidget(La_CelkemPopiska);
    row->addWidget(La_Celkem);
    column->addWidget(panel);
    setCentralWidget(central);
}

bool THlavni::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+C in the grid is the copy-record command, never the view's own copy
    // of one cell: the override is refused so the window's shortcut takes it,
    // and a key press that reaches the grid all the same runs the command.
    if (watched == DBGrid1 &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            if (event->type() == QEvent::ShortcutOverride) {
                event->ignore();
                return true;
            }
            if (Akce_KopirovatZaznam->isEnabled())
                Akce_KopirovatZaznam->trigger();
            return true;
        }
    }
    if (watched == La_TypProstredi && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Akce_ZmenaTabulkaDB->trigger();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- The book in the grid ----

void THlavni::OpenBook() {
    RecordSet& rs = session_->records();
    if (rs.isOpen())
        rs.close();
    const QStringList captions = currentBookSettings().dateCaptions;
    model_->setDateCaptions(captions[0], captions[1], captions[2]);
    rs.open(BookTable);

    // The columns come back in the designed order with the designed widths,
    // in the font in use and the window's width.
    QHeaderView* titles = DBGrid1->horizontalHeader();
    const QList<int> designed = defaultColumnWidths();
    for (int c = 0; c < BookModel::kColumns; ++c) {
        const int visual = titles->visualIndex(c);
        if (visual != c)
            titles->moveSection(visual, c);
        titles->resizeSection(c, designed[c]);
    }
    if (INI.UkladatTabulkuDB) {
        QStringList names;
        for (int c = 0; c < BookModel::kColumns; ++c)
            names.append(fieldName(BookModel::fieldOfColumn(c)));
        const QList<int> widths = settings::readColumnWidths(iniPath(), names);
        for (int c = 0; c < widths.size() && c < BookModel::kColumns; ++c)
            if (widths[c] != 0)
                titles->resizeSection(c, widths[c]);
    }
    syncGridToRecord();
}

QList<int> THlavni::defaultColumnWidths() const {
    // The columns of a fixed form keep the room of their usual widest value
    // (a whole automatic number, the largest amount, a date with two-digit
    // day and month, ten digits) and of their title, in the font in use. The
    // text columns share what the grid has left at the window's present
    // width: each its title and a part of the rest in the designed
    // proportions, or, where even the titles do not fit, a part of their
    // titles' room alike. Only when the fixed columns alone take the whole
    // width (a very large font) does the grid scroll sideways.
    const QFontMetrics fm = DBGrid1->fontMetrics();
    // The cell's text margins on both sides and a pixel for rounding.
    const int margin =
        2 * (DBGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, DBGrid1) + 1) + 1;
    const QHeaderView* titles = DBGrid1->horizontalHeader();
    QList<int> widths(BookModel::kColumns, 0);
    int fixed = 0;
    int textTitles = 0;
    int designedText = 0;
    for (int c = 0; c < BookModel::kColumns; ++c) {
        QString sample;
        switch (BookModel::fieldOfColumn(c)) {
        case Field::Cislo:
            sample = currentBookSettings().prefix + QStringLiteral("2026000001");
            break;
        case Field::VariabilniSymbol:
            sample = QStringLiteral("9999999999");
            break;
        case Field::Celkem:
            sample = formats::amountDisplay(formats::kMaxAmount);
            break;
        case Field::Datum1:
        case Field::Datum2:
        case Field::Datum3:
            sample = formats::dateDisplay(QDate(2026, 12, 31));
            break;
        default:
            textTitles += titles->sectionSizeHint(c);
            designedText += BookModel::designedWidth(c);
            continue;
        }
        widths[c] = std::max(fm.horizontalAdvance(sample) + margin, titles->sectionSizeHint(c));
        fixed += widths[c];
    }
    // The room inside the grid: its frame, the record indicator and a
    // vertical scroll bar (a book of more rows than fit has one) taken off.
    const int room = width() - 2 * DBGrid1->frameWidth() - DBGrid1->verticalHeader()->width() -
                     DBGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DBGrid1);
    const int left = std::max(0, room - fixed);
    const int smallest = 4 * fm.averageCharWidth() + margin;
    for (int c = 0; c < BookModel::kColumns; ++c) {
        if (widths[c] != 0)
            continue;
        const int title = titles->sectionSizeHint(c);
        widths[c] = left >= textTitles
                        ? title + (left - textTitles) * BookModel::designedWidth(c) / designedText
                        : std::max(smallest, title * left / textTitles);
    }
    return widths;
}

void THlavni::ShowTotal() {
    const std::optional<qint64> total = session_->connection().bookTotal(BookTable);
    La_Celkem->setText(total ? formats::totalText(*total, INI.Mena) : formats::totalOutOfRangeText());
}

void THlavni::showFigures() {
    ShowTotal();
    ShowUnpaid();
}

void THlavni::ShowUnpaid() {
    const QString text = unpaidStatusText(session_->connection().unpaidFigures(BookTable, today_), INI.Mena);
    La_Neuhrazeno->setText(text);
    La_Neuhrazeno->setToolTip(dialogy::plainToolTip(text));
}

void THlavni::setClock(std::function<QDateTime()> clock) {
    session_->clock().setSource(std::move(clock));
    if (dayTimer_)
        watchForNextDay();
}

void THlavni::watchForNextDay() {
    const QDateTime moment = session_->clock().now();
    const QDate now = moment.date();
    if (now != today_) {
        today_ = now;
        model_->setToday(today_);
        if (session_->records().isOpen())
            ShowUnpaid();
    }
    // Woken just after midnight, and at least hourly, so that a changed clock
    // or a machine that slept is noticed too.
    const qint64 toMidnight = moment.msecsTo(QDateTime(now.addDays(1), QTime(0, 0)));
    dayTimer_->start(int(std::clamp<qint64>(toMidnight + 500, 1000, 3600 * 1000)));
}

QString THlavni::NextInvoiceNumber() {
    return session_->NextInvoiceNumber();
}

// ---- Events of the record set ----

void THlavni::connectRecordSet() {
    RecordSet& rs = session_->records();
    rs.beforeInsert = [this](RecordSet&) { return ADODataSet1BeforeInsert(); };
    rs.afterInsert = [this](RecordSet&) { ADODataSet1AfterInsert(); };
    rs.beforePost = [this](RecordSet&) { return ADODataSet1BeforePost(); };
    rs.afterPost = [this](RecordSet&) { ADODataSet1AfterPost(); };
    rs.afterDelete = [this](RecordSet&) { ADODataSet1AfterDelete(); };
    connect(&rs, &RecordSet::stateChanged, this, &THlavni::DataSource1StateChange);
    connect(&rs, &RecordSet::dataChanged, this, &THlavni::DataSource1DataChange);
    // The record set reads a book's keys while the program is idle and says
    // when that fails; the window shows it.
    connect(&rs, &RecordSet::keyReadingFailed, this,
            [](const QString& message, const QString& details) { dialogy::ErrorBox(message, details); });
}

bool THlavni::ADODataSet1BeforeInsert() {
    return followVerdict(session_->beforeNewRecord());
}

void THlavni::ADODataSet1AfterInsert() {
    session_->fillNewRecord();
}

bool THlavni::ADODataSet1BeforePost() {
    const StoreVerdicts verdicts = session_->checkStore();
    if (!followVerdict(verdicts.refusal))
        return false;
    for (const Verdict& question : verdicts.questions)
        if (!followVerdict(question))
            return false;
    return true;
}

bool THlavni::followVerdict(const Verdict& verdict) {
    switch (verdict.kind) {
    case Verdict::Kind::GoOn:
        return true;
    case Verdict::Kind::Refuse:
        InfoBox(verdict.text);
        return false;
    case Verdict::Kind::Ask:
        return AskBox(verdict.caption, verdict.text, verdict.askKind) == dialogy::Yes;
    }
    return false;
}

void THlavni::otherStationChanged(const QString& table) {
    if (!session_->records().isOpen() || table.compare(BookTable, Qt::CaseInsensitive) != 0)
        return;
    // A search or an export holds the connection: the book is read again after it.
    if (!session_->records().refresh()) {
        QTimer::singleShot(500, this,
                           [this, table] { dialogy::reportErrors([&] { otherStationChanged(table); }); });
        return;
    }
    showFigures();
}

void THlavni::ADODataSet1AfterPost() {
    showFigures();
}

void THlavni::ADODataSet1AfterDelete() {
    showFigures();
}

void THlavni::DataSource1StateChange() {
    const DataSetState state = session_->records().state();
    switch (state) {
    case DataSetState::Browse:
        La_Rezim->setText(QStringLiteral("[Prohlížení]"));
        break;
    case DataSetState::Edit:
        La_Rezim->setText(QStringLiteral("[Editace]"));
        break;
    case DataSetState::Insert:
        La_Rezim->setText(QStringLiteral("[Vkládání]"));
        break;
    case DataSetState::Inactive:
        break;
    }
    const bool browsing = state == DataSetState::Browse;
    Akce_Novy->setEnabled(browsing);
    Akce_Edit->setEnabled(browsing);
    Akce_Smazat->setEnabled(browsing);
    Akce_NacistEFakturu->setEnabled(browsing && session_->records().isOpen());
}

void THlavni::DataSource1DataChange() {
    const RecordSet& rs = session_->records();
    const int p = rs.recNo();
    const int n = rs.recordCount();
    La_Pocitadlo->setText(QString::number(qMax(p, 0)) + QStringLiteral(" z ") + QString::number(n));
    const bool open = rs.isOpen();
    const bool browsing = rs.state() == DataSetState::Browse;
    Akce_NaZacatek->setEnabled(p > 1);
    Akce_Vzad->setEnabled(p > 1);
    Akce_NaKonec->setEnabled(p < n && n > 0);
    Akce_Vpred->setEnabled(p < n && n > 0);
    Akce_Edit->setEnabled(n > 0 && browsing);
    Akce_Smazat->setEnabled(n > 0 && browsing);
    const bool any = open && n > 0;
    for (QAction* a : {Akce_KopirovatZaznam, Akce_Export, Akce_Sestava01, Akce_Sestava02, Akce_Sestava03,
                       Akce_SestavaObdobi, Akce_Hledat, Akce_PrechodNaZaznam})
        a->setEnabled(any);
    Akce_HledatDalsi->setEnabled(any && !HledParam.SearchText.isEmpty());
    // An empty book takes an import too.
    Akce_Import->setEnabled(open && browsing);
    Akce_NacistEFakturu->setEnabled(open && browsing);
    syncGridToRecord();
}

// The grid's current row follows the record set, and a row chosen in the
// grid moves the record set.
void THlavni::syncGridToRecord() {
    if (syncingGrid_ || session_->records().controlsDisabled())
        return;
    const int row = session_->records().recNo() - 1;
    if (row < 0 || row >= model_->rowCount())
        return;
    syncingGrid_ = true;
    const int column = qMax(DBGrid1->currentIndex().column(), 0);
    const QModelIndex target = model_->index(row, column);
    if (DBGrid1->currentIndex() != target)
        DBGrid1->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
    DBGrid1->scrollTo(target);
    syncingGrid_ = false;
}

void THlavni::gridRowChosen(int row) {
    if (syncingGrid_)
        return;
    syncingGrid_ = true;
    try {
        session_->records().moveTo(row + 1);
    } catch (...) {
        syncingGrid_ = false;
        syncGridToRecord();
        throw;
    }
    syncingGrid_ = false;
    // A vetoed move leaves the record set where it was: so does the grid.
    syncGridToRecord();
}

// ---- The book's copies ----

void THlavni::startDailyBackup() {
    // A server's books are backed up on the server (pg_dump), not beside the
    // program; a book opened for reading only does not change.
    if (session_->connection().isServer() || session_->readOnly())
        return;
    const QString book = databasePath();
    const QDateTime now = session_->clock().now();
    // A copy cut off at the last run (a kill, a power cut) leaves its
    // temporary file behind, whether or not today's copy is due.
    backups::removeLeftovers(backups::folderOf(book));
    if (!backups::dailyCopyDue(backups::listCopies(backups::folderOf(book)), now.date()))
        return;
    dailyBackup_ = std::make_unique<backups::BackupJob>(book, now);
    connect(dailyBackup_.get(), &backups::BackupJob::progress, this, &THlavni::dailyBackupProgress);
    connect(dailyBackup_.get(), &backups::BackupJob::finished, this,
            [this](const QString&, const QString& error, const QString& details) {
                dailyBackupFinished(error, details);
            });
    dailyBackupClock_.start();
    dailyBackup_->start();
}

void THlavni::dailyBackupProgress(qint64 done, qint64 total) {
    // A copy of a small book is done before anyone could read about it.
    if (dailyBackupClock_.elapsed() < 1000 || total <= 0)
        return;
    La_Zaloha->setText(QStringLiteral("Zálohování knihy: %1 %").arg(done * 100 / total));
    La_Zaloha->show();
}

void THlavni::dailyBackupFinished(const QString& error, const QString& details) {
    La_Zaloha->hide();
    // The job goes once its signal has been delivered.
    dailyBackup_.release()->deleteLater();
    if (!error.isEmpty())
        WarningBox(QStringLiteral("Záloha knihy"), error, details);
}

void THlavni::reopenDatabase() {
    try {
        session_->reopenFile(openCallbacks());
        OpenBook();
        showFigures();
    } catch (const AppError& e) {
        dialogy::ErrorBox(e.message(), e.details());
    }
}

// ---- Closing ----

void THlavni::closeEvent(QCloseEvent* event) {
    if (started_ && (INI.UkladatFrm || INI.UkladatTabulkuDB)) {
        std::optional<QRect> geometry;
        if (INI.UkladatFrm && !isMinimized() && !isMaximized())
            geometry = QRect(pos(), size());
        QList<QPair<QString, int>> widths;
        if (INI.UkladatTabulkuDB) {
            const QHeaderView* titles = DBGrid1->horizontalHeader();
            for (int visual = 0; visual < BookModel::kColumns; ++visual) {
                const int c = titles->logicalIndex(visual);
                widths.append({fieldName(BookModel::fieldOfColumn(c)), titles->sectionSize(c)});
            }
        }
        try {
            settings::writeWindowState(iniPath(), geometry, widths);
        } catch (const AppError& e) {
            // The earlier settings file stays as it was; the program still ends.
            closingSaveFailed_ = true;
            dialogy::ErrorBox(e.message(), e.details());
        }
    }
    if (session_->records().isOpen())
        session_->records().close();
    // The help window goes with the program.
    if (helpWindow_)
        helpWindow_->close();
    event->accept();
}
