// One table of stored amounts and dates, and the text each user of the forms
// makes of them: the search and both exports (the plain forms, which must
// agree), the copied record and the report. Each user is run as the program
// runs it, on a book that holds the table's records.

#include "app/Hlavni.h"
#include "base/Win1250.h"
#include "db/Database.h"
#include "export/Export1.h"
#include "printmodule/ReportRenderer.h"
#include "search/FindInColumn.h"
#include "support/MessageRecorder.h"
#include "support/TestFolder.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

namespace {

struct Case {
    const char* name;
    qint64 celkem;                       // ten-thousandths
    const char* datum3;                  // the stored text; nullptr: no date
    const char *plainAmount, *plainDate; // search, text export, XML export
    const char *copyAmount, *copyDate;   // the copied record (currency mark CZK)
    const char *reportAmount, *reportDate;
};

// "~" stands for the Czech group separator, a no-break space.
const Case kCases[] = {
    {"whole amount, date alone", 12500000, "2024-03-05", "1250", "05.03.2024", "1~250,00 CZK", "05.03.2024",
     "1~250,00", "05.03.2024"},
    {"decimals, time with a zone", 12345000, "2024-03-05 14:30:15+01:00", "1234,5", "05.03.2024 14:30:15",
     "1~234,50 CZK", "05.03.2024", "1~234,50", "05.03.2024"},
    {"zero, minutes after a T", 0, "2024-03-05T09:05", "0", "05.03.2024 9:05:00", "0,00 CZK", "05.03.2024",
     "0,00", "05.03.2024"},
    {"four decimals, midnight", 15, "2024-12-31 00:00:00", "0,0015", "31.12.2024", "0,00 CZK", "31.12.2024",
     "0,00", "31.12.2024"},
    {"negative, fractions of a second", -1234, "2024-12-31 23:59:59.999", "-0,1234", "31.12.2024 23:59:59",
     "-0,12 CZK", "31.12.2024", "-0,12", "31.12.2024"},
    {"large amount, a text that is no date", 12345678900000, "včera", "1234567890", "včera",
     "1~234~567~890,00 CZK", "", "1~234~567~890,00", "včera"},
    {"half, no date", 5000, nullptr, "0,5", "", "0,50 CZK", "", "0,50", ""},
    // Rounded to hundredths it is zero, and zero has no sign.
    {"negative that rounds to zero", -49, "2024-06-30", "-0,0049", "30.06.2024", "0,00 CZK", "30.06.2024",
     "0,00", "30.06.2024"},
};

QString text(const char* s) {
    return QString::fromUtf8(s).replace(u'~', QChar(0x00A0));
}

// A program folder whose received book holds one record per case, in order.
void prepareBook(const TestFolder& dir) {
    Database db;
    Database::writeEmptyDatabase(dir.file("Ordovan.mdb"));
    db.open(dir.file("Ordovan.mdb"));
    for (const QString t : {"FDosle", "FOdeslane"})
        QVERIFY(db.createBookTable(t));
    db.exec("PRAGMA ignore_check_constraints = 1"); // any amount, as another program may store it
    for (const Case& c : kCases) {
        Statement st(db.handle(), "INSERT INTO FDosle (Cislo, Celkem, Datum1, Datum2, Datum3) "
                                  "VALUES ('F', ?, '2024-01-01', '2024-01-01', ?)");
        st.bind(0, c.celkem);
        c.datum3 ? st.bind(1, QString::fromUtf8(c.datum3)) : st.bindNull(1);
        st.run();
    }
}

} // namespace

class TestPlainForms : public QObject {
    Q_OBJECT
    TestFolder dir_;

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
        prepareBook(dir_);
    }

    // The search finds each record by the whole plain text of its value, and
    // both exports write that same text.
    void searchAndExportAgree() {
        Database db;
        db.open(dir_.file("Ordovan.mdb"));
        QByteArray delimited, xml;
        QBuffer txtOut(&delimited), xmlOut(&xml);
        txtOut.open(QIODevice::WriteOnly);
        xmlOut.open(QIODevice::WriteOnly);
        export1::writeDelimited(db, "FDosle", txtOut, {false, false, u'\t'});
        export1::writeXml(db, "FDosle", xmlOut, "data");
        const QList<QByteArray> lines = delimited.split('\n');
        QList<QByteArray> xmlDates;
        for (const QByteArray& line : xml.split('\n'))
            if (line.contains("<Datum3"))
                xmlDates.append(line.trimmed());

        qint64 id = 0;
        for (const Case& c : kCases) {
            ++id;
            const QString amount = text(c.plainAmount), date = text(c.plainDate);
            const QList<QByteArray> fields = lines.value(id - 1).chopped(1).split('\t');
            QVERIFY2(fields.size() == 10, c.name);
            QCOMPARE(win1250::decode(fields[5]), amount);
            QCOMPARE(win1250::decode(fields[8]), date);
            QCOMPARE(QString::fromUtf8(xmlDates.value(id - 1)),
                     date.isEmpty() ? QStringLiteral("<Datum3/>") : "<Datum3>" + date + "</Datum3>");

            QVERIFY2(search::scanColumn(db, "FDosle", Field::Celkem, amount, true, id - 1) == id, c.name);
            if (!date.isEmpty())
                QVERIFY2(search::scanColumn(db, "FDosle", Field::Datum3, date, true, id - 1) == id, c.name);
        }
    }

    // The copied record has its own forms: the amount as the total shows it,
    // the date without its time of day.
    void copyHasItsOwnForms() {
        MessageRecorder rec;
        THlavni w(dir_.path());
        QAction* copy = w.findChild<QAction*>("Akce_KopirovatZaznam");
        QAction* next = w.findChild<QAction*>("Akce_Vpred");
        QVERIFY(copy && next);
        for (const Case& c : kCases) {
            copy->trigger();
            const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n");
            QVERIFY2(lines.size() == 9, c.name);
            QCOMPARE(lines[4], "Celkem: " + text(c.copyAmount));
            QCOMPARE(lines[7], QStringLiteral("Datum úhrady: ") + text(c.copyDate));
            next->trigger();
        }
    }

    // The report's forms: the grid's amount, dates padded to line up.
    void reportHasItsOwnForms() {
        for (const Case& c : kCases) {
            QCOMPARE(pm01::ReportRenderer::formatAmount(c.celkem, QLocale()), text(c.reportAmount));
            QCOMPARE(pm01::ReportRenderer::formatDate(c.datum3 ? QString::fromUtf8(c.datum3) : QString()),
                     text(c.reportDate));
        }
    }
};

QTEST_MAIN(TestPlainForms)
#include "tst_plainforms.moc"
