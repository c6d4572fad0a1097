// The two export writers, byte for byte, and the export command through its dialog seam.

#include "app/Hlavni.h"
#include "base/Formats.h"
#include "base/Win1250.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "export/ExportCommand.h"
#include "export/ExportProgress.h"
#include "support/BookFile.h"
#include "support/MainWindowParts.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestFolder.h"

#include <QAbstractFileIconProvider>
#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

QByteArray fixture(const QString& name) {
    QFile f(qEnvironmentVariable("ORDOVAN_SOURCE_DIR") + QStringLiteral("/tests/fixtures/export/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Names in the folder, to see that nothing half-written was left behind.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

struct Row {
    QVariant cislo, dodavatel, specifikace, vs;
    qint64 celkem;
    QVariant datum1, datum2, datum3, poznamka;
};

class Book {
public:
    explicit Book(const TestFolder& folder) {
        makeBookFile(db, folder.file(QStringLiteral("Ordovan.mdb")));
        // Any amount, as another program may have stored it.
        db.exec(QStringLiteral("PRAGMA ignore_check_constraints = 1"));
    }
    void add(const Row& r) {
        CachedStatement lease = db.cached(QStringLiteral(
            "INSERT INTO FDosle (Cislo, Dodavatel_odberatel, Specifikace, VariabilniSymbol, Celkem, "
            "Datum1, Datum2, Datum3, Poznamka) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        Statement& st = *lease;
        const QVariant texts[] = {r.cislo, r.dodavatel, r.specifikace, r.vs};
        for (int i = 0; i < 4; ++i)
            texts[i].isNull() ? st.bindNull(i) : st.bind(i, texts[i].toString());
        st.bind(4, r.celkem);
        const QVariant rest[] = {r.datum1, r.datum2, r.datum3, r.poznamka};
        for (int i = 0; i < 4; ++i)
            rest[i].isNull() ? st.bindNull(5 + i) : st.bind(5 + i, rest[i].toString());
        st.run();
        st.reset();
    }
    // The three records of the fixture files.
    void addFixtureRecords() {
        add({u"FD_2024001"_qs, u"Žluťoučký kůň s.r.o."_qs, u"Kancelářské potřeby & tonery <A4>"_qs,
             u"1234567890"_qs, 15000000, u"2024-03-05"_qs, u"2024-03-19"_qs, u"2024-03-20"_qs,
             u"Zaplaceno|hotově"_qs});
        add({u"FD_2024002"_qs, u"Ďáblice a.s."_qs, QVariant(), u""_qs, 12505000, u"2024-12-31"_qs,
             u"2025-01-14"_qs, QVariant(), QVariant()});
        add({u"FD_2024003"_qs, u"Ωmega 日本"_qs, u"Cena 5 €"_qs, QVariant(), -1234, u"2025-01-01"_qs,
             u"2025-01-01"_qs, QVariant(),
             u"a\x01"
             "b"_qs});
    }
    void addPlain(int count) {
        db.exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < count; ++i)
            add({u"X"_qs, QVariant(), QVariant(), QVariant(), i, u"2024-01-01"_qs, u"2024-01-02"_qs,
                 QVariant(), QVariant()});
        db.exec(QStringLiteral("COMMIT"));
    }
    Database db;
};

const QString kTable = QStringLiteral("FDosle");

// A device that takes a few bytes and then fails, like a full disk.
class FullDevice : public QIODevice {
public:
    FullDevice() { open(QIODevice::WriteOnly); }
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64) override {
        setErrorString(QStringLiteral("No space left on device"));
        return -1;
    }
};

} // namespace

class TestExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia)); }
    void cleanup() { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia)); }

    void writersMatchFixtures_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("fixtureName");
        QTest::newRow("text") << 1 << "book.txt";
        QTest::newRow("xml") << 2 << "book.xml";
        QTest::newRow("csv") << 3 << "book.csv";
    }
    void writersMatchFixtures() {
        QFETCH(int, type);
        QFETCH(QString, fixtureName);
        TestFolder folder;
        Book book(folder);
        book.addFixtureRecords();
        const QString target = folder.file(QStringLiteral("out"));
        MessageRecorder recorder;
        if (type == 2)
            ExportXml(book.db, kTable, target, QStringLiteral("data"));
        else
            ExportDelimited(book.db, kTable, true, false, type == 1 ? u'\t' : u'|', target);
        QCOMPARE(readFile(target), fixture(fixtureName));
        QVERIFY(recorder.boxes.isEmpty());
    }

    // One record: header and record line / fourteen XML lines, every line ending in CRLF.
    void oneRecordLines() {
        TestFolder folder;
        Book book(folder);
        book.add({u"A"_qs, QVariant(), QVariant(), QVariant(), 0, u"2024-03-05"_qs, u"2024-03-05"_qs,
                  QVariant(), QVariant()});
        ExportDelimited(book.db, kTable, true, false, u'\t', folder.file(u"a.txt"_qs));
        ExportXml(book.db, kTable, folder.file(u"a.xml"_qs), u"data"_qs);
        const QByteArray txt = readFile(folder.file(u"a.txt"_qs));
        const QByteArray xml = readFile(folder.file(u"a.xml"_qs));
        QCOMPARE(txt.count("\r\n"), 2);
        QCOMPARE(txt.count('\n'), 2);
        QVERIFY(txt.endsWith("1\tA\t\t\t\t0\t05.03.2024\t05.03.2024\t\t\r\n"));
        QCOMPARE(xml.count("\r\n"), 14);
        QCOMPARE(xml.count('\n'), 14);
        QVERIFY(!xml.contains("Celkem"));
    }

    // Control characters that another program stored: the text file keeps one
    // line per record, each with nine TABs, the character written as a blank;
    // the XML document stays well-formed and gives back the texts it may hold.
    void controlCharactersInABook() {
        struct Case {
            QString stored;
            QByteArray inText; // in the text file
            QString inXml;     // what an XML reader gives back
        };
        const QList<Case> cases = {
            {u"a\tb"_qs, "a b", u"a\tb"_qs},
            {u"a\nb"_qs, "a b", u"a\nb"_qs},
            {u"a\rb"_qs, "a b", u"a\nb"_qs},
            {u"a\r\nb"_qs, "a  b", u"a\nb"_qs},
            {u"a\x01z"_qs, "a z", u"a?z"_qs},
            {u"a\x1fz"_qs, "a z", u"a?z"_qs},
            {u"a\x7fz"_qs, "a z", u"a\x7fz"_qs},
            {QString(QChar(u'a')) + QChar(0) + QChar(u'z'), "a z", u"a?z"_qs},
        };
        TestFolder folder;
        Book book(folder);
        // Each text in text columns, and as a stored date that is no date.
        for (const Case& c : cases)
            book.add({u"F"_qs, c.stored, c.stored, QVariant(), 0, u"2024-03-05"_qs, c.stored, QVariant(),
                      c.stored});
        ExportDelimited(book.db, kTable, true, false, u'\t', folder.file(u"a.txt"_qs));
        const QList<QByteArray> lines = readFile(folder.file(u"a.txt"_qs)).split('\n');
        QCOMPARE(lines.size(), 1 + cases.size() + 1); // the last line break ends the file
        for (int i = 0; i < cases.size(); ++i) {
            const QByteArray& t = cases[i].inText;
            QCOMPARE(lines[1 + i].count('\t'), 9);
            QCOMPARE(lines[1 + i], QByteArray::number(i + 1) + "\tF\t" + t + '\t' + t +
                                       "\t\t0\t05.03.2024\t" + t + "\t\t" + t + '\r');
        }

        ExportXml(book.db, kTable, folder.file(u"a.xml"_qs), u"data"_qs);
        QFile xmlFile(folder.file(u"a.xml"_qs));
        QVERIFY(xmlFile.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&xmlFile);
        QStringList notes;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"Poznamka")
                notes.append(xml.readElementText());
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(notes.size(), cases.size());
        for (int i = 0; i < cases.size(); ++i)
            QCOMPARE(notes[i], cases[i].inXml);
    }

    // The options the command never uses: no header, a separator after the last value.
    void headerAndTrailingOptions() {
        TestFolder folder;
        Book book(folder);
        book.add({u"A"_qs, u"B"_qs, QVariant(), QVariant(), 10000, u"2024-03-05"_qs, u"2024-03-06"_qs,
                  u"2024-03-07"_qs, u"P"_qs});
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        export1::writeDelimited(book.db, kTable, out, {false, true, u';'});
        QCOMPARE(out.data(), QByteArray("1;A;B;;;1;05.03.2024;06.03.2024;07.03.2024;P;\r\n"));
        QBuffer withHeader;
        withHeader.open(QIODevice::WriteOnly);
        export1::writeDelimited(book.db, kTable, withHeader, {true, true, u';'});
        QVERIFY(
            withHeader.data().startsWith("Id;Cislo;Dodavatel_odberatel;Specifikace;VariabilniSymbol;Celkem;"
                                         "Datum1;Datum2;Datum3;Poznamka;\r\n"));
    }

    void emptyBookXml() {
        TestFolder folder;
        Book book(folder);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        export1::writeXml(book.db, kTable, out, u"data"_qs);
        QCOMPARE(out.data(), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<data/>\r\n"));
    }

    // The writer's own amount text must be the program's plain amount form, in any locale.
    void amountsAsPlainForm_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("cs") << QLocale(QLocale::Czech, QLocale::Czechia);
        QTest::newRow("en") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("de-CH") << QLocale(QLocale::German, QLocale::Switzerland);
    }
    void amountsAsPlainForm() {
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        const QList<qint64> amounts{0,
                                    1,
                                    10,
                                    1000,
                                    5000,
                                    10000,
                                    15000000,
                                    12505000,
                                    99999999,
                                    -1,
                                    -10000,
                                    -1234,
                                    123456789012345678LL,
                                    std::numeric_limits<qint64>::max(),
                                    std::numeric_limits<qint64>::min()};
        TestFolder folder;
        Book book(folder);
        for (qint64 a : amounts)
            book.add({u"A"_qs, QVariant(), QVariant(), QVariant(), a, u"2024-01-01"_qs, u"2024-01-01"_qs,
                      QVariant(), QVariant()});
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        export1::writeDelimited(book.db, kTable, out, {false, false, u'\t'});
        const QList<QByteArray> lines = out.data().split('\n');
        QCOMPARE(lines.size(), amounts.size() + 1);
        for (int i = 0; i < amounts.size(); ++i)
            QCOMPARE(QString::fromLatin1(lines[i].split('\t')[5]), formats::amountPlain(amounts[i]));
        QCOMPARE(formats::amountPlain(12505000), locale.decimalPoint() == u"," ? u"1250,5"_qs : u"1250.5"_qs);
    }

    // Dates in the short form with four-digit year; a stored time shows only when not midnight;
    // a text that is no date is kept rather than lost.
    void dateTexts() {
        TestFolder folder;
        Book book(folder);
        book.add({u"A"_qs, QVariant(), QVariant(), QVariant(), 0, u"1999-12-31"_qs, u"2024-03-05 00:00:00"_qs,
                  u"2024-03-05 14:30:15"_qs, QVariant()});
        book.add({u"B"_qs, QVariant(), QVariant(), QVariant(), 0, u"zítra & <brzy>"_qs, u"2024-02-30"_qs,
                  QVariant(), QVariant()});
        QBuffer txt;
        txt.open(QIODevice::WriteOnly);
        export1::writeDelimited(book.db, kTable, txt, {false, false, u'|'});
        QCOMPARE(win1250::decode(txt.data()), u"1|A||||0|31.12.1999|05.03.2024|05.03.2024 14:30:15|\r\n"
                                              "2|B||||0|zítra & <brzy>|2024-02-30||\r\n"_qs);
        QBuffer xml;
        xml.open(QIODevice::WriteOnly);
        export1::writeXml(book.db, kTable, xml, u"data"_qs);
        QVERIFY(xml.data().contains("<Datum1>zítra &amp; &lt;brzy&gt;</Datum1>"));
        QVERIFY(xml.data().contains("<Datum3>05.03.2024 14:30:15</Datum3>"));
    }

    // Failures leave no file and keep an earlier one as it was.
    void failuresLeaveNothingBehind_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("place");
        for (int type : {1, 2}) {
            const char* t = type == 1 ? "text" : "xml";
            QTest::addRow("%s missing folder", t) << type << "missing";
            QTest::addRow("%s target is a folder", t) << type << "folder";
            QTest::addRow("%s no such table", t) << type << "table";
        }
    }
    void failuresLeaveNothingBehind() {
        QFETCH(int, type);
        QFETCH(QString, place);
        TestFolder folder;
        Book book(folder);
        book.addFixtureRecords();
        QDir(folder.path()).mkdir(u"sub"_qs);
        const QString subdir = folder.file(u"sub"_qs);
        QString target = subdir + u"/earlier.txt"_qs;
        QString table = kTable;
        if (place == u"missing")
            target = folder.file(u"nowhere/export.txt"_qs);
        else if (place == u"folder")
            QDir(subdir).mkdir(u"earlier.txt"_qs);
        else
            table = u"Neni"_qs;
        if (place != u"folder")
            QFile::copy(QFINDTESTDATA("tst_export.cpp"), subdir + u"/earlier.txt"_qs);
        const QByteArray before = readFile(subdir + u"/earlier.txt"_qs);
        const QStringList namesBefore = entries(subdir);

        MessageRecorder recorder;
        QString error;
        if (type == 1) {
            try {
                ExportDelimited(book.db, table, true, false, u'\t', target);
            } catch (const AppError& e) {
                error = e.message();
            }
            QVERIFY(recorder.boxes.isEmpty());
        } else {
            ExportXml(book.db, table, target, u"data"_qs);
            QCOMPARE(recorder.boxes.size(), 1);
            error = recorder.lastText();
            QVERIFY(error.startsWith(u"XML dokument se nepodařilo vytvořit: \r\n"_qs));
            error = error.mid(39);
        }
        QVERIFY2(!error.isEmpty(), "the failure must carry its own text");
        if (place != u"table")
            QVERIFY2(error.contains(QDir::toNativeSeparators(target)), qPrintable(error));
        QCOMPARE(entries(subdir), namesBefore);
        QCOMPARE(readFile(subdir + u"/earlier.txt"_qs), before);
        QVERIFY(!QDir(folder.file(u"nowhere"_qs)).exists());
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void cancelKeepsEarlierFile_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("text") << 1;
        QTest::newRow("xml") << 2;
    }
    void cancelKeepsEarlierFile() {
        QFETCH(int, type);
        TestFolder folder;
        Book book(folder);
        book.addPlain(10000);
        const QString target = folder.file(u"earlier.xml"_qs);
        folder.write(u"earlier.xml"_qs, "old content");
        const QStringList namesBefore = entries(folder.path());
        int calls = 0;
        qint64 lastTotal = 0;
        bool inRange = true;
        auto cancelSecond = [&](qint64 done, qint64 total) {
            inRange = inRange && done > 0 && done <= total;
            lastTotal = total;
            return ++calls < 2;
        };
        const auto r = type == 1 ? export1::writeDelimitedFile(book.db, kTable, target, {}, cancelSecond)
                                 : export1::writeXmlFile(book.db, kTable, target, u"data"_qs, cancelSecond);
        QCOMPARE(r, export1::Result::Cancelled);
        QCOMPARE(calls, 2);
        QVERIFY(inRange);
        QCOMPARE(lastTotal, 10000);
        QCOMPARE(readFile(target), QByteArray("old content"));
        QCOMPARE(entries(folder.path()), namesBefore);
    }

    // The busy cursor at once; the progress bar with Storno only once the export takes a moment.
    void progressWindow() {
        QWidget parent;
        {
            export1::ProgressWindow window(&parent);
            const export1::Progress progress = window.callback();
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            QVERIFY(progress(1, 10));
            QVERIFY(!parent.findChild<QProgressDialog*>());
            QThread::msleep(450);
            QVERIFY(progress(5, 10));
            auto* dialog = parent.findChild<QProgressDialog*>();
            QVERIFY(dialog && dialog->isVisible());
            QCOMPARE(dialog->value(), 500);
            auto* storno = dialog->findChild<QPushButton*>();
            QVERIFY(storno);
            QCOMPARE(storno->text(), u"Storno"_qs);
            storno->click();
            QVERIFY(!progress(6, 10));
        }
        QVERIFY(!parent.findChild<QProgressDialog*>());
        QVERIFY(!QApplication::overrideCursor());
    }

    // A real full disk: the kernel's "no space" comes back in Czech, and the
    // file writer names the file and keeps the earlier one whole.
    void fullDiskIsSaidInCzech() {
        TestFolder folder;
        Book book(folder);
        book.addPlain(50);
        QFile full(u"/dev/full"_qs);
        QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        try {
            export1::writeDelimited(book.db, kTable, full, {});
            QFAIL("a write to a full disk must not pass silently");
        } catch (const ExportError& e) {
            QCOMPARE(e.message(), u"Chyba při zápisu do souboru: na disku není dost místa"_qs);
        }
    }

    void fullFileSystemKeepsEarlierFile() {
        TestFolder folder;
        Book book(folder);
        book.addPlain(3000);
        QTemporaryDir small;
        if (QProcess::execute(u"mount"_qs, {u"-t"_qs, u"tmpfs"_qs, u"-o"_qs, u"size=64k"_qs, u"tmpfs"_qs,
                                            small.path()}) != 0)
            QSKIP("this machine does not let the test mount a small file system");
        struct Unmount {
            QString path;
            ~Unmount() { QProcess::execute(u"umount"_qs, {path}); }
        } unmount{small.path()};
        const QString target = small.path() + u"/vystup.txt"_qs;
        {
            QFile earlier(target);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("dřívější export\n");
        }
        try {
            export1::writeDelimitedFile(book.db, kTable, target, {});
            QFAIL("an export to a full disk must not pass silently");
        } catch (const ExportError& e) {
            QVERIFY2(e.message().contains(u"na disku není dost místa"_qs), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(target)), qPrintable(e.message()));
        }
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("dřívější export\n"));
        QCOMPARE(QDir(small.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"vystup.txt"_qs});
    }

    void writeFailureCarriesItsText() {
        TestFolder folder;
        Book book(folder);
        book.addFixtureRecords();
        FullDevice full;
        try {
            export1::writeDelimited(book.db, kTable, full, {});
            QFAIL("a failed write must not pass silently");
        } catch (const ExportError& e) {
            QVERIFY2(e.message().contains(u"No space left on device"_qs), qPrintable(e.message()));
        }
    }

    void filterAndProposedName() {
        QCOMPARE(exportcommand::filterText(),
                 u"Textový dokument (*.txt)|*.txt|Dokument XML (*.xml)|*.xml|Dokument CSV (*.csv)|*.csv"_qs);
        QCOMPARE(exportcommand::proposedName(0, u"20160619"_qs), u"FakturyDosle_20160619"_qs);
        QCOMPARE(exportcommand::proposedName(1, u"20160619"_qs), u"FakturyOdeslane_20160619"_qs);
    }

    void extensionCorrection_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none, xml") << "/d/prehled" << 2 << "/d/prehled.xml";
        QTest::newRow("other, text") << "/d/data.csv" << 1 << "/d/data.txt";
        QTest::newRow("digits, csv") << "/d/zaloha.2016" << 3 << "/d/zaloha.csv";
        QTest::newRow("full stop") << "/d/kniha." << 1 << "/d/kniha.txt";
        QTest::newRow("case differs") << "/d/Kniha.TXT" << 1 << "/d/Kniha.TXT";
        QTest::newRow("case differs, xml") << "/d/a.Xml" << 2 << "/d/a.Xml";
        QTest::newRow("same") << "/d/a.csv" << 3 << "/d/a.csv";
        QTest::newRow("dot in folder") << "/d/v1.2/prehled" << 1 << "/d/v1.2/prehled.txt";
        QTest::newRow("last dot counts") << "/d/archiv.txt.gz" << 1 << "/d/archiv.txt.txt";
        QTest::newRow("non-ascii case") << "/d/a.TXŤ" << 1 << "/d/a.txt";
    }
    void extensionCorrection() {
        QFETCH(QString, typed);
        QFETCH(int, type);
        QFETCH(QString, expected);
        QCOMPARE(exportcommand::correctedFileName(typed, type), expected);
    }

    void commandRefusesClosedOrEmptyBook() {
        TestFolder folder;
        Book book(folder);
        ExportCommand command;
        int shown = 0;
        command.saveDialog = [&](QWidget*, const QString&, int) -> std::optional<exportcommand::SaveChoice> {
            ++shown;
            return std::nullopt;
        };
        MessageRecorder recorder;
        command.ExportBook(nullptr, book.db, kTable, false, 5, u"x"_qs);
        command.ExportBook(nullptr, book.db, kTable, true, 0, u"x"_qs);
        QCOMPARE(shown, 0);
        QCOMPARE(recorder.boxes.size(), 2);
        QCOMPARE(recorder.boxes[0].text, u"Databáze není aktivní ..."_qs);
        QCOMPARE(recorder.boxes[1].text, u"Databáze neobsahuje žádný záznam ..."_qs);
        QCOMPARE(recorder.boxes[1].icon, dialogy::Icon::Information);
    }

    // The whole command: the dialog's type remembered, names corrected, the
    // question asked for the corrected name, the writer chosen by type.
    void commandFlow() {
        TestFolder folder;
        Book book(folder);
        book.addFixtureRecords();
        ExportCommand command;
        QList<int> offeredTypes;
        QStringList offeredNames;
        exportcommand::SaveChoice next;
        bool cancel = false;
        command.saveDialog = [&](QWidget*, const QString& name,
                                 int filterIndex) -> std::optional<exportcommand::SaveChoice> {
            offeredNames << name;
            offeredTypes << filterIndex;
            if (cancel)
                return std::nullopt;
            return next;
        };
        MessageRecorder recorder;
        auto run = [&] {
            command.ExportBook(nullptr, book.db, kTable, true, 3, u"FakturyDosle_20160619"_qs);
        };

        // data.csv exists, but the text type makes it data.txt, which does not: no question.
        folder.write(u"data.csv"_qs, "keep");
        next = {folder.file(u"data.csv"_qs), 1};
        run();
        QCOMPARE(readFile(folder.file(u"data.txt"_qs)), fixture(u"book.txt"_qs));
        QCOMPARE(readFile(folder.file(u"data.csv"_qs)), QByteArray("keep"));
        QVERIFY(recorder.boxes.isEmpty());

        // XML chosen: the next export starts with XML.
        next = {folder.file(u"prehled"_qs), 2};
        run();
        QCOMPARE(readFile(folder.file(u"prehled.xml"_qs)), fixture(u"book.xml"_qs));

        // The corrected name exists: the question, answered No, leaves it alone.
        folder.write(u"kniha.csv"_qs, "old");
        next = {folder.file(u"kniha."_qs), 3};
        recorder.answers = {dialogy::No};
        run();
        QCOMPARE(recorder.boxes.size(), 1);
        QCOMPARE(recorder.boxes[0].caption, u"Varování"_qs);
        QCOMPARE(recorder.boxes[0].text,
                 u"Soubor s tímto jménem na určené cestě už existuje. Chcete soubor přepsat?"_qs);
        QCOMPARE(recorder.boxes[0].icon, dialogy::Icon::Warning);
        QCOMPARE(recorder.boxes[0].defaultButton, dialogy::No);
        QCOMPARE(readFile(folder.file(u"kniha.csv"_qs)), QByteArray("old"));

        // Answered Yes, the file is replaced.
        recorder.answers = {dialogy::Yes};
        run();
        QCOMPARE(readFile(folder.file(u"kniha.csv"_qs)), fixture(u"book.csv"_qs));

        // Cancelled: nothing written, nothing shown.
        cancel = true;
        const QStringList before = entries(folder.path());
        run();
        QCOMPARE(entries(folder.path()), before);
        QCOMPARE(recorder.boxes.size(), 2);

        QCOMPARE(offeredTypes, (QList<int>{1, 1, 2, 3, 3}));
        QVERIFY(std::all_of(offeredNames.begin(), offeredNames.end(),
                            [](const QString& n) { return n == u"FakturyDosle_20160619"; }));
    }

    // From the main window: the command of the menu, the name proposed from the
    // current book and today, and the grid left on its record.
    void mainWindowCommand() {
        TestFolder folder;
        prepareProgramFolder(folder, numberedRecords(3));
        THlavni w(folder.path());
        QVERIFY(w.started());
        QVERIFY(w.records().moveTo(2));
        QString proposed;
        QList<int> offeredTypes;
        w.setSaveDialog([&](QWidget* parent, const QString& name,
                            int filterIndex) -> std::optional<exportcommand::SaveChoice> {
            proposed = name;
            offeredTypes.append(filterIndex);
            if (parent != &w || offeredTypes.size() > 1)
                return std::nullopt;
            return exportcommand::SaveChoice{folder.file(u"kniha"_qs), 3};
        });
        MessageRecorder recorder;
        QVERIFY(command(w, "Akce_Export")->isEnabled());
        command(w, "Akce_Export")->trigger();
        QCOMPARE(proposed, u"FakturyDosle_"_qs + QDate::currentDate().toString(u"yyyyMMdd"_qs));
        const QByteArray csv = readFile(folder.file(u"kniha.csv"_qs));
        QCOMPARE(csv.count("\r\n"), 4);
        QVERIFY(csv.contains("\r\n2|F2|"));
        QVERIFY(recorder.boxes.isEmpty());
        QCOMPARE(w.records().recNo(), 2);
        // The type chosen is offered again for the rest of the run.
        command(w, "Akce_Export")->trigger();
        QCOMPARE(offeredTypes, (QList<int>{1, 3}));
    }

    // A command that comes while the export lets the event loop run (here the
    // delete, posted as the export starts) is refused with the error report;
    // the file holds the book as it was, and the command works afterwards.
    void commandDuringExportIsRefused() {
        TestFolder folder;
        {
            Database db;
            makeBookFile(db, folder.file(u"Ordovan.mdb"_qs));
            insertNumbered(db, u"FDosle"_qs, 10000);
        }
        THlavni w(folder.path());
        QVERIFY(w.started());
        QVERIFY(w.records().last());
        MessageRecorder recorder;
        recorder.answers = {dialogy::Yes};
        QAction* smazat = command(w, "Akce_Smazat");
        w.setSaveDialog([&](QWidget*, const QString&, int) -> std::optional<exportcommand::SaveChoice> {
            QTimer::singleShot(0, smazat, &QAction::trigger);
            return exportcommand::SaveChoice{folder.file(u"kniha"_qs), 1};
        });
        command(w, "Akce_Export")->trigger();
        const QByteArray text = readFile(folder.file(u"kniha.txt"_qs));
        QCOMPARE(text.count("\r\n"), 1 + 10000);
        QVERIFY(text.endsWith("\r\n10000\tF10000\t\t\t\t10000\t05.03.2024\t19.03.2024\t\t\r\n"));
        QCOMPARE(recorder.boxes.size(), 2); // the question, then the refusal
        QCOMPARE(recorder.boxes[1].icon, dialogy::Icon::Error);
        QVERIFY2(recorder.boxes[1].text.contains(u"zaneprázdněna"_qs), qPrintable(recorder.boxes[1].text));
        QCOMPARE(w.records().recordCount(), 10000);

        recorder.answers = {dialogy::Yes};
        smazat->trigger();
        QCOMPARE(w.records().recordCount(), 9999);
        QCOMPARE(recorder.boxes.size(), 3);
    }

    // The real dialog: the proposed name in the name box, the remembered type selected,
    // and the type chosen read back as its index.
    void saveDialogShowsProposalAndType() {
        TestFolder folder;
        QDir::setCurrent(folder.path());
        QString seenFilter;
        QString seenName;
        std::optional<exportcommand::SaveChoice> choice;
        QVERIFY(modal::drive(
            [&] { choice = exportcommand::showSaveDialog(nullptr, u"FakturyOdeslane_20250109"_qs, 2); },
            [&](QWidget* window) {
                auto* dialog = qobject_cast<QFileDialog*>(window);
                QVERIFY(dialog);
                auto* nameBox = dialog->findChild<QLineEdit*>(u"fileNameEdit"_qs);
                QVERIFY(nameBox);
                seenFilter = dialog->selectedNameFilter();
                seenName = nameBox->text();
                dialog->selectNameFilter(u"Dokument CSV (*.csv)"_qs);
                // Typed into the name box, as the user does (it has the focus).
                nameBox->setText(folder.file(u"vystup"_qs));
                QMetaObject::invokeMethod(dialog, "accept");
            }));
        QVERIFY(choice.has_value());
        QCOMPARE(seenFilter, u"Dokument XML (*.xml)"_qs);
        QCOMPARE(seenName, u"FakturyOdeslane_20250109"_qs);
        QCOMPARE(choice->filterIndex, 3);
        QCOMPARE(choice->fileName, folder.file(u"vystup"_qs));
    }

    // A name in a folder that does not exist is refused in the dialog, which
    // stays open for the user to mend the path.
    void saveDialogRefusesMissingFolder() {
        TestFolder folder;
        MessageRecorder rec;
        bool stayedOpen = false;
        std::optional<exportcommand::SaveChoice> choice;
        QVERIFY(modal::drive(
            [&] { choice = exportcommand::showSaveDialog(nullptr, u"FakturyDosle_20250109"_qs, 1); },
            [&](QWidget* window) {
                auto* dialog = qobject_cast<QFileDialog*>(window);
                QVERIFY(dialog);
                auto* nameBox = dialog->findChild<QLineEdit*>(u"fileNameEdit"_qs);
                QVERIFY(nameBox);
                nameBox->setText(folder.file(u"neni/vystup.txt"_qs));
                QMetaObject::invokeMethod(dialog, "accept");
                stayedOpen = dialog->isVisible();
                nameBox->setText(folder.file(u"vystup.txt"_qs));
                QMetaObject::invokeMethod(dialog, "accept");
            }));
        QVERIFY(stayedOpen);
        QCOMPARE(rec.boxes.size(), 1);
        QVERIFY(
            rec.lastText().startsWith(u"Složka „"_qs + QDir::toNativeSeparators(folder.file(u"neni"_qs))));
        QVERIFY(choice.has_value());
        QCOMPARE(choice->fileName, folder.file(u"vystup.txt"_qs));
    }

    // The dialog learns a file's type from its name alone: looking into a
    // folder reads none of its files (reading /proc/kmsg there never ends).
    // A file whose bytes say PDF but whose name says nothing shows no PDF type.
    void saveDialogReadsNoFile() {
        TestFolder folder;
        const QString file = folder.file(u"smlouva"_qs);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n");
        f.close();
        QMimeDatabase mimes;
        QCOMPARE(mimes.mimeTypeForFile(file).name(), u"application/pdf"_qs); // what reading would find
        QString type;
        QString folderType;
        QVERIFY(
            modal::drive([&] { exportcommand::showSaveDialog(nullptr, folder.file(u"vystup.txt"_qs), 1); },
                         [&](QWidget* window) {
                             // The dialog's list and its name box's completion take every
                             // entry's type from the dialog's icon provider.
                             auto* dialog = qobject_cast<QFileDialog*>(window);
                             QVERIFY(dialog && dialog->iconProvider());
                             type = dialog->iconProvider()->type(QFileInfo(file));
                             folderType = dialog->iconProvider()->type(QFileInfo(folder.path()));
                             window->close();
                         }));
        QVERIFY2(!type.contains(u"PDF"_qs, Qt::CaseInsensitive), qPrintable(type));
        QCOMPARE(folderType, u"Složka"_qs);
    }

    // A name in a folder that exists but takes no file (a system folder) is
    // refused in the dialog with that reason, not as a missing folder; the
    // export there says the same.
    void folderThatTakesNoFile() {
        if (!QFileInfo(u"/proc/self"_qs).isDir())
            QSKIP("no /proc on this system");
        MessageRecorder rec;
        bool stayedOpen = false;
        QVERIFY(modal::drive([&] { exportcommand::showSaveDialog(nullptr, u"FakturyDosle_20250109"_qs, 1); },
                             [&](QWidget* window) {
                                 auto* dialog = qobject_cast<QFileDialog*>(window);
                                 QVERIFY(dialog);
                                 auto* nameBox = dialog->findChild<QLineEdit*>(u"fileNameEdit"_qs);
                                 QVERIFY(nameBox);
                                 nameBox->setText(u"/proc/ordtest.txt"_qs);
                                 QMetaObject::invokeMethod(dialog, "accept");
                                 stayedOpen = dialog->isVisible();
                                 dialog->reject();
                             }));
        QVERIFY(stayedOpen);
        QCOMPARE(rec.boxes.size(), 1);
        QVERIFY2(rec.lastText().contains(u"do této složky nelze ukládat soubory"_qs),
                 qPrintable(rec.lastText()));
        QVERIFY(!QFile::exists(u"/proc/ordtest.txt"_qs));

        TestFolder folder;
        Book book(folder);
        book.addFixtureRecords();
        ExportXml(book.db, kTable, u"/proc/ordtest.xml"_qs, u"data"_qs);
        QCOMPARE(rec.boxes.size(), 2);
        QVERIFY2(rec.lastText().contains(u"do této složky nelze ukládat soubory"_qs),
                 qPrintable(rec.lastText()));
        QVERIFY2(!rec.lastText().contains(u"neexistuje"_qs), qPrintable(rec.lastText()));
    }
};

QTEST_MAIN(TestExport)
#include "tst_export.moc"
