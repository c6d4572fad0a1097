#include "base/Formats.h"
#include "db/BookRows.h"
#include "db/RecordSet.h"
#include "db/SqliteEngine.h"
#include "support/BookFile.h"
#include "support/MessageRecorder.h"
#include "support/ServerBook.h"
#include "support/TestFolder.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QtTest>

namespace {

// Small values, so that a book of a few hundred records reaches what a large
// one does with the program's values: keys read in chunks, the idle reading
// and the bound of the page cache.
RecordSetTuning smallReads() {
    RecordSetTuning t;
    t.keyChunk = 16;
    t.keyLoaderDelayMs = 20;
    t.keyLoaderPausedMs = 5;
    t.pageSize = 8;
    t.maxPages = 4;
    return t;
}
const RecordSetTuning kSmall = smallReads();

// The grid's rows, one column per field.
std::vector<Field> allFields() {
    std::vector<Field> fields;
    for (int i = 0; i < kFieldCount; ++i)
        fields.push_back(Field(i));
    return fields;
}

// Records the record set's events as short words, in order.
struct EventLog {
    QStringList events;
    explicit EventLog(RecordSet& rs) {
        QObject::connect(&rs, &RecordSet::stateChanged, [this, &rs] {
            static const char* names[] = {"Inactive", "Browse", "Edit", "Insert"};
            events << QStringLiteral("state:") + QLatin1String(names[int(rs.state())]);
        });
        QObject::connect(&rs, &RecordSet::dataChanged, [this, &rs] {
            events << QStringLiteral("data:%1/%2").arg(rs.recNo()).arg(rs.recordCount());
        });
    }
    QStringList take() { return std::exchange(events, {}); }
};

// A scan predicate that, at the first row, runs the event loop for a while
// (as the search does now and then) and calls during() meanwhile.
struct PausingPredicate : ColumnPredicate {
    std::function<void()> during;
    // Longer than the small record set waits before it reads keys while idle.
    int waitMs = 10 * kSmall.keyLoaderDelayMs;
    bool paused = false;
    bool matches(const CellView&) override {
        if (!paused) {
            paused = true;
            QTest::qWait(waitMs);
            during();
        }
        return false;
    }
};

QString cislo(const RecordSet& rs) {
    return rs.value(Field::Cislo).toString();
}

void fillValid(RecordSet& rs, const QString& number) {
    rs.setValue(Field::Cislo, number);
    rs.setValue(Field::Celkem, qlonglong(12345));
    rs.setValue(Field::Datum1, QDate(2024, 1, 2));
    rs.setValue(Field::Datum2, QDate(2024, 1, 16));
}

// A book as an earlier version of the program made it: no limit on amounts,
// summary triggers that let the total turn into a real.
void makeEarlierBook(Database& db, const QString& path) {
    Database::writeEmptyDatabase(path);
    db.open(path);
    db.exec("CREATE TABLE \"FDosle\" ( Id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "Cislo TEXT NOT NULL CHECK (length(Cislo) <= 20), Dodavatel_odberatel TEXT, Specifikace TEXT, "
            "VariabilniSymbol TEXT, Celkem INTEGER NOT NULL DEFAULT 0 CHECK (typeof(Celkem) = 'integer'), "
            "Datum1 TEXT NOT NULL, Datum2 TEXT NOT NULL, Datum3 TEXT, Poznamka TEXT );"
            "CREATE TABLE \"SouhrnKnih\" (TableName TEXT PRIMARY KEY COLLATE NOCASE, "
            "Celkem INTEGER NOT NULL, Pocet INTEGER NOT NULL);"
            "INSERT INTO \"SouhrnKnih\" VALUES ('FDosle', 0, 0);"
            "CREATE TRIGGER \"FDosle_souhrn_ins\" AFTER INSERT ON \"FDosle\" BEGIN UPDATE \"SouhrnKnih\" "
            "SET Celkem = Celkem + NEW.Celkem, Pocet = Pocet + 1 WHERE TableName = 'FDosle'; END;"
            "CREATE TRIGGER \"FDosle_souhrn_upd\" AFTER UPDATE OF Celkem ON \"FDosle\" BEGIN UPDATE "
            "\"SouhrnKnih\" SET Celkem = Celkem - OLD.Celkem + NEW.Celkem WHERE TableName = 'FDosle'; END;"
            "CREATE TRIGGER \"FDosle_souhrn_del\" AFTER DELETE ON \"FDosle\" BEGIN UPDATE \"SouhrnKnih\" "
            "SET Celkem = Celkem - OLD.Celkem, Pocet = Pocet - 1 WHERE TableName = 'FDosle'; END;");
}

// The book's total as the program has it: invalid when out of its range.
QVariant totalOf(Database& db) {
    const std::optional<qint64> total = db.bookTotal("FDosle");
    return total ? QVariant(qlonglong(*total)) : QVariant();
}

// The summary row as another tool reads it: its total's type and its count.
QString summaryRow(Database& db) {
    Statement st(db.handle(), "SELECT typeof(Celkem), Pocet FROM SouhrnKnih WHERE TableName = 'FDosle'");
    return st.step() ? st.text(0) + u' ' + st.text(1) : QString("none");
}

} // namespace

