#include "app/Hlavni.h"
#include "base/TextRoutines.h"
#include "db/RecordSet.h"
#include "support/BookFile.h"
#include "support/MainWindowParts.h"
#include "support/MessageRecorder.h"
#include "support/TestFolder.h"

#include <QPushButton>
#include <QtTest>

class TestNumbering : public QObject {
    Q_OBJECT

private slots:
    // The numbering cases as the book holds them: the highest number in the
    // engine's text order decides, all its digits count.
    void nextNumber_data() {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("next");
        const QString year = QString::number(QDate::currentDate().year());
        QTest::newRow("empty book") << QStringList{} << "FD_"
                                    << "FD_" + year + "001";
        QTest::newRow("follows") << QStringList{"FD_2024001"} << "FD_"
                                 << "FD_2024002";
        QTest::newRow("last year's") << QStringList{"FD_2023015", "FD_2023014"} << "FD_"
                                     << "FD_2023016";
        QTest::newRow("leading zeros dropped") << QStringList{"FD_0007"} << "FD_"
                                               << "FD_8";
        QTest::newRow("no digits") << QStringList{"ABC"} << "FD_"
                                   << "FD_" + year + "001";
        QTest::newRow("digits in the prefix") << QStringList{"F1_2024001"} << "F1_"
                                              << "F1_12024002";
        QTest::newRow("text order, not value") << QStringList{"FD_9999999", "FD_10000000"} << "FD_"
                                               << "FD_10000000";
        QTest::newRow("old prefix stays highest") << QStringList{"FD_2024005"} << "A-"
                                                  << "A-2024006";
        QTest::newRow("hand-typed above") << QStringList{"FD_2024005", "Z1"} << "FD_"
                                          << "FD_2";
        // Beyond the 32-bit range the digits are incremented as a decimal of any length.
        QTest::newRow("32-bit maximum") << QStringList{"2147483647"} << ""
                                        << "2147483648";
        QTest::newRow("beyond 32 bits") << QStringList{"X9999999999999999999"} << ""
                                        << "10000000000000000000";
    }

    void nextNumber() {
        QFETCH(QStringList, numbers);
        QFETCH(QString, prefix);
        QFETCH(QString, next);
        TestFolder dir;
        QList<BookRecord> records;
        for (const QString& n : numbers)
            records.append(recordNumbered(n));
        prepareProgramFolder(dir, records,
                             "[Nastaveni]\r\nAutoCislo_FD=1\r\nPrefix_FD=" + prefix.toLatin1() + "\r\n");
        MessageRecorder rec;
        THlavni w(dir.path());
        // The number button's number.
        const EditaceHost host = w.editaceHost();
        QCOMPARE(host.prefix + host.NextInvoiceNumber(), next);
        // The new record gets it from the after-insertion handler.
        w.records().append();
        QCOMPARE(w.records().value(Field::Cislo).toString(), next);
    }

    // The number button's way: a browsed record is put into editing first,
    // and the issued book uses its own prefix and table.
    void numberButton() {
        TestFolder dir;
        prepareProgramFolder(dir, {recordNumbered("FD_900")}, "[Nastaveni]\r\nTypProstredi=1\r\n",
                             {recordNumbered("FO_41")});
        MessageRecorder rec;
        THlavni w(dir.path());
        TEditace e(w.editaceHost(), &w);
        e.Tl_AutoCislo->click();
        QCOMPARE(w.records().state(), DataSetState::Edit);
        QCOMPARE(w.records().value(Field::Cislo).toString(), QString("FO_42"));
    }

    // A next number longer than the number column takes would be cut, to a
    // number that sorts below the highest and so comes again for every new
    // invoice: the new record and the number button are refused in Czech
    // before anything is typed. One digit shorter still fits.
    void numberingEndsAtTheColumnsLength() {
        TestFolder dir;
        prepareProgramFolder(dir, {recordNumbered("FD_99999999999999999"), recordNumbered("FD_2")},
                             "[Nastaveni]\r\nAutoCislo_FD=1\r\n");
        MessageRecorder rec;
        THlavni w(dir.path());
        RecordSet& rs = w.records();
        // An editing window that opens all the same is noted and closed.
        bool windowOpened = false;
        QTimer::singleShot(0, &w, [&windowOpened] {
            if (auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                windowOpened = true;
                window->reject();
            }
        });
        command(w, "Akce_Novy")->trigger();
        QCoreApplication::processEvents();
        QVERIFY(!windowOpened);
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.boxes[0].icon, dialogy::Icon::Information);
        QVERIFY2(rec.lastText().startsWith("Automatické číslování faktur nemůže pokračovat: další číslo "
                                           "„FD_100000000000000000“ by mělo 21 znaků"),
                 qPrintable(rec.lastText()));
        QCOMPARE(rs.state(), DataSetState::Browse);
        QCOMPARE(rs.recordCount(), 2);

