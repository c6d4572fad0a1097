#include "app/DataFolder.h"
#include "app/Hlavni.h"
#include "db/RecordSet.h"
#include "db/SqliteEngine.h"
#include "dialogs/ScreenFit.h"
#include "settings/IniFile.h"
#include "support/BookFile.h"
#include "support/BookLock.h"
#include "support/MainWindowParts.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestFolder.h"

#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that nobody may write, root included: the file system's immutable
// attribute, taken off again when it goes.
class ImmutableFile {
public:
    explicit ImmutableFile(const QString& path) : path_(path) {
        set_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
    }
    ~ImmutableFile() {
        if (set_)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
    }
    bool isSet() const { return set_; }

private:
    QString path_;
    bool set_ = false;
};

// A folder in which no file may be made, for root too: immutable as root,
// without write permission for a user. Writable again when it goes.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : path_(path) {
        if (::geteuid() == 0) {
            immutable_ = std::make_unique<ImmutableFile>(path);
            set_ = immutable_->isSet();
        } else {
            set_ = QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
    }
    ~ReadOnlyFolder() {
        immutable_.reset();
        QFile::setPermissions(path_,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bool isSet() const { return set_; }

private:
    QString path_;
    std::unique_ptr<ImmutableFile> immutable_;
    bool set_ = false;
};

// Gives a file, folder or link (not what it points to) the age of an hour.
void makeOld(const QString& path) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time(nullptr) - 3600;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
}

QStringList tablesIn(const QString& dbPath) {
    Database db;
    db.open(dbPath);
    return db.userTables();
}

