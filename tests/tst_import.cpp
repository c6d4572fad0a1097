// The import: the reader's verdict on good and bad lines, the shapes of a
// file it accepts, the round trip through the export, all or nothing, and the
// command with its preview from the main window.

#include "app/Hlavni.h"
#include "backup/BookBackups.h"
#include "base/Formats.h"
#include "base/Win1250.h"
#include "db/BookCopy.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "dialogs/ScreenFit.h"
#include "export/Export1.h"
#include "import/ImportCommand.h"
#include "import/ImportReader.h"
#include "support/BookFile.h"
#include "support/MainWindowParts.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace importreader;

namespace {

const QString kTable = QStringLiteral("FDosle");
const QByteArray kHeader =
    "Id\tCislo\tDodavatel_odberatel\tSpecifikace\tVariabilniSymbol\tCelkem\tDatum1\tDatum2\t"
    "Datum3\tPoznamka\r\n";

ReaderOptions czech(char separator = '\t') {
    return ReaderOptions::system(separator);
}

// The row as one text: each stored value, "-" for none, joined by "/".
QString rowText(const RowView& row) {
    QStringList parts;
    for (int i = 1; i < kFieldCount; ++i) {
        const CellView& c = row[size_t(i)];
        if (c.null)
            parts << QStringLiteral("-");
        else if (Field(i) == Field::Celkem)
            parts << QString::number(c.number);
        else
            parts << QString::fromUtf8(c.text, c.size);
    }
    return parts.join(u'/');
}

// The verdict on one line: the row's text, or the reason and its column.
QString verdict(const Reader& reader) {
    if (reader.accepted())
        return rowText(reader.row()) + (reader.amountRounded() ? u" rounded"_qs : QString());
    const RefusedLine& r = reader.refusal();
    static const char* const names[] = {"FieldCount",  "Missing", "TooLong", "BadAmount",
                                        "AmountRange", "BadDate", "BadText", "Control"};
    QString text = QString::fromLatin1(names[int(r.reason)]);
    if (r.reason == Refusal::FieldCount || r.reason == Refusal::TooLong)
        text += u' ' + QString::number(r.count);
    if (r.reason == Refusal::Control)
        text += u" U+"_qs + QString::number(r.count, 16);
    if (r.reason != Refusal::FieldCount)
        text += u' ' + fieldName(r.field);
    return text;
}

// A book file with both tables and its connection.
struct Book {
    explicit Book(const TestFolder& folder, const QString& name = QStringLiteral("Ordovan.mdb")) {
        makeBookFile(db, folder.file(name));
    }
    QByteArray exportText(char separator) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        export1::DelimitedOptions options;
        options.separator = QChar(separator);
        export1::writeDelimited(db, kTable, out, options);
        return out.data();
    }
    QStringList rows() {
        QStringList list;
        auto cursor = db.readBook(kTable);
        while (cursor->next())
            list << QString::number(cursor->row()[0].number) + u'/' + rowText(cursor->row());
        return list;
    }
    Database db;
};

// The lines of a delimited file without their first value (the Id).
QList<QByteArray> withoutIds(const QByteArray& text, char separator) {
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines)
        line = line.mid(line.indexOf(separator) + 1);
    return lines;
}

QByteArray withHeader(const QList<QByteArray>& body) {
    QByteArray text = kHeader;
    for (const QByteArray& line : body)
        text += line + "\r\n";
    return text;
}

QByteArray goodLine(const QByteArray& cislo, const QByteArray& celkem = "100") {
    return "1\t" + cislo + "\t\t\t\t" + celkem + "\t05.03.2024\t19.03.2024\t\t";
}

} // namespace

