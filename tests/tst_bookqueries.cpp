// The book's look-ups that must stay indexed at a million invoices: the
// duplicate invoice number, the same invoice typed twice and the unpaid and
// overdue figures. Each is checked for its answers and for
// reading the book through its index, never by a scan.

#include "base/Payment.h"
#include "db/Database.h"
#include "support/BookFile.h"
#include "support/TestFolder.h"

#include <QtTest>
#include <sqlite3.h>

namespace {

const QString kBook = QStringLiteral("FDosle");

// The connection's prepared statements whose text contains part.
QList<sqlite3_stmt*> statementsWith(Database& db, const char* part) {
    QList<sqlite3_stmt*> found;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db.handle(), nullptr); s; s = sqlite3_next_stmt(db.handle(), s))
        if (QByteArray(sqlite3_sql(s)).contains(part))
            found.append(s);
    return found;
}

// Rows a statement has stepped through in a full scan of a table, since it was prepared.
int fullScanSteps(sqlite3_stmt* s) {
    return sqlite3_stmt_status(s, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0);
}

bool hasIndex(Database& db, const char* name) {
    Statement st(db.handle(),
                 QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"));
    st.bind(0, QString::fromLatin1(name));
    return st.step() && st.int64(0) == 1;
}

// Stored numbers, their Ids 1.. in this order.
const QStringList kNumbers = {
    QStringLiteral("FV-001"), QStringLiteral("  fv-002 "),  QStringLiteral("Č-5/ž"),
    QStringLiteral("FV-001"), QStringLiteral("\u00A0X1\t"), QStringLiteral("ŘÍJEN ĎÁBEL ŠŤÚ"),
};

UnpaidFigures figures(qint64 unpaid, qint64 unpaidUnits, qint64 overdue, qint64 overdueUnits) {
    return {unpaid, unpaidUnits * 10000, overdue, overdueUnits * 10000};
}

BookRecord invoice(const QString& cislo, qint64 units, const QDate& due, const QDate& paid = QDate()) {
    BookRecord r = recordNumbered(cislo);
    r.celkem = units * 10000;
    r.datum1 = due.addDays(-14);
    r.datum2 = due;
    r.datum3 = paid;
    return r;
}

} // namespace

namespace QTest {
template <> char* toString(const UnpaidFigures& f) {
    const auto sum = [](const std::optional<qint64>& s) {
        return s ? QByteArray::number(*s) : QByteArray("out of range");
    };
    return qstrdup(QByteArray::number(f.unpaidCount) + " / " + sum(f.unpaidSum) + ", overdue " +
                   QByteArray::number(f.overdueCount) + " / " + sum(f.overdueSum));
}
} // namespace QTest

