// The engine's calls on both engines, the file and a real PostgreSQL server
// (a throwaway cluster CTest starts): the same book gives the same answers.
// The server's own concerns follow: several connections storing at once, a
// server that cannot be reached, a search that leaves the non-matching rows
// on the server.

#include "base/Formats.h"
#include "base/TextRoutines.h"
#include "search/FindInColumn.h"
#include "support/BookFile.h"
#include "support/ServerBook.h"
#include "support/TestFolder.h"

#include <QProcess>
#include <QSet>
#include <QtTest>
#include <thread>

namespace {

const QString kBook = QStringLiteral("FDosle");

BookRecord invoice(const QString& cislo, qint64 units, const QDate& due, const QDate& paid = QDate()) {
    BookRecord r = recordNumbered(cislo);
    r.celkem = units;
    r.datum1 = due.addDays(-14);
    r.datum2 = due;
    r.datum3 = paid;
    return r;
}

RecordValues valuesOf(const QString& cislo, qint64 celkem, const QDate& paid = QDate()) {
    RecordValues v;
    v[size_t(Field::Cislo)] = cislo;
    v[size_t(Field::Celkem)] = qlonglong(celkem);
    v[size_t(Field::Datum1)] = QDate(2026, 3, 1);
    v[size_t(Field::Datum2)] = QDate(2026, 3, 15);
    if (paid.isValid())
        v[size_t(Field::Datum3)] = paid;
    return v;
}

// Counts how often the engine asks it, and asks the search's own matcher.
class CountingPredicate final : public ColumnPredicate {
public:
    CountingPredicate(Field field, const QString& text, bool whole) : matcher_(field, text, whole) {}
    std::optional<ColumnSearch> search() const override { return matcher_.search(); }
    bool matches(const CellView& v) override {
        ++asked;
        if (v.null)
            return false;
        return v.text ? matcher_.matchesText(v.text, v.size) : matcher_.matchesAmount(v.number);
    }
    int asked = 0;

private:
    search::ColumnMatcher matcher_;
};

QList<qint64> scanAll(Database& db, Field field, ColumnPredicate& predicate) {
    QList<qint64> ids;
    HeldCursor<ScanCursor> scan = db.scanColumn(kBook, field, 0, predicate);
    while (scan->next())
        ids.append(scan->id());
    return ids;
}

} // namespace

class TestServerBook : public QObject {
    Q_OBJECT
public:
    explicit TestServerBook(bool server) : server_(server) {}

private:
    bool server_;
    std::optional<ServerAddress> cluster_;
    std::unique_ptr<ServerDatabase> serverDb_;
    TestFolder dir_;
    int fileNo_ = 0;