// The suite runs on the file engine and then on a PostgreSQL server; what
// only the file engine has (its locking, its typeless columns, its shared
// statements, another program writing the file) is tested on the file alone.
#define FILE_ENGINE_ONLY()                                                                                   \
    if (server_)                                                                                             \
    QSKIP("the file engine's own")

class TestRecordSet : public QObject {
    Q_OBJECT
    TestFolder dir;
    Database db;
    int fileNo = 0;
    bool server_;
    std::optional<ServerAddress> cluster_;
    std::unique_ptr<ServerDatabase> serverDb_;

    QString bookPath() const { return dir.file(QStringLiteral("b%1.mdb").arg(fileNo)); }

    // A fresh book per test: a file, or a database of its own on the server.
    void freshBook(int records = 0) {
        db.close();
        if (server_) {
            serverDb_.reset();
            serverDb_ = std::make_unique<ServerDatabase>(*cluster_);
            makeServerBook(db, serverDb_->address());
        } else {
            ++fileNo;
            makeBookFile(db, bookPath());
        }
        if (records)
            insertNumbered(db, "FDosle", records);
    }

public:
    explicit TestRecordSet(bool server) : server_(server) {}

private slots:
    void initTestCase() {
        qInfo("engine: %s", server_ ? "PostgreSQL server" : "file");
        if (server_) {
            cluster_ = testCluster();
            if (!cluster_)
                QSKIP("no PostgreSQL cluster: the server's programs are not installed");
        }
    }
    void cleanupTestCase() {
        db.close();
        serverDb_.reset();
    }

    void emptyBookOpens() {
        freshBook();
        RecordSet rs(db);
        EventLog log(rs);
        rs.open("FDosle");
        QCOMPARE(log.take(), QStringList({"state:Browse", "data:0/0"}));
        QCOMPARE(rs.recNo(), 0);
        QCOMPARE(rs.recordCount(), 0);
        QVERIFY(!rs.value(Field::Cislo).isValid());
        QVERIFY(rs.first() && rs.last() && rs.next() && rs.prior());
        QCOMPARE(rs.recNo(), 0);
        QCOMPARE(rs.bookmark(), 0);
    }

    void readsValuesInTheirTypes() {
        freshBook();
        BookRecord r;
        r.cislo = "Č-1";
        r.celkem = -12345678;
        r.dodavatel = "Ďáblice s.r.o.";
        r.datum3 = QDate(2024, 4, 1);
        insertRecord(db, "FDosle", r);
        BookRecord x2;
        x2.cislo = "X2";
        insertRecord(db, "FDosle", x2);
        RecordSet rs(db);
        rs.open("FDosle");
        QCOMPARE(rs.value(Field::Id), QVariant(qlonglong(1)));
        QCOMPARE(rs.value(Field::Cislo), QVariant(QString("Č-1")));
        QCOMPARE(rs.value(Field::Celkem), QVariant(qlonglong(-12345678)));
        QCOMPARE(rs.value(Field::Dodavatel_odberatel), QVariant(QString("Ďáblice s.r.o.")));
        QCOMPARE(rs.value(Field::Datum1), QVariant(QDate(2024, 3, 5)));
        QCOMPARE(rs.value(Field::Datum3), QVariant(QDate(2024, 4, 1)));
        QVERIFY(!rs.value(Field::Poznamka).isValid());
        QCOMPARE(rs.valueAt(2, Field::Cislo), QVariant(QString("X2")));
        QVERIFY(!rs.valueAt(2, Field::Datum3).isValid());
        QVERIFY(!rs.valueAt(3, Field::Cislo).isValid());
    }

    // Counter and state across append, post, cancel and delete; state before data.
    void eventsAcrossAppendPostCancelDelete() {
        freshBook(2);
        RecordSet rs(db);
        rs.open("FDosle");
        EventLog log(rs);
        QStringList hooks;
        rs.afterInsert = [&](RecordSet& s) {
            hooks << "afterInsert";
            s.setValue(Field::Celkem, qlonglong(0));
        };
        rs.afterPost = [&](RecordSet&) { hooks << "afterPost"; };
        rs.afterDelete = [&](RecordSet&) { hooks << "afterDelete"; };

        QVERIFY(rs.append());
        QCOMPARE(log.take(), QStringList({"state:Insert", "data:3/3", "data:3/3"}));
        QVERIFY(rs.isModified()); // the defaults count as a change
        fillValid(rs, "N3");
        log.take();
        QVERIFY(rs.post());
        QCOMPARE(log.take(), QStringList({"state:Browse", "data:3/3"}));
        QCOMPARE(rs.bookmark(), 3);

        QVERIFY(rs.first());
        QVERIFY(rs.append());
        log.take();
        rs.cancel(); // back where the insertion started
        QCOMPARE(log.take(), QStringList({"state:Browse", "data:1/3"}));
        QCOMPARE(cislo(rs), QString("F1"));

        rs.moveTo(2);
        log.take();
        rs.remove();
        QCOMPARE(log.take(), QStringList({"data:2/2"}));
        QCOMPARE(cislo(rs), QString("N3"));
        rs.remove(); // the last one: the new last becomes current
        QCOMPARE(log.take(), QStringList({"data:1/1"}));
        QCOMPARE(cislo(rs), QString("F1"));
        rs.remove();
        QCOMPARE(log.take(), QStringList({"data:0/0"}));
        QCOMPARE(hooks, QStringList({"afterInsert", "afterPost", "afterInsert", "afterDelete", "afterDelete",
                                     "afterDelete"}));
        QCOMPARE(totalOf(db), QVariant(qlonglong(0)));

        // The stored record came back from the file with its values.
        rs.open("FDosle");
        QCOMPARE(rs.recordCount(), 0);
    }