class TestBookQueries : public QObject {
    Q_OBJECT

private slots:
    void findNumber_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<qint64>("except");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("same spelling") << "FV-001" << qint64(0) << qint64(1);
        QTest::newRow("other letter case") << "fv-001" << qint64(0) << qint64(1);
        QTest::newRow("the other of two when one is excepted") << "fv-001" << qint64(1) << qint64(4);
        QTest::newRow("blanks around the stored number") << "FV-002" << qint64(0) << qint64(2);
        QTest::newRow("blanks around the typed number") << " \tfv-002\u00A0" << qint64(0) << qint64(2);
        QTest::newRow("Czech letters in the other case") << "č-5/Ž" << qint64(0) << qint64(3);
        QTest::newRow("no-break space and tab stored") << "x1" << qint64(0) << qint64(5);
        QTest::newRow("many Czech letters") << "říjen ďábel šťú" << qint64(0) << qint64(6);
        QTest::newRow("only itself") << "Č-5/Ž" << qint64(3) << qint64(0);
        QTest::newRow("a prefix is another number") << "FV-00" << qint64(0) << qint64(0);
        QTest::newRow("a blank inside counts") << "FV -001" << qint64(0) << qint64(0);
        QTest::newRow("accents count") << "C-5/z" << qint64(0) << qint64(0);
        QTest::newRow("only blanks") << "  " << qint64(0) << qint64(0);
    }

    // The same answers from a book of this version and from one made by an
    // earlier version, before and after the program completed it.
    void findNumber() {
        QFETCH(QString, number);
        QFETCH(qint64, except);
        QFETCH(qint64, expected);
        TestFolder dir;
        Database db;
        makeBookFile(db, dir.file("Ordovan.mdb"));
        QList<BookRecord> records;
        for (const QString& n : kNumbers)
            records.append(recordNumbered(n));
        insertRecords(db, kBook, records);
        QCOMPARE(db.findNumber(kBook, number, except), expected);

        db.exec("DROP INDEX FDosle_CisloKlic");
        QCOMPARE(db.findNumber(kBook, number, except), expected);
        QVERIFY(db.completeBookTable(kBook));
        QCOMPARE(db.findNumber(kBook, number, except), expected);
    }

    // The look-up reads the number index, not the table, in a book of this
    // version and in an earlier one once completed.
    void findNumberUsesTheIndex() {
        TestFolder dir;
        Database db;
        makeBookFile(db, dir.file("Ordovan.mdb"));
        insertNumbered(db, kBook, 500, "FV-");
        db.exec("DROP INDEX FDosle_CisloKlic");
        QVERIFY(db.completeBookTable(kBook));
        QCOMPARE(db.findNumber(kBook, "fv-250", 0), qint64(250));
        QCOMPARE(db.findNumber(kBook, "žádná", 0), qint64(0));
        const QList<sqlite3_stmt*> lookups = statementsWith(db, "trim(Cislo");
        QCOMPARE(lookups.size(), 1);
        QCOMPARE(fullScanSteps(lookups[0]), 0);
        QVERIFY(QByteArray(sqlite3_sql(lookups[0])).contains("COLLATE NOCASE"));
    }

    // The same invoice typed twice is looked up through the index on the
    // variable symbol and the amount, never by a scan.
    void findPaymentUsesTheIndex() {
        TestFolder dir;
        Database db;
        makeBookFile(db, dir.file("Ordovan.mdb"));
        QList<BookRecord> records;
        for (int i = 1; i <= 500; ++i) {
            BookRecord r = recordNumbered(QString::number(i));
            r.dodavatel = "Firma";
            r.vs = QString::number(i % 100);
            r.celkem = i;
            records.append(r);
        }
        insertRecords(db, kBook, records);
        QCOMPARE(db.findPayment(kBook, "FIRMA ", "50", 250, 0), qint64(250));
        QCOMPARE(db.findPayment(kBook, "Firma", "50", 251, 0), qint64(0));
        const QList<sqlite3_stmt*> lookups = statementsWith(db, "VariabilniSymbol = ?1");
        QCOMPARE(lookups.size(), 1);
        QCOMPARE(fullScanSteps(lookups[0]), 0);
    }

    // A small book on the days around its due dates: an invoice is overdue
    // from the day after its due date, never while paid. The running sums
    // follow payments, changed amounts, deletions and new records, and a book
    // of an earlier version answers the same before and after completion.
    void unpaidFiguresAcrossDays() {
        const QDate d(2026, 3, 31);
        TestFolder dir;
        Database db;
        makeBookFile(db, dir.file("Ordovan.mdb"));
        insertRecords(db, kBook,
                      {invoice("A", 100, d.addDays(-1)), invoice("B", 200, d),
                       invoice("C", 400, d.addDays(1)), invoice("D", 800, d.addDays(-10), d.addDays(-12)),
                       invoice("E", 1600, d)});
        // Another tool's empty payment date is no payment date either.
        db.exec("UPDATE FDosle SET Datum3 = '' WHERE Cislo = 'E'");
        const auto onDays = [&db] {
            QList<UnpaidFigures> list;
            for (int offset : {-1, 0, 1, 2})
                list.append(db.unpaidFigures(kBook, QDate(2026, 3, 31).addDays(offset)));
            return list;
        };
        const QList<UnpaidFigures> before = {figures(4, 2300, 0, 0), figures(4, 2300, 1, 100),
                                             figures(4, 2300, 3, 1900), figures(4, 2300, 4, 2300)};
        QCOMPARE(onDays(), before);

        db.exec("UPDATE FDosle SET Datum3 = '2026-04-01' WHERE Cislo = 'B'");
        db.exec("UPDATE FDosle SET Celkem = 40000000 WHERE Cislo = 'C'");
        db.exec("UPDATE FDosle SET Datum3 = NULL, Celkem = -3000000 WHERE Cislo = 'D'");
        db.deleteRecord(kBook, 1);
        insertRecord(db, kBook, invoice("F", 50, d.addDays(-3)));
        // Unpaid: C 4000, D -300, E 1600, F 50; overdue on d: D and F.
        const QList<UnpaidFigures> after = {figures(4, 5350, 2, -250), figures(4, 5350, 2, -250),
                                            figures(4, 5350, 3, 1350), figures(4, 5350, 4, 5350)};
        QCOMPARE(onDays(), after);

        // A book of an earlier version: no triggers, no summary, no index.
        db.exec("DROP TRIGGER FDosle_neuhrazeno_ins; DROP TRIGGER FDosle_neuhrazeno_upd; "
                "DROP TRIGGER FDosle_neuhrazeno_del; DROP INDEX FDosle_Neuhrazene; DROP TABLE "
                "SouhrnNeuhrazenych");
        Database older;
        older.open(dir.file("Ordovan.mdb"));
        QCOMPARE(older.unpaidFigures(kBook, d), after[1]);
        QVERIFY(older.completeBookTable(kBook));
        QVERIFY(hasIndex(older, "FDosle_Neuhrazene"));
        QCOMPARE(older.unpaidFigures(kBook, d), after[1]);
        older.exec("UPDATE FDosle SET Datum3 = '2026-03-30' WHERE Cislo = 'F'");
        QCOMPARE(older.unpaidFigures(kBook, d), figures(3, 5300, 1, -300));
    }

    // Amounts that another program wrote past the program's limits never give
    // a wrong sum, an error or a real in the running sum: the sum is then
    // said to be out of range, and it is right again once they are gone. The
    // same on a new book, on an earlier version's book that gets its running
    // sum only now, and on a book whose triggers let the sum become a real.
    void unpaidFiguresOfHugeAmounts_data() {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QStringList>("huge"); // overdue amounts as the other program wrote them
        QTest::addColumn<QVariant>("unpaid");  // the unpaid sum with the two ordinary invoices
        const QVariant outOfRange;
        for (const char* book : {"new", "earlier", "unguarded"}) {
            auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(QString(book) + ": " + name)) << QString(book);
            };
            row("ten of 99 999 999 999 999") << QStringList(10, "999999999999990000") << outOfRange;
            row("two of 900 trillion")
                << QStringList{"9000000000000000000", "9000000000000000000"} << outOfRange;
            row("out and back") << QStringList{"9000000000000000000", "9000000000000000000",
                                               "-9000000000000000000", "-9000000000000000000", "70000"}
                                << QVariant(qlonglong(3 * 10000 + 70000));
            row("a real beyond 64 bits") << QStringList{"1e30"} << outOfRange;
        }
    }
    void unpaidFiguresOfHugeAmounts() {
        QFETCH(QString, book);
        QFETCH(QStringList, huge);
        QFETCH(QVariant, unpaid);
        const QDate d(2026, 3, 31);
        TestFolder dir;
        Database db;
        makeBookFile(db, dir.file("Ordovan.mdb"));
        // One overdue and one not yet due, of 1,00 and 2,00.
        insertRecords(db, kBook, {invoice("A", 1, d.addDays(-5)), invoice("B", 2, d.addDays(5))});
        if (book == "earlier")
            db.exec("DROP TRIGGER FDosle_neuhrazeno_ins; DROP TRIGGER FDosle_neuhrazeno_upd; "
                    "DROP TRIGGER FDosle_neuhrazeno_del; DROP INDEX FDosle_Neuhrazene; DROP TABLE "
                    "SouhrnNeuhrazenych");
        if (book == "unguarded")
            db.exec(
                "DROP TRIGGER FDosle_neuhrazeno_ins; CREATE TRIGGER FDosle_neuhrazeno_ins AFTER INSERT ON "
                "FDosle WHEN (NEW.Datum3 IS NULL OR NEW.Datum3 = '') BEGIN UPDATE SouhrnNeuhrazenych "
                "SET Celkem = Celkem + NEW.Celkem, Pocet = Pocet + 1 WHERE TableName = 'FDosle'; END");
        db.exec("PRAGMA ignore_check_constraints = 1"); // as a program that goes round them
        for (int i = 0; i < huge.size(); ++i)
            db.exec(QString("INSERT INTO FDosle (Cislo, Celkem, Datum1, Datum2) VALUES ('H%1', %2, "
                            "'2026-01-01', '2026-02-01')")
                        .arg(i)
                        .arg(huge[i]));
        db.close();
        db.open(dir.file("Ordovan.mdb"));
        // At start a book gets the guarded running sum, whatever it holds.
        QVERIFY(db.completeBookTable(kBook));
        const std::optional<qint64> sum =
            unpaid.isValid() ? std::optional<qint64>(unpaid.toLongLong()) : std::nullopt;
        const std::optional<qint64> overdue = sum ? std::optional<qint64>(*sum - 2 * 10000) : std::nullopt;
        const qint64 count = 2 + huge.size();
        for (int look = 0; look < 2; ++look)
            QCOMPARE(db.unpaidFigures(kBook, d), (UnpaidFigures{count, sum, count - 1, overdue}));
        if (!sum)
            QCOMPARE(unpaidStatusText(db.unpaidFigures(kBook, d), "CZK"),
                     QString("Neuhrazeno: %1 / součet přesahuje rozsah programu · Po splatnosti: %2 / součet "
                             "přesahuje rozsah programu")
                         .arg(count)
                         .arg(count - 1));
        {
            Statement row(db.handle(),
                          "SELECT typeof(Celkem), Pocet FROM SouhrnNeuhrazenych WHERE TableName = 'FDosle'");
            QVERIFY(row.step());
            QCOMPARE(row.text(0), QString("integer"));
            QCOMPARE(row.int64(1), count);
        }
        // A new invoice and a payment keep the sum where it is.
        insertRecord(db, kBook, invoice("C", 4, d.addDays(-1)));
        db.exec("UPDATE FDosle SET Datum3 = '2026-03-30' WHERE Cislo = 'C'");
        QCOMPARE(db.unpaidFigures(kBook, d), (UnpaidFigures{count, sum, count - 1, overdue}));
        db.exec("DELETE FROM FDosle WHERE Cislo LIKE 'H%'");
        QCOMPARE(db.unpaidFigures(kBook, d), figures(2, 3, 1, 1));
    }

    // At a store the figures cost a look at the running sums and at the
    // index of unpaid due dates: neither statement scans the book.
    void unpaidFiguresUseTheIndex() {
        TestFolder dir;
        Database db;
        makeBookFile(db, dir.file("Ordovan.mdb"));
        QList<BookRecord> records;
        for (int i = 0; i < 600; ++i)
            records.append(invoice(QString::number(i), i, QDate(2026, 1, 1).addDays(i % 90),
                                   i % 3 ? QDate(2026, 5, 1) : QDate()));
        insertRecords(db, kBook, records);
        QCOMPARE(db.unpaidFigures(kBook, QDate(2026, 3, 1)).unpaidCount, 200);
        const QList<sqlite3_stmt*> dueDates = statementsWith(db, "Datum2 >=");
        QCOMPARE(dueDates.size(), 1);
        QCOMPARE(fullScanSteps(dueDates[0]), 0);
        const QList<sqlite3_stmt*> running = statementsWith(db, "SouhrnNeuhrazenych");
        QCOMPARE(running.size(), 1);
        QCOMPARE(fullScanSteps(running[0]), 0);
    }

    // A file that cannot take the new index is left as it was and still answers.
    void completingAReadOnlyBook() {
        TestFolder dir;
        Database db;
        makeBookFile(db, dir.file("Ordovan.mdb"));
        insertRecords(db, kBook, {recordNumbered("A-1"), recordNumbered("a-1 ")});
        db.exec("DROP INDEX FDosle_CisloKlic; DROP TRIGGER FDosle_neuhrazeno_ins");
        db.exec("PRAGMA query_only = ON");
        QVERIFY(!db.completeBookTable(kBook));
        QCOMPARE(db.findNumber(kBook, "A-1", 1), qint64(2));
        QCOMPARE(db.unpaidFigures(kBook, QDate(2024, 3, 20)), figures(2, 0, 2, 0));
        QVERIFY(!hasIndex(db, "FDosle_CisloKlic"));
        db.exec("PRAGMA query_only = OFF");
        QVERIFY(db.completeBookTable(kBook));
        QVERIFY(hasIndex(db, "FDosle_CisloKlic"));
    }
};

QTEST_GUILESS_MAIN(TestBookQueries)
#include "tst_bookqueries.moc"
