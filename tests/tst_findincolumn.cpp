#include "base/Formats.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "search/FindInColumn.h"
#include "support/BookFile.h"
#include "support/TestFolder.h"

#include <QtTest>

namespace {

struct Row {
    const char* cislo;
    const char* dodavatel; // nullptr: no value
    const char* specifikace;
    qint64 celkem;
    const char* datum1;
    const char* datum3;
};

// Seven invoices: Czech letters in both cases, texts with wildcard and quote
// characters, amounts with and without decimals, dates with and without a time.
const Row kRows[] = {
    {"F001", "Ďáblice s.r.o.", "Tabulka", 12345000, "2024-03-05", nullptr},
    {"F002", nullptr, "ab", 12345000, "2024-03-05 14:30:00", "2024-04-01"},
    {"F003", "ĎÁBLICE", "AB", 5000, "2024-03-05 00:00:00", nullptr},
    {"F004", "50% sleva_x", "c:\\dir 'q' \"d\"", -12345, "2023-12-31", nullptr},
    {"F005", "", nullptr, 0, "2024-01-01", "2024-02-02"},
    {"F006", "Šťastný a ŽLUŤOUČKÝ", "tabulka", 10000, "2024-01-01", nullptr},
    {"F007", "x", "ABC", 12345000, "2024-01-01", nullptr},
};

void fillBook(Database& db, const QString& table) {
    for (const Row& r : kRows) {
        Statement st(db.handle(),
                     "INSERT INTO " + table +
                         " (Cislo, Dodavatel_odberatel, Specifikace, Celkem, Datum1, Datum2, Datum3) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?)");
        st.bind(0, QString::fromUtf8(r.cislo));
        r.dodavatel ? st.bind(1, QString::fromUtf8(r.dodavatel)) : st.bindNull(1);
        r.specifikace ? st.bind(2, QString::fromUtf8(r.specifikace)) : st.bindNull(2);
        st.bind(3, r.celkem);
        st.bind(4, QString::fromUtf8(r.datum1));
        st.bind(5, QString::fromUtf8(r.datum1));
        r.datum3 ? st.bind(6, QString::fromUtf8(r.datum3)) : st.bindNull(6);
        st.run();
    }
}

} // namespace

