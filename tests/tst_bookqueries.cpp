// The book's look-ups that must stay indexed at a million invoices: the
// duplicate invoice number. Each is checked for its answers and for reading
// the book through its index, never by a scan.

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

} // namespace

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

    // A file that cannot take the new index is left as it was and still answers.
    void completingAReadOnlyBook() {
        TestFolder dir;
        Database db;
        makeBookFile(db, dir.file("Ordovan.mdb"));
        insertRecords(db, kBook, {recordNumbered("A-1"), recordNumbered("a-1 ")});
        db.exec("DROP INDEX FDosle_CisloKlic");
        db.exec("PRAGMA query_only = ON");
        QVERIFY(!db.completeBookTable(kBook));
        QCOMPARE(db.findNumber(kBook, "A-1", 1), qint64(2));
        QVERIFY(!hasIndex(db, "FDosle_CisloKlic"));
        db.exec("PRAGMA query_only = OFF");
        QVERIFY(db.completeBookTable(kBook));
        QVERIFY(hasIndex(db, "FDosle_CisloKlic"));
    }
};

QTEST_GUILESS_MAIN(TestBookQueries)
#include "tst_bookqueries.moc"
