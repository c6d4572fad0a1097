// The one UTF-8 decoder: valid, overlong, cut short and invalid bytes, and
// every reader of the book's raw UTF-8 (text export, XML export, search scan,
// the picker's LIKE) reading a stored value the way the grid's QString does.

#include "base/Utf8.h"
#include "base/Win1250.h"
#include "db/Database.h"
#include "db/LikePattern.h"
#include "export/Export1.h"
#include "search/FindInColumn.h"
#include "support/BookFile.h"
#include "support/TestFolder.h"

#include <QBuffer>
#include <QtTest>

namespace {

// The characters next() reads, in hex, "!" for a broken byte: "41 ! 42".
QString decoded(const QByteArray& bytes) {
    QStringList out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        const char32_t cp = utf8::next(p, end);
        out << (cp == utf8::kBroken ? QStringLiteral("!") : QString::number(uint(cp), 16).toUpper());
    }
    return out.join(u' ');
}

} // namespace

class TestUtf8 : public QObject {
    Q_OBJECT

    static void table() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("chars");
        // Valid, at each length's lowest and highest character.
        QTest::newRow("ascii") << QByteArray("Ab1") << "41 62 31";
        QTest::newRow("czech letters") << QByteArray("\xC4\x8F\xC3\xA1") << "10F E1";
        QTest::newRow("two bytes, lowest and highest") << QByteArray("\xC2\x80\xDF\xBF") << "80 7FF";
        QTest::newRow("three bytes, lowest and highest")
            << QByteArray("\xE0\xA0\x80\xEF\xBF\xBC") << "800 FFFC";
        QTest::newRow("euro sign") << QByteArray("\xE2\x82\xAC") << "20AC";
        QTest::newRow("replacement character itself") << QByteArray("\xEF\xBF\xBD") << "FFFD";
        QTest::newRow("around the surrogates") << QByteArray("\xED\x9F\xBF\xEE\x80\x80") << "D7FF E000";
        QTest::newRow("four bytes, lowest and highest")
            << QByteArray("\xF0\x90\x80\x80\xF4\x8F\xBF\xBF") << "10000 10FFFF";
        // Overlong forms: a longer sequence for a character that has a shorter one.
        QTest::newRow("overlong NUL") << QByteArray("\xC0\x80") << "! !";
        QTest::newRow("overlong A") << QByteArray("\xC1\x81z") << "! ! 7A";
        QTest::newRow("overlong in three bytes") << QByteArray("\xE0\x9F\xBF") << "! ! !";
        QTest::newRow("overlong in four bytes") << QByteArray("\xF0\x8F\xBF\xBF") << "! ! ! !";
        // Cut short: at the end of the value or by a byte that does not continue it.
        QTest::newRow("two bytes cut at the end") << QByteArray("a\xC3") << "61 !";
        QTest::newRow("three bytes cut at the end") << QByteArray("\xE2\x82") << "! !";
        QTest::newRow("four bytes cut at the end") << QByteArray("\xF0\x9F\x98") << "! ! !";
        QTest::newRow("three bytes cut by a letter") << QByteArray("\xE2\x82X") << "! ! 58";
        QTest::newRow("cut by a new sequence") << QByteArray("\xC3\xC3\xA1") << "! E1";
        // Bytes that begin no character, and characters UTF-8 may not hold.
        QTest::newRow("stray continuation bytes") << QByteArray("\x80\xBFx") << "! ! 78";
        QTest::newRow("bytes never used") << QByteArray("\xF5\x80\xFE\xFF") << "! ! ! !";
        QTest::newRow("five-byte form") << QByteArray("\xF8\x88\x80\x80\x80") << "! ! ! ! !";
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << "! ! !";
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << "! ! ! !";
    }

private slots:
    void decoder_data() { table(); }
    void decoder() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, chars);
        QCOMPARE(decoded(bytes), chars);
        // The toolkit reads broken bytes the same way, so the grid agrees.
        QCOMPARE(utf8::toString(bytes.constData(), bytes.size()), QString::fromUtf8(bytes));
    }

    // A value stored as raw bytes, read by each reader of the book's UTF-8:
    // each gives what the value's QString gives, with its own stand-in for
    // a broken byte.
    void everyReaderAgrees_data() { table(); }
    void everyReaderAgrees() {
        QFETCH(QByteArray, bytes);
        const QString text = QString::fromUtf8(bytes);

        TestFolder folder;
        Database db;
        makeBookFile(db, folder.file(QStringLiteral("Ordovan.mdb")));
        db.exec(QStringLiteral("INSERT INTO FDosle (Cislo, Celkem, Datum1, Datum2, Specifikace) "
                               "VALUES ('1', 0, '2024-01-01', '2024-01-01', CAST(X'%1' AS TEXT))")
                    .arg(QString::fromLatin1(bytes.toHex())));

        QByteArray delimited;
        QBuffer txt(&delimited);
        txt.open(QIODevice::WriteOnly);
        export1::writeDelimited(db, QStringLiteral("FDosle"), txt, {false, false, u'\t'});
        QCOMPARE(delimited.split('\t').value(3), win1250::encode(text));

        QByteArray document;
        QBuffer xml(&document);
        xml.open(QIODevice::WriteOnly);
        export1::writeXml(db, QStringLiteral("FDosle"), xml, QStringLiteral("data"));
        QString inXml = text;
        if (!bytes.contains("\xEF\xBF\xBD")) // a real U+FFFD is kept as it is
            inXml.replace(QChar::ReplacementCharacter, u'?');
        QVERIFY2(document.contains("<Specifikace>" + inXml.toUtf8() + "</Specifikace>"),
                 document.constData());

        QCOMPARE(search::scanColumn(db, QStringLiteral("FDosle"), Field::Specifikace, text, true, 0),
                 qint64(1));
        QVERIFY(LikePattern(text).matches(bytes.constData(), int(bytes.size())));
    }
};

QTEST_MAIN(TestUtf8)
#include "tst_utf8.moc"