class TestImport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia)); }

    // One line after the header, in Windows-1250: what is stored, or why not.
    void lines_data() {
        QTest::addColumn<QString>("line"); // written here in UTF-8, read as Windows-1250
        QTest::addColumn<QString>("expected");
        const QString full =
            u"FD_1/Žluťoučký kůň/Účetní služby/123/12505000/2024-03-05/2024-03-19/2024-03-20/Pozn"_qs;
        QTest::newRow("every value") << u"7\tFD_1\tŽluťoučký kůň\tÚčetní služby\t123\t1250,5\t05.03.2024\t"
                                        "19.03.2024\t20.03.2024\tPozn"_qs
                                     << full;
        QTest::newRow("earlier dates without zeros")
            << u"7\tFD_1\tŽluťoučký kůň\tÚčetní služby\t123\t1250,5\t5.3.2024\t19. 3. 2024\t20.3.2024\tPozn"_qs
            << full;
        QTest::newRow("optional values empty")
            << u"\tX\t\t\t\t0\t01.01.2024\t02.01.2024\t\t"_qs << u"X/-/-/-/0/2024-01-01/2024-01-02/-/-"_qs;
        // Amounts are kept in hellers, as typed ones: the third decimal
        // decides, half away from zero, and the line is counted as rounded.
        QTest::newRow("negative, point, four decimals")
            << u"1\tX\t\t\t\t-1250.1234\t01.01.2024\t02.01.2024\t\t"_qs
            << u"X/-/-/-/-12501200/2024-01-01/2024-01-02/-/- rounded"_qs;
        QTest::newRow("half a heller away from zero") << u"1\tX\t\t\t\t-0,005\t01.01.2024\t02.01.2024\t\t"_qs
                                                      << u"X/-/-/-/-100/2024-01-01/2024-01-02/-/- rounded"_qs;
        QTest::newRow("rounded once, not twice") << u"1\tX\t\t\t\t1,00495\t01.01.2024\t02.01.2024\t\t"_qs
                                                 << u"X/-/-/-/10000/2024-01-01/2024-01-02/-/- rounded"_qs;
        QTest::newRow("largest amount") << u"1\tX\t\t\t\t-99999999,99\t01.01.2024\t02.01.2024\t\t"_qs
                                        << u"X/-/-/-/-999999999900/2024-01-01/2024-01-02/-/-"_qs;
        QTest::newRow("trailing zeros beyond four decimals")
            << u"1\tX\t\t\t\t1,500000\t01.01.2024\t02.01.2024\t\t"_qs
            << u"X/-/-/-/15000/2024-01-01/2024-01-02/-/-"_qs;
        QTest::newRow("time of day kept") << u"1\tX\t\t\t\t1\t05.03.2024 14:30:15\t02.01.2024\t\t"_qs
                                          << u"X/-/-/-/10000/2024-03-05 14:30:15/2024-01-02/-/-"_qs;
        QTest::newRow("number of twenty letters")
            << u"1\tŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽ\t\t\t\t1\t01.01.2024\t02.01.2024\t\t"_qs
            << u"ŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽ/-/-/-/10000/2024-01-01/2024-01-02/-/-"_qs;
        QTest::newRow("quotes and blanks kept") << u"1\t \"A\" \t\t\t\t1\t01.01.2024\t02.01.2024\t\t x "_qs
                                                << u" \"A\" /-/-/-/10000/2024-01-01/2024-01-02/-/ x "_qs;

        QTest::newRow("no number") << u"1\t\t\t\t\t1\t01.01.2024\t02.01.2024\t\t"_qs << u"Missing Cislo"_qs;
        QTest::newRow("no amount") << u"1\tX\t\t\t\t\t01.01.2024\t02.01.2024\t\t"_qs << u"Missing Celkem"_qs;
        QTest::newRow("no first date") << u"1\tX\t\t\t\t1\t\t02.01.2024\t\t"_qs << u"Missing Datum1"_qs;
        QTest::newRow("no due date") << u"1\tX\t\t\t\t1\t01.01.2024\t\t\t"_qs << u"Missing Datum2"_qs;
        QTest::newRow("number too long")
            << u"1\tŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽ\t\t\t\t1\t01.01.2024\t02.01.2024\t\t"_qs << u"TooLong 21 Cislo"_qs;
        QTest::newRow("symbol too long") << u"1\tX\t\t\t12345678901\t1\t01.01.2024\t02.01.2024\t\t"_qs
                                         << u"TooLong 11 VariabilniSymbol"_qs;
        QTest::newRow("letters in amount")
            << u"1\tX\t\t\t\t12a\t01.01.2024\t02.01.2024\t\t"_qs << u"BadAmount Celkem"_qs;
        QTest::newRow("grouped amount")
            << u"1\tX\t\t\t\t1 250\t01.01.2024\t02.01.2024\t\t"_qs << u"BadAmount Celkem"_qs;
        QTest::newRow("two separators")
            << u"1\tX\t\t\t\t1,2,3\t01.01.2024\t02.01.2024\t\t"_qs << u"BadAmount Celkem"_qs;
        QTest::newRow("beyond largest")
            << u"1\tX\t\t\t\t100000000\t01.01.2024\t02.01.2024\t\t"_qs << u"AmountRange Celkem"_qs;
        QTest::newRow("just beyond largest")
            << u"1\tX\t\t\t\t99999999,995\t01.01.2024\t02.01.2024\t\t"_qs << u"AmountRange Celkem"_qs;
        QTest::newRow("no such day") << u"1\tX\t\t\t\t1\t31.02.2024\t02.01.2024\t\t"_qs
                                     << u"BadDate Datum1"_qs;
        QTest::newRow("two-digit year")
            << u"1\tX\t\t\t\t1\t01.01.2024\t02.01.24\t\t"_qs << u"BadDate Datum2"_qs;
        QTest::newRow("stored form") << u"1\tX\t\t\t\t1\t01.01.2024\t02.01.2024\t2024-01-05\t"_qs
                                     << u"BadDate Datum3"_qs;
        QTest::newRow("bad time") << u"1\tX\t\t\t\t1\t01.01.2024 25:00:00\t02.01.2024\t\t"_qs
                                  << u"BadDate Datum1"_qs;
        QTest::newRow("nine values") << u"1\tX\t\t\t1\t01.01.2024\t02.01.2024\t\t"_qs << u"FieldCount 9"_qs;
        QTest::newRow("tab inside a value")
            << u"1\tX\t\tA\tB\t\t1\t01.01.2024\t02.01.2024\t\t"_qs << u"FieldCount 11"_qs;
        QTest::newRow("blanks only") << u"   "_qs << u"FieldCount 1"_qs;
        // What the editing window refuses, the import refuses too.
        QTest::newRow("NUL in a name") << u"1\tX\tA\u0000B\t\t\t1\t01.01.2024\t02.01.2024\t\t"_qs
                                       << u"Control U+0 Dodavatel_odberatel"_qs;
        QTest::newRow("SOH in a number")
            << u"1\tX\u0001\t\t\t\t1\t01.01.2024\t02.01.2024\t\t"_qs << u"Control U+1 Cislo"_qs;
        QTest::newRow("ESC in a note")
            << u"1\tX\t\t\t\t1\t01.01.2024\t02.01.2024\t\t\u001b[31m"_qs << u"Control U+1b Poznamka"_qs;
        QTest::newRow("DEL in a symbol")
            << u"1\tX\t\t\t1\u007f\t1\t01.01.2024\t02.01.2024\t\t"_qs << u"Control U+7f VariabilniSymbol"_qs;
    }

    // A UTF-8 file may carry the characters that show a text in another
    // order than it is stored: refused as the editing window refuses them.
    void directionControlsRefused_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("right-to-left override")
            << u"\u202Eevil"_qs << u"Control U+202e Dodavatel_odberatel"_qs;
        QTest::newRow("left-to-right embedding")
            << u"a\u202Ab"_qs << u"Control U+202a Dodavatel_odberatel"_qs;
        QTest::newRow("right-to-left isolate") << u"a\u2067b"_qs << u"Control U+2067 Dodavatel_odberatel"_qs;
        QTest::newRow("pop directional isolate")
            << u"ab\u2069"_qs << u"Control U+2069 Dodavatel_odberatel"_qs;
        QTest::newRow("next line (C1)") << u"a\u0085b"_qs << u"Control U+85 Dodavatel_odberatel"_qs;
        QTest::newRow("Hebrew letters are text")
            << u"\u05E9\u05DC\u05D5\u05DD"_qs
            << u"X/\u05E9\u05DC\u05D5\u05DD/-/-/10000/2024-01-01/2024-01-02/-/-"_qs;
    }
    void directionControlsRefused() {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const QByteArray file =
            kHeader + (u"1\tX\t"_qs + value + u"\t\t\t1\t01.01.2024\t02.01.2024\t\t\r\n"_qs).toUtf8();
        Reader reader(file, czech());
        QCOMPARE(int(reader.encoding()), int(Encoding::Utf8));
        QVERIFY(reader.next());
        QCOMPARE(verdict(reader), expected);
    }
    void lines() {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        const QByteArray file = kHeader + win1250::encode(line) + "\r\n";
        Reader reader(file, czech());
        QVERIFY(reader.hasHeader());
        QVERIFY(reader.next());
        QCOMPARE(verdict(reader), expected);
        QCOMPARE(reader.lineNumber(), qint64(2));
        QVERIFY(!reader.next());
    }

    // What the user reads in the preview's list.
    void reasonsInCzech() {
        QStringList titles;
        for (int i = 0; i < kFieldCount; ++i)
            titles << fieldName(Field(i));
        titles[int(Field::Cislo)] = u"Číslo"_qs;
        titles[int(Field::Datum2)] = u"Splatnost"_qs;
        QCOMPARE(reasonText({5, Refusal::FieldCount, Field::Id, 11, {}}, titles),
                 u"Nesprávný počet hodnot: 11 místo 10"_qs);
        QCOMPARE(reasonText({5, Refusal::Missing, Field::Cislo, 0, {}}, titles),
                 u"Chybí povinná hodnota ve sloupci „Číslo“"_qs);
        QCOMPARE(reasonText({5, Refusal::TooLong, Field::Cislo, 23, {}}, titles),
                 u"Text ve sloupci „Číslo“ je delší než 20 znaků (má 23)"_qs);
        QCOMPARE(reasonText({5, Refusal::BadDate, Field::Datum2, 0, u"31.02.2024"_qs}, titles),
                 u"Neplatné datum „31.02.2024“ ve sloupci „Splatnost“"_qs);
        QCOMPARE(reasonText({5, Refusal::Control, Field::Cislo, 0x202E, {}}, titles),
                 u"Text ve sloupci „Číslo“ obsahuje řídicí znak (kód U+202E)"_qs);
        QCOMPARE(reasonText({5, Refusal::Control, Field::Cislo, 0, {}}, titles),
                 u"Text ve sloupci „Číslo“ obsahuje řídicí znak (kód U+0000)"_qs);
        QCOMPARE(reasonText({5, Refusal::AmountRange, Field::Celkem, 0, u"100000000"_qs}, titles),
                 u"Částka „100000000“ je mimo povolený rozsah (nejvýše 99\u00A0999\u00A0999,99)"_qs);
    }

    // Whole files: encoding and separator found, not asked; header, line ends
    // and empty lines; the line numbers of refusals as an editor counts them.
    void fileShapes_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<char>("hint");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<char>("separator");
        QTest::addColumn<bool>("header");
        QTest::addColumn<QStringList>("verdicts"); // "line: verdict"
        const QByteArray czechLine = win1250::encode(u"1\tČ-1\tŘízek\t\t\t1\t01.01.2024\t02.01.2024\t\t"_qs);
        const QString czechRow = u"2: Č-1/Řízek/-/-/10000/2024-01-01/2024-01-02/-/-"_qs;
        QTest::newRow("windows-1250 text")
            << kHeader + czechLine + "\r\n"
            << '|' << int(Encoding::Win1250) << '\t' << true << QStringList{czechRow};
        const QByteArray utf8 = win1250::decode(kHeader + czechLine + "\r\n").toUtf8();
        QTest::newRow("utf-8 without mark")
            << utf8 << '\t' << int(Encoding::Utf8) << '\t' << true << QStringList{czechRow};
        QTest::newRow("utf-8 with mark")
            << "\xEF\xBB\xBF" + utf8 << '\t' << int(Encoding::Utf8) << '\t' << true << QStringList{czechRow};
        QByteArray csv = kHeader + czechLine + "\r\n";
        csv.replace('\t', '|');
        QTest::newRow("csv named .txt")
            << csv << '\t' << int(Encoding::Win1250) << '|' << true << QStringList{czechRow};
        QTest::newRow("no header: the hint")
            << csv.mid(kHeader.size()) << '|' << int(Encoding::Win1250) << '|' << false
            << QStringList{czechRow.mid(0).replace(u"2:"_qs, u"1:"_qs)};
        QByteArray trailing = kHeader;
        trailing.insert(trailing.size() - 2, '\t');
        QTest::newRow("trailing separator")
            << trailing + goodLine("A") + "\t\r\n" + goodLine("B") + "\r\n"
            << '\t' << int(Encoding::Win1250) << '\t' << true
            << QStringList{u"2: A/-/-/-/1000000/2024-03-05/2024-03-19/-/-"_qs,
                           u"3: B/-/-/-/1000000/2024-03-05/2024-03-19/-/-"_qs};
        QTest::newRow("empty lines passed over, lines counted")
            << kHeader + "\r\n" + goodLine("A") + "\r\n\r\n" + goodLine("") + "\r\n" + goodLine("C") << '\t'
            << int(Encoding::Win1250) << '\t' << true
            << QStringList{u"3: A/-/-/-/1000000/2024-03-05/2024-03-19/-/-"_qs, u"5: Missing Cislo"_qs,
                           u"6: C/-/-/-/1000000/2024-03-05/2024-03-19/-/-"_qs};
        // The export ends its lines with CR LF, so a lone LF belongs to the value.
        QTest::newRow("lone LF inside a value")
            << kHeader + "1\tA\t\t\t\t1\t01.01.2024\t02.01.2024\t\tx\ny\r\n"
            << '\t' << int(Encoding::Win1250) << '\t' << true
            << QStringList{u"2: Control U+a Poznamka"_qs}; // one line, refused as a typed LF is
        QByteArray lf = kHeader + goodLine("A") + "\r\n" + goodLine("B") + "\r\n";
        lf.replace("\r\n", "\n");
        QTest::newRow("LF line ends") << lf << '\t' << int(Encoding::Win1250) << '\t' << true
                                      << QStringList{u"2: A/-/-/-/1000000/2024-03-05/2024-03-19/-/-"_qs,
                                                     u"3: B/-/-/-/1000000/2024-03-05/2024-03-19/-/-"_qs};
        // Lengths count characters: 50 two-byte letters fit the supplier's 50.
        const QByteArray fifty = QString(50, u'ř').toUtf8();
        QTest::newRow("utf-8 length in characters")
            << kHeader + "1\tA\t" + fifty + "\t\t\t1\t01.01.2024\t02.01.2024\t\t\r\n" + "1\tA\t" + fifty +
                   "ř\t\t\t1\t01.01.2024\t02.01.2024\t\t\r\n"
            << '\t' << int(Encoding::Utf8) << '\t' << true
            << QStringList{u"2: A/"_qs + QString(50, u'ř') + u"/-/-/10000/2024-01-01/2024-01-02/-/-"_qs,
                           u"3: TooLong 51 Dodavatel_odberatel"_qs};
        QTest::newRow("marked utf-8 with broken bytes")
            << "\xEF\xBB\xBF" + kHeader + "1\tA\tx\xC3(\t\t\t1\t01.01.2024\t02.01.2024\t\t\r\n"
            << '\t' << int(Encoding::Utf8) << '\t' << true
            << QStringList{u"2: BadText Dodavatel_odberatel"_qs};
        QTest::newRow("header only") << kHeader << '\t' << int(Encoding::Win1250) << '\t' << true
                                     << QStringList{};
    }
    void fileShapes() {
        QFETCH(QByteArray, file);
        QFETCH(char, hint);
        QFETCH(int, encoding);
        QFETCH(char, separator);
        QFETCH(bool, header);
        QFETCH(QStringList, verdicts);
        Reader reader(file, czech(hint));
        QCOMPARE(int(reader.encoding()), encoding);
        QCOMPARE(reader.separator(), separator);
        QCOMPARE(reader.hasHeader(), header);
        QStringList seen;
        while (reader.next())
            seen << QString::number(reader.lineNumber()) + u": "_qs + verdict(reader);
        QCOMPARE(seen, verdicts);
        QCOMPARE(reader.position(), reader.size());
    }

    // Export a book, import it into an empty book, export again: the same
    // bytes but for the Ids, in both formats and from both encodings.
    void roundTrip_data() {
        QTest::addColumn<char>("separator");
        QTest::addColumn<int>("encoding"); // of the file imported
        QTest::addColumn<bool>("mark");
        QTest::newRow("text, windows-1250") << '\t' << int(Encoding::Win1250) << false;
        QTest::newRow("csv, windows-1250") << '|' << int(Encoding::Win1250) << false;
        QTest::newRow("text, utf-8") << '\t' << int(Encoding::Utf8) << false;
        QTest::newRow("csv, utf-8 with mark") << '|' << int(Encoding::Utf8) << true;
    }
    void roundTrip() {
        QFETCH(char, separator);
        QFETCH(int, encoding);
        QFETCH(bool, mark);
        TestFolder folder;
        Book source(folder, u"a.mdb"_qs);
        BookRecord r1 = recordNumbered(u"FD_Příliš"_qs);
        r1.dodavatel = u"Příliš žluťoučký kůň úpěl ďábelské ódy"_qs;
        r1.specifikace = u"ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ áčďéěíňóřšťúůýž „uvozovky“ – §"_qs;
        r1.vs = u"0123456789"_qs;
        r1.poznamka = u"x"_qs;
        r1.celkem = formats::kMaxAmount;
        r1.datum3 = QDate(2024, 3, 20);
        BookRecord r2 = recordNumbered(u"fd_2"_qs);
        r2.celkem = -formats::kMaxAmount;
        BookRecord r3 = recordNumbered(u" mezery "_qs);
        r3.celkem = -100;
        r3.datum1 = QDate(1999, 12, 31);
        r3.datum2 = QDate(2100, 1, 1);
        BookRecord r4 = recordNumbered(u"4"_qs);
        r4.celkem = 12505000;
        insertRecords(source.db, kTable, {r1, r2, r3, r4, recordNumbered(u"5"_qs)});
        // A date with its time of day, as another program may have stored it,
        // and a gap in the Ids.
        source.db.exec(u"UPDATE FDosle SET Datum1 = '2024-03-05 14:30:15' WHERE Id = 4; "
                       "DELETE FROM FDosle WHERE Id = 2"_qs);
        const QByteArray first = source.exportText(separator);
        QVERIFY(first.contains(win1250::encode(r1.specifikace)));

        QByteArray file = first;
        if (encoding == int(Encoding::Utf8))
            file = (mark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + win1250::decode(first).toUtf8();
        Book target(folder, u"b.mdb"_qs);
        const Stored stored = store(target.db, kTable, file, czech('\t'));
        QCOMPARE(stored.count, qint64(4));
        QCOMPARE(stored.firstId, qint64(1));
        const QByteArray second = target.exportText(separator);
        QCOMPARE(withoutIds(second, separator), withoutIds(first, separator));
        QVERIFY(second != first); // the Ids differ: 1 2 3 4 against 1 3 4 5
        QCOMPARE(target.db.bookTotal(kTable), source.db.bookTotal(kTable));
        QCOMPARE(target.db.bookCount(kTable), qint64(4));
    }

    // The preview's figures: what is accepted, the first rows, every refused
    // line, and the numbers the book has already (letter case and blanks aside).
    void survey() {
        TestFolder folder;
        Book book(folder);
        insertRecords(book.db, kTable, {recordNumbered(u"FD-1"_qs), recordNumbered(u"Ďáblice 7"_qs)});
        QList<QByteArray> body;
        for (int i = 0; i < 150; ++i)
            body << goodLine("N" + QByteArray::number(i));
        body << goodLine("fd-1") << goodLine(win1250::encode(u" ĎÁBLICE 7 "_qs)) << goodLine("FD-2")
             << goodLine("", "1") << goodLine("Y", "x");
        const std::optional<Survey> s = importreader::survey(book.db, kTable, withHeader(body), czech());
        QVERIFY(s.has_value());
        QCOMPARE(s->accepted, qint64(153));
        QCOMPARE(s->duplicates, qint64(2));
        QCOMPARE(s->bookCount, qint64(2));
        QVERIFY(s->fits());
        QCOMPARE(int(s->firstRows.size()), kPreviewRows);
        QCOMPARE(s->firstRows[0][size_t(Field::Cislo)].toString(), u"N0"_qs);
        QCOMPARE(s->firstRows[0][size_t(Field::Celkem)].toLongLong(), qlonglong(1000000));
        QCOMPARE(s->firstRows[0][size_t(Field::Datum1)].toString(), u"2024-03-05"_qs);
        QVERIFY(!s->firstRows[0][size_t(Field::Datum3)].isValid());
        QCOMPARE(int(s->refused.size()), 2);
        QCOMPARE(s->refused[0].line, qint64(155));
        QCOMPARE(int(s->refused[0].reason), int(Refusal::Missing));
        QCOMPARE(s->refused[1].line, qint64(156));
        QCOMPARE(int(s->refused[1].reason), int(Refusal::BadAmount));
        QCOMPARE(s->refused[1].value, u"x"_qs);
        // The survey writes nothing.
        QCOMPARE(book.db.bookCount(kTable), qint64(2));
    }

    // Storno half-way, and a failure half-way: the book stays as it was.
    void allOrNothing() {
        TestFolder folder;
        Book book(folder);
        insertRecords(book.db, kTable, numberedRecords(3));
        const QStringList before = book.rows();
        const std::optional<qint64> total = book.db.bookTotal(kTable);
        QList<QByteArray> body;
        for (int i = 0; i < 10000; ++i)
            body << goodLine(i == 6000 ? "STOP" : "N" + QByteArray::number(i));
        const QByteArray file = withHeader(body);
        auto unchanged = [&] {
            QCOMPARE(book.rows(), before);
            QCOMPARE(book.db.bookTotal(kTable), total);
            QCOMPARE(book.db.bookCount(kTable), qint64(3));
            QVERIFY(!book.db.isHeld());
        };

        int calls = 0;
        const Stored cancelled = store(book.db, kTable, file, czech(),
                                       [&](qint64 done, qint64 all) { return ++calls < 2 && done < all; });
        QVERIFY(cancelled.cancelled);
        QCOMPARE(calls, 2);
        unchanged();

        // The book refuses one row in the middle of the file.
        book.db.exec(u"CREATE TRIGGER stop BEFORE INSERT ON FDosle WHEN NEW.Cislo = 'STOP' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"_qs);
        QVERIFY_THROWS_EXCEPTION(DbError, store(book.db, kTable, file, czech()));
        unchanged();

        // Afterwards the book takes rows again, numbered after its own: the
        // Ids the failed imports used are not kept.
        book.db.exec(u"DROP TRIGGER stop"_qs);
        const Stored done = store(book.db, kTable, file, czech());
        QCOMPARE(done.count, qint64(10000));
        QCOMPARE(book.db.bookCount(kTable), qint64(10003));
        QCOMPARE(book.rows()[3].section(u'/', 0, 1), u"4/N0"_qs);
        QCOMPARE(book.rows().last().section(u'/', 0, 1), u"10003/N9999"_qs);
    }

    // From the menu: the preview shows the figures and the refused line;
    // Importovat stores, the grid, the counter and the total follow at once.
    void commandFromMainWindow() {
        TestFolder folder;
        prepareProgramFolder(folder, numberedRecords(3));
        folder.write(u"dovoz.txt"_qs,
                     withHeader({goodLine("F1"), goodLine("N2", "-0,505"), goodLine("N3", "1,2,3")}));
        THlavni w(folder.path());
        QVERIFY(w.started());
        w.setOpenDialog([&](QWidget*) { return folder.file(u"dovoz.txt"_qs); });
        MessageRecorder recorder;
        QVERIFY(command(w, "Akce_Import")->isEnabled());

        // Storno first: nothing changes.
        QVERIFY(modal::drive([&] { command(w, "Akce_Import")->trigger(); },
                             [&](QWidget* window) {
                                 QCOMPARE(named<QLabel>(*window, "La_Prijate")->text(), u"2"_qs);
                                 QCOMPARE(named<QLabel>(*window, "La_Odmitnute")->text(), u"1"_qs);
                                 QCOMPARE(named<QLabel>(*window, "La_Duplicitni")->text(), u"1"_qs);
                                 QCOMPARE(named<QLabel>(*window, "La_Zaokrouhlene")->text(), u"1"_qs);
                                 auto* refused = named<QTableView>(*window, "Tab_Odmitnute");
                                 QCOMPARE(refused->model()->rowCount(), 1);
                                 QCOMPARE(refused->model()->index(0, 0).data().toString(), u"4"_qs);
                                 QCOMPARE(refused->model()->index(0, 1).data().toString(),
                                          u"Neplatná částka „1,2,3“"_qs);
                                 auto* rows = named<QTableView>(*window, "Tab_Zaznamy");
                                 QCOMPARE(rows->model()->rowCount(), 2);
                                 named<QPushButton>(*window, "Tl_Storno")->click();
                             }));
        QCOMPARE(w.records().recordCount(), 3);

        // The day's copy made at start is done before the import's own one.
        const QString copies = backups::folderOf(folder.file(u"Ordovan.mdb"_qs));
        QTRY_COMPARE(backups::listCopies(copies).size(), 1);
        QVERIFY(
            modal::drive([&] { command(w, "Akce_Import")->trigger(); },
                         [&](QWidget* window) { named<QPushButton>(*window, "Tl_Importovat")->click(); }));
        QVERIFY(recorder.boxes.isEmpty());
        // The book as it was before the import is the newest copy in Zalohy.
        QCOMPARE(backups::listCopies(copies).size(), 2);
        const auto before = bookcopy::bookFigures(backups::listCopies(copies).first().path, {u"FDosle"_qs});
        QCOMPARE(before[0]->count, qint64(3));
        QCOMPARE(w.records().recordCount(), 5);
        QCOMPARE(statusText(w, "La_Pocitadlo"), u"4 z 5"_qs);
        QCOMPARE(w.records().value(Field::Cislo).toString(), u"F1"_qs);
        // 1 + 2 + 3 of the book, 100 and -0,505 imported as -0,51.
        QVERIFY2(statusText(w, "La_Celkem").startsWith(formats::amountDisplay(1054900)),
                 qPrintable(statusText(w, "La_Celkem")));
    }

    // The preview fits the screen with its buttons: at 1024 x 768 scaled by
    // 1.25 or 1.5, and with a file name longer than the screen is wide
    // (shortened in its middle, whole in its tip). Its tables scroll, so the
    // user may make it larger.
    void previewFitsTheScreen_data() {
        QTest::addColumn<QRect>("area");
        QTest::newRow("1024x768 scaled by 1.25") << QRect(0, 0, 819, 614);
        QTest::newRow("1024x768 scaled by 1.5") << QRect(0, 0, 683, 512);
    }
    void previewFitsTheScreen() {
        QFETCH(QRect, area);
        TestFolder folder;
        prepareProgramFolder(folder, numberedRecords(3));
        const QString deep = u"velmi dlouhý název složky s doklady za celý rok dva tisíce dvacet šest"_qs;
        QVERIFY(QDir(folder.path()).mkpath(deep));
        const QString file = folder.file(deep + u"/dovoz.txt"_qs);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(withHeader({goodLine("N1"), goodLine("N2"), goodLine("N3", "1,2,3")}));
        f.close();
        THlavni w(folder.path());
        w.setOpenDialog([&](QWidget*) { return file; });
        MessageRecorder recorder;
        screenfit::setAvailableAreaForTests(area);
        QSize outer;
        QSize smallest;
        bool resizable = false;
        QString tip;
        QVERIFY(modal::drive(
            [&] { command(w, "Akce_Import")->trigger(); },
            [&](QWidget* window) {
                outer = window->size() + screenfit::frameExtent(window);
                smallest = window->minimumSize().expandedTo(window->minimumSizeHint());
                resizable = window->maximumSize().width() > window->width();
                tip = named<QLabel>(*window, "La_Soubor")->toolTip();
                for (const char* name : {"Tl_Importovat", "Tl_Storno"}) {
                    auto* b = named<QPushButton>(*window, name);
                    QVERIFY2(window->rect().contains(QRect(b->mapTo(window, QPoint()), b->size())), name);
                }
                named<QPushButton>(*window, "Tl_Storno")->click();
            }));
        screenfit::setAvailableAreaForTests(std::nullopt);
        QVERIFY2(outer.width() <= area.width() && outer.height() <= area.height(),
                 qPrintable(QString("%1x%2").arg(outer.width()).arg(outer.height())));
        QVERIFY2(smallest.width() <= area.width() && smallest.height() <= area.height(),
                 qPrintable(QString("%1x%2").arg(smallest.width()).arg(smallest.height())));
        QVERIFY(resizable);
        QCOMPARE(tip, QDir::toNativeSeparators(file));
        QCOMPARE(w.records().recordCount(), 3);
    }

    // The file changes while the preview is open: it shrinks, or another
    // program writes other values over it at the same length. What is stored
    // is what the preview showed.
    void fileChangedUnderThePreview_data() {
        QTest::addColumn<QByteArray>("changed");
        QTest::newRow("shrunk to nothing") << QByteArray();
        QTest::newRow("shrunk to its header") << kHeader;
        QTest::newRow("rewritten at the same length")
            << withHeader({goodLine("X1", "999"), goodLine("X2", "999"), goodLine("X3", "999")});
    }
    void fileChangedUnderThePreview() {
        QFETCH(QByteArray, changed);
        TestFolder folder;
        Book book(folder);
        const QByteArray original = withHeader({goodLine("N1"), goodLine("N2"), goodLine("N3")});
        QVERIFY(changed.isEmpty() || changed.size() <= original.size());
        folder.write(u"dovoz.txt"_qs, original);
        ImportCommand cmd;
        cmd.openDialog = [&](QWidget*) { return folder.file(u"dovoz.txt"_qs); };
        QStringList shown;
        std::optional<qint64> result;
        QVERIFY(modal::drive(
            [&] {
                result = cmd.ImportBook(nullptr, book.db, kTable, {{Field::Cislo, u"Číslo"_qs}});
            },
            [&](QWidget* window) {
                const QAbstractItemModel* rows = named<QTableView>(*window, "Tab_Zaznamy")->model();
                for (int r = 0; r < rows->rowCount(); ++r)
                    shown << rows->index(r, 0).data().toString();
                // Rewritten in place: the same file, truncated and written again.
                QFile f(folder.file(u"dovoz.txt"_qs));
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.resize(0));
                QCOMPARE(f.write(changed), changed.size());
                f.close();
                named<QPushButton>(*window, "Tl_Importovat")->click();
            }));
        QCOMPARE(shown, (QStringList{u"N1"_qs, u"N2"_qs, u"N3"_qs}));
        QCOMPARE(result, std::optional<qint64>(1));
        QCOMPARE(book.rows(), (QStringList{u"1/N1/-/-/-/1000000/2024-03-05/2024-03-19/-/-"_qs,
                                           u"2/N2/-/-/-/1000000/2024-03-05/2024-03-19/-/-"_qs,
                                           u"3/N3/-/-/-/1000000/2024-03-05/2024-03-19/-/-"_qs}));
    }

    // A file of many bad lines: the preview keeps their count and only the
    // first of them, and says so.
    void manyRefusedLines() {
        TestFolder folder;
        Book book(folder);
        QList<QByteArray> body{goodLine("N1")};
        for (int i = 0; i < kRefusedListed + 700; ++i)
            body << "bad line " + QByteArray::number(i);
        folder.write(u"dovoz.txt"_qs, withHeader(body));
        const std::optional<Survey> s = importreader::survey(book.db, kTable, withHeader(body), czech());
        QVERIFY(s.has_value());
        QCOMPARE(s->refusedCount, qint64(kRefusedListed + 700));
        QCOMPARE(int(s->refused.size()), kRefusedListed);
        QCOMPARE(s->refused.back().line, qint64(2 + kRefusedListed));
        QCOMPARE(s->accepted, qint64(1));

        ImportCommand cmd;
        cmd.openDialog = [&](QWidget*) { return folder.file(u"dovoz.txt"_qs); };
        QString count, listed;
        int rows = 0;
        QVERIFY(modal::drive([&] { cmd.ImportBook(nullptr, book.db, kTable, {}); },
                             [&](QWidget* window) {
                                 count = named<QLabel>(*window, "La_Odmitnute")->text();
                                 listed = named<QLabel>(*window, "La_SeznamOdmitnutych")->text();
                                 rows = named<QTableView>(*window, "Tab_Odmitnute")->model()->rowCount();
                                 named<QPushButton>(*window, "Tl_Storno")->click();
                             }));
        const QString all = QLocale().toString(kRefusedListed + 700);
        QCOMPARE(count, all);
        QCOMPARE(listed, u"Odmítnuté řádky (tyto řádky se neimportují). Vypsáno je jen prvních 500 z "_qs +
                             all + u" odmítnutých řádků:"_qs);
        QCOMPARE(rows, kRefusedListed);
    }

    // A file with nothing to import: the preview says so and offers no import.
    void nothingToImport() {
        TestFolder folder;
        Book book(folder);
        folder.write(u"x.csv"_qs, "nothing|here\r\n");
        ImportCommand cmd;
        cmd.openDialog = [&](QWidget*) { return folder.file(u"x.csv"_qs); };
        bool enabled = true;
        QString refusal;
        std::optional<qint64> result;
        QVERIFY(modal::drive(
            [&] { result = cmd.ImportBook(nullptr, book.db, kTable, {}); },
            [&](QWidget* window) {
                enabled = named<QPushButton>(*window, "Tl_Importovat")->isEnabled();
                refusal = named<QTableView>(*window, "Tab_Odmitnute")->model()->index(0, 1).data().toString();
                named<QPushButton>(*window, "Tl_Storno")->click();
            }));
        QVERIFY(!enabled);
        QCOMPARE(refusal, u"Nesprávný počet hodnot: 2 místo 10"_qs);
        QVERIFY(!result.has_value());

        MessageRecorder recorder;
        folder.write(u"empty.txt"_qs, {});
        cmd.openDialog = [&](QWidget*) { return folder.file(u"empty.txt"_qs); };
        QVERIFY(!cmd.ImportBook(nullptr, book.db, kTable, {}).has_value());
        QCOMPARE(recorder.lastText(), u"Soubor „"_qs +
                                          QDir::toNativeSeparators(folder.file(u"empty.txt"_qs)) +
                                          u"“ je prázdný."_qs);
    }
};

QTEST_MAIN(TestImport)
#include "tst_import.moc"