    // A fresh book with both tables on the engine under test.
    void freshBook(Database& db) {
        db.close();
        if (server_) {
            serverDb_.reset();
            serverDb_ = std::make_unique<ServerDatabase>(*cluster_);
            makeServerBook(db, serverDb_->address());
        } else {
            makeBookFile(db, dir_.file(QStringLiteral("b%1.mdb").arg(++fileNo_)));
        }
    }

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
        qInfo("engine: %s", server_ ? "PostgreSQL server" : "file");
        if (server_) {
            cluster_ = testCluster();
            if (!cluster_)
                QSKIP("no PostgreSQL cluster: the server's programs are not installed");
        }
    }
    void cleanupTestCase() { serverDb_.reset(); }

    // A new book has its tables; the running total, count and unpaid figures
    // follow every store, change and deletion, answered by the summary.
    void totalsFollowEveryChange() {
        Database db;
        freshBook(db);
        QVERIFY(db.bookTableExists("FDosle") && db.bookTableExists("FOdeslane"));
        QVERIFY(db.completeBookTable(kBook));
        QCOMPARE(db.bookTotal(kBook), std::optional<qint64>(0));
        QCOMPARE(db.idRange(kBook).empty, true);
        const QDate d(2026, 3, 31);
        insertRecords(db, kBook,
                      {invoice("A", 1000000, d.addDays(-1)), invoice("B", 2000000, d),
                       invoice("C", -40000, d.addDays(1)),
                       invoice("D", 8000000, d.addDays(-10), d.addDays(-12))});
        QCOMPARE(db.bookCount(kBook), 4);
        QCOMPARE(db.bookTotal(kBook), std::optional<qint64>(10960000));
        UnpaidFigures f = db.unpaidFigures(kBook, d);
        QCOMPARE(f.unpaidCount, 3);
        QCOMPARE(f.unpaidSum, 2960000);
        QCOMPARE(f.overdueCount, 1);
        QCOMPARE(f.overdueSum, 1000000);

        // D unpaid again and dearer, A paid, C gone, E new.
        db.updateRecord(kBook, 4, valuesOf("D", 9000000));
        db.updateRecord(kBook, 1, valuesOf("A", 1000000, d));
        db.deleteRecord(kBook, 3);
        const qint64 e = db.insertRecord(kBook, valuesOf("E", formats::kMaxAmount));
        QCOMPARE(e, 5);
        QCOMPARE(db.bookCount(kBook), 4);
        QCOMPARE(db.bookTotal(kBook), std::optional<qint64>(12000000 + formats::kMaxAmount));
        f = db.unpaidFigures(kBook, QDate(2026, 4, 1));
        QCOMPARE(f.unpaidCount, 3);
        QCOMPARE(f.unpaidSum, 11000000 + formats::kMaxAmount);
        QCOMPARE(f.overdueCount, 3);
        QCOMPARE(db.bookTotal("FOdeslane"), std::optional<qint64>(0));
        QCOMPARE(db.highestNumber(kBook), QString("E"));
    }

    void keysAndRowsInTheirTypes() {
        Database db;
        freshBook(db);
        insertNumbered(db, kBook, 30);
        db.exec(R"(DELETE FROM "FDosle" WHERE "Id" % 4 = 0)");
        BookRecord r = invoice("Č-ž", -12345678, QDate(2024, 2, 29));
        r.dodavatel = "Ďáblice s.r.o.";
        r.poznamka = "";
        insertRecord(db, kBook, r);
        const IdRange range = db.idRange(kBook);
        QVERIFY(!range.empty);
        QCOMPARE(range.first, 1);
        QCOMPARE(range.last, 31);
        std::vector<qint64> keys;
        QCOMPARE(db.readKeys(kBook, 6, 3, keys), 3);
        QCOMPARE(keys, (std::vector<qint64>{7, 9, 10}));
        QCOMPARE(db.readKeys(kBook, 29, 10, keys), 2);
        QCOMPARE(keys.back(), 31);
        QStringList seen;
        db.readRows(kBook, 30, 40, [&](const RowView& row) {
            QStringList cells;
            for (const CellView& c : row)
                cells << (c.null   ? QString("∅")
                          : c.text ? QString::fromUtf8(c.text, c.size)
                                   : QString::number(c.number));
            seen << cells.join(u'|');
            return true;
        });
        QCOMPARE(seen, QStringList({"30|F30|∅|∅|∅|300000|2024-03-05|2024-03-19|∅|∅",
                                    "31|Č-ž|Ďáblice s.r.o.|∅|∅|-12345678|2024-02-15|2024-02-29|∅|∅"}));
        // Ended early when the reader has had enough.
        int calls = 0;
        db.readRows(kBook, 1, 31, [&](const RowView&) { return ++calls < 2; });
        QCOMPARE(calls, 2);
    }

    void duplicateNumbers_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<qint64>("except");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("other letter case") << "fv-001" << qint64(0) << qint64(1);
        QTest::newRow("the other of two") << "FV-001" << qint64(1) << qint64(4);
        QTest::newRow("blanks around") << " \tfv-002\u00A0" << qint64(0) << qint64(2);
        QTest::newRow("Czech letters") << "říjen ďábel šťú" << qint64(0) << qint64(5);
        QTest::newRow("accents count") << "rijen dabel stu" << qint64(0) << qint64(0);
        QTest::newRow("a prefix is another number") << "FV-00" << qint64(0) << qint64(0);
    }
    void duplicateNumbers() {
        QFETCH(QString, number);
        QFETCH(qint64, except);
        QFETCH(qint64, expected);
        Database db;
        freshBook(db);
        QList<BookRecord> records;
        for (const char* n : {"FV-001", "  fv-002 ", "Č-5/ž", "FV-001", "ŘÍJEN ĎÁBEL ŠŤÚ"})
            records.append(recordNumbered(QString::fromUtf8(n)));
        insertRecords(db, kBook, records);
        QCOMPARE(db.findNumber(kBook, number, except), expected);
    }

    // The same invoice typed twice: the variable symbol and the amount as
    // stored, the partner without blanks around it and letter case. A book
    // whose table lacks the index (an earlier version's) gets it when it is
    // completed.
    void samePayment() {
        Database db;
        freshBook(db);
        const auto invoice = [](const char* cislo, const char* who, const char* vs, qint64 amount) {
            BookRecord r = recordNumbered(QString::fromLatin1(cislo));
            r.dodavatel = QString::fromUtf8(who);
            r.vs = QString::fromLatin1(vs);
            r.celkem = amount;
            return r;
        };
        insertRecords(db, kBook,
                      {invoice("A", "Ďáblice s.r.o.", "17", 10000), invoice("B", "Jiná", "17", 10000),
                       invoice("C", "  ĎÁBLICE S.R.O.", "17", 10000), invoice("D", "", "", 10000),
                       invoice("E", "", "", 10000)});
        struct Case {
            const char* partner;
            const char* vs;
            qint64 amount;
            qint64 except;
            qint64 found;
        };
        const QList<Case> cases = {
            {"ďáblice s.r.o. ", "17", 10000, 0, 1},
            {"Ďáblice s.r.o.", "17", 10000, 1, 3},
            {"Jiná", "17", 10000, 2, 0},
            {"Ďáblice s.r.o.", "17", 10001, 0, 0},
            {"Ďáblice s.r.o.", "018", 10000, 0, 0},
            {"", "", 10000, 4, 0},
        };
        for (int round = 0; round < 2; ++round) {
            for (const Case& c : cases)
                QCOMPARE(db.findPayment(kBook, QString::fromUtf8(c.partner), QString::fromLatin1(c.vs),
                                        c.amount, c.except),
                         c.found);
            db.exec("DROP INDEX \"FDosle_Platba\"");
            QVERIFY(db.completeBookTable(kBook));
        }
        // Completed again: the index is there to drop.
        db.exec("DROP INDEX \"FDosle_Platba\"");
    }

    // A book table that lacks a column, or has one of a type that does not
    // hold the program's values, is told apart by its fields.
    void bookColumnFaults() {
        Database db;
        freshBook(db);
        QVERIFY(db.bookColumnFaults(kBook).isEmpty());
        db.exec("DROP INDEX \"FDosle_Poznamka\"; ALTER TABLE \"FDosle\" DROP COLUMN \"Poznamka\"");
        QList<ColumnFault> faults = db.bookColumnFaults(kBook);
        QCOMPARE(faults.size(), 1);
        QCOMPARE(faults[0].field, Field::Poznamka);
        QVERIFY(faults[0].missing);
        QVERIFY(db.bookColumnFaults("FOdeslane").isEmpty());
        if (!server_)
            return;
        // Amounts in another type would be read wrong.
        db.exec("ALTER TABLE \"FOdeslane\" ALTER COLUMN \"Celkem\" TYPE numeric(14,4)");
        faults = db.bookColumnFaults("FOdeslane");
        QCOMPARE(faults.size(), 1);
        QCOMPARE(faults[0].field, Field::Celkem);
        QVERIFY(!faults[0].missing);
        QCOMPARE(faults[0].foundType, QString("numeric(14,4)"));
        QCOMPARE(Database::columnFaultsText("FOdeslane", faults),
                 QString("Tabulku \"FOdeslane\" nelze otevřít: sloupec Celkem má typ „numeric(14,4)“ místo "
                         "celého čísla. Kniha zůstala beze změny."));
    }

    // A store the book's rules refuse: the same kind and Czech sentence on
    // both engines, and nothing stored.
    void refusedStores_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<DbError::Kind>("kind");
        QTest::addColumn<QString>("czech");
        QTest::newRow("too long") << int(Field::Dodavatel_odberatel) << QVariant(QString(51, u'ž'))
                                  << DbError::Kind::TooLong
                                  << "Dodavatel / odběratel může mít nejvýše 50 znaků.";
        QTest::newRow("required") << int(Field::Cislo) << QVariant() << DbError::Kind::Required
                                  << "Číslo faktury musí být vyplněno.";
        QTest::newRow("amount") << int(Field::Celkem) << QVariant(qlonglong(formats::kMaxAmount + 1))
                                << DbError::Kind::BadAmount
                                << "Částka není platné číslo nebo je mimo dovolený rozsah.";
    }
    void refusedStores() {
        QFETCH(int, field);
        QFETCH(QVariant, value);
        QFETCH(DbError::Kind, kind);
        QFETCH(QString, czech);
        Database db;
        freshBook(db);
        RecordValues v = valuesOf("X", 100);
        v[size_t(field)] = value;
        try {
            db.insertRecord(kBook, v);
            QFAIL("the record was stored");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), kind);
            QCOMPARE(e.message(), czech);
            QVERIFY(!e.details().isEmpty());
        }
        QCOMPARE(db.bookCount(kBook), 0);
        QCOMPARE(db.bookTotal(kBook), std::optional<qint64>(0));
    }

    // The search's comparison on each kind of column; on the server only the
    // rows that match are handed out to be asked.
    void searchMatchesInTheEngine_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QList<qint64>>("found");
        QTest::newRow("Czech letters of the other case")
            << int(Field::Dodavatel_odberatel) << "ďÁB" << false << QList<qint64>{2, 4};
        QTest::newRow("whole value") << int(Field::Dodavatel_odberatel) << "ďáblice" << true
                                     << QList<qint64>{4};
        QTest::newRow("empty text finds every value")
            << int(Field::Specifikace) << "" << false << QList<qint64>{1, 3};
        QTest::newRow("a wildcard is a plain character")
            << int(Field::Specifikace) << "_%" << false << QList<qint64>{3};
        QTest::newRow("amount with the decimal comma")
            << int(Field::Celkem) << "12,5" << false << QList<qint64>{1, 3};
        QTest::newRow("negative amount, whole") << int(Field::Celkem) << "-7" << true << QList<qint64>{2};
        QTest::newRow("date in its Czech form")
            << int(Field::Datum2) << "05.03" << false << QList<qint64>{1, 4};
        QTest::newRow("nothing") << int(Field::Cislo) << "zzz" << false << QList<qint64>{};
    }
    void searchMatchesInTheEngine() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(bool, whole);
        QFETCH(QList<qint64>, found);
        Database db;
        freshBook(db);
        BookRecord a = invoice("A", 125000, QDate(2024, 3, 5));
        a.specifikace = "kancelář";
        BookRecord b = invoice("B", -70000, QDate(2024, 3, 6));
        b.dodavatel = "Velké Ďáblice";
        BookRecord c = invoice("C", 1125000, QDate(2024, 3, 7));
        c.specifikace = "sleva 10_%";
        BookRecord d = invoice("D", 10000, QDate(2024, 3, 5));
        d.dodavatel = "Ďáblice";
        d.specifikace = "";
        insertRecords(db, kBook, {a, b, c, d});
        CountingPredicate predicate(static_cast<Field>(field), text, whole);
        QCOMPARE(scanAll(db, static_cast<Field>(field), predicate), found);
        if (server_ && !isDateField(static_cast<Field>(field)))
            QCOMPARE(predicate.asked, found.size());
        // The search of the program finds the first of them after a record.
        const auto firstAfter = std::find_if(found.begin(), found.end(), [](qint64 id) { return id > 1; });
        QCOMPARE(search::scanColumn(db, kBook, static_cast<Field>(field), text, whole, 1),
                 firstAfter == found.end() ? 0 : *firstAfter);
    }

    // An amount is looked for in its plain form, which the server writes in
    // SQL and the program in C++: each amount's own form, searched whole,
    // finds that amount and nothing else, and the server hands out only it.
    void amountFoundByItsPlainForm() {
        Database db;
        freshBook(db);
        const QList<qint64> amounts = {0,      1,        -1,    5000,         10000,         100,
                                       -70000, 12345678, 10001, 999999999900, -999999999900, 1000000};
        QList<BookRecord> records;
        for (const qint64 amount : amounts)
            records.append(invoice("A", amount, QDate(2024, 3, 5)));
        insertRecords(db, kBook, records);
        for (int i = 0; i < amounts.size(); ++i) {
            const QString plain = formats::amountPlain(amounts[i]);
            CountingPredicate predicate(Field::Celkem, plain, true);
            QCOMPARE(scanAll(db, Field::Celkem, predicate), QList<qint64>{i + 1});
            if (server_)
                QVERIFY2(predicate.asked == 1,
                         qPrintable(plain + QStringLiteral(": asked %1").arg(predicate.asked)));
        }
    }

    // The value picker: the different values in the engine's order, a page
    // between two values, and the filter's LIKE with Czech letter case.
    void pickerValues() {
        Database db;
        freshBook(db);
        QList<BookRecord> records;
        for (const char* s : {"beta", "Alfa", "čaj", "beta", "Čaj", "", "alfa_2"}) {
            BookRecord r = recordNumbered("N");
            r.dodavatel = QString::fromUtf8(s);
            records.append(r);
        }
        insertRecords(db, kBook, records);
        QStringList all;
        {
            std::unique_ptr<ValueCursor> values = db.distinctValues(kBook, "Dodavatel_odberatel");
            while (values->next())
                all << QString::fromUtf8(values->value().text, values->value().size);
        }
        QCOMPARE(all, QStringList({"Alfa", "alfa_2", "beta", "Čaj", "čaj"}));
        QCOMPARE(db.valuePage(kBook, "Dodavatel_odberatel", "alfa_2", "Čaj", QString(), 10),
                 QStringList({"alfa_2", "beta", "Čaj"}));
        QCOMPARE(db.valuePage(kBook, "Dodavatel_odberatel", "A", "ž", "%AJ", 10),
                 QStringList({"Čaj", "čaj"}));
        QCOMPARE(db.valuePage(kBook, "Dodavatel_odberatel", "A", "ž", "alfa\\_%", 10), QStringList());
        QCOMPARE(db.valuePage(kBook, "Dodavatel_odberatel", "A", "ž", "ALFA_2", 1), QStringList({"alfa_2"}));
    }

    // The export's read: every row in Id order; while it lives the grid still
    // reads, another cursor reads whole in the middle of it (on a server the
    // book's next rows are already asked for then), and a store is refused
    // until it ends. A read left early leaves the connection usable, with
    // another cursor open or without.
    void bookReadHoldsTheConnection() {
        Database db;
        freshBook(db);
        insertNumbered(db, kBook, 4500);
        const auto distinctNumbers = [&db] {
            int n = 0;
            for (std::unique_ptr<ValueCursor> values = db.distinctValues(kBook, "Cislo"); values->next();)
                ++n;
            return n;
        };
        qint64 rows = 0;
        qint64 sum = 0;
        {
            HeldCursor<BookCursor> book = db.readBook(kBook);
            while (book->next()) {
                ++rows;
                QCOMPARE(book->row()[size_t(Field::Id)].number, rows);
                sum += book->row()[size_t(Field::Celkem)].number;
                if (rows == 100) {
                    int read = 0;
                    db.readRows(kBook, 1, 10, [&](const RowView&) { return ++read, true; });
                    QCOMPARE(read, 10);
                    QVERIFY_THROWS_EXCEPTION(DbError, db.insertRecord(kBook, valuesOf("X", 1)));
                }
                if (rows == 2100)
                    QCOMPARE(distinctNumbers(), 4500);
            }
        }
        QCOMPARE(rows, 4500);
        QCOMPARE(sum, qint64(4500) * 4501 / 2 * 10000);
        for (int keepAnother = 0; keepAnother < 2; ++keepAnother) {
            std::unique_ptr<ValueCursor> another;
            if (keepAnother) {
                another = db.distinctValues(kBook, "Cislo");
                QVERIFY(another->next());
            }
            {
                HeldCursor<BookCursor> book = db.readBook(kBook);
                for (int i = 0; i < 2100; ++i)
                    QVERIFY(book->next());
            }
            if (another) {
                int n = 1;
                while (another->next())
                    ++n;
                QCOMPARE(n, 4500);
            }
            QCOMPARE(distinctNumbers(), 4500);
        }
        db.insertRecord(kBook, valuesOf("X", 1));
        QCOMPARE(db.bookCount(kBook), 4501);
    }

    // The import's long write: rows appended in batches are dropped when the
    // appender ends without commit(), and kept whole with it, in Id order,
    // with the running total and count following.
    void appendedRowsAreKeptOnlyOnCommit() {
        Database db;
        freshBook(db);
        insertNumbered(db, kBook, 2);
        const auto append = [&db](int n, bool keep) {
            HeldCursor<BookAppender> appender = db.appendRows(kBook);
            std::vector<qint64> ids;
            for (int i = 1; i <= n; ++i) {
                const QByteArray cislo = "A" + QByteArray::number(i);
                RowView row;
                row[size_t(Field::Cislo)] = CellView{false, 0, cislo.constData(), int(cislo.size())};
                row[size_t(Field::Celkem)] = CellView{false, 100, nullptr, 0};
                row[size_t(Field::Datum1)] = CellView{false, 0, "2026-01-02", 10};
                row[size_t(Field::Datum2)] = CellView{false, 0, "2026-01-16", 10};
                ids.push_back(appender->append(row));
            }
            if (keep)
                appender->commit();
            return ids;
        };
        append(700, false);
        QCOMPARE(db.bookCount(kBook), 2);
        const std::vector<qint64> ids = append(1201, true);
        QVERIFY(std::is_sorted(ids.begin(), ids.end()) && ids.front() > 2);
        QCOMPARE(db.bookCount(kBook), 1203);
        QCOMPARE(db.bookTotal(kBook), std::optional<qint64>(30000 + 1201 * 100));
        QCOMPARE(db.idRange(kBook).last, ids.back());
        QCOMPARE(db.findNumber(kBook, "a1201", 0), ids.back());
    }

    // ---- The server's own ----

    // Three workstations store at once: every record arrives, with its own
    // Id, and the running total and count agree with the table.
    void concurrentStoresFromThreeConnections() {
        if (!server_)
            QSKIP("the server's own");
        Database db;
        freshBook(db);
        constexpr int kEach = 200;
        std::vector<std::thread> workers;
        std::atomic<int> failures{0};
        for (int w = 0; w < 3; ++w)
            workers.emplace_back([&, w] {
                try {
                    Database station;
                    station.openServer(serverDb_->address());
                    for (int i = 0; i < kEach; ++i)
                        station.insertRecord(kBook,
                                             valuesOf(QStringLiteral("W%1-%2").arg(w).arg(i), 10000 + w));
                } catch (const DbError&) {
                    ++failures;
                }
            });
        for (std::thread& t : workers)
            t.join();
        QCOMPARE(failures.load(), 0);
        QCOMPARE(db.bookCount(kBook), 3 * kEach);
        QCOMPARE(db.bookTotal(kBook), std::optional<qint64>(kEach * (30000 + 0 + 1 + 2)));
        std::vector<qint64> keys;
        QCOMPARE(db.readKeys(kBook, 0, 10000, keys), 3 * kEach);
    }

    // Three workstations store 1,000 records at once, each numbered at its
    // store: no number is taken twice, and none is left out.
    void concurrentNumberingNeverDuplicates() {
        if (!server_)
            QSKIP("the server's own");
        Database db;
        freshBook(db);
        constexpr int kStations = 3;
        constexpr int kTotal = 1000;
        const auto number = [](const QString& highest) {
            return nextNumberAfter(highest, QDate(2026, 12, 15));
        };
        std::atomic<int> failures{0};
        std::vector<std::thread> stations;
        for (int w = 0; w < kStations; ++w)
            stations.emplace_back([&, w] {
                try {
                    Database station;
                    station.openServer(serverDb_->address());
                    for (int i = w; i < kTotal; i += kStations) {
                        RecordValues v = valuesOf(QString(), 10000);
                        station.insertNumbered(kBook, v, number);
                    }
                } catch (const DbError&) {
                    ++failures;
                }
            });
        for (std::thread& t : stations)
            t.join();
        QCOMPARE(failures.load(), 0);
        QSet<QString> numbers;
        {
            HeldCursor<BookCursor> book = db.readBook(kBook);
            while (book->next()) {
                const CellView& c = book->row()[size_t(Field::Cislo)];
                numbers.insert(QString::fromUtf8(c.text, c.size));
            }
        }
        QCOMPARE(numbers.size(), kTotal);
        QVERIFY(numbers.contains("2026001") && numbers.contains("2027000"));
        QCOMPARE(db.bookCount(kBook), kTotal);
    }

    // A store, change or deletion at another workstation is told within a
    // second, once a book and statement; the connection's own are not.
    void anotherStationsChangesAreTold() {
        if (!server_)
            QSKIP("the server's own");
        Database db;
        freshBook(db);
        QStringList told;
        db.watchChanges([&told](const QString& table) { told << table; });
        Database other;
        other.openServer(serverDb_->address());
        const qint64 id = other.insertRecord(kBook, valuesOf("B1", 100));
        QTRY_COMPARE_WITH_TIMEOUT(told, QStringList({"FDosle"}), 1500);
        other.insertRecord("FOdeslane", valuesOf("X", 1));
        other.deleteRecord(kBook, id);
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 3, 1500);
        QCOMPARE(told, QStringList({"FDosle", "FOdeslane", "FDosle"}));
        told.clear();
        db.insertRecord(kBook, valuesOf("A1", 100));
        QTest::qWait(700);
        QVERIFY2(told.isEmpty(), qPrintable(told.join(u',')));
    }

    // A record changed or deleted at another workstation since it was read
    // is not stored over: the kind says which, and the record is as the
    // other left it. Read again, it stores.
    void changedOrDeletedSinceReadIsRefused() {
        if (!server_)
            QSKIP("the server's own");
        Database db;
        freshBook(db);
        Database other;
        other.openServer(serverDb_->address());
        const RecordValues read = valuesOf("C1", 100);
        const qint64 id = db.insertRecord(kBook, read);
        other.updateRecord(kBook, id, valuesOf("C1-jinde", 200));
        const auto refused = [&](const RecordValues& original) {
            try {
                db.updateRecord(kBook, id, valuesOf("C1-tady", 300), &original);
            } catch (const DbError& e) {
                return e.kind();
            }
            return DbError::Kind::Other;
        };
        QCOMPARE(refused(read), DbError::Kind::Changed);
        QString stored;
        db.readRows(kBook, id, id, [&](const RowView& row) {
            stored = QString::fromUtf8(row[size_t(Field::Cislo)].text, row[size_t(Field::Cislo)].size);
            return true;
        });
        QCOMPARE(stored, QString("C1-jinde"));
        const RecordValues again = valuesOf("C1-jinde", 200);
        db.updateRecord(kBook, id, valuesOf("C1-tady", 300), &again);
        QCOMPARE(db.bookTotal(kBook), std::optional<qint64>(300));
        other.deleteRecord(kBook, id);
        QCOMPARE(refused(valuesOf("C1-tady", 300)), DbError::Kind::Deleted);
        QCOMPARE(DbError::refusal(DbError::Kind::Changed).message().left(45),
                 QString("Záznam mezitím změnil jiný uživatel, vaše změ"));
    }

    // A search the server keeps working on (here: another workstation holds
    // the book locked) leaves the window painted: the idle call comes while
    // it waits, and the search goes on to its match once the book is free.
    void searchWaitingForTheServerKeepsTheWindowPainted() {
        if (!server_)
            QSKIP("the server's own");
        Database db;
        freshBook(db);
        insertNumbered(db, kBook, 50);
        Database other;
        other.openServer(serverDb_->address());
        other.exec(QStringLiteral("BEGIN; LOCK TABLE \"%1\" IN ACCESS EXCLUSIVE MODE").arg(kBook));
        int idle = 0;
        const qint64 found = search::scanColumn(db, kBook, Field::Cislo, "f42", true, 0, {}, [&] {
            if (idle++ == 0)
                other.exec("ROLLBACK");
        });
        QVERIFY(idle > 0);
        QCOMPARE(found, qint64(42));
    }

    // A store the server refuses for a reason of its own is told in words of
    // the server, not of a book file and a disk: a user without the right to
    // write, and a row another workstation holds locked.
    void serverRefusalsSpeakOfTheServer() {
        if (!server_)
            QSKIP("the server's own");
        Database db;
        freshBook(db);
        const qint64 id = db.insertRecord(kBook, valuesOf("R1", 100));
        const auto refusal = [&](auto store) {
            try {
                store();
            } catch (const DbError& e) {
                return std::make_pair(e.kind(), e.message());
            }
            return std::make_pair(DbError::Kind::Other, QString());
        };
        db.exec("SET default_transaction_read_only = on");
        auto [kind, text] = refusal([&] { db.insertRecord(kBook, valuesOf("R2", 200)); });
        QCOMPARE(kind, DbError::Kind::ReadOnly);
        QVERIFY2(text.startsWith("Do knihy na serveru nesmíte zapisovat; změna nebyla uložena."),
                 qPrintable(text));
        QVERIFY(!text.contains("soubor", Qt::CaseInsensitive));
        db.exec("SET default_transaction_read_only = off");

        Database other;
        other.openServer(serverDb_->address());
        other.exec("BEGIN");
        other.exec(QStringLiteral("SELECT * FROM \"%1\" WHERE \"Id\" = %2 FOR UPDATE").arg(kBook).arg(id));
        db.exec("SET lock_timeout = '200ms'");
        std::tie(kind, text) = refusal([&] { db.deleteRecord(kBook, id); });
        QCOMPARE(kind, DbError::Kind::Busy);
        QVERIFY2(text.startsWith("Záznamy knihy na serveru právě mění jiný uživatel."), qPrintable(text));
        other.exec("ROLLBACK");
        db.deleteRecord(kBook, id);
        QCOMPARE(db.bookCount(kBook), qint64(0));
    }

    // The server restarts under a workstation (a cluster of the test's own,
    // the shared one serves the other suites meanwhile): the next store is
    // refused in Czech, nothing stored before is lost, and the store asked
    // for again reconnects and stores. The reconnected workstation listens
    // again: another one's later change reaches it.
    void serverRestartLosesNothing() {
        if (!server_)
            QSKIP("the server's own");
        const QString script = qEnvironmentVariable("ORDOVAN_PG_SCRIPT");
        QVERIFY(!script.isEmpty());
        const QString folder =
            QStringLiteral("/tmp/ordovan-pg-restart-%1").arg(QCoreApplication::applicationPid());
        const auto cluster = [&](const char* action) {
            return QProcess::execute("sh", {script, QString::fromLatin1(action), folder}) == 0;
        };
        QVERIFY(cluster("start"));
        ServerAddress a = *cluster_;
        a.host = folder;
        QString failure;
        try {
            Database db;
            makeServerBook(db, a);
            QStringList told;
            db.watchChanges([&told](const QString& table) { told << table; });
            db.insertRecord(kBook, valuesOf("P1", 100));
            QVERIFY(cluster("restart"));
            try {
                db.insertRecord(kBook, valuesOf("P2", 200));
                failure = "a store over the dropped connection was not refused";
            } catch (const DbError& e) {
                if (e.kind() != DbError::Kind::Disconnected)
                    failure = "refused as another kind: " + e.message();
                else if (!e.message().startsWith("Spojení s databázovým serverem se přerušilo."))
                    failure = e.message();
            }
            if (failure.isEmpty()) {
                db.insertRecord(kBook, valuesOf("P2", 200));
                if (db.bookCount(kBook) != 2 || db.bookTotal(kBook) != std::optional<qint64>(300))
                    failure = "the book after the restart is not whole";
                // Told again after the reconnection, so the window reads the book anew.
                else if (!QTest::qWaitFor([&] { return told.contains("FDosle"); }, 1500))
                    failure = "the changes were not watched after the reconnection";
            }
            if (failure.isEmpty()) {
                // And what another workstation changes after the restart still arrives.
                told.clear();
                Database other;
                other.openServer(a);
                other.insertRecord("FOdeslane", valuesOf("X1", 100));
                if (!QTest::qWaitFor([&] { return told.contains("FOdeslane"); }, 1500))
                    failure = "another workstation's change after the restart did not arrive";
            }
        } catch (const DbError& e) {
            failure = e.message();
        }
        cluster("stop");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // A server that cannot be reached, and a database that is not there:
    // the message names the server, says what happened in Czech and keeps
    // the server's own reason.
    void unreachableServerIsNamed_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("database");
        QTest::newRow("no server") << "/nonexistent-socket-folder"
                                   << "kniha";
        QTest::newRow("no database") << QString() << "zadna_taková_kniha";
    }
    void unreachableServerIsNamed() {
        if (!server_)
            QSKIP("the server's own");
        QFETCH(QString, host);
        QFETCH(QString, database);
        ServerAddress a = *cluster_;
        if (!host.isEmpty())
            a.host = host;
        a.database = database;
        Database db;
        try {
            db.openServer(a);
            QFAIL("connected");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), DbError::Kind::CantConnect);
            QCOMPARE(e.message(), "Nepodařilo se připojit k databázovému serveru " + a.describe() + ".");
            QVERIFY(!e.details().isEmpty());
        }
        QVERIFY(!db.isOpen());
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int failed = 0;
    for (bool server : {false, true}) {
        TestServerBook suite(server);
        failed += QTest::qExec(&suite, argc, argv);
    }
    return failed;
}

#include "tst_serverbook.moc"