class TestFindInColumn : public QObject {
    Q_OBJECT
    TestFolder dir_;
    Database db_;

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
        makeBookFile(db_, dir_.file("Ordovan.mdb"));
        fillBook(db_, "FDosle");
    }

    void search_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<int>("found"); // position of the match, 0 for none (the last record is current then)

        QTest::newRow("current record is skipped, Czech in any case") << 1 << "Dodavatel_odberatel"
                                                                      << "ďábl" << false << 3;
        QTest::newRow("matching current record, nothing below") << 3 << "Dodavatel_odberatel"
                                                                << "ďáblice" << true << 0;
        QTest::newRow("upper-case Czech in the value") << 1 << "Dodavatel_odberatel"
                                                       << "žluťoučký" << false << 6;
        QTest::newRow("whole value ab") << 1 << "Specifikace"
                                        << "ab" << true << 2;
        QTest::newRow("whole value ab in upper case") << 2 << "Specifikace"
                                                      << "ab" << true << 3;
        QTest::newRow("whole value ab is not ABC") << 3 << "Specifikace"
                                                   << "ab" << true << 0;
        QTest::newRow("part ab finds tabulka") << 3 << "Specifikace"
                                               << "AB" << false << 6;
        QTest::newRow("amount 1234,5 whole") << 1 << "Celkem"
                                             << "1234,5" << true << 2;
        QTest::newRow("amount 1234,50 is not its form") << 1 << "Celkem"
                                                        << "1234,50" << true << 0;
        QTest::newRow("amount 1 234,5 grouped is not its form") << 1 << "Celkem"
                                                                << "1 234,5" << false << 0;
        QTest::newRow("amount part, decimals included") << 2 << "Celkem"
                                                        << "234" << false << 4;
        QTest::newRow("amount part") << 4 << "Celkem"
                                     << "234" << false << 7;
        QTest::newRow("negative amount with four decimals") << 1 << "Celkem"
                                                            << "-1,2345" << true << 4;
        QTest::newRow("zero amount") << 1 << "Celkem"
                                     << "0" << true << 5;
        QTest::newRow("date in short form, four-digit year") << 1 << "Datum1"
                                                             << "05.03.2024" << true << 3;
        QTest::newRow("date with its time of day") << 1 << "Datum1"
                                                   << "05.03.2024 14:30:00" << true << 2;
        QTest::newRow("empty dates never match (1)") << 1 << "Datum3"
                                                     << "." << false << 2;
        QTest::newRow("empty dates never match (2)") << 2 << "Datum3"
                                                     << "." << false << 5;
        QTest::newRow("empty dates never match (3)") << 5 << "Datum3"
                                                     << "." << false << 0;
        QTest::newRow("empty texts never match") << 4 << "Dodavatel_odberatel"
                                                 << "x" << true << 7;
        QTest::newRow("percent is a percent sign") << 1 << "Dodavatel_odberatel"
                                                   << "%" << false << 4;
        QTest::newRow("percent matches nothing else") << 4 << "Dodavatel_odberatel"
                                                      << "%" << false << 0;
        QTest::newRow("underscore is an underscore") << 1 << "Dodavatel_odberatel"
                                                     << "a_x" << false << 4;
        QTest::newRow("backslash") << 1 << "Specifikace"
                                   << "c:\\d" << false << 4;
        QTest::newRow("quotes") << 1 << "Specifikace"
                                << "'q' \"d\"" << false << 4;
        QTest::newRow("only a blank") << 4 << "Dodavatel_odberatel"
                                      << " " << false << 6;
        QTest::newRow("only blanks, whole") << 1 << "Dodavatel_odberatel"
                                            << "  " << true << 0;
        QTest::newRow("last record current: nothing examined") << 7 << "Cislo"
                                                               << "F" << false << 0;
        QTest::newRow("field name in another letter case") << 1 << "cislo"
                                                           << "f007" << true << 7;
    }
    void search() {
        QFETCH(int, start);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, whole);
        QFETCH(int, found);
        RecordSet rs(db_);
        rs.open("FDosle");
        QVERIFY(rs.moveTo(start));
        int dataChanges = 0;
        connect(&rs, &RecordSet::dataChanged, this, [&] {
            QVERIFY(!rs.controlsDisabled());
            ++dataChanges;
        });
        QCOMPARE(FindInColumn(rs, field, text, whole), found != 0);
        QCOMPARE(rs.recNo(), found ? found : 7);
        QVERIFY(!rs.controlsDisabled());
        QCOMPARE(dataChanges, 1); // the controls follow once, at the end
        QVERIFY(!QApplication::overrideCursor());
    }

    // A search from the current record (after "Na začátek") examines that record first.
    void fromCurrentExaminesCurrent() {
        struct Case {
            int start;
            const char* field;
            const char* text;
            bool whole;
            int found;
        };
        const Case cases[] = {
            {1, "Dodavatel_odberatel", "ďábl", false, 1}, // the first record of the book
            {3, "Dodavatel_odberatel", "ďáblice", true, 3},
            {2, "Dodavatel_odberatel", "ďáblice", true, 3}, // an empty value is still skipped
            {7, "Cislo", "f007", true, 7},
            {7, "Cislo", "f001", true, 0},
        };
        for (const Case& c : cases) {
            RecordSet rs(db_);
            rs.open("FDosle");
            QVERIFY(rs.moveTo(c.start));
            QCOMPARE(FindInColumn(rs, c.field, QString::fromUtf8(c.text), c.whole, true), c.found != 0);
            QCOMPARE(rs.recNo(), c.found ? c.found : 7);
        }
    }

    void emptyBook() {
        RecordSet rs(db_);
        rs.open("FOdeslane");
        QVERIFY(!FindInColumn(rs, "Cislo", "x", false));
        QCOMPARE(rs.recNo(), 0);
    }

    // An error of the data layer reaches the caller with the controls attached and the cursor restored.
    void errorRestoresControlsAndCursor() {
        TestFolder dir;
        Database db;
        makeBookFile(db, dir.file("x.mdb"));
        fillBook(db, "FDosle");
        RecordSet rs(db);
        rs.open("FDosle");
        db.exec("ALTER TABLE FDosle RENAME TO Jinam");
        QVERIFY_THROWS_EXCEPTION(DbError, FindInColumn(rs, "Cislo", "F", false));
        QVERIFY(!rs.controlsDisabled());
        QVERIFY(!QApplication::overrideCursor());
    }

    // The table-driven folding agrees with QString's lower case for every code point it meets.
    void foldCaseAgreesWithQString() {
        for (char32_t cp = 1; cp < 0x3000; ++cp) {
            if (cp >= 0xD800 && cp < 0xE000)
                continue;
            const QString s = QString::fromUcs4(&cp, 1) + QStringLiteral("Ab");
            const QByteArray utf8 = s.toUtf8();
            std::string folded;
            search::foldCase(utf8.constData(), utf8.size(), folded);
            QCOMPARE(QByteArray::fromStdString(folded), s.toLower().toUtf8());
        }
        std::string folded;
        search::foldCase("\xC4\x8E\xFF"
                         "A",
                         4, folded); // a broken sequence takes the slow path, no crash
        QCOMPARE(QString::fromStdString(folded), QString::fromUtf8("\xC4\x8F\xFF"
                                                                   "a"));
    }

    // The letters of the Czech alphabet and the only two characters whose lower case holds ASCII letters.
    void matcherAgreesWithQStringFolding() {
        QStringList values = {"Ďáblice",
                              "ĎÁBLICE",
                              "ČÁSTKA č. 5",
                              "ŽLUŤOUČKÝ KŮŇ",
                              "Kelvin \u212A",
                              "\u0130stanbul",
                              "ABC",
                              "x",
                              "ǅ",
                              "ΣΊΣΥΦΟΣ",
                              "İ",
                              "\u212A"};
        QStringList needles = {"ďábl", "čás", "č. 5",    "kůň", "k", "kelvin k", "istanbul", "i",
                               "abc",  "ǆ",   "σίσυφος", "I",   "K", "a",        " "};
        for (const QString& v : values)
            for (const QString& n : needles)
                for (bool whole : {false, true}) {
                    const QString lv = v.toLower(), ln = n.toLower();
                    const bool expected = whole ? lv == ln : lv.contains(ln);
                    search::ColumnMatcher m(Field::Specifikace, n, whole);
                    const QByteArray utf8 = v.toUtf8();
                    QVERIFY2(m.matchesText(utf8.constData(), utf8.size()) == expected,
                             qPrintable(v + " / " + n + (whole ? " whole" : "")));
                }
        // The assumption behind the fast path: no other character lowers into ASCII.
        for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
            if (cp >= 0xD800 && cp < 0xE000)
                continue;
            const QString lower = QString::fromUcs4(&cp, 1).toLower();
            const bool ascii =
                std::any_of(lower.begin(), lower.end(), [](QChar c) { return c.unicode() < 0x80; });
            QVERIFY2(!ascii || cp == 0x212A || cp == 0x130, qPrintable(QString::number(cp, 16)));
        }
    }

    // The amount's form is the formats' plain form, whatever the locale's separator.
    void amountFormFollowsLocale() {
        for (const QLocale& loc :
             {QLocale(QLocale::Czech, QLocale::Czechia), QLocale(QLocale::English, QLocale::UnitedStates)}) {
            QLocale::setDefault(loc);
            for (qint64 v : {qint64(0), qint64(1), qint64(5000), qint64(12345000), qint64(-12345),
                             qint64(99999999999999), std::numeric_limits<qint64>::min(),
                             std::numeric_limits<qint64>::max()}) {
                search::ColumnMatcher m(Field::Celkem, formats::amountPlain(v), true);
                QVERIFY2(m.matchesAmount(v), qPrintable(formats::amountPlain(v)));
                // The next amount, without leaving the 64-bit range at its top.
                const qint64 other = v == std::numeric_limits<qint64>::max() ? v - 1 : v + 1;
                QVERIFY(!m.matchesAmount(other));
            }
        }
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    }
};

QTEST_MAIN(TestFindInColumn)
#include "tst_findincolumn.moc"
