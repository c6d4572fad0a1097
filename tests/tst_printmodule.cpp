// The print module's own code: its template format, the report data text as
// the module reads it, the Czech formats, and both shipped reports rendered
// to PDF and read back as text.

#include "printmodule/ReportRenderer.h"
#include "printmodule/ReportSource.h"
#include "support/SampleBook.h"
#include "support/ServerBook.h"
#include "support/TestFolder.h"

#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <libpq-fe.h>
#include <sqlite3.h>

using namespace pm01;

namespace {

// Alternating names and values joined by pipes, the form ReportData::parse takes. Several tests
// derive their input from it with replace(), so pieces such as "TypProstredi|0",
// "Datum1|Vystaveno" and "Pekárna Šťastný" must stay as written: a replace that finds nothing
// leaves the text unchanged without any error. TypProstredi 0 makes the reports read FDosle and 1
// FOdeslane, and the values of Datum1 to Datum3 come out as column captions.
const QString kData = QStringLiteral(
    "NazevSubjektu|Pekárna Šťastný s.r.o.|OdpovednaOsoba|Jana Ovocná|Ulice|Dlouhá 12|PSC|110 00|Mesto|Praha "
    "1|"
    "IC|12345678|DIC|CZ12345678|Tel|+420 123 456 789|Email|info@pekarna.example.org|WWW|pekarna.example.org|"
    "Mena|Kč|Nadpis|Došlé faktury|TypProstredi|0|Datum1|Vystaveno|Datum2|Splatnost|Datum3|Uhrazeno");

// The folder of the shipped templates, ending in a slash so that callers append the bare file
// name. ORDOVAN_BIN_DIR has to be set in the environment of the test run; without it the path
// shrinks to "/Ses/" and loading a shipped template fails.
QString sesDir() {
    return qEnvironmentVariable("ORDOVAN_BIN_DIR") + QStringLiteral("/Ses/");
}

// The text of a PDF with every run of blanks (no-break spaces included) made one blank.
QString pdfText(const QString& pdf) {
    // -layout keeps the cells of a printed row side by side in the text, which lets the tests
    // expect a number followed by its partner. The final "-" sends the text to standard output, so
    // no file is left to read.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // A tool that cannot be started, runs over a minute or reports an error gives an empty string.
    // A check that some text is absent would pass on that, so a test needs at least one text it
    // expects to find as well.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    QString t = QString::fromUtf8(p.readAllStandardOutput());
    t.replace(QChar(0xA0), u' ');
    // Line ends become blanks too, so the end of one row is followed directly by the start of the
    // next, and an empty cell leaves no trace. Expected texts may therefore run across two rows,
    // as in unpaidReport.
    return t.simplified();
}

// Czech number formatting groups digits with no-break spaces, while the expected texts are typed
// with plain ones. Unlike pdfText this changes nothing else, so a doubled or leading blank in a
// formatted amount would still show up in a comparison.
QString blanks(QString s) {
    s.replace(QChar(0xA0), u' ');
    return s;
}

// Gives the message of the refusal, or an empty string when the template was accepted. The bytes
// are parsed from memory; the path need not exist and is there for the message to name.
QString templateError(const QByteArray& bytes) {
    try {
        ReportTemplate::parse(bytes, QStringLiteral("/x/Ses/Sestava01.fr3"));
    } catch (const ReportError& e) {
        return e.message();
    }
    return QString();
}

// Walks the connection's own list of prepared statements, where passing null asks for the first
// one. Comparing the list before and after a report shows whether the report finalized what it
// prepared, as a forgotten statement would stay in it.
QList<sqlite3_stmt*> statementsOf(sqlite3* db) {
    QList<sqlite3_stmt*> list;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        list << s;
    return list;
}

// A fixed day of printing keeps the results the same whenever the tests run. It appears as
// "Vytištěno dne 15.12.2026" and is the day from which overdue days are counted: an invoice due on
// 15.11.2026 is 30 days late.
const QDate kPrinted(2026, 12, 15);

// Page page (from 1) of a PDF as an image at a low resolution, or of the
// given size, read back by another program than the one that wrote it.
QImage pdfPage(const QString& pdf, int page, QSize size = QSize()) {
    // The image file is named after the PDF and not after the page, so a second call for the same
    // PDF overwrites the first image. That does no harm because the image is loaded before the
    // function returns.
    const QString base = pdf + QStringLiteral("-page");
    QStringList args{QStringLiteral("-r"), QStringLiteral("40")};
    // With a size given, the two scale options take the place of the resolution, so the result has
    // exactly that many pixels and can be laid over an image of the same size made elsewhere.
    if (size.isValid())
        args = QStringList{QStringLiteral("-scale-to-x"), QString::number(size.width()),
                           QStringLiteral("-scale-to-y"), QString::number(size.height())};
    QProcess p;
    // First and last page are the same number, so one page is drawn, and -singlefile stops the
    // tool from adding a page number to the file name. The name is then exactly base plus ".png",
    // as the loading below expects.
    p.start(QStringLiteral("pdftoppm"),
            args + QStringList{QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                               QString::number(page), QStringLiteral("-singlefile"), QStringLiteral("-png"),
                               pdf, base});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QImage();
    // One common pixel format lets two pages be compared with == or pixel by pixel, whatever depth
    // the PNG was stored in. A failure to read the file gives a null image, which callers have to
    // check for before comparing.
    return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Page page (from 0) of layout drawn alone into a PDF file of its own.
void pageAloneToPdf(const ReportRenderer& r, const ReportLayout& layout, int page, const QString& pdf) {
    // Resolution and page layout are set before the painter is opened, since opening it begins the
    // first page. The resolution has to be the layout's own, because the page is drawn in its
    // units. The painter is declared after the writer and so is destroyed first, which ends the
    // drawing and leaves a complete file when the function returns.
    QPdfWriter writer(pdf);
    writer.setResolution(layout.resolution());
    writer.setPageLayout(r.pageLayout());
    QPainter painter(&writer);
    r.renderPage(layout, page, painter);
}

// The same records stored through the engine, so that a book file and a book
// on the server hold exactly the same book: sample's invoices, a few of them
// with texts the server and the file must order alike.
void storeSample(Database& db, int count) {
    // Records are numbered from 1, and a count of 0 stores nothing, which gives the empty book of
    // pagesDrawnAlone. The values depend on i alone, so two databases filled with the same count
    // get the same records in the same order.
    for (int i = 1; i <= count; ++i) {
        RecordValues v;
        // Each tenth record gets a number with a Czech letter, the others a number padded to five
        // digits: 9 gives "FD_00009" and 10 gives "Č-10". The mix makes a difference in sorting
        // between the file and the server visible.
        v[int(Field::Cislo)] =
            i % 10 == 0 ? QStringLiteral("Č-%1").arg(i) : QStringLiteral("FD_%1").arg(i, 5, 10, QChar(u'0'));
        v[int(Field::Dodavatel_odberatel)] = sample::partner(i);
        // An empty text is left out of the record instead of being stored as an empty string.
        if (!sample::specifikace(i).isEmpty())
            v[int(Field::Specifikace)] = sample::specifikace(i);
        v[int(Field::VariabilniSymbol)] = QString::number(20260000 + i);
        // Each seventh amount is negative, so the totals also cover subtraction and the printed
        // rows a minus sign. The cast makes the variant hold a 64-bit integer whatever type
        // sample::amount returns.
        v[int(Field::Celkem)] = qlonglong(i % 7 == 0 ? -sample::amount(i) : sample::amount(i));
        // The day offsets repeat after 300 and 330 records. For counts below 300, which covers the
        // tests here, the second date is 14 days after the first: record 1 has 2 January and 16
        // January 2026.
        v[int(Field::Datum1)] = QDate(2026, 1, 1).addDays(i % 300);
        v[int(Field::Datum2)] = QDate(2026, 1, 15).addDays(i % 330);
        // Each third record gets no payment date and counts as unpaid. Of 160 records that leaves
        // 53 for the unpaid report, enough for the tests that need it to fill more than one page.
        if (i % 3 != 0)
            v[int(Field::Datum3)] = QDate(2026, 1, 10).addDays(i % 300);
        db.insertRecord(QStringLiteral("FDosle"), v);
    }
}

} // namespace

// Qt Test runs initTestCase first, then each slot, and a slot with a matching _data slot once per
// row of it. Tests share no state: each builds its own TestFolder and Database, renders through a
// ReportRenderer into that folder and reads the PDF back with pdfText or pdfPage. TestFolder is
// declared before the Database, so the database is closed first when the test ends. The statement
// list and the transaction state are checked in several tests because the renderer borrows the
// program's connection and must leave it as it was.
class TestPrintModule : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The tests pass QLocale() to the renderer and to formatAmount, or leave the locale out.
        // Without a fixed default the decimal comma and the digit grouping would depend on the
        // machine's settings and the expected texts would not match.
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
        // A failure here keeps the tests from running at all, so a machine without the tool
        // reports one clear reason instead of a long list of missing texts. The pdftoppm used by
        // pdfPage belongs to the same package.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext (package poppler-utils) is needed to read the reports back");
    }

    void badTemplates_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray head = "ORDOVAN-SESTAVA 1\n";
        // One valid column, added where the row needs a template that is complete apart from the
        // mistake under test. Rows without it rely on the bad line being refused before the lack
        // of columns is noticed.
        const QByteArray col = "Sloupec: Cislo | Číslo | 10\n";
        // The second value is a fragment that the message must contain, not the whole message, so
        // the wording around it may change without touching these rows.
        QTest::newRow("empty") << QByteArray() << "je prázdná";
        QTest::newRow("only comments and blanks") << QByteArray("# nic\n\n   \n") << "je prázdná";
        QTest::newRow("foreign file") << QByteArray("<?xml version=\"1.0\"?><TfrxReport/>")
                                      << "na řádku 1: předloha musí začínat řádkem \"ORDOVAN-SESTAVA 1\"";
        QTest::newRow("newer version")
            << QByteArray("ORDOVAN-SESTAVA 2\n") << "verze předlohy \"2\" není podporována";
        QTest::newRow("unknown field") << head + col + "Sloupec: Cena | Cena | 10\n"
                                       << "na řádku 3: neznámé pole \"Cena\"";
        // The record has a key field, Field::Id, but a template may not print it. The list of
        // known fields in the message has to leave it out too, and it must be extended here when a
        // field is added to the record.
        QTest::newRow("the record's key") << head + "Sloupec: id | Klíč | 5\n"
                                          << "neznámé pole \"id\" (známá pole: Cislo, Dodavatel_odberatel, "
                                             "Specifikace, VariabilniSymbol, Celkem, Datum1, Datum2, Datum3, "
                                             "Poznamka)";
        QTest::newRow("unknown key") << head + "Barva: modrá\n" + col
                                     << "na řádku 2: neznámá položka \"Barva\"";
        QTest::newRow("no colon") << head + col + "Sloupec Cislo\n"
                                  << "na řádku 3: chybí dvojtečka";
        // A column needs at least field, caption and width; the fourth part, the alignment, is
        // optional. This line stops after the caption.
        QTest::newRow("short column") << head + "Sloupec: Cislo | Číslo\n"
                                      << "na řádku 2: sloupec se zapisuje";
        QTest::newRow("zero width") << head + "Sloupec: Cislo | Číslo | 0\n"
                                    << "šířka sloupce \"0\"";
        QTest::newRow("bad alignment") << head + "Sloupec: Cislo | Číslo | 5 | dolů\n"
                                       << "neznámé zarovnání \"dolů\"";
        QTest::newRow("unknown placeholder") << head + "Sloupec: Cislo | {Cena} | 5\n"
                                             << "neznámá proměnná {Cena}";
        QTest::newRow("sum of a text") << head + col + "Soucet: Cislo | Celkem\n"
                                       << "sečíst lze jen pole Celkem";
        // The total is printed for the amount column, so asking for the sum without such a column
        // is refused. Here col shows Cislo alone, and adding a Celkem column would make the
        // template valid.
        QTest::newRow("sum not shown") << head + col + "Soucet: Celkem | Celkem\n"
                                       << "sčítá pole Celkem, které";
        // This mistake is known only once the whole template has been read, so the expected text
        // names no line.
        QTest::newRow("no column") << head + "Nazev: Prázdná\n"
                                   << "neobsahuje žádný sloupec";
        QTest::newRow("bad orientation") << head + "Orientace: šikmo\n"
                                         << "orientace \"šikmo\"";
        QTest::newRow("font size") << head + "Pismo: 72\n"
                                   << "velikost písma \"72\"";
        QTest::newRow("unknown filter") << head + col + "Filtr: zaplacené\n"
                                        << "na řádku 3: filtr \"zaplacené\" není \"neuhrazené\" ani \"vše\"";
        QTest::newRow("order by an unknown field") << head + col + "Razeni: Splatnost\n"
                                                   << "na řádku 3: neznámé pole \"Splatnost\"";
        // A damaged file: a control character is refused wherever it sits in
        // a line, never cut off or carried into the report's texts.
        QTest::newRow("NUL in the title line")
            << head + QByteArrayLiteral("Titulek: P\0ehled\n") + col
            << "na řádku 2: řádek obsahuje řídicí znak (kód 0), který v předloze nesmí být";
        QTest::newRow("NUL ending the name") << head + QByteArrayLiteral("Nazev: Přehled\0\n") + col
                                             << "na řádku 2: řádek obsahuje řídicí znak (kód 0)";
        QTest::newRow("control character in a caption") << head + "Sloupec: Cislo | \x01"
                                                                  "Č. | 5\n"
                                                        << "na řádku 2: řádek obsahuje řídicí znak (kód 1)";
        // The byte F8 cannot occur in UTF-8, so the text is refused as a whole and not patched
        // with replacement characters. The literal is split after it because the next letter, "e",
        // is also a hexadecimal digit and would be taken into the escape.
        QTest::newRow("not UTF-8") << head +
                                          "Nazev: P\xF8"
                                          "ehled\n" +
                                          col
                                   << "není uložena v kódování UTF-8";
    }
    void badTemplates() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString error = templateError(bytes);
        // An accepted template gives an empty error, which contains none of the expected
        // fragments, so wrongly accepting a bad template fails here as well.
        QVERIFY2(error.contains(message), qPrintable(error));
        // Whatever the mistake, the message has to name the template in quotes, because a user
        // with several templates must learn which one to correct.
        QVERIFY2(error.contains(QStringLiteral("\"/x/Ses/Sestava01.fr3\"")), qPrintable(error));
    }

    // Unlike the bad templates, this goes through load(), the one that reads the disk. The whole
    // message is compared, so it must hold the complete path and nothing about the cause beyond
    // the file not being found.
    void missingTemplateFile() {
        TestFolder dir;
        try {
            ReportTemplate::load(dir.file("Ses/Sestava01.fr3"));
            QFAIL("a missing template was loaded");
        } catch (const ReportError& e) {
            QCOMPARE(e.message(), QStringLiteral("Předloha sestavy \"%1\" nebyla nalezena.")
                                      .arg(dir.file("Ses/Sestava01.fr3")));
        }
    }

    void templateOptions() {
        // The input gathers what a text editor may do to a valid template: a byte order mark, a
        // comment ahead of the header line, CRLF line ends, keys and field names in another case,
        // an orientation without Czech accents and decimal commas. None of it may change the
        // meaning or leave a stray carriage return in a value.
        const ReportTemplate t =
            ReportTemplate::parse("\xEF\xBB\xBF# předloha\r\nordovan-sestava 1\r\nNazev: Můj přehled\r\n"
                                  "orientace: Na Sirku\r\nPISMO: 7,5\r\n"
                                  "Sloupec: celkem | Částka | 2,5\r\nSloupec: Cislo | Č. | 1 | na střed\r\n"
                                  "Soucet: Celkem | Suma {Mena}\r\n",
                                  QStringLiteral("a.fr3"));
        QCOMPARE(t.name, QStringLiteral("Můj přehled"));
        // No Titulek line was given, so this is the default heading. Its placeholders are stored
        // unreplaced and filled in when the report is drawn, as the heading "Došlé faktury –
        // Základní přehled" in bothReportsToPdf shows.
        QCOMPARE(t.title, QStringLiteral("{Nadpis} – {Nazev}"));
        QVERIFY(t.landscape);
        QCOMPARE(t.fontSize, 7.5);
        QCOMPARE(t.columns.size(), 2);
        QCOMPARE(t.columns[0].field, Field::Celkem);
        QCOMPARE(t.columns[0].weight, 2.5);
        // No alignment was written for this column: an amount goes to the right by itself. The
        // second column shows that a written alignment is taken over.
        QCOMPARE(t.columns[0].align, Align::Right);
        QCOMPARE(t.columns[1].align, Align::Center);
        QVERIFY(t.hasTotal);
        QCOMPARE(t.totalLabel, QStringLiteral("Suma {Mena}"));
    }

    // A line with an empty value is the same as no line: the file name and
    // the default heading, never an empty name or heading.
    void emptyValuesAreDefaults() {
        // The heading line holds blanks and a tab, so a value counts as empty after trimming, and
        // a tab is not among the control characters that are refused. The name falls back to the
        // file name without folder and extension.
        const ReportTemplate t =
            ReportTemplate::parse("ORDOVAN-SESTAVA 1\nNazev:\nTitulek: \t \nSloupec: Cislo | Č. | 1\n",
                                  QStringLiteral("/x/Ses/Mesicni.fr3"));
        QCOMPARE(t.name, QStringLiteral("Mesicni"));
        QCOMPARE(t.title, QStringLiteral("{Nadpis} – {Nazev}"));
    }

    // The unpaid invoices' options: the filter, the order and the computed
    // column of days overdue, aligned right unless told otherwise.
    void unpaidOptions() {
        // Filter, order and the computed column are written in lower case or without accents, and
        // must be recognised all the same.
        const ReportTemplate t = ReportTemplate::parse(
            "ORDOVAN-SESTAVA 1\nFiltr: Neuhrazene\nRazeni: datum2\nSloupec: dnyposplatnosti | Dní | 5\n"
            "Sloupec: Celkem | Částka | 5\nSoucet: Celkem | Celkem {Rozsah}\n",
            QStringLiteral("a.fr3"));
        QVERIFY(t.unpaidOnly);
        QCOMPARE(t.order, Field::Datum2);
        // The overdue column is told apart by this flag and not by its field, since no field of
        // the record holds the number of days. Code that walks the columns has to look at the flag
        // before it reads the field.
        QVERIFY(t.columns[0].daysOverdue);
        QCOMPARE(t.columns[0].align, Align::Right);
        // "vše" spells out the default, so it must give the same result as leaving the Filtr line
        // out.
        QVERIFY(!ReportTemplate::parse("ORDOVAN-SESTAVA 1\nFiltr: vše\nSloupec: Cislo | Č. | 1\n", "b.fr3")
                     .unpaidOnly);
        // Without a Razeni line the records come in the order of their key, which is the order
        // they were stored in.
        QCOMPARE(ReportTemplate::parse("ORDOVAN-SESTAVA 1\nSloupec: Cislo | Č. | 1\n", "c.fr3").order,
                 Field::Id);
    }

    void shippedTemplates() {
        // These checks tie the tests to the template files that are shipped. Changing a column, a
        // name or the order in one of them has to be followed here and in the expected texts of
        // the PDF tests.
        const ReportTemplate basic = ReportTemplate::load(sesDir() + "Sestava01.fr3");
        QCOMPARE(basic.name, QStringLiteral("Základní přehled"));
        QList<Field> fields;
        for (const ColumnSpec& c : basic.columns)
            fields << c.field;
        QCOMPARE(fields, (QList<Field>{Field::Cislo, Field::Dodavatel_odberatel, Field::Celkem, Field::Datum1,
                                       Field::Datum2, Field::Datum3}));
        QVERIFY(basic.hasTotal);
        const ReportTemplate extended = ReportTemplate::load(sesDir() + "Sestava02.fr3");
        QCOMPARE(extended.name, QStringLiteral("Rozšířený přehled"));
        // Every field of the record but its key, in table order.
        QCOMPARE(extended.columns.size(), kFieldCount - 1);
        // Field(i + 1) skips value 0, the key, so column 0 must be the first field after it. A
        // field added to the record makes this fail until the extended template gets a column for
        // it.
        for (int i = 0; i < extended.columns.size(); ++i)
            QCOMPARE(extended.columns[i].field, Field(i + 1));
        QVERIFY(extended.landscape);
        const ReportTemplate unpaid = ReportTemplate::load(sesDir() + "Sestava03.fr3");
        QCOMPARE(unpaid.name, QStringLiteral("Neuhrazené faktury"));
        QVERIFY(unpaid.unpaidOnly);
        QCOMPARE(unpaid.order, Field::Datum2);
        QVERIFY(unpaid.columns.last().daysOverdue);
    }

    // The fourth text of a report for a period, and the texts that are none.
    void periodText() {
        // The four parts are a fixed word, the date field and the first and last day in ISO form.
        // An empty text is valid and means the whole book, which isSet() reports.
        const ReportPeriod p = ReportPeriod::parse("Obdobi|Datum2|2026-01-01|2026-03-31");
        QCOMPARE(p.field, Field::Datum2);
        QCOMPARE(p.from, QDate(2026, 1, 1));
        QCOMPARE(p.to, QDate(2026, 3, 31));
        QVERIFY(!ReportPeriod::parse(QString()).isSet());
        // In order: a field that is not a date, a first day after the last, a day that does not
        // exist (30 February), a missing last day, and a text of another kind. Each has to be
        // refused aloud, as falling back to the whole book would print a report for the wrong
        // period.
        for (const char* bad : {"Obdobi|Cislo|2026-01-01|2026-03-31", "Obdobi|Datum1|2026-04-01|2026-03-31",
                                "Obdobi|Datum1|2026-02-30|2026-03-31", "Obdobi|Datum1|2026-01-01", "x"}) {
            QVERIFY_THROWS_EXCEPTION(ReportError, ReportPeriod::parse(QString::fromUtf8(bad)));
        }
    }

    // A report for a period prints the invoices from its first to its last
    // day, both included (a date with a time of day on the last day too), by
    // the chosen date column, with the period under the heading and the total
    // of those invoices only. A period without invoices says so.
    void periodReport_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        // Amounts are stored in ten-thousandths, so the three January invoices of 10000, 100000
        // and 1000000 are 1,00, 10,00 and 100,00, together 111,00. P-BEFORE and P-AFTER lie one
        // day outside on either side and catch a limit that is off by one.
        QTest::newRow("January by the first date")
            << "Sestava01.fr3"
            << "Obdobi|Datum1|2026-01-01|2026-01-31"
            << QStringList{"Období: 01.01.2026 – 31.01.2026 (Vystaveno)",
                           "P-FIRST",
                           "P-LAST",
                           "P-TIMED",
                           "Celkem za období (Kč) 111,00",
                           "Počet faktur: 3"}
            << QStringList{"P-BEFORE", "P-AFTER", "Celkem za knihu"};
        // First and last day are the same, which must still select that day. By the second date
        // this is P-LAST alone, though by the first date it belongs to January, so the chosen
        // column really decides.
        QTest::newRow("one day by the due date")
            << "Sestava02.fr3"
            << "Obdobi|Datum2|2026-02-01|2026-02-01"
            << QStringList{"Období: 01.02.2026 – 01.02.2026 (Splatnost)", "P-LAST",
                           "Celkem za období (Kč) 10,00", "Počet faktur: 1"}
            << QStringList{"P-FIRST", "P-TIMED", "P-BEFORE", "P-AFTER"};
        QTest::newRow("a period without invoices")
            << "Sestava01.fr3"
            << "Obdobi|Datum1|2030-01-01|2030-12-31"
            << QStringList{"V zadaném období nejsou žádné faktury.", "Celkem za období (Kč) 0,00",
                           "Počet faktur: 0"}
            << QStringList{"P-FIRST"};
        // Period and filter apply together. P-LAST lies in January but is paid, which leaves 1,00
        // and 100,00. P-TIMED has an empty string for its payment date and P-FIRST a NULL, and
        // both must count as unpaid.
        QTest::newRow("unpaid in January")
            << "Sestava03.fr3"
            << "Obdobi|Datum1|2026-01-01|2026-01-31"
            << QStringList{"P-FIRST", "P-TIMED", "Neuhrazeno celkem (Kč) 101,00", "Počet faktur: 2"}
            << QStringList{"P-LAST", "P-BEFORE", "P-AFTER"};
        // An empty period text gives the whole book: five invoices, 11 111,00 in total, and no
        // period line under the heading.
        QTest::newRow("whole book") << "Sestava01.fr3"
                                    << "" << QStringList{"Celkem za knihu (Kč) 11 111,00", "Počet faktur: 5"}
                                    << QStringList{"Období"};
    }
    void periodReport() {
        QFETCH(QString, file);
        QFETCH(QString, period);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        TestFolder dir;
        Database db;
        sample::create(db, dir.file("Ordovan.mdb"));
        // Each amount is a different power of ten, so the digits of a printed total tell which
        // records went into it: 111,00 can come only from the second, third and fourth.
        db.exec("INSERT INTO FDosle (Cislo, Celkem, Datum1, Datum2, Datum3) VALUES "
                "('P-BEFORE', 10000000, '2025-12-31', '2026-01-14', NULL),"
                "('P-FIRST', 10000, '2026-01-01', '2026-01-15', NULL),"
                "('P-LAST', 100000, '2026-01-31', '2026-02-01', '2026-01-31'),"
                "('P-TIMED', 1000000, '2026-01-31 10:30:00', '2026-02-14', ''),"
                "('P-AFTER', 100000000, '2026-02-01', '2026-02-15', NULL)");
        const ReportRenderer r(db.handle(), ReportTemplate::load(sesDir() + file), ReportData::parse(kData),
                               kPrinted, QLocale(), ReportPeriod::parse(period));
        QCOMPARE(r.renderToPdf(dir.file("out.pdf")), 1);
        const QString text = pdfText(dir.file("out.pdf"));
        for (const QString& s : expected)
            QVERIFY2(text.contains(s), qPrintable(s + "  not in:  " + text));
        for (const QString& s : absent)
            QVERIFY2(!text.contains(s), qPrintable(s + "  in:  " + text));
    }

    // The unpaid invoices: only those without a payment date, the soonest due
    // first, each with the variable symbol it is paid by and its days past
    // the due date on the day of printing (none while not yet due), and the
    // total unpaid.
    void unpaidReport() {
        TestFolder dir;
        Database db;
        sample::create(db, dir.file("Ordovan.mdb"));
        // The records are stored out of due order, so a report that ignored the order of the
        // template would begin with U-LATER. The amounts of the unpaid ones, 3,00, 1,00 and 2,00,
        // make 6,00, and the paid one with its 500,00 would stand out in the total.
        db.exec("INSERT INTO FDosle (Cislo, VariabilniSymbol, Celkem, Datum1, Datum2, Datum3) VALUES "
                "('U-LATER', NULL, 30000, '2026-12-01', '2026-12-31', NULL),"
                "('U-PAID', '5550001', 5000000, '2026-10-01', '2026-10-15', '2026-10-10'),"
                "('U-OLDEST', '0123456789', 10000, '2026-11-01', '2026-11-15', NULL),"
                "('U-TODAY', '2026001', 20000, '2026-12-01', '2026-12-15', NULL)");
        const ReportRenderer r(db.handle(), ReportTemplate::load(sesDir() + "Sestava03.fr3"),
                               ReportData::parse(kData), kPrinted);
        QCOMPARE(r.renderToPdf(dir.file("out.pdf")), 1);
        const QString text = pdfText(dir.file("out.pdf"));
        QVERIFY2(text.contains("Došlé faktury – Neuhrazené faktury"), qPrintable(text));
        // The column titles take two lines, which the text of the page interleaves.
        const QString titles = text.left(text.indexOf("U-OLDEST"));
        for (const char* title : {"Variabilní\\s.*symbol", "Dní po\\s.*splatnosti"})
            QVERIFY2(QRegularExpression(title).match(titles).hasMatch(), qPrintable(titles));
        // The symbol keeps its leading zero, so it is treated as text and not as a number. From
        // 15.11.2026 to the printing day, 15.12.2026, there are 30 days.
        QVERIFY2(text.contains("U-OLDEST 0123456789 1,00 01.11.2026 15.11.2026 30"), qPrintable(text));
        // The expected text runs from one row into the next on purpose. Nothing stands between the
        // due date of U-TODAY and the next number, so an invoice due on the day of printing shows
        // no 0, and the missing symbol of U-LATER shows nothing either.
        QVERIFY2(text.contains("U-TODAY 2026001 2,00 01.12.2026 15.12.2026 U-LATER 3,00"), qPrintable(text));
        QVERIFY(text.indexOf("U-OLDEST") < text.indexOf("U-TODAY"));
        QVERIFY(text.indexOf("U-TODAY") < text.indexOf("U-LATER"));
        QVERIFY(!text.contains("U-PAID"));
        QVERIFY2(text.contains("Neuhrazeno celkem (Kč) 6,00"), qPrintable(text));
        QVERIFY(text.contains("Počet faktur: 3"));

        // The same renderer is used again after the data has changed: it reads the book at each
        // rendering and keeps no records from the first. With each invoice paid the page says that
        // none are unpaid, which differs from the text for an empty book.
        db.exec("UPDATE FDosle SET Datum3 = '2026-12-01'");
        QCOMPARE(r.renderToPdf(dir.file("none.pdf")), 1);
        QVERIFY(pdfText(dir.file("none.pdf")).contains("Kniha neobsahuje žádné neuhrazené faktury."));
    }

    void dataText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mena");
        QTest::addColumn<QString>("datum3");
        QTest::addColumn<int>("book");
        // The names stand in the order of the data text, most of them with an empty value. Rows
        // below change one thing in it, so the expected values stay those of this text unless the
        // row says otherwise.
        const QString defaults = QStringLiteral(
            "NazevSubjektu||OdpovednaOsoba||Ulice||PSC||Mesto||IC||DIC||Tel||Email||WWW||Mena|CZK|Nadpis|"
            "Došlé faktury|TypProstredi|0|Datum1|Datum vystavení|Datum2|Datum splatnosti|Datum3|Datum "
            "úhrady");
        QTest::newRow("defaults") << defaults << ""
                                  << "CZK"
                                  << "Datum úhrady" << 0;
        QTest::newRow("filled, issued")
            << QString(kData).replace("TypProstredi|0", "TypProstredi|1") << "Pekárna Šťastný s.r.o."
            << "Kč"
            << "Uhrazeno" << 1;
        // A value may contain the separator itself, so the text cannot simply be split at each
        // pipe: a value reaches up to the next expected name.
        QTest::newRow("pipe in a value")
            << QString(kData).replace("Pekárna Šťastný", "Pekárna | Šťastný") << "Pekárna | Šťastný s.r.o."
            << "Kč"
            << "Uhrazeno" << 0;
        // The value of Mena is the word "Mesto", which is also a name. The names are expected in a
        // fixed order and Mesto has already passed, so the word has to stay a value.
        QTest::newRow("value that is a name") << QString(defaults).replace("Mena|CZK", "Mena|Mesto") << ""
                                              << "Mesto"
                                              << "Datum úhrady" << 0;
        // The text ends after the currency. What was read before the end is kept, the names after
        // it give empty values, and the missing book type gives -1.
        QTest::newRow("too few items") << defaults.left(defaults.indexOf("|Nadpis")) << ""
                                       << "CZK"
                                       << "" << -1;
        // Nothing is expected after Datum3, so the rest of the text belongs to its value, pipes
        // included. The second "Mena" in it must not replace the currency already read.
        QTest::newRow("too many items") << defaults + "|navíc|Mena|EUR"
                                        << ""
                                        << "CZK"
                                        << "Datum úhrady|navíc|Mena|EUR" << 0;
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "" << -1;
        QTest::newRow("separators only") << "|||||"
                                         << ""
                                         << ""
                                         << "" << -1;
        // A book type other than 0 or 1 gives -1 and not some default book, and the renderer then
        // refuses to print, as unreadableBook shows with "x".
        QTest::newRow("bad book") << QString(defaults).replace("TypProstredi|0", "TypProstredi|7") << ""
                                  << "CZK"
                                  << "Datum úhrady" << -1;
    }
    void dataText() {
        QFETCH(QString, text);
        // Damaged text does not throw here: parse() takes what it can, and value() gives an empty
        // string for a name that was not found. The refusal comes later, from the renderer.
        const ReportData d = ReportData::parse(text);
        QTEST(d.value("NazevSubjektu"), "name");
        QTEST(d.value("Mena"), "mena");
        QTEST(d.value("Datum3"), "datum3");
        QTEST(d.book(), "book");
    }

    void formats_data() {
        // Amounts are whole numbers of ten-thousandths and print with two decimals, so 12345000 is
        // 1 234,50. The last two digits are what rounding decides on: 50 gives 0,01 and 49 gives
        // 0,00.
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0,00";
        QTest::newRow("grouped") << qint64(12345000) << "1 234,50";
        QTest::newRow("millions") << qint64(12345678901234) << "1 234 567 890,12";
        QTest::newRow("rounds half up") << qint64(50) << "0,01";
        QTest::newRow("rounds down") << qint64(49) << "0,00";
        QTest::newRow("negative") << qint64(-12345000) << "-1 234,50";
        // The sign has to be decided after rounding, otherwise this would print as "-0,00".
        QTest::newRow("negative rounding to zero") << qint64(-49) << "0,00";
        // The smallest 64-bit number has no positive counterpart in the same type, so formatting
        // must not simply negate it and go on. -9223372036854775808 ten-thousandths are -922 337
        // 203 685 477,5808, which rounds to ,58.
        QTest::newRow("extreme") << std::numeric_limits<qint64>::min() << "-922 337 203 685 477,58";
    }
    void formats() {
        QFETCH(qint64, amount);
        QFETCH(QString, text);
        QCOMPARE(blanks(ReportRenderer::formatAmount(amount, QLocale())), text);
    }

    void dates() {
        // A stored date is turned round into the Czech order and a time of day is dropped. What is
        // not a real date, such as 30 February or a word, is passed through unchanged, so the
        // reader sees what is stored and not a blank or a shifted day.
        QCOMPARE(ReportRenderer::formatDate("2024-03-05"), QStringLiteral("05.03.2024"));
        QCOMPARE(ReportRenderer::formatDate("2024-12-31 10:30:00"), QStringLiteral("31.12.2024"));
        QCOMPARE(ReportRenderer::formatDate("2024-02-30"), QStringLiteral("2024-02-30"));
        QCOMPARE(ReportRenderer::formatDate(""), QString());
        QCOMPARE(ReportRenderer::formatDate("včera"), QStringLiteral("včera"));
    }

    // Both reports of a small received book: head, captions, records, total;
    // the issued book's records stay out.
    void bothReportsToPdf_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        // Texts that both reports must show, written as pdfText returns them, with single blanks.
        // The total adds up the three amounts inserted below: 1 234,50 + 0,05 + 1 000 000,00 = 1
        // 001 234,55.
        const QStringList common{"Pekárna Šťastný s.r.o.",
                                 "Jana Ovocná",
                                 "Dlouhá 12",
                                 "110 00 Praha 1",
                                 "IČ: 12345678",
                                 "DIČ: CZ12345678",
                                 "Tel.: +420 123 456 789",
                                 "E-mail: info@pekarna.example.org",
                                 "WWW: pekarna.example.org",
                                 "Dodavatel",
                                 "Částka (Kč)",
                                 "Vystaveno",
                                 "Splatnost",
                                 "Uhrazeno",
                                 "FD_1 Žluťoučký kůň a.s.",
                                 "1 234,50",
                                 "0,05",
                                 "05.03.2024",
                                 "19.03.2024",
                                 "12.03.2024",
                                 "1 000 000,00",
                                 "Celkem za knihu (Kč) 1 001 234,55",
                                 "Počet faktur: 3",
                                 "Vytištěno dne 15.12.2026",
                                 "Strana 1 z 1"};
        // The basic report has no columns for specification, variable symbol or note, so their
        // values must not appear although the first record has them. FO_1 belongs to the other
        // book and is absent from both reports.
        QTest::newRow("basic") << "Sestava01.fr3"
                               << common + QStringList{"Došlé faktury – Základní přehled", "Číslo"}
                               << QStringList{"FO_1", "Oprava střechy", "Spěchá", "VS"};
        QTest::newRow("extended") << "Sestava02.fr3"
                                  << common + QStringList{"Došlé faktury – Rozšířený přehled",
                                                          "Oprava střechy",
                                                          "Spěchá",
                                                          "VS",
                                                          "777",
                                                          "Poznámka"}
                                  << QStringList{"FO_1"};
    }
    void bothReportsToPdf() {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        TestFolder dir;
        Database db;
        sample::create(db, dir.file("Ordovan.mdb"));
        // The first record fills each column, while the other two leave several NULL. These must
        // print as empty cells and still count in the total and in the number of invoices.
        db.exec(
            "INSERT INTO FDosle (Cislo, Dodavatel_odberatel, Specifikace, VariabilniSymbol, Celkem, Datum1, "
            "Datum2, Datum3, Poznamka) VALUES "
            "('FD_1', 'Žluťoučký kůň a.s.', 'Oprava střechy', '777', 12345000, '2024-03-05', '2024-03-19', "
            "'2024-03-12', 'Spěchá'),"
            "('FD_2', NULL, NULL, NULL, 500, '2024-03-06', '2024-03-20', NULL, NULL),"
            "('FD_3', 'Kovo', NULL, NULL, 10000000000, '2024-03-07', '2024-03-21', NULL, NULL)");
        db.exec("INSERT INTO FOdeslane (Cislo, Celkem, Datum1, Datum2) VALUES ('FO_1', 990000, '2024-01-01', "
                "'2024-01-02')");
        const ReportRenderer r(db.handle(), ReportTemplate::load(sesDir() + file), ReportData::parse(kData),
                               kPrinted);
        // Taken before rendering and compared after it, so statements the Database itself may hold
        // open do not matter, just what the report adds or removes.
        const QList<sqlite3_stmt*> before = statementsOf(db.handle());
        QCOMPARE(r.renderToPdf(dir.file("out.pdf")), 1);
        QCOMPARE(statementsOf(db.handle()), before);
        const QString text = pdfText(dir.file("out.pdf"));
        for (const QString& s : expected)
            QVERIFY2(text.contains(s), qPrintable(s + "  not in:  " + text));
        for (const QString& s : absent)
            QVERIFY2(!text.contains(s), qPrintable(s + "  in:  " + text));
    }

    // Values of their columns' full width print whole in both reports: a
    // ten-digit variable symbol on one line, amounts from a billion, dates
    // with two-digit days and months, and a long date caption on two lines.
    void valuesAreNotCut_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected");
        // The amounts 12345678900000 and 99999999999999900 are 1 234 567 890,00 and 9 999 999 999
        // 999,99, and the total row has to hold their even wider sum. The long caption is expected
        // in two pieces because it wraps, and the lines of neighbouring captions get between its
        // halves.
        const QStringList common{"FD_2026000001 Alfa",   "1 234 567 890,00",
                                 "9 999 999 999 999,99", "31.12.2026",
                                 "01.02.2026",           "Celkem za knihu (Kč) 10 001 234 567 889,99",
                                 "Datum uskutečnění",    "zdanitelného plnění"};
        QTest::newRow("basic") << "Sestava01.fr3" << common;
        QTest::newRow("extended") << "Sestava02.fr3" << common + QStringList{"1000000000", "9999999999"};
    }
    void valuesAreNotCut() {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        TestFolder dir;
        Database db;
        sample::create(db, dir.file("Ordovan.mdb"));
        db.exec("PRAGMA ignore_check_constraints = 1"); // amounts as another program may store them
        db.exec("INSERT INTO FDosle (Cislo, Dodavatel_odberatel, VariabilniSymbol, Celkem, Datum1, Datum2) "
                "VALUES "
                "('FD_2026000001', 'Alfa', '1000000000', 12345678900000, '2026-12-31', '2026-02-01'),"
                "('FD_2026000002', 'Beta', '9999999999', 99999999999999900, '2026-12-31', '2026-12-31')");
        const QString data =
            QString(kData).replace("Datum1|Vystaveno", "Datum1|Datum uskutečnění zdanitelného plnění");
        const ReportRenderer r(db.handle(), ReportTemplate::load(sesDir() + file), ReportData::parse(data),
                               kPrinted);
        QCOMPARE(r.renderToPdf(dir.file("out.pdf")), 1);
        const QString text = pdfText(dir.file("out.pdf"));
        QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text)); // nothing elided
        for (const QString& s : expected)
            QVERIFY2(text.contains(s), qPrintable(s + "  not in:  " + text));
    }

    // Amounts another program stored whose sum leaves 64 bits: no total is
    // printed rather than a wrong one.
    void totalThatWouldOverflow() {
        TestFolder dir;
        Database db;
        sample::create(db, dir.file("Ordovan.mdb"));
        db.exec("PRAGMA ignore_check_constraints = 1"); // as another program may store them
        // Each amount fits into 64 bits, whose limit is about 9,22 · 10^18, but the sum of 18 ·
        // 10^18 does not. An unchecked addition would wrap round to a negative number, which the
        // last check looks for.
        db.exec("INSERT INTO FDosle (Cislo, Celkem, Datum1, Datum2) VALUES "
                "('A', 9000000000000000000, '2026-01-01', '2026-01-02'),"
                "('B', 9000000000000000000, '2026-01-01', '2026-01-02')");
        const ReportRenderer r(db.handle(), ReportTemplate::load(sesDir() + "Sestava01.fr3"),
                               ReportData::parse(kData), kPrinted);
        r.renderToPdf(dir.file("out.pdf"));
        const QString text = pdfText(dir.file("out.pdf"));
        QVERIFY2(text.contains("Celkem za knihu (Kč) součet přesahuje rozsah programu"), qPrintable(text));
        QVERIFY2(!text.contains(QRegularExpression("-\\d")), qPrintable(text)); // no negative total
    }

    // A ten-digit variable symbol takes one line: the rows are as tall as with a short one.
    void longVariableSymbolKeepsRowHeight() {
        // The page count stands in for the height of the rows: if the long symbol broke into two
        // lines, 120 taller rows would need more pages than the same book with one-digit symbols.
        int pages[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            TestFolder dir;
            Database db;
            sample::create(db, dir.file("Ordovan.mdb"));
            sample::fill(db, "FDosle", 120);
            db.exec(i == 0 ? "UPDATE FDosle SET VariabilniSymbol = '1'"
                           : "UPDATE FDosle SET VariabilniSymbol = '1000000000'");
            const ReportRenderer r(db.handle(), ReportTemplate::load(sesDir() + "Sestava02.fr3"),
                                   ReportData::parse(kData), kPrinted);
            pages[i] = r.renderToPdf(dir.file("out.pdf"));
        }
        QCOMPARE(pages[1], pages[0]);
    }

    void issuedBookCaptions() {
        TestFolder dir;
        Database db;
        sample::create(db, dir.file("Ordovan.mdb"));
        // Both books are filled so that reading the wrong one shows: the prefixes FD_ and FO_ tell
        // the records apart.
        sample::fill(db, "FDosle", 2);
        sample::fill(db, "FOdeslane", 2, "FO_");
        // replace() changes the string in place, so a copy of kData is taken. The heading text and
        // the book type are separate values: the type selects the table and the caption
        // "Odběratel", the heading is merely printed.
        QString data = QString(kData)
                           .replace("Došlé faktury", "Odeslané faktury")
                           .replace("TypProstredi|0", "TypProstredi|1");
        const ReportRenderer r(db.handle(), ReportTemplate::load(sesDir() + "Sestava01.fr3"),
                               ReportData::parse(data), kPrinted);
        r.renderToPdf(dir.file("out.pdf"));
        const QString text = pdfText(dir.file("out.pdf"));
        QVERIFY2(text.contains("Odeslané faktury – Základní přehled"), qPrintable(text));
        QVERIFY(text.contains("Odběratel"));
        QVERIFY(text.contains("FO_00001") && text.contains("FO_00002"));
        QVERIFY(!text.contains("FD_0000"));
    }

    // Many pages: every record once, page numbers of the whole, the exact total.
    void pagination() {
        TestFolder dir;
        Database db;
        sample::create(db, dir.file("Ordovan.mdb"));
        const sample::BookSummary s = sample::fill(db, "FDosle", 150);
        // The same database serves both templates, and the second report overwrites the PDF of the
        // first, so the text is read inside the loop.
        for (const char* file : {"Sestava01.fr3", "Sestava02.fr3"}) {
            const ReportRenderer r(db.handle(), ReportTemplate::load(sesDir() + file),
                                   ReportData::parse(kData), kPrinted);
            const int pages = r.renderToPdf(dir.file("out.pdf"));
            QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
            const QString text = pdfText(dir.file("out.pdf"));
            for (int i = 1; i <= 150; ++i) {
                const QString number = QStringLiteral("FD_%1").arg(i, 5, 10, QChar(u'0'));
                // A count of exactly 1 catches both a record lost at a page break and one printed
                // on two pages. The five-digit padding matters here, since without it "FD_1" would
                // also be found in "FD_10".
                QCOMPARE(text.count(number), 1);
            }
            for (int p = 1; p <= pages; ++p)
                QVERIFY(text.contains(QStringLiteral("Strana %1 z %2").arg(p).arg(pages)));
            QVERIFY(!text.contains(QStringLiteral("Strana %1 z").arg(pages + 1)));
            // The total expected comes from the summary that fill() returns and goes through the
            // renderer's own formatting. The blanks are evened out because pdfText has already
            // done the same to the page.
            QVERIFY(text.contains("Celkem za knihu (Kč) " +
                                  blanks(ReportRenderer::formatAmount(s.total, QLocale()))));
            QCOMPARE(text.count("Pekárna Šťastný s.r.o."), pages); // the running head of every page
        }
    }

    void emptyBook() {
        TestFolder dir;
        Database db;
        sample::create(db, dir.file("Ordovan.mdb"));
        const ReportRenderer r(db.handle(), ReportTemplate::load(sesDir() + "Sestava01.fr3"),
                               ReportData::parse(kData), kPrinted);
        // An empty book is no error: it still gives one page, with a sentence in place of the rows
        // and a total of zero.
        QCOMPARE(r.renderToPdf(dir.file("out.pdf")), 1);
        const QString text = pdfText(dir.file("out.pdf"));
        QVERIFY(text.contains("Kniha neobsahuje žádné faktury."));
        QVERIFY(text.contains("Celkem za knihu (Kč) 0,00"));
    }

    void unreadableBook() {
        TestFolder dir;
        Database db;
        sample::create(db, dir.file("Ordovan.mdb"));
        // With the table gone, the first statement on the issued book fails inside SQLite, which
        // produces a genuine engine error to report.
        db.exec("DROP TABLE FOdeslane");
        const ReportTemplate t = ReportTemplate::load(sesDir() + "Sestava01.fr3");
        // Returns the message, with the details after a slash when there are any, or an empty
        // string when the report was printed. Construction and rendering both stand in the try
        // block, so it does not matter which of them refuses.
        auto error = [&](const QString& data, sqlite3* handle, const QString& pdf = QString()) {
            try {
                ReportRenderer(handle, t, ReportData::parse(data), kPrinted)
                    .renderToPdf(pdf.isEmpty() ? dir.file("out.pdf") : pdf);
            } catch (const ReportError& e) {
                return e.details().isEmpty() ? e.message() : e.message() + " / " + e.details();
            }
            return QString();
        };
        // The engine's words come apart from the Czech sentence, as the box's details.
        QCOMPARE(error(QString(kData).replace("TypProstredi|0", "TypProstredi|1"), db.handle()),
                 QString("Data sestavy nelze načíst z databáze. / no such table: FOdeslane"));
        QVERIFY(error(QString(kData).replace("TypProstredi|0", "TypProstredi|x"), db.handle())
                    .startsWith("Data sestavy neurčují knihu faktur"));
        QVERIFY(error(kData, nullptr).startsWith("Tiskový modul nedostal připojení k databázi."));
        // The three failures above must not leave a prepared statement behind, because the
        // connection belongs to the program and goes on being used.
        QVERIFY(statementsOf(db.handle()).isEmpty());
        QCOMPARE(db.bookTotal("FDosle"), std::optional<qint64>(0)); // the connection still answers
        // The received book still prints although the table of the other book is missing: a report
        // reads just the book it was asked for.
        QVERIFY(error(kData, db.handle()).isEmpty());
        // The folder "nowhere" does not exist, so the output file cannot be made. This gives a
        // message with the path and no details.
        QCOMPARE(error(kData, db.handle(), dir.file("nowhere/out.pdf")),
                 QStringLiteral("Soubor \"%1\" nelze vytvořit.").arg(dir.file("nowhere/out.pdf")));
    }

    // A page drawn alone, from where the layout says it begins, is the same
    // page as the whole report's: its rows, stripes, page number, and the
    // total on the last page. The layout has the PDF file's page count.
    void pagesDrawnAlone_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("count");
        QTest::newRow("basic") << "Sestava01.fr3" << 150;
        QTest::newRow("extended") << "Sestava02.fr3" << 150;
        QTest::newRow("unpaid, by due date") << "Sestava03.fr3" << 150;
        QTest::newRow("empty book") << "Sestava01.fr3" << 0;
    }
    void pagesDrawnAlone() {
        QFETCH(QString, file);
        QFETCH(int, count);
        TestFolder dir;
        Database db;
        sample::create(db, dir.file("Ordovan.mdb"));
        storeSample(db, count);
        const ReportRenderer r(db.handle(), ReportTemplate::load(sesDir() + file), ReportData::parse(kData),
                               kPrinted);
        // The full report is the reference. The layout made afterwards has to divide the records
        // into the same pages, otherwise the page numbers and the starting points used below would
        // not match the file.
        const int pages = r.renderToPdf(dir.file("full.pdf"));
        const QList<sqlite3_stmt*> before = statementsOf(db.handle());
        const ReportLayout layout = r.layOut();
        QCOMPARE(layout.pageCount(), pages);
        QVERIFY(count == 0 || pages >= 2);
        // Backwards, so that no page is drawn from what the one before left.
        for (int page = pages - 1; page >= 0; --page) {
            const QString alone = dir.file(QStringLiteral("page%1.pdf").arg(page));
            pageAloneToPdf(r, layout, page, alone);
            // pdfPage counts pages from 1 and renderPage from 0, hence the + 1. The null check
            // comes first, since two images that both failed to load would compare as equal.
            const QImage expected = pdfPage(dir.file("full.pdf"), page + 1);
            QVERIFY(!expected.isNull());
            // Both files are drawn by the same tool at the same resolution, so the comparison can
            // be exact, unlike the one with the preview image below.
            QVERIFY2(pdfPage(alone, 1) == expected, qPrintable(QStringLiteral("page %1").arg(page + 1)));
        }
        QCOMPARE(statementsOf(db.handle()), before);
        // The image the preview shows: the same page at the same place on the
        // paper. Two programs smooth the letters differently, so the images
        // are compared blurred, where a page drawn a line lower or the
        // margins left out differ by far more.
        const QImage shown = r.pageImage(layout, pages - 1, 0.25);
        // The preview image covers the whole sheet, margins included, and its size is the sheet's
        // pixel size at the layout's resolution times the scale, rounded.
        const QRect paper = layout.pageLayout().fullRectPixels(layout.resolution());
        QCOMPARE(shown.size(), QSize(qRound(paper.width() * 0.25), qRound(paper.height() * 0.25)));
        // Shrinking to a quarter averages about 16 pixels into one, which evens out the edges of
        // letters but keeps lines and blocks of text at their places.
        const QSize blurred = shown.size() / 4;
        const QImage a = shown.scaled(blurred, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage b = pdfPage(dir.file("full.pdf"), pages, shown.size())
                             .scaled(blurred, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QCOMPARE(b.size(), blurred);
        // Counts the points whose grey differs by more than 48 of 255. Up to one in 200 may do so:
        // on an image of 100 by 140 points that is fewer than 70.
        int differing = 0;
        for (int y = 0; y < blurred.height(); ++y)
            for (int x = 0; x < blurred.width(); ++x)
                differing += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 48;
        QVERIFY2(differing < blurred.width() * blurred.height() / 200,
                 qPrintable(QString::number(differing)));
    }

    // Another program storing into the book file while the preview is open:
    // no page is drawn from records the layout did not count, and printing
    // refuses too. Without a change, pages are drawn again and again.
    void bookChangedAfterLayout() {
        TestFolder dir;
        Database db;
        sample::create(db, dir.file("Ordovan.mdb"));
        storeSample(db, 40);
        const ReportRenderer r(db.handle(), ReportTemplate::load(sesDir() + "Sestava01.fr3"),
                               ReportData::parse(kData), kPrinted);
        // Noted before the layout is made, so the last comparison also covers statements left
        // behind by the two refused attempts.
        const QList<sqlite3_stmt*> before = statementsOf(db.handle());
        const ReportLayout layout = r.layOut();
        QVERIFY(r.holdForPreview() == nullptr); // a long read would keep the other programs out
        QVERIFY(!r.pageImage(layout, 0, 0.1).isNull());
        QVERIFY(!r.pageImage(layout, 0, 0.1).isNull());
        // A second connection to the same file plays the other program. It changes a single amount
        // by one ten-thousandth, with the number of records unchanged, so counting the records
        // again would not be enough to notice it.
        Database other;
        other.open(dir.file("Ordovan.mdb"));
        other.exec("UPDATE FDosle SET Celkem = Celkem + 1 WHERE Id = 1");
        const QString changed =
            QStringLiteral("Záznamy knihy se během náhledu změnily. Spusťte sestavu znovu.");
        try {
            r.pageImage(layout, layout.pageCount() - 1, 0.1);
            QFAIL("a page drawn from a changed book");
        } catch (const ReportError& e) {
            QCOMPARE(e.message(), changed);
        }
        QPdfWriter writer(dir.file("printed.pdf"));
        writer.setPageLayout(r.pageLayout());
        try {
            r.render(writer, layout);
            QFAIL("a changed book printed");
        } catch (const ReportError& e) {
            QCOMPARE(e.message(), changed);
        }
        QCOMPARE(statementsOf(db.handle()), before);
        QVERIFY(sqlite3_get_autocommit(db.handle())); // no read left open
        // The renderer itself is still usable: a new layout accepts the changed book. As one
        // amount alone changed, the page count is the same as before.
        QCOMPARE(r.layOut().pageCount(), layout.pageCount());
    }

    // A book on the server prints exactly as the same book in a file: every
    // report, over several pages, in the same order (Czech letters among the
    // numbers), with the same totals; the connection is left idle and
    // answers the program's next statement.
    void serverBookPrintsAsFile_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("period");
        QTest::newRow("basic") << "Sestava01.fr3"
                               << "";
        QTest::newRow("extended") << "Sestava02.fr3"
                                  << "";
        QTest::newRow("unpaid") << "Sestava03.fr3"
                                << "";
        QTest::newRow("period by due date") << "Sestava01.fr3"
                                            << "Obdobi|Datum2|2026-03-01|2026-06-30";
    }
    void serverBookPrintsAsFile() {
        QFETCH(QString, file);
        QFETCH(QString, period);
        // An empty result means the machine has no PostgreSQL to start, and the test is skipped
        // instead of failed. The file tests still run there.
        const std::optional<ServerAddress> cluster = testCluster();
        if (!cluster)
            QSKIP("no PostgreSQL cluster: the server's programs are not installed");
        TestFolder dir;
        Database fileDb;
        sample::create(fileDb, dir.file("Ordovan.mdb"));
        ServerDatabase serverDb(*cluster);
        Database server;
        makeServerBook(server, serverDb.address());
        storeSample(fileDb, 160);
        storeSample(server, 160);
        // Template, period, data and day of printing are shared, so the source of the records is
        // the one difference between the two renderers.
        const ReportTemplate tpl = ReportTemplate::load(sesDir() + file);
        const ReportPeriod p = ReportPeriod::parse(period);
        const ReportRenderer fromFile(fileDb.handle(), tpl, ReportData::parse(kData), kPrinted, QLocale(), p);
        const ReportRenderer fromServer(ReportSource::server(server.serverHandle()), tpl,
                                        ReportData::parse(kData), kPrinted, QLocale(), p);
        const int pages = fromFile.renderToPdf(dir.file("file.pdf"));
        QVERIFY(pages > 1);
        QCOMPARE(fromServer.renderToPdf(dir.file("server.pdf")), pages);
        const QString expected = pdfText(dir.file("file.pdf"));
        // A guard against comparing two empty texts, and proof that a number with a Czech letter
        // takes part. Record 60 suits each row: it is divisible by 10, so it has the letter, by 3,
        // so it is unpaid, and it is due on 16.03.2026, within the period.
        QVERIFY(expected.contains("Č-60"));
        QCOMPARE(pdfText(dir.file("server.pdf")), expected);
        // Idle means that no transaction is open and no result is waiting to be fetched. Otherwise
        // the program's next statement on this connection would run inside the report's
        // transaction or fail.
        QCOMPARE(PQtransactionStatus(server.serverHandle()), PQTRANS_IDLE);
        QCOMPARE(server.bookCount("FDosle"), qint64(160));
    }

    // On the server the preview keeps its snapshot while it is open: what
    // another workstation stores meanwhile appears in none of its pages, and
    // the connection is idle again after it.
    void serverPreviewKeepsItsSnapshot() {
        const std::optional<ServerAddress> cluster = testCluster();
        if (!cluster)
            QSKIP("no PostgreSQL cluster: the server's programs are not installed");
        TestFolder dir;
        ServerDatabase serverDb(*cluster);
        Database server;
        makeServerBook(server, serverDb.address());
        storeSample(server, 160);
        const ReportRenderer r(ReportSource::server(server.serverHandle()),
                               ReportTemplate::load(sesDir() + "Sestava01.fr3"), ReportData::parse(kData),
                               kPrinted);
        {
            // The snapshot lasts as long as this object, and the block around it ends it before
            // the state of the connection is checked. It has to be taken before layOut(), so that
            // layout and pages read the same state of the book.
            const std::unique_ptr<ReportSnapshot> held = r.holdForPreview();
            QVERIFY(held);
            const ReportLayout layout = r.layOut();
            QVERIFY(layout.pageCount() > 1);
            Database other;
            other.openServer(serverDb.address());
            // The second connection sees its own 200 records at once, 360 in all, so they are
            // really stored. The pages drawn after this must still speak of 160.
            storeSample(other, 200);
            QCOMPARE(other.bookCount("FDosle"), qint64(360));
            const int last = layout.pageCount() - 1;
            // The last page carries the number of invoices and the first the page count, so these
            // two would show new records most clearly. They are drawn out of order, as a user
            // leafing through a preview may ask for them.
            pageAloneToPdf(r, layout, last, dir.file("last.pdf"));
            QVERIFY(pdfText(dir.file("last.pdf")).contains("Počet faktur: 160"));
            pageAloneToPdf(r, layout, 0, dir.file("first.pdf"));
            QVERIFY(pdfText(dir.file("first.pdf")).contains(QStringLiteral("Strana 1 z %1").arg(last + 1)));
            QPdfWriter all(dir.file("all.pdf"));
            all.setResolution(layout.resolution());
            all.setPageLayout(r.pageLayout());
            // Printing from the open preview uses the same snapshot and layout, and must give the
            // number of pages that was shown.
            QCOMPARE(r.render(all, layout), last + 1);
        }
        QCOMPARE(PQtransactionStatus(server.serverHandle()), PQTRANS_IDLE);
        // Asked on the connection that held the snapshot: it now sees the other workstation's
        // records, so the old state did not outlive the preview.
        QCOMPARE(server.bookCount("FDosle"), qint64(360));
    }

    // The server gone between the program's statements: the report says so in
    // Czech and nothing crashes; the program's connection is made again at its
    // next statement and the report then prints.
    void serverConnectionLost() {
        const std::optional<ServerAddress> cluster = testCluster();
        if (!cluster)
            QSKIP("no PostgreSQL cluster: the server's programs are not installed");
        TestFolder dir;
        ServerDatabase serverDb(*cluster);
        Database server;
        makeServerBook(server, serverDb.address());
        storeSample(server, 5);
        // The handle is fetched before the connection is cut, because the report needs the one
        // that is about to die.
        pg_conn* handle = server.serverHandle();
        Database admin;
        admin.openServer(*cluster);
        // A separate connection ends the server process that serves the first one. The client side
        // is not told and finds out when it next sends a statement, which here is the report's
        // own.
        admin.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(PQbackendPID(handle)));
        const ReportRenderer lost(ReportSource::server(handle),
                                  ReportTemplate::load(sesDir() + "Sestava01.fr3"), ReportData::parse(kData),
                                  kPrinted);
        try {
            lost.renderToPdf(dir.file("lost.pdf"));
            QFAIL("a report over a lost connection");
        } catch (const ReportError& e) {
            // The server's words are the details, behind the box's "Podrobnosti".
            QCOMPARE(e.message(), QString("Data sestavy nelze načíst z databáze."));
            QVERIFY(!e.details().isEmpty());
        }
        // The handle is asked for again and the old one not reused, since a connection made anew
        // may have another handle. A renderer keeps the source it was built with, so a new one is
        // needed after a reconnection.
        const ReportRenderer again(ReportSource::server(server.serverHandle()),
                                   ReportTemplate::load(sesDir() + "Sestava01.fr3"), ReportData::parse(kData),
                                   kPrinted);
        QCOMPARE(again.renderToPdf(dir.file("again.pdf")), 1);
        QVERIFY(pdfText(dir.file("again.pdf")).contains("Počet faktur: 5"));
    }
};

// Supplies main() with the application object that fonts and painting need before a report can be
// drawn. The moc file is included below because the class with Q_OBJECT is declared in this source
// file and not in a header.
QTEST_MAIN(TestPrintModule)
#include "tst_printmodule.moc"