    void editAndCancelRestoresValues() {
        freshBook(3);
        RecordSet rs(db);
        rs.open("FDosle");
        rs.moveTo(2);
        EventLog log(rs);
        rs.setValue(Field::Poznamka, "nová");
        QCOMPARE(rs.state(), DataSetState::Edit);
        QCOMPARE(rs.valueAt(2, Field::Poznamka), QVariant(QString("nová"))); // the grid shows the buffer
        rs.cancel();
        QCOMPARE(log.take(), QStringList({"state:Edit", "data:2/3", "data:2/3", "state:Browse", "data:2/3"}));
        QVERIFY(!rs.value(Field::Poznamka).isValid());
        QVERIFY(!rs.valueAt(2, Field::Poznamka).isValid());
    }

    // The veto leaves the record pending with every value; a vetoed move stays put.
    void beforePostVetoKeepsRecordPending() {
        freshBook(3);
        RecordSet rs(db);
        rs.open("FDosle");
        bool allow = false;
        int afterPosts = 0;
        rs.beforePost = [&](RecordSet&) { return allow; };
        rs.afterPost = [&](RecordSet&) { ++afterPosts; };
        rs.append();
        rs.setValue(Field::Specifikace, "kancelář");
        QVERIFY(!rs.post());
        QCOMPARE(rs.state(), DataSetState::Insert);
        QCOMPARE(rs.value(Field::Specifikace), QVariant(QString("kancelář")));
        QVERIFY(!rs.first()); // the move settles first: vetoed, so no move
        QCOMPARE(rs.state(), DataSetState::Insert);
        QCOMPARE(rs.recNo(), 4);
        QCOMPARE(afterPosts, 0);
        QCOMPARE(db.bookCount("FDosle"), 3);

        allow = true;
        fillValid(rs, "N4");
        QVERIFY(rs.first()); // now the move stores it
        QCOMPARE(rs.recNo(), 1);
        QCOMPARE(rs.recordCount(), 4);
        QCOMPARE(afterPosts, 1);
        QCOMPARE(rs.valueAt(4, Field::Specifikace), QVariant(QString("kancelář")));
    }

    void unchangedPendingRecordIsDroppedByAMove() {
        freshBook(2);
        RecordSet rs(db);
        rs.open("FDosle");
        int beforePosts = 0;
        rs.beforePost = [&](RecordSet&) { return ++beforePosts, false; };
        rs.append(); // no afterInsert: nothing changed
        QVERIFY(rs.first());
        QCOMPARE(rs.state(), DataSetState::Browse);
        QCOMPARE(rs.recordCount(), 2);
        QVERIFY(rs.edit());
        QVERIFY(rs.next());
        QCOMPARE(rs.state(), DataSetState::Browse);
        QCOMPARE(beforePosts, 0);
    }

    // The database refuses (a text longer than its column): the error carries
    // the engine's message, the record stays pending, no event is emitted,
    // and a corrected record stores.
    void databaseErrorLeavesRecordPending() {
        freshBook(1);
        RecordSet rs(db);
        rs.open("FDosle");
        EventLog log(rs);
        rs.append();
        fillValid(rs, QString(21, u'9'));
        log.take();
        bool thrown = false;
        try {
            rs.post();
        } catch (const DbError& e) {
            thrown = true;
            // The Czech sentence alone; the engine's own words are its details.
            QCOMPARE(e.message(), QString("Číslo faktury může mít nejvýše 20 znaků."));
            QVERIFY(e.details().contains("CHECK", Qt::CaseInsensitive));
        }
        QVERIFY(thrown);
        QVERIFY(log.take().isEmpty());
        QCOMPARE(rs.state(), DataSetState::Insert);
        QCOMPARE(rs.recordCount(), 2);
        rs.setValue(Field::Cislo, "OK2");
        QVERIFY(rs.post());
        QCOMPARE(rs.recordCount(), 2);
        QCOMPARE(rs.valueAt(2, Field::Cislo), QVariant(QString("OK2")));
        // The server's sequence spends the Id of the refused store.
        QCOMPARE(rs.value(Field::Id), QVariant(qlonglong(server_ ? 3 : 2)));
    }