// A database file as another tool may have left it.
QByteArray makeDatabase(const TestFolder& dir, const QString& sql) {
    const QString path = dir.file("Ordovan.mdb");
    if (!Database::writeEmptyDatabase(path))
        qFatal("no database");
    {
        Database db;
        db.open(path);
        db.exec(sql);
    }
    return dir.read("Ordovan.mdb");
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // The windows at their designed sizes, as on a usual screen (the test
    // platform's own screen is smaller than the main window).
    void initTestCase() { screenfit::setAvailableAreaForTests(QRect(0, 0, 1280, 1024)); }

    void firstStartInEmptyFolder() {
        TestFolder dir;
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(w.started());
        QVERIFY(rec.boxes.isEmpty());
        QCOMPARE(w.windowTitle(), QString("Ordovan"));
        QCOMPARE(w.records().table(), QString("FDosle"));
        QCOMPARE(statusText(w, "La_TypProstredi"), QString("Došlé faktury"));
        QCOMPARE(QCoreApplication::applicationName(), QString("Ordovan"));
        // Centred on the screen's available area, its frame included.
        const QRect screen = screenfit::availableArea(&w);
        const QSize outer = w.size() + screenfit::frameExtent(&w);
        QCOMPARE(w.pos(),
                 QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2));
        QCOMPARE(w.editaceHost().place, QPoint((screen.width() - 591) / 2, (screen.height() - 382) / 2));
        QVERIFY(QFileInfo(dir.file("Ordovan.mdb")).isFile());
        QVERIFY(!QFile::exists(dir.file("Ordovan.ini")));
        const QStringList tables = w.connection().userTables();
        QVERIFY(tables.contains("FDosle"));
        QVERIFY(tables.contains("FOdeslane"));
        QCOMPARE(w.connection().bookTotal("FDosle"), std::optional<qint64>(0));
        QCOMPARE(w.connection().highestNumber("FDosle"), QString());
    }

    // With a data folder apart from the program folder, the book and the
    // settings file are read and written there and nowhere else; the messages
    // and the About window name the real paths. (Before the tests of failed
    // start-ups: those ask the application to quit, and from then on a
    // dialog's exec() returns at once.)
    void dataFolderApart() {
        TestFolder program;
        TestFolder data;
        data.write("Ordovan.ini", "[Nastaveni]\r\nNazevSubjektu=Pek\xE1rna\r\n[Konfig]\r\nUkladatFrm=1\r\n");
        MessageRecorder rec;
        QString bookLine;
        {
            THlavni w(program.path(), data.path());
            QVERIFY(w.started());
            QCOMPARE(w.windowTitle(), QString("Ordovan - Pekárna"));
            QCOMPARE(w.databasePath(), data.file("Ordovan.mdb"));
            QCOMPARE(w.iniPath(), data.file("Ordovan.ini"));
            QVERIFY(QFileInfo(data.file("Ordovan.mdb")).isFile());
            // The About window; without a print module it says so first.
            QVERIFY(modal::drive([&] { command(w, "Akce_OProgramu")->trigger(); },
                                 [&](QWidget* about) {
                                     if (auto* line = about->findChild<QLabel*>("La_Kniha"))
                                         bookLine = line->toolTip();
                                     about->close();
                                 }));
            w.close();
        }
        QCOMPARE(bookLine, "Kniha: " + QDir::toNativeSeparators(data.file("Ordovan.mdb")));
        QVERIFY(data.read("Ordovan.ini").contains("[HlavniFrm]"));
        QCOMPARE(QDir(program.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());

        // A data folder where no book can be made: the message names it.
        data.write("soubor", "x");
        const QString blocked = data.file("soubor/Ordovan/");
        THlavni failed(program.path(), blocked);
        QVERIFY(!failed.started());
        QCOMPARE(rec.lastText(),
                 "Nebyl nalezen soubor databáze \"" + blocked +
                     "Ordovan.mdb\" a pokus o jeho nové založení selhal.\r\nAplikace bude ukončena.");
        QCOMPARE(QDir(program.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // Start-up's choice of the data folder: the program folder when a file can
    // be made in it (and the probe leaves nothing behind), otherwise the
    // user's data folder, made when missing.
    void dataFolderChoice() {
        TestFolder program;
        QVERIFY(folderIsWritable(program.path()));
        QCOMPARE(dataFolderFor(program.path()), program.path());
        QCOMPARE(QDir(program.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());

        TestFolder home;
        const QByteArray previous = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        // No one, root included, can make a file below a plain file.
        program.write("soubor", "x");
        const QString unwritable = program.file("soubor/");
        QVERIFY(!folderIsWritable(unwritable));
        const QString chosen = dataFolderFor(unwritable);
        if (previous.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", previous);
        QCOMPARE(chosen, home.file("Ordovan/"));
        QVERIFY(QFileInfo(chosen).isDir());
    }

    // Another program holding the book at start for less than the connection
    // waits: the program waits for it and starts as usual.
    void briefLockAtStartIsWaitedFor() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(2));
        MessageRecorder rec;
        BookLock lock(dir.file("Ordovan.mdb"), SqliteEngine::kBusyTimeoutMs / 4);
        QVERIFY(lock.held());
        THlavni w(dir.path());
        QVERIFY(w.started());
        QVERIFY(rec.boxes.isEmpty());
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("1 z 2"));
    }

    // A book nobody may write: it opens and shows, a store is refused in
    // Czech and the record stays pending with what the user typed.
    void readOnlyBookOpensAndRefusesStores() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(2));
        const QByteArray before = dir.read("Ordovan.mdb");
        ImmutableFile immutable(dir.file("Ordovan.mdb"));
        if (!immutable.isSet())
            QSKIP("chattr cannot make a file immutable here");
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(w.started());
        QVERIFY(rec.boxes.isEmpty());
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("1 z 2"));
        RecordSet& rs = w.records();
        QVERIFY(rs.append());
        rs.setValue(Field::Cislo, QString("JEN-CIST"));
        rs.setValue(Field::Celkem, qlonglong(10000));
        QString message;
        QString details;
        try {
            rs.post();
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), DbError::Kind::ReadOnly);
            message = e.message();
            details = e.details();
        }
        QCOMPARE(message, DbError::userText(DbError::Kind::ReadOnly)); // no English after the Czech
        QVERIFY2(details.contains("readonly database"), qPrintable(details));
        QCOMPARE(rs.state(), DataSetState::Insert);
        QCOMPARE(rs.value(Field::Cislo), QVariant(QString("JEN-CIST")));
        QCOMPARE(rs.value(Field::Celkem), QVariant(qlonglong(10000)));
        QCOMPARE(dir.read("Ordovan.mdb"), before);
    }

    // A book beside a program whose folder cannot be written is the user's
    // book: the program says so and offers a copy in the data folder (the
    // original untouched, the settings brought along), the book itself for
    // reading only, or the end; it never opens another, empty book.
    void bookBesideReadOnlyProgram() {
        TestFolder program;
        TestFolder data;
        prepareProgramFolder(program, numberedRecords(9), "[Nastaveni]\r\nNazevSubjektu=Dilna\r\n");
        const QByteArray book = program.read("Ordovan.mdb");
        const QString original = program.file("Ordovan.mdb");
        ReadOnlyFolder locked(program.path());
        if (!locked.isSet())
            QSKIP("the folder cannot be made read-only here");
        const auto dataFiles = [&data] { return QDir(data.path()).entryList(QDir::Files | QDir::Hidden); };
        const auto question = [](const MessageRecorder& rec) {
            QCOMPARE(rec.boxes.size(), 1);
            QCOMPARE(rec.boxes[0].caption, QString("Kniha faktur vedle programu"));
            QCOMPARE(rec.boxes[0].icon, dialogy::Icon::Warning);
            QCOMPARE(rec.boxes[0].buttons,
                     (QList<dialogy::Button>{dialogy::Yes, dialogy::No, dialogy::Cancel}));
            QCOMPARE(rec.boxes[0].defaultButton, dialogy::No);
        };

        // Storno ends the program; nothing is made anywhere.
        {
            MessageRecorder rec;
            rec.answers = {dialogy::Cancel};
            THlavni w(program.path(), data.path());
            QVERIFY(!w.started());
            question(rec);
            QVERIFY2(rec.boxes[0].text.startsWith("Kniha faktur „" + original + "“ (9 záznamů, změněna "),
                     qPrintable(rec.boxes[0].text));
            QVERIFY(rec.boxes[0].text.contains("Ano – zkopírovat knihu do datové složky „" +
                                               QDir::cleanPath(data.path()) + "“ a pracovat s kopií"));
            QVERIFY(dataFiles().isEmpty());
        }
        // No, the default: the book itself, for reading only, with the
        // settings brought to the data folder; a store is refused.
        {
            MessageRecorder rec;
            THlavni w(program.path(), data.path());
            QVERIFY(w.started());
            question(rec);
            QCOMPARE(w.windowTitle(), QString("Ordovan - Dilna (kniha jen pro čtení)"));
            QCOMPARE(statusText(w, "La_Pocitadlo"), QString("1 z 9"));
            RecordSet& rs = w.records();
            QVERIFY(rs.append());
            rs.setValue(Field::Cislo, QString("F10"));
            QVERIFY_THROWS_EXCEPTION(DbError, rs.post());
            QVERIFY(!QFile::exists(data.file("Ordovan.mdb")));
        }
        // Yes: a copy of the book and its settings in the data folder, where
        // the new invoice goes.
        {
            MessageRecorder rec;
            rec.answers = {dialogy::Yes};
            THlavni w(program.path(), data.path());
            QVERIFY(w.started());
            question(rec);
            QCOMPARE(w.windowTitle(), QString("Ordovan - Dilna"));
            QCOMPARE(statusText(w, "La_Pocitadlo"), QString("1 z 9"));
            RecordSet& rs = w.records();
            QVERIFY(rs.append());
            rs.setValue(Field::Cislo, QString("F10"));
            QVERIFY(rs.post());
            QCOMPARE(w.connection().bookCount("FDosle"), 10);
        }
        QVERIFY(dataFiles().contains("Ordovan.mdb"));
        QVERIFY(dataFiles().contains("Ordovan.ini"));
        // The next start offers the copy made, and keeps it as it is.
        {
            MessageRecorder rec;
            rec.answers = {dialogy::Yes};
            THlavni w(program.path(), data.path());
            QVERIFY(w.started());
            question(rec);
            QVERIFY2(rec.boxes[0].text.contains("V datové složce je už její kopie „" +
                                                data.file("Ordovan.mdb") + "“ (10 záznamů, změněna "),
                     qPrintable(rec.boxes[0].text));
            QCOMPARE(statusText(w, "La_Pocitadlo"), QString("1 z 10"));
        }
        QCOMPARE(program.read("Ordovan.mdb"), book);
        QCOMPARE(QDir(program.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"Ordovan.ini", "Ordovan.mdb"}));
    }

    // What an interrupted settings save or a new book left behind goes at the
    // next start: only our own names, only plain files of the data folder, and
    // only when old enough not to be another running copy's work in progress.
    void staleTempFilesRemovedAtStart() {
        TestFolder program;
        TestFolder data;
        struct Entry {
            QString name;
            bool old;
            bool removed;
        };
        const QList<Entry> files = {
            {"Ordovan.ini.a1B2c3", true, true},
            {".Ordovan.mdb.0123456789abcdef0123456789abcdef.tmp", true, true},
            {".Ordovan.mdb.0123456789abcdef0123456789abcdef.tmp-journal", true, true},
            // Being written right now.
            {"Ordovan.ini.x9Y8z7", false, false},
            {".Ordovan.mdb.fedcba9876543210fedcba9876543210.tmp", false, false},
            // Not our names.
            {"Ordovan.ini.bak", true, false},
            {"Ordovan.ini.a1B2c3d", true, false},
            {"Ordovan.ini.a1-2c3", true, false},
            {"Jine.ini.a1B2c3", true, false},
            {".Ordovan.mdb.0123.tmp", true, false},
            {".Ordovan.mdb.0123456789ABCDEF0123456789ABCDEF.tmp", true, false},
            {"Ordovan.mdb.0123456789abcdef0123456789abcdef.tmp", true, false},
        };
        for (const Entry& e : files) {
            data.write(e.name, "x");
            if (e.old)
                makeOld(data.file(e.name));
        }
        // A folder and a link with our names, and the program folder: left alone.
        QVERIFY(QDir(data.path()).mkdir("Ordovan.ini.d1d2d3"));
        makeOld(data.file("Ordovan.ini.d1d2d3"));
        program.write("cizi.txt", "x");
        QVERIFY(QFile::link(program.file("cizi.txt"), data.file("Ordovan.ini.s1s2s3")));
        makeOld(data.file("Ordovan.ini.s1s2s3"));
        program.write("Ordovan.ini.p1p2p3", "x");
        makeOld(program.file("Ordovan.ini.p1p2p3"));

        MessageRecorder rec;
        THlavni w(program.path(), data.path());
        QVERIFY(w.started());
        for (const Entry& e : files)
            QVERIFY2(QFile::exists(data.file(e.name)) == !e.removed, qPrintable(e.name));
        QVERIFY(QFileInfo(data.file("Ordovan.ini.d1d2d3")).isDir());
        QVERIFY(QFileInfo(data.file("Ordovan.ini.s1s2s3")).isSymLink());
        QVERIFY(QFile::exists(program.file("cizi.txt")));
        QVERIFY(QFile::exists(program.file("Ordovan.ini.p1p2p3")));
        QVERIFY(rec.boxes.isEmpty());
    }

    // An absurdly large settings file: said at start, the defaults used, the file kept.
    void hugeSettingsFileIsNotRead() {
        TestFolder dir;
        dir.write("Ordovan.ini", "[Nastaveni]\r\nNazevSubjektu=Pek\xE1rna\r\n;");
        const qint64 size = qint64(100) * 1024 * 1024;
        {
            QFile f(dir.file("Ordovan.ini"));
            QVERIFY(f.resize(size)); // sparse: made at once
        }
        MessageRecorder rec;
        {
            THlavni w(dir.path());
            QVERIFY(w.started());
            QCOMPARE(rec.boxes.size(), 1);
            QCOMPARE(rec.boxes[0].icon, dialogy::Icon::Warning);
            QCOMPARE(rec.boxes[0].text, IniFile::tooLargeMessage(dir.file("Ordovan.ini")));
            QCOMPARE(w.windowTitle(), QString("Ordovan"));
            w.close();
        }
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(QFileInfo(dir.file("Ordovan.ini")).size(), size);
        QFile kept(dir.file("Ordovan.ini"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        const QByteArray start("[Nastaveni]\r\nNazevSubjektu=Pek\xE1rna\r\n;");
        QCOMPARE(kept.read(64), start + QByteArray(64 - start.size(), '\0'));
    }

    void settingsShapeTheWindow() {
        TestFolder dir;
        dir.write("Ordovan.ini", "[Nastaveni]\r\nNazevSubjektu=Pek\xE1rna\r\nTypProstredi=1\r\n"
                                 "[Konfig]\r\nUkladatFrm=1\r\n");
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(w.started());
        QCOMPARE(w.windowTitle(), QString("Ordovan - Pekárna"));
        QCOMPARE(w.records().table(), QString("FOdeslane"));
        QCOMPARE(statusText(w, "La_TypProstredi"), QString("Odeslané faktury"));
        // UkladatFrm without a HlavniFrm section: top left corner, designed size.
        QCOMPARE(w.pos(), QPoint(0, 0));
        QCOMPARE(w.size(), THlavni::kDesignedSize);
    }

    void bookSelectorOutsideRangeFallsBack() {
        TestFolder dir;
        dir.write("Ordovan.ini", "[Nastaveni]\r\nTypProstredi=7\r\n");
        const QByteArray before = dir.read("Ordovan.ini");
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(w.started());
        QCOMPARE(w.records().table(), QString("FDosle"));
        QCOMPARE(statusText(w, "La_TypProstredi"), QString("Došlé faktury"));
        // The received book's all through: the editing window's captions and numbers.
        const EditaceHost host = w.editaceHost();
        QCOMPARE(host.bookTable, QString("FDosle"));
        QCOMPARE(host.partnerCaption, QString("Dodavatel"));
        QCOMPARE(host.prefix, QString("FD_"));
        QCOMPARE(dir.read("Ordovan.ini"), before);
    }

    void existingTablesAreLeftAlone() {
        TestFolder dir;
        // One table made by another tool, in other letter case, with a record.
        makeDatabase(dir, "CREATE TABLE fdosle (Id INTEGER PRIMARY KEY, Cislo TEXT NOT NULL, Celkem INTEGER, "
                          "Dodavatel_odberatel TEXT, Specifikace TEXT, VariabilniSymbol TEXT, Datum1 TEXT, "
                          "Datum2 TEXT, Datum3 TEXT, Poznamka TEXT);"
                          "INSERT INTO fdosle (Id, Cislo, Celkem) VALUES (5, 'X1', 25000);");
        MessageRecorder rec;
        {
            THlavni w(dir.path());
            QVERIFY(w.started());
            QVERIFY(rec.boxes.isEmpty());
            // Without our running total the sum is computed.
            QCOMPARE(w.connection().bookTotal("FDosle"), std::optional<qint64>(25000));
            QCOMPARE(statusText(w, "La_Pocitadlo"), QString("1 z 1"));
        }
        const QStringList tables = tablesIn(dir.file("Ordovan.mdb"));
        QVERIFY(tables.contains("fdosle"));
        QVERIFY(!tables.contains("FDosle"));
        QVERIFY(tables.contains("FOdeslane"));
        Database db;
        db.open(dir.file("Ordovan.mdb"));
        Statement st(db.handle(), "SELECT sql FROM sqlite_master WHERE name = 'fdosle'");
        QVERIFY(st.step());
        QVERIFY(st.text(0).startsWith("CREATE TABLE fdosle (Id INTEGER PRIMARY KEY, Cislo TEXT NOT NULL"));
    }

    // A book table another program made without columns, or with columns of
    // a type that does not hold the program's values: refused at opening in
    // Czech, naming the table and the columns; the book stays as it was.
    void unusableColumnsAreRefused_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("words");
        const QString sound = "Id INTEGER PRIMARY KEY, Cislo TEXT NOT NULL, Dodavatel_odberatel TEXT, "
                              "Specifikace TEXT, VariabilniSymbol TEXT, Celkem INTEGER, Datum1 TEXT, "
                              "Datum2 TEXT, Datum3 TEXT";
        QTest::newRow("only a number")
            << "CREATE TABLE FDosle (Id INTEGER PRIMARY KEY, Cislo TEXT NOT NULL); "
               "INSERT INTO FDosle VALUES (1, 'F1');"
            << "Tabulku \"FDosle\" nelze otevřít: chybí sloupce Dodavatel_odberatel, Specifikace, "
               "VariabilniSymbol, Celkem, Datum1, Datum2, Datum3 a Poznamka.";
        QTest::newRow("one missing in the other book")
            << "CREATE TABLE fodeslane (" + sound + ");"
            << "Tabulku \"FOdeslane\" nelze otevřít: chybí sloupec Poznamka.";
        QTest::newRow("types that change the values")
            << "CREATE TABLE FDosle (Id TEXT, Cislo INTEGER, Dodavatel_odberatel TEXT, Specifikace TEXT, "
               "VariabilniSymbol NUMERIC, Celkem REAL, Datum1 DATE, Datum2 TEXT, Poznamka TEXT);"
            << "Tabulku \"FDosle\" nelze otevřít: chybí sloupec Datum3; sloupec Id má typ „TEXT“ místo "
               "celého čísla; sloupec Cislo má typ „INTEGER“ místo textu; sloupec VariabilniSymbol má typ "
               "„NUMERIC“ místo textu; sloupec Celkem má typ „REAL“ místo celého čísla.";
        QTest::newRow("a number without a type")
            << "CREATE TABLE FDosle (" + sound +
                   ", Poznamka TEXT); CREATE TABLE FOdeslane (Id INTEGER "
                   "PRIMARY KEY, Cislo, Dodavatel_odberatel, Specifikace, VariabilniSymbol, Celkem, Datum1, "
                   "Datum2, Datum3, Poznamka);"
            << "Tabulku \"FOdeslane\" nelze otevřít: sloupec Celkem nemá určený typ, má být typu celé číslo.";
        // Another program's types that hold the values as they are: opened.
        QTest::newRow("other names of sound types")
            << "CREATE TABLE FDosle (Id INTEGER PRIMARY KEY, Cislo VARCHAR(20), Dodavatel_odberatel "
               "NVARCHAR(50), Specifikace CLOB, VariabilniSymbol CHARACTER(10), Celkem CURRENCY, Datum1 "
               "DATETIME, Datum2 DATE, Datum3, Poznamka LONGTEXT);"
            << QString();
    }
    void unusableColumnsAreRefused() {
        QFETCH(QString, sql);
        QFETCH(QString, words);
        TestFolder dir;
        const QByteArray before = makeDatabase(dir, sql);
        MessageRecorder rec;
        THlavni w(dir.path());
        if (words.isEmpty()) {
            QVERIFY(w.started());
            QVERIFY(rec.boxes.isEmpty());
            return;
        }
        QVERIFY(!w.started());
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.boxes[0].caption, QString("Upozornění"));
        QCOMPARE(rec.boxes[0].text, words + " Kniha zůstala beze změny. Aplikace bude ukončena.");
        QCOMPARE(dir.read("Ordovan.mdb"), before);
    }

    // A double-quoted name that names no column is an error on the book's
    // connection, never a text that stands in for the column's values.
    void quotedNameIsNeverAText() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(1));
        Database db;
        db.open(dir.file("Ordovan.mdb"));
        QVERIFY_THROWS_EXCEPTION(DbError, Statement(db.handle(), "SELECT \"Neni\" FROM FDosle"));
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec("CREATE INDEX x ON FDosle (\"Neni\")"));
        Statement known(db.handle(), "SELECT \"Cislo\" FROM \"FDosle\"");
        QVERIFY(known.step());
    }

    void damagedDatabaseIsRefusedAndUntouched_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text") << QByteArray("this is not a database\r\n");
        QTest::newRow("zero bytes") << QByteArray();
        QByteArray random;
        for (int i = 0; i < 8192; ++i)
            random.append(char((i * 7919 + 13) % 251));
        QTest::newRow("random bytes") << random;
        TestFolder tmp;
        QByteArray whole = makeDatabase(tmp, "CREATE TABLE t(a); INSERT INTO t VALUES (zeroblob(20000));");
        QTest::newRow("truncated database") << whole.left(whole.size() / 2);
    }
    void damagedDatabaseIsRefusedAndUntouched() {
        QFETCH(QByteArray, content);
        TestFolder dir;
        dir.write("Ordovan.mdb", content);
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(!w.started());
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.boxes[0].icon, dialogy::Icon::Warning);
        QCOMPARE(rec.boxes[0].caption, QString("Ordovan"));
        QCOMPARE(rec.boxes[0].text, QString("Selhalo připojení k databázi. Aplikace bude ukončena."));
        QCOMPARE(dir.read("Ordovan.mdb"), content);
        QVERIFY(!QFile::exists(dir.file("Ordovan.ini")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Ordovan.mdb"});
    }

    void databaseCannotBeCreated() {
        TestFolder dir;
        // A folder standing where the file should be, and a program folder that does not exist.
        QDir(dir.path()).mkdir("Ordovan.mdb");
        for (const QString& programDir : {dir.path(), dir.file("missing/")}) {
            MessageRecorder rec;
            THlavni w(programDir);
            QVERIFY(!w.started());
            QCOMPARE(rec.boxes.size(), 1);
            QCOMPARE(rec.boxes[0].text,
                     "Nebyl nalezen soubor databáze \"" + programDir +
                         "Ordovan.mdb\" a pokus o jeho nové založení selhal.\r\nAplikace bude ukončena.");
        }
        QVERIFY(QFileInfo(dir.file("Ordovan.mdb")).isDir());
    }

    void tableThatCannotBeCreated() {
        TestFolder dir;
        // A view of that name takes the name; the table cannot be created.
        makeDatabase(dir, "CREATE TABLE x(a); CREATE VIEW FOdeslane AS SELECT a FROM x;");
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(!w.started());
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.boxes[0].caption, QString("Upozornění"));
        QCOMPARE(rec.boxes[0].text,
                 QString("Databáze neobsahuje tabulku \"FOdeslane\" a pokus o založení této "
                         "tabulky se nezdařil. Aplikace bude ukončena. Kontaktujte autora programu."));
        // The received book was created before; nothing half made of the other.
        const QStringList tables = tablesIn(dir.file("Ordovan.mdb"));
        QVERIFY(tables.contains("FDosle"));
    }

    // Another program holding the book for longer than the connection waits:
    // the program says so (not that the connection failed) and ends; the
    // book is as it was.
    void longLockAtStartSaysSo() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(1));
        const QByteArray before = dir.read("Ordovan.mdb");
        MessageRecorder rec;
        {
            BookLock lock(dir.file("Ordovan.mdb"), SqliteEngine::kBusyTimeoutMs + 1500);
            QVERIFY(lock.held());
            THlavni w(dir.path());
            QVERIFY(!w.started());
        }
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.boxes[0].icon, dialogy::Icon::Warning);
        QCOMPARE(rec.boxes[0].caption, QString("Ordovan"));
        QCOMPARE(rec.boxes[0].text, QString("Knihu právě používá jiný program. Zkuste to prosím znovu. "
                                            "Aplikace bude ukončena."));
        QCOMPARE(dir.read("Ordovan.mdb"), before);
    }

    void tableRulesHold() {
        TestFolder dir;
        MessageRecorder rec;
        THlavni w(dir.path());
        Database& db = w.connection();
        auto insert = [&](const QString& cislo, const QString& dodavatel) {
            Statement st(db.handle(), "INSERT INTO FDosle (Cislo, Dodavatel_odberatel, Datum1, Datum2) "
                                      "VALUES (?, ?, '2024-03-05', '2024-03-05')");
            st.bind(0, cislo).bind(1, dodavatel);
            st.run();
        };
        insert("A", QString(50, QChar(u'ž')));
        QVERIFY_THROWS_EXCEPTION(DbError, insert(QString(21, 'x'), ""));
        QVERIFY_THROWS_EXCEPTION(DbError, insert("B", QString(51, 'y')));
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec("INSERT INTO FDosle (Datum1, Datum2) VALUES ('a', 'b')"));
        insert("B", "");
        db.exec("DELETE FROM FDosle WHERE Cislo = 'B'");
        insert("C", "");
        Statement st(db.handle(), "SELECT Id, Celkem FROM FDosle ORDER BY Id");
        QList<qint64> ids;
        while (st.step()) {
            ids << st.int64(0);
            QCOMPARE(st.int64(1), 0); // the default of Celkem
        }
        QCOMPARE(ids, (QList<qint64>{1, 3})); // numbers are never reused
        db.exec("UPDATE FDosle SET Celkem = 12345000 WHERE Id = 1");
        db.exec("INSERT INTO FDosle (Cislo, Celkem, Datum1, Datum2) VALUES ('Z', -5000, 'a', 'b')");
        QCOMPARE(db.bookTotal("FDosle"), std::optional<qint64>(12340000));
        QCOMPARE(db.highestNumber("FDosle"), QString("Z"));
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec("UPDATE FDosle SET Celkem = 1.5 WHERE Id = 1"));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
