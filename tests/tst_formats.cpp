#include "base/Formats.h"
#include "base/ReportPeriod.h"

#include <QtTest>

using namespace formats;

class TestFormats : public QObject {
    Q_OBJECT
private slots:
    // Dates typed into the editing window, today being 15 June 2026.
    void typedDates_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date"); // invalid: refused
        QTest::newRow("whole") << "5.3.2024" << QDate(2024, 3, 5);
        QTest::newRow("two-digit day and month") << "31.12.2026" << QDate(2026, 12, 31);
        QTest::newRow("blanks around") << " 7.1.2025 " << QDate(2025, 1, 7);
        QTest::newRow("day and month: this year") << "15.3." << QDate(2026, 3, 15);
        QTest::newRow("without the last dot") << "15.3" << QDate(2026, 3, 15);
        QTest::newRow("day: this month") << "9" << QDate(2026, 6, 9);
        QTest::newRow("day with a dot") << "9." << QDate(2026, 6, 9);
        QTest::newRow("no such day") << "31.2.2026" << QDate();
        QTest::newRow("day 31 of June") << "31" << QDate();
        QTest::newRow("day zero") << "0.1.2024" << QDate();
        QTest::newRow("month 13") << "1.13." << QDate();
        QTest::newRow("two-digit year") << "1.1.24" << QDate();
        QTest::newRow("letters") << "zítra" << QDate();
        QTest::newRow("ISO form") << "2024-03-05" << QDate();
        QTest::newRow("too many parts") << "1.1.2024.5" << QDate();
        QTest::newRow("empty parts") << "1..2024" << QDate();
    }
    void typedDates() {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        const std::optional<QDate> got = formats::parseTypedDate(typed, QDate(2026, 6, 15));
        QCOMPARE(got.value_or(QDate()), date);
    }

    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia)); }

    // The period dialog's quick choices on a few days that cross a month, a
    // quarter and a year, a leap day among them.
    void quickPeriods_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("which");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        const auto row = [](const char* name, QDate today, QuickPeriod which, QDate from, QDate to) {
            QTest::newRow(name) << today << int(which) << from << to;
        };
        const QDate jan15(2026, 1, 15);
        row("this month in January", jan15, QuickPeriod::ThisMonth, QDate(2026, 1, 1), QDate(2026, 1, 31));
        row("last month in January", jan15, QuickPeriod::LastMonth, QDate(2025, 12, 1), QDate(2025, 12, 31));
        row("this quarter in January", jan15, QuickPeriod::ThisQuarter, QDate(2026, 1, 1),
            QDate(2026, 3, 31));
        row("last quarter in January", jan15, QuickPeriod::LastQuarter, QDate(2025, 10, 1),
            QDate(2025, 12, 31));
        row("this year", jan15, QuickPeriod::ThisYear, QDate(2026, 1, 1), QDate(2026, 12, 31));
        row("last year", jan15, QuickPeriod::LastYear, QDate(2025, 1, 1), QDate(2025, 12, 31));
        const QDate mar31(2024, 3, 31);
        row("last month of a leap March", mar31, QuickPeriod::LastMonth, QDate(2024, 2, 1),
            QDate(2024, 2, 29));
        row("last day of a quarter", mar31, QuickPeriod::ThisQuarter, QDate(2024, 1, 1), QDate(2024, 3, 31));
        const QDate jul1(2026, 7, 1);
        row("first day of a quarter", jul1, QuickPeriod::ThisQuarter, QDate(2026, 7, 1), QDate(2026, 9, 30));
        row("the quarter before", jul1, QuickPeriod::LastQuarter, QDate(2026, 4, 1), QDate(2026, 6, 30));
    }

    void quickPeriods() {
        QFETCH(QDate, today);
        QFETCH(int, which);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QCOMPARE(quickPeriod(QuickPeriod(which), today), (DateRange{from, to}));
    }

    void amounts_data() {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("plain");
        const QString nb = QString(QChar(0x00A0));
        QTest::newRow("zero") << qint64(0) << "0,00"
                              << "0,00"
                              << "0,00 CZK"
                              << "0";
        QTest::newRow("half") << qint64(5000) << "0,50"
                              << "0,50"
                              << "0,50 CZK"
                              << "0,5";
        QTest::newRow("1234.5") << qint64(12345000) << "1" + nb + "234,50"
                                << "1234,50"
                                << "1" + nb + "234,50 CZK"
                                << "1234,5";
        QTest::newRow("1250") << qint64(12500000) << "1" + nb + "250,00"
                              << "1250,00"
                              << "1" + nb + "250,00 CZK"
                              << "1250";
        QTest::newRow("negative") << qint64(-12345000) << "-1" + nb + "234,50"
                                  << "-1234,50"
                                  << "-1" + nb + "234,50 CZK"
                                  << "-1234,5";
        QTest::newRow("negative half") << qint64(-5000) << "-0,50"
                                       << "-0,50"
                                       << "-0,50 CZK"
                                       << "-0,5";
        QTest::newRow("millions") << qint64(12345678900000) << "1" + nb + "234" + nb + "567" + nb + "890,00"
                                  << "1234567890,00"
                                  << "1" + nb + "234" + nb + "567" + nb + "890,00 CZK"
                                  << "1234567890";
        QTest::newRow("rounds half up") << qint64(15) << "0,00"
                                        << "0,00"
                                        << "0,00 CZK"
                                        << "0,0015";
        // Zero once rounded to hundredths: no minus sign in any form.
        QTest::newRow("negative rounds to zero") << qint64(-49) << "0,00"
                                                 << "0,00"
                                                 << "0,00 CZK"
                                                 << "-0,0049";
        QTest::newRow("negative rounds to a cent") << qint64(-50) << "-0,01"
                                                   << "-0,01"
                                                   << "-0,01 CZK"
                                                   << "-0,005";
        QTest::newRow("rounds to cent") << qint64(50) << "0,01"
                                        << "0,01"
                                        << "0,01 CZK"
                                        << "0,005";
    }
    void amounts() {
        QFETCH(qint64, amount);
        QFETCH(QString, display);
        QFETCH(QString, edit);
        QFETCH(QString, total);
        QFETCH(QString, plain);
        QCOMPARE(amountDisplay(amount), display);
        QCOMPARE(amountEdit(amount), edit);
        QCOMPARE(totalText(amount, "CZK"), total);
        QCOMPARE(amountPlain(amount), plain);
    }

    // The copied record's amount reads as the total: an integer digit also below one crown.
    void copyHasAnIntegerDigit() {
        QCOMPARE(amountCopy(5000, "CZK"), QString("0,50 CZK"));
        QCOMPARE(amountCopy(0, "CZK"), QString("0,00 CZK"));
        QCOMPARE(amountCopy(-40, "CZK"), QString("0,00 CZK")); // no minus before a zero
        QCOMPARE(amountCopy(-5000, "Kč"), QString("-0,50 Kč"));
    }

    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected"); // -1 stands for "not a number"
        QTest::newRow("integer") << "1250" << qint64(12500000);
        QTest::newRow("comma") << "1250,5" << qint64(12505000);
        QTest::newRow("point") << "1250.5" << qint64(12505000);
        QTest::newRow("grouped") << QString("1") + QChar(0x00A0) + "234,50" << qint64(12345000);
        QTest::newRow("blank grouped") << "1 234,50" << qint64(12345000);
        QTest::newRow("negative") << "-3,25" << qint64(-32500);
        QTest::newRow("only decimals") << ",5" << qint64(5000);
        // A book is kept in hellers: the third decimal decides, half away from zero.
        QTest::newRow("half a heller up") << "10,555" << qint64(105600);
        QTest::newRow("half a heller away from zero") << "-10,555" << qint64(-105600);
        QTest::newRow("under half a heller") << "10,55499" << qint64(105500);
        QTest::newRow("rounded once, not twice") << "0,00495" << qint64(0);
        QTest::newRow("letters") << "12a" << qint64(-1);
        QTest::newRow("two separators") << "1,2,3" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("lone separator") << "," << qint64(-1);
        QTest::newRow("too large") << "123456789012345678" << qint64(-1);
        // The largest amount, and what rounds beyond it.
        QTest::newRow("largest") << "99 999 999,99" << qint64(999999999900);
        QTest::newRow("largest negative") << "-99999999,99" << qint64(-999999999900);
        QTest::newRow("rounds beyond the largest") << "99999999,995" << qint64(-1);
        QTest::newRow("rounds to the largest") << "99999999,994" << qint64(999999999900);
        QTest::newRow("fifteen digits") << "123456789012345" << qint64(-1);
        QTest::newRow("leading zeros") << "000000000012,5" << qint64(125000);
    }
    // An accepted amount prints and reads back as itself; a refused one is
    // told apart as too large only when it is a number.
    void largeAmounts() {
        const std::optional<qint64> largest = parseAmount(amountEdit(kMaxAmount));
        QCOMPARE(largest.value_or(0), kMaxAmount);
        QCOMPARE(parseAmount(amountDisplay(-kMaxAmount)).value_or(0), -kMaxAmount);
        QVERIFY(amountTooLarge("123456789012345"));
        QVERIFY(amountTooLarge("99999999,995"));
        QVERIFY(!amountTooLarge("99999999,99"));
        QVERIFY(!amountTooLarge("12x"));
    }

    void parse() {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        const auto got = parseAmount(text);
        if (expected == -1)
            QVERIFY(!got.has_value());
        else
            QCOMPARE(got.value_or(-999), expected);
    }

    // One reader for every amount: the plain form (the import's) reads what
    // it accepts exactly as a typed amount is read, and refuses the sign and
    // the blanks that only typing allows.
    void oneAmountReader_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain"); // the amount ("rounded" after it), or why not
        QTest::addColumn<QString>("typed");
        const QString nan = QStringLiteral("not a number");
        const QString large = QStringLiteral("too large");
        QTest::newRow("decimal comma") << "1250,5"
                                       << "12505000"
                                       << "12505000";
        QTest::newRow("decimal point") << "1250.5"
                                       << "12505000"
                                       << "12505000";
        QTest::newRow("half a heller away from zero") << "-0,005"
                                                      << "-100 rounded"
                                                      << "-100 rounded";
        QTest::newRow("rounded once") << "1,00495"
                                      << "10000 rounded"
                                      << "10000 rounded";
        QTest::newRow("zeros dropped") << "1,500000"
                                       << "15000"
                                       << "15000";
        QTest::newRow("no integer digit") << ",5"
                                          << "5000"
                                          << "5000";
        QTest::newRow("no decimals after the comma") << "5,"
                                                     << "50000"
                                                     << "50000";
        QTest::newRow("leading zeros") << "000000000012,5"
                                       << "125000"
                                       << "125000";
        QTest::newRow("rounds beyond the largest") << "99999999,995" << large << large;
        QTest::newRow("nine integer digits") << "123456789" << large << large;
        QTest::newRow("plus") << "+5" << nan << "50000";
        QTest::newRow("grouped") << "1 250" << nan << "12500000";
        QTest::newRow("no-break space") << QString::fromUtf8("1\u00a0250,50") << nan << "12505000";
        QTest::newRow("sign alone") << "-" << nan << nan;
        QTest::newRow("two separators") << "1,2,3" << nan << nan;
        QTest::newRow("sign after") << "5-" << nan << nan;
        QTest::newRow("two signs") << "--5" << nan << nan;
        QTest::newRow("letters") << "12x" << nan << nan;
        QTest::newRow("nothing") << "" << nan << nan;
    }
    void oneAmountReader() {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QFETCH(QString, typed);
        const auto describe = [](const AmountReading& r) {
            switch (r.status) {
            case AmountReading::Status::NotANumber:
                return QStringLiteral("not a number");
            case AmountReading::Status::TooLarge:
                return QStringLiteral("too large");
            case AmountReading::Status::Ok:
                break;
            }
            return QString::number(r.value) + (r.rounded ? QStringLiteral(" rounded") : QString());
        };
        const QByteArray utf8 = text.toUtf8();
        const std::string_view view(utf8.constData(), size_t(utf8.size()));
        QCOMPARE(describe(readAmount(view, AmountForm{})), plain);
        QCOMPARE(describe(readAmount(view, AmountForm{true, ','})), typed);
        // What the editing window stores is what the typed form read.
        const std::optional<qint64> stored = parseAmount(text);
        QCOMPARE(stored.has_value(), !typed.startsWith(u'n') && !typed.startsWith(u't'));
        if (stored)
            QCOMPARE(QString::number(*stored), typed.section(u' ', 0, 0));
    }

    void dates() {
        const QDate d(2024, 3, 5);
        QCOMPARE(dateDisplay(d), QString("5.3.2024"));
        QCOMPARE(dateShort(d), QString("05.03.2024"));
        QCOMPARE(dateToDb(d), QString("2024-03-05"));
        QCOMPARE(dateFromDb("2024-03-05"), d);
        QCOMPARE(dateFromDb("2024-03-05T00:00:00"), d);
        QVERIFY(!dateFromDb("").isValid());
        QCOMPARE(dateDisplay(QDate()), QString());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(dateShort(d), QString("3/5/2024"));
        QCOMPARE(amountPlain(12505000), QString("1250.5"));
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    }
};

QTEST_MAIN(TestFormats)
#include "tst_formats.moc"