    // The engine's failures arrive as kinds that do not depend on the engine,
    // each with its Czech sentence first and the engine's own text after it.
    void engineErrorsHaveNeutralKinds_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<DbError::Kind>("kind");
        QTest::addColumn<QString>("czech");
        QTest::addColumn<QString>("engineWords"); // a part of the engine's own message
        // Names in double quotes, as both engines take them.
        const QString insert = "INSERT INTO \"FDosle\" (\"Cislo\", \"Dodavatel_odberatel\", \"Celkem\", "
                               "\"Datum1\", \"Datum2\") VALUES ";
        QTest::newRow("too long") << insert + "('X', '" + QString(51, u'ž') + "', 0, 'a', 'b')"
                                  << DbError::Kind::TooLong
                                  << "Dodavatel / odběratel může mít nejvýše 50 znaků."
                                  << (server_ ? "Dodavatel_odberatel_delka" : "CHECK constraint failed");
        QTest::newRow("required") << "INSERT INTO \"FDosle\" (\"Datum1\", \"Datum2\") VALUES ('a', 'b')"
                                  << DbError::Kind::Required << "Číslo faktury musí být vyplněno."
                                  << (server_ ? "null value" : "NOT NULL constraint failed");
        // The server rounds a fraction into its whole-number column; a number
        // beyond the limit it refuses as the file does.
        QTest::newRow("amount") << insert + (server_ ? "('X', NULL, 10000000000000, 'a', 'b')"
                                                     : "('X', NULL, 1.5, 'a', 'b')")
                                << DbError::Kind::BadAmount
                                << "Částka není platné číslo nebo je mimo dovolený rozsah."
                                << (server_ ? "Celkem_rozsah" : "CHECK constraint failed");
        QTest::newRow("unknown") << "INSERT INTO Nikde VALUES (1)" << DbError::Kind::Other
                                 << "Při práci s knihou faktur došlo k chybě databáze."
                                 << (server_ ? "relation \"nikde\" does not exist" : "no such table: Nikde");
    }
    void engineErrorsHaveNeutralKinds() {
        QFETCH(QString, statement);
        QFETCH(DbError::Kind, kind);
        QFETCH(QString, czech);
        QFETCH(QString, engineWords);
        freshBook();
        try {
            db.exec(statement);
            QFAIL("the statement was not refused");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), kind);
            // The Czech sentence alone; the engine's words are the details.
            QCOMPARE(e.message(), czech);
            QVERIFY2(e.details().contains(engineWords), qPrintable(e.details()));
        }
        QCOMPARE(db.bookCount("FDosle"), 0);
    }

    // Amounts that another program wrote past the table's checks, or into a
    // book of an earlier version: the summary row stays a whole number, the
    // total is right or reported as out of range (never a wrong figure), in
    // this session and the next, and right again once the large ones are gone.
    void hostileAmountsNeverGiveAWrongTotal_data() {
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<QStringList>("large"); // amounts as the other program wrote them
        QTest::addColumn<QVariant>("total");    // with the one ordinary record of 1,00; invalid: out of range
        const QStringList tenMax(10, "999999999999990000");
        const QVariant outOfRange;
        for (bool earlier : {false, true}) {
            const char* book = earlier ? "earlier book: " : "book: ";
            auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(book + QString(name))) << earlier;
            };
            row("ten of 99 999 999 999 999") << tenMax << outOfRange;
            row("two of 900 trillion")
                << QStringList{"9000000000000000000", "9000000000000000000"} << outOfRange;
            row("out and back") << QStringList{"9000000000000000000", "9000000000000000000",
                                               "-9000000000000000000", "-9000000000000000000", "70000"}
                                << QVariant(qlonglong(80000));
            row("a real beyond 64 bits") << QStringList{"1e30"} << outOfRange;
            row("the largest shown") << QStringList{"8999999999099990000"}
                                     << QVariant(qlonglong(formats::kMaxTotal));
            row("just beyond it") << QStringList{"8999999999099990001"} << outOfRange;
        }
    }
    void hostileAmountsNeverGiveAWrongTotal() {
        FILE_ENGINE_ONLY();
        QFETCH(bool, earlier);
        QFETCH(QStringList, large);
        QFETCH(QVariant, total);
        db.close();
        ++fileNo;
        if (earlier)
            makeEarlierBook(db, bookPath());
        else
            makeBookFile(db, bookPath());
        insertRecords(db, "FDosle", numberedRecords(1));
        db.exec("PRAGMA ignore_check_constraints = 1"); // as a program that goes round them
        for (int i = 0; i < large.size(); ++i)
            db.exec(QString("INSERT INTO FDosle (Cislo, Celkem, Datum1, Datum2) VALUES ('L%1', %2, 'a', 'b')")
                        .arg(i)
                        .arg(large[i]));
        const QString count = QString::number(large.size() + 1);
        for (int session = 0; session < 2; ++session) {
            db.close();
            db.open(bookPath());
            // At start an earlier book gets the guarded triggers.
            db.completeBookTable("FDosle");
            QCOMPARE(totalOf(db), total);
            QCOMPARE(summaryRow(db), "integer " + count);
        }
        {
            // The total's three triggers and the unpaid invoices' three, all guarded.
            Statement triggers(db.handle(), "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND "
                                            "tbl_name = 'FDosle' AND instr(sql, 'CAST(') > 0");
            QVERIFY(triggers.step());
            QCOMPARE(triggers.int64(0), 6);
        }
        db.exec("DELETE FROM FDosle WHERE Cislo LIKE 'L%'");
        QCOMPARE(totalOf(db), QVariant(qlonglong(10000)));
        QCOMPARE(summaryRow(db), QString("integer 1"));
    }

    // A summary row that disagrees with its table (changed by hand, or left
    // behind by INSERT OR REPLACE, which skips the delete trigger) is summed
    // again when the book is next opened; the record set counts right.
    void damagedSummaryIsSummedAgain_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("count") << "UPDATE SouhrnKnih SET Pocet = Pocet + 5";
        QTest::newRow("real total") << "UPDATE SouhrnKnih SET Celkem = 1.5";
        QTest::newRow("replace") << "INSERT OR REPLACE INTO FDosle (Id, Cislo, Celkem, Datum1, Datum2) "
                                    "VALUES (2, 'R', 990000, 'a', 'b')";
        QTest::newRow("row missing") << "DELETE FROM SouhrnKnih";
    }
    void damagedSummaryIsSummedAgain() {
        FILE_ENGINE_ONLY();
        QFETCH(QString, damage);
        freshBook(3);
        db.exec(damage);
        qint64 total = 0, count = 0;
        {
            Statement truth(db.handle(), "SELECT sum(Celkem), count(*) FROM FDosle");
            QVERIFY(truth.step());
            total = truth.int64(0);
            count = truth.int64(1);
        }
        db.close();
        db.open(bookPath());
        QCOMPARE(db.bookCount("FDosle"), count);
        QCOMPARE(totalOf(db), QVariant(qlonglong(total)));
        QCOMPARE(summaryRow(db), "integer " + QString::number(count));
        RecordSet rs(db);
        rs.open("FDosle");
        QCOMPARE(rs.recordCount(), int(count));
    }

    // A full book takes no further record, however it comes to the connection.
    void fullBookTakesNoRecord() {
        FILE_ENGINE_ONLY();
        freshBook(1);
        QCOMPARE(db.bookCount("FDosle"), 1);
        db.exec("UPDATE SouhrnKnih SET Pocet = 9000000 WHERE TableName = 'FDosle'");
        RecordValues values;
        values[size_t(Field::Cislo)] = QString("NAVIC");
        values[size_t(Field::Celkem)] = qlonglong(0);
        values[size_t(Field::Datum1)] = QDate(2026, 1, 2);
        values[size_t(Field::Datum2)] = QDate(2026, 1, 2);
        try {
            db.insertRecord("FDosle", values);
            QFAIL("a full book took a record");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), DbError::Kind::BookFull);
            QVERIFY(e.message().startsWith("Kniha je plná: může obsahovat nejvýše 9"));
        }
        Statement st(db.handle(), "SELECT count(*) FROM FDosle");
        QVERIFY(st.step());
        QCOMPARE(st.int64(0), 1);
    }

    // Another program holding the book: the store is refused in Czech, the
    // record stays pending with its values and stores once the book is free.
    void lockedBookRefusesInCzech() {
        FILE_ENGINE_ONLY();
        freshBook(1);
        // Another program's lock is waited for a short while only.
        db.setBusyTimeout(100);
        const auto restore = qScopeGuard([this] { db.setBusyTimeout(SqliteEngine::kBusyTimeoutMs); });
        db.open(bookPath());
        RecordSet rs(db);
        rs.open("FDosle");
        rs.append();
        fillValid(rs, "ZAMCENO");
        Database other;
        other.open(dir.file(QStringLiteral("b%1.mdb").arg(fileNo)));
        other.exec("BEGIN EXCLUSIVE");
        QString message;
        QString details;
        try {
            rs.post();
        } catch (const DbError& e) {
            message = e.message();
            details = e.details();
        }
        QCOMPARE(message, QString("Knihu právě používá jiný program. Zkuste to prosím znovu."));
        QVERIFY2(details.contains("database is locked"), qPrintable(details));
        QCOMPARE(rs.state(), DataSetState::Insert);
        QCOMPARE(rs.value(Field::Cislo), QVariant(QString("ZAMCENO")));
        other.exec("ROLLBACK");
        QVERIFY(rs.post());
        QCOMPARE(rs.valueAt(2, Field::Cislo), QVariant(QString("ZAMCENO")));
    }

    // Ids with gaps: keys are read in chunks; positions, bookmarks and pages
    // all agree with the table; the cache stays bounded. The end of the book
    // is known from the opening: "last" and the rows of the last page read
    // none of the keys before them.
    void gappedBookWalksByKey() {
        freshBook(301);
        db.exec(R"(DELETE FROM "FDosle" WHERE "Id" % 3 = 0)");
        const int n = 301 - 301 / 3;
        RecordSet rs(db, kSmall);
        rs.open("FDosle");
        QCOMPARE(rs.recordCount(), n);
        QVERIFY(!rs.keysComplete());
        QVERIFY(rs.last());
        QCOMPARE(rs.recNo(), n);
        QCOMPARE(cislo(rs), QString("F301"));
        for (int p = n - kSmall.pageSize + 1; p <= n; ++p)
            QCOMPARE(rs.valueAt(p, Field::Id).toLongLong(), qlonglong(p + (p - 1) / 2));
        QVERIFY(rs.prior());
        QCOMPARE(cislo(rs), QString("F299"));
        QVERIFY(!rs.keysComplete());
        QVERIFY(rs.moveTo(2));
        QCOMPARE(cislo(rs), QString("F2"));
        QVERIFY(rs.moveTo(3));
        QCOMPARE(cislo(rs), QString("F4"));
        QCOMPARE(rs.recNoOf(299), n - 1);
        QCOMPARE(rs.recNoOf(300), 0);
        QVERIFY(!rs.gotoBookmark(300));
        QVERIFY(rs.gotoBookmark(151));
        QCOMPARE(rs.recNo(), 151 - 151 / 3);
        for (int p = 1; p <= n; ++p)
            QCOMPARE(rs.valueAt(p, Field::Id).toLongLong(), qlonglong(p + (p - 1) / 2));
        QVERIFY(rs.cachedPages() <= kSmall.maxPages);

        rs.moveTo(10);
        rs.remove(); // Id 14 goes
        QCOMPARE(rs.recordCount(), n - 1);
        QCOMPARE(rs.value(Field::Id), QVariant(qlonglong(16)));
        QCOMPARE(rs.valueAt(9, Field::Id), QVariant(qlonglong(13)));
    }

    // A book with gaps reads its keys while the program is idle. Another
    // program adds and deletes records between those steps: when the reading
    // ends, the set holds every record of the file in Id order (and a record
    // the other program deleted after it was read, until the book is opened
    // again), the counter's last event and the grid agree with it, and the
    // current record stays where it was.
    void idleKeysWhileAnotherProgramWrites() {
        FILE_ENGINE_ONLY();
        freshBook(600);
        db.exec(R"(DELETE FROM "FDosle" WHERE "Id" % 3 = 0)");
        Database other;
        other.open(bookPath());
        RecordSet rs(db, kSmall);
        BookRows grid(rs, allFields());
        rs.open("FDosle");
        QVERIFY(!rs.keysComplete());
        QVERIFY(rs.moveTo(50));
        const qint64 current = rs.bookmark();
        EventLog log(rs);

        // Each time one record among the keys read at opening goes, and one
        // far ahead of the reading (it reads 16 keys a step).
        QList<qint64> behind{10, 20, 22, 23};
        QList<qint64> ahead{598, 500, 451, 599};
        QSet<qint64> deleted;
        QList<qint64> added;
        // The idle reading starts a while after opening. Waiting that long
        // outside the event loop, each pass below holds one of its steps.
        QThread::msleep(kSmall.keyLoaderDelayMs + 30);
        QElapsedTimer clock;
        clock.start();
        while (!rs.keysComplete() && clock.elapsed() < 30000) {
            QCoreApplication::processEvents();
            if (rs.keysComplete())
                break;
            // Two added for one deleted ahead, so that the count changes.
            for (int i = 0; i < 2; ++i) {
                other.exec(QString("INSERT INTO FDosle (Cislo, Celkem, Datum1, Datum2) "
                                   "VALUES ('CIZI%1', 100, '2024-01-01', '2024-01-01')")
                               .arg(added.size() + 1));
                Statement last(other.handle(), "SELECT max(Id) FROM FDosle");
                QVERIFY(last.step());
                added.append(last.int64(0));
            }
            if (!behind.isEmpty()) {
                for (qint64 id : {behind.takeFirst(), ahead.takeFirst()}) {
                    other.exec(QString("DELETE FROM FDosle WHERE Id = %1").arg(id));
                    deleted.insert(id);
                }
            }
        }
        QVERIFY(rs.keysComplete());
        QVERIFY2(added.size() >= 6, "the reading took fewer steps than the test needs");

        // What the file holds now.
        QList<qint64> inFile;
        Statement ids(db.handle(), "SELECT Id FROM FDosle ORDER BY Id");
        while (ids.step())
            inFile.append(ids.int64(0));
        // What the set holds: every Id it knows, in the order of its positions.
        QList<qint64> inSet;
        for (qint64 id = 1; id <= inFile.last(); ++id)
            if (rs.recNoOf(id) > 0) {
                QCOMPARE(rs.recNoOf(id), inSet.size() + 1);
                inSet.append(id);
            }
        QCOMPARE(rs.recordCount(), inSet.size());
        for (qint64 id : inFile)
            QVERIFY2(rs.recNoOf(id) > 0, qPrintable(QString::number(id)));
        for (qint64 id : inSet)
            QVERIFY2(inFile.contains(id) || deleted.contains(id), qPrintable(QString::number(id)));
        for (qint64 id : added)
            QCOMPARE(rs.valueAt(rs.recNoOf(id), Field::Id).toLongLong(), id);
        // The first ones deleted ahead of the reading were never read.
        QVERIFY(!inSet.contains(598) && !inSet.contains(500));

        QCOMPARE(rs.bookmark(), current);
        QCOMPARE(grid.rowCount(), rs.recordCount());
        const QStringList events = log.take();
        QVERIFY(!events.isEmpty());
        QCOMPARE(events.last(), QString("data:%1/%2").arg(rs.recNo()).arg(rs.recordCount()));
        QVERIFY(rs.last());
        QCOMPARE(rs.bookmark(), inSet.last());
        QCOMPARE(cislo(rs), QString("CIZI%1").arg(added.size()));
    }

    // A gapless book holds no keys; appending and deleting at its ends keep it so,
    // a deletion in the middle turns it into a key list that still agrees.
    void denseBookStaysConsistent() {
        freshBook(1000);
        RecordSet rs(db);
        rs.open("FDosle");
        QVERIFY(rs.keysComplete());
        rs.first();
        rs.remove();
        QCOMPARE(rs.value(Field::Id), QVariant(qlonglong(2)));
        rs.moveTo(500);
        QCOMPARE(rs.value(Field::Id), QVariant(qlonglong(501)));
        rs.remove();
        QCOMPARE(rs.value(Field::Id), QVariant(qlonglong(502)));
        rs.append();
        fillValid(rs, "NEW");
        rs.post();
        QCOMPARE(rs.recNo(), 999);
        QCOMPARE(rs.value(Field::Id), QVariant(qlonglong(1001)));
        QCOMPARE(rs.recNoOf(1001), 999);
        QCOMPARE(rs.recNoOf(501), 0);
        rs.open("FDosle");
        QCOMPARE(rs.recordCount(), 999);
        rs.last();
        QCOMPARE(cislo(rs), QString("NEW"));
    }

    // The last record deleted, then a new one appended: it gets a fresh Id (an
    // Id is never used twice), stands last, and positions, bookmarks, the
    // counter's events and the file agree. Gapless, with gaps, and emptied.
    void deleteLastThenAppend_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("gaps");
        QTest::newRow("gapless") << 5 << false;
        QTest::newRow("with gaps") << 10 << true;
        QTest::newRow("the only record") << 1 << false;
    }
    void deleteLastThenAppend() {
        QFETCH(int, records);
        QFETCH(bool, gaps);
        freshBook(records);
        if (gaps)
            db.exec(R"(DELETE FROM "FDosle" WHERE "Id" % 2 = 0 AND "Id" < 9)"); // 1 3 5 7 9 10 stay
        RecordSet rs(db);
        rs.open("FDosle");
        const int n = rs.recordCount();
        QVERIFY(rs.last());
        const qint64 lastId = rs.bookmark();
        const qint64 lastBut = n > 1 ? rs.valueAt(n - 1, Field::Id).toLongLong() : 0;
        rs.remove();
        QCOMPARE(rs.recordCount(), n - 1);
        QCOMPARE(rs.recNo(), n - 1);
        QCOMPARE(rs.bookmark(), lastBut);

        EventLog log(rs);
        QVERIFY(rs.append());
        fillValid(rs, "NEW");
        QVERIFY(rs.post());
        QCOMPARE(log.take().last(), QString("data:%1/%1").arg(n));
        QCOMPARE(rs.recordCount(), n);
        QCOMPARE(rs.recNo(), n);
        QCOMPARE(rs.bookmark(), lastId + 1);
        QCOMPARE(rs.recNoOf(lastId + 1), n);
        QCOMPARE(rs.recNoOf(lastId), 0);
        QCOMPARE(rs.valueAt(n, Field::Cislo), QVariant(QString("NEW")));
        if (n > 1)
            QCOMPARE(rs.valueAt(n - 1, Field::Id).toLongLong(), lastBut);
        // Moving away and back, and opening again, finds the same book.
        QVERIFY(rs.first());
        QVERIFY(rs.last());
        QCOMPARE(cislo(rs), QString("NEW"));
        QCOMPARE(db.bookCount("FDosle"), n);
        rs.open("FDosle");
        QCOMPARE(rs.recordCount(), n);
        QVERIFY(rs.last());
        QCOMPARE(rs.bookmark(), lastId + 1);
        QCOMPARE(cislo(rs), QString("NEW"));
    }

    void disabledControlsSendOneUpdateAtTheEnd() {
        freshBook(50);
        RecordSet rs(db);
        rs.open("FDosle");
        EventLog log(rs);
        rs.disableControls();
        rs.disableControls();
        for (int i = 0; i < 20; ++i)
            rs.next();
        rs.edit();
        rs.enableControls();
        QVERIFY(log.take().isEmpty());
        rs.enableControls();
        QCOMPARE(log.take(), QStringList({"state:Edit", "data:21/50"}));
    }

    // A shared statement still being stepped is not handed out again: the
    // second use is refused and the first goes on from where it was.
    void nestedUseOfASharedStatementIsRefused() {
        FILE_ENGINE_ONLY();
        freshBook(3);
        const QString sql = QStringLiteral("SELECT Id FROM FDosle ORDER BY Id");
        {
            CachedStatement first = db.cached(sql);
            QVERIFY(first->step());
            QCOMPARE(first->int64(0), 1);
            try {
                db.cached(sql);
                QFAIL("a statement in use was handed out again");
            } catch (const DbError& e) {
                QCOMPARE(e.kind(), DbError::Kind::StatementInUse);
            }
            QVERIFY(first->step());
            QCOMPARE(first->int64(0), 2);
        }
        CachedStatement again = db.cached(sql);
        QVERIFY(again->step());
        QCOMPARE(again->int64(0), 1);
    }

    // While a scan runs the event loop, the idle key reading waits; it goes on
    // once the scan is over.
    void idleKeyReadingWaitsForAScan() {
        freshBook(100);
        db.exec(R"(DELETE FROM "FDosle" WHERE "Id" = 2)");
        RecordSet rs(db, kSmall);
        rs.open("FDosle");
        QVERIFY(!rs.keysComplete());
        int resets = 0;
        connect(&rs, &RecordSet::rowsReset, this, [&] { ++resets; });
        bool completeDuringScan = true;
        PausingPredicate wait;
        wait.during = [&] { completeDuringScan = rs.keysComplete(); };
        {
            HeldCursor<ScanCursor> scan = db.scanColumn("FDosle", Field::Cislo, 0, wait);
            QVERIFY(!scan->next());
        }
        QVERIFY(wait.paused);
        QVERIFY(!completeDuringScan);
        QTRY_VERIFY(rs.keysComplete());
        QCOMPARE(rs.recordCount(), 99);
        QCOMPARE(resets, 0);
    }

    // While a scan holds the connection the record set still reads, but it
    // neither writes nor opens a book; afterwards both work again.
    void aScanHoldsTheConnectionAgainstWrites() {
        freshBook(3);
        RecordSet rs(db);
        rs.open("FDosle");
        QStringList refused;
        auto attempt = [&](const char* what, const std::function<void()>& write) {
            try {
                write();
            } catch (const DbError& e) {
                if (e.kind() == DbError::Kind::Held)
                    refused << what;
            }
        };
        QVariant readDuringScan;
        PausingPredicate wait;
        wait.waitMs = 20;
        wait.during = [&] {
            readDuringScan = rs.valueAt(3, Field::Cislo);
            attempt("delete", [&] { rs.remove(); });
            attempt("edit", [&] {
                rs.setValue(Field::Cislo, "Z");
                rs.post();
            });
            rs.cancel();
            attempt("append", [&] {
                rs.append();
                fillValid(rs, "N");
                rs.post();
            });
            attempt("open", [&] { rs.open("FOdeslane"); });
        };
        {
            HeldCursor<ScanCursor> scan = db.scanColumn("FDosle", Field::Cislo, 0, wait);
            QVERIFY(!scan->next());
        }
        QCOMPARE(refused, QStringList({"delete", "edit", "append", "open"}));
        QCOMPARE(readDuringScan, QVariant(QString("F3")));
        QCOMPARE(rs.state(), DataSetState::Insert); // the refused record stays pending
        QVERIFY(rs.post());
        rs.first();
        rs.remove();
        QCOMPARE(db.bookCount("FDosle"), 3);
        QCOMPARE(rs.table(), QString("FDosle"));
    }

    // The idle key reading that fails (the book went away under it) says so
    // once by its signal and stops; it throws nothing into the event loop and
    // shows nothing itself (the window decides what to show).
    void idleKeyReadingFailureIsReportedOnce() {
        freshBook(100);
        db.exec(R"(DELETE FROM "FDosle" WHERE "Id" = 2)");
        RecordSet rs(db, kSmall);
        rs.open("FDosle");
        MessageRecorder recorder;
        QSignalSpy failed(&rs, &RecordSet::keyReadingFailed);
        db.exec(R"(ALTER TABLE "FDosle" RENAME TO "Jinam")");
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed[0][0].toString(), DbError::userText(DbError::Kind::Other));
        const QString details = failed[0][1].toString();
        QVERIFY2(details.contains("FDosle"), qPrintable(details));
        QTest::qWait(20 * kSmall.keyLoaderPausedMs);
        QCOMPARE(failed.size(), 1);
        QVERIFY(!rs.keysComplete());
        QVERIFY(recorder.boxes.isEmpty());
    }

    // Another connection stores and deletes: refresh brings the count and the
    // grid up to date, the current record stays current, and a record being
    // edited keeps its typed value and its state.
    void refreshFollowsAnotherConnection() {
        freshBook(5);
        Database other;
        if (server_)
            other.openServer(serverDb_->address());
        else
            other.open(bookPath());
        RecordSet rs(db);
        BookRows grid(rs, allFields());
        rs.open("FDosle");
        QVERIFY(rs.moveTo(3));
        rs.setValue(Field::Poznamka, "píšu");
        insertNumbered(other, "FDosle", 2, "J");
        other.deleteRecord("FDosle", 1);
        QVERIFY(rs.refresh());
        QCOMPARE(rs.recordCount(), 6);
        QCOMPARE(grid.rowCount(), 6);
        QCOMPARE(rs.state(), DataSetState::Edit);
        QCOMPARE(rs.recNo(), 2);
        QCOMPARE(rs.value(Field::Poznamka), QVariant(QString("píšu")));
        QCOMPARE(cislo(rs), QString("F3"));
        QVERIFY(rs.post());
        QVERIFY(rs.last());
        QCOMPARE(cislo(rs), QString("J2"));
        QCOMPARE(rs.valueAt(2, Field::Poznamka), QVariant(QString("píšu")));
    }

    void closeDropsPendingRecord() {
        freshBook(1);
        RecordSet rs(db);
        rs.open("FDosle");
        rs.append();
        fillValid(rs, "X");
        rs.close();
        QCOMPARE(rs.state(), DataSetState::Inactive);
        QCOMPARE(db.bookCount("FDosle"), 1);
        QVERIFY(!rs.valueAt(1, Field::Cislo).isValid());
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int failed = 0;
    for (bool server : {false, true}) {
        TestRecordSet suite(server);
        failed += QTest::qExec(&suite, argc, argv);
    }
    return failed;
}
#include "tst_recordset.moc"