        // The number button on a browsed record: the same words, nothing changes.
        TEditace e(w.editaceHost(), &w);
        const QVariant before = rs.value(Field::Cislo);
        e.Tl_AutoCislo->click();
        QCOMPARE(rec.boxes.size(), 2);
        QCOMPARE(rec.boxes[1].text, rec.boxes[0].text);
        QCOMPARE(rs.state(), DataSetState::Browse);
        QCOMPARE(rs.value(Field::Cislo), before);

        // Twenty characters are still a number.
        TestFolder fits;
        prepareProgramFolder(fits, {recordNumbered("FD_9999999999999999")},
                             "[Nastaveni]\r\nAutoCislo_FD=1\r\n");
        THlavni w2(fits.path());
        QVERIFY(w2.records().append());
        QCOMPARE(w2.records().value(Field::Cislo).toString(), QString("FD_10000000000000000"));
        QCOMPARE(rec.boxes.size(), 2);

        // A prefix of thousands of characters, written into the file by hand:
        // the box shows the number's start and end, and says what to change.
        TestFolder longPrefix;
        const QByteArray prefix = QByteArray("FD").repeated(1023) + "X";
        prepareProgramFolder(longPrefix, {}, "[Nastaveni]\r\nAutoCislo_FD=1\r\nPrefix_FD=" + prefix + "\r\n");
        {
            THlavni w3(longPrefix.path());
            command(w3, "Akce_Novy")->trigger();
            QCOMPARE(rec.boxes.size(), 3);
            const QString number = prefix + QString::number(QDate::currentDate().year()) + "001";
            QCOMPARE(rec.lastText(),
                     "Automatické číslování faktur nemůže pokračovat: další číslo „" + number.left(28) + "…" +
                         number.right(11) + "“ by mělo " + QLocale().toString(number.size()) +
                         " znaků, číslo faktury smí mít nejvýše 20 znaků.\n\nZkraťte prefix čísla "
                         "faktury, nebo vypněte automatické číslování v nastavení prostředí a "
                         "zadávejte čísla faktur sami.");
            QCOMPARE(w3.records().state(), DataSetState::Browse);
        }
    }

    void todayStamp() {
        QCOMPARE(TodayStamp(QDate(2025, 1, 9)), QString("20250109"));
        QCOMPARE(TodayStamp(QDate(2024, 12, 31)), QString("20241231"));
    }

    void textRoutines_data() {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pad left") << PadText("7", 2, 2) << "07";
        QTest::newRow("pad cuts") << PadText("123", 2, 2) << "12";
        QTest::newRow("pad cuts in any mode") << PadText("123", 1, 0) << "1";
        QTest::newRow("pad both, odd fill") << PadText("5", 4, 1) << "0500";
        QTest::newRow("pad both, even fill") << PadText("55", 4, 1) << "0550";
        QTest::newRow("pad right") << PadText("5", 3, 0) << "500";
        QTest::newRow("pad exact") << PadText("12", 2, 1) << "12";
        QTest::newRow("repeat") << RepeatChar(u'x', 3) << "xxx";
        QTest::newRow("repeat zero") << RepeatChar(u'x', 0) << "";
        QTest::newRow("repeat negative") << RepeatChar(u'x', -2) << "";
        QTest::newRow("digits") << DigitsOnly("F1_2024-0٣7a") << "1202407";
        QTest::newRow("no digits") << DigitsOnly("ABC") << "";
        QTest::newRow("increment carries") << incrementDecimal("0999") << "1000";
        QTest::newRow("increment zero") << incrementDecimal("000") << "1";
    }

    void textRoutines() {
        QFETCH(QString, result);
        QFETCH(QString, expected);
        QCOMPARE(result, expected);
    }
};

QTEST_MAIN(TestNumbering)
#include "tst_numbering.moc"
