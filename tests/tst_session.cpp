// The invoice rules without any window: each rule's verdict for the cases
// that decide it, and the open book's handlers on a real book file, with the
// clock where the test puts it.

#include "base/Formats.h"
#include "db/RecordSet.h"
#include "session/BookSession.h"
#include "session/InvoiceRules.h"
#include "support/BookFile.h"
#include "support/TestFolder.h"

#include <QtTest>

namespace {

using Kind = Verdict::Kind;

QVariantMap completeRecord() {
    return {{"Cislo", "F1"},
            {"Celkem", qlonglong(0)},
            {"Datum1", QDate(2026, 1, 2)},
            {"Datum2", QDate(2026, 1, 16)}};
}

rules::FieldValue valuesOf(const QVariantMap& m) {
    return [m](Field f) { return m.value(fieldName(f)); };
}

} // namespace

class TestSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia)); }

    void requiredFields_data() {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("nic nechybí") << QString() << QString();
        QTest::newRow("číslo") << "Cislo"
                               << "Kolonka \"Číslo\" musí být vyplněná!";
        QTest::newRow("částka") << "Celkem"
                                << "Musí být zadána částka!";
        QTest::newRow("vystavení") << "Datum1"
                                   << "Musí být zadáno datum!";
        QTest::newRow("splatnost") << "Datum2"
                                   << "Musí být zadáno datum!";
        QTest::newRow("úhrada smí chybět") << "Datum3" << QString();
    }
    void requiredFields() {
        QFETCH(QString, missing);
        QFETCH(QString, refusal);
        QVariantMap record = completeRecord();
        record.remove(missing);
        const Verdict v = rules::requiredFields(valuesOf(record));
        QCOMPARE(v.kind, refusal.isEmpty() ? Kind::GoOn : Kind::Refuse);
        QCOMPARE(v.text, refusal);
    }

    // One record more, or the rows of an import, up to the limit and past it.
    void bookRoom_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("adding");
        QTest::addColumn<QString>("refusal");
        const qint64 max = formats::kMaxRecords;
        QTest::newRow("poslední místo") << max - 1 << qint64(1) << QString();
        QTest::newRow("plná") << max << qint64(1)
                              << "Kniha je plná: může obsahovat nejvýše 9 000 000 záznamů.";
        QTest::newRow("import se vejde") << max - 20 << qint64(20) << QString();
        QTest::newRow("import se nevejde")
            << max - 20 << qint64(21)
            << "Kniha může obsahovat nejvýše 9 000 000 záznamů; tolik záznamů se do ní nevejde.";
    }
    void bookRoom() {
        QFETCH(qint64, count);
        QFETCH(qint64, adding);
        QFETCH(QString, refusal);
        const Verdict v = rules::bookRoom(count, adding);
        QCOMPARE(QString(v.text).replace(QChar(0xA0), u' '), refusal);
        QCOMPARE(v.kind, refusal.isEmpty() ? Kind::GoOn : Kind::Refuse);
    }

    // The next number after the highest; the year of today in an empty book;
    // a number too long for its column is refused, never cut.
    void nextInvoiceNumber_data() {
        QTest::addColumn<QString>("highest");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("next"); // empty: refused
        QTest::newRow("další") << "FD_2026041" << QDate(2026, 5, 5) << "FD_2026042";
        QTest::newRow("prázdná kniha") << QString() << QDate(2027, 1, 1) << "FD_2027001";
        // The column holds twenty characters.
        QTest::newRow("na hranici") << "FD_9999999999999999" << QDate(2026, 5, 5) << "FD_10000000000000000";
        QTest::newRow("přes hranici") << "FD_99999999999999999" << QDate(2026, 5, 5) << QString();
    }
    void nextInvoiceNumber() {
        QFETCH(QString, highest);
        QFETCH(QDate, today);
        QFETCH(QString, next);
        QString number = "nezměněno";
        const Verdict v = rules::nextInvoiceNumber("FD_", highest, today, &number);
        if (next.isEmpty()) {
            QCOMPARE(v.kind, Kind::Refuse);
            QVERIFY2(v.text.contains("nemůže pokračovat"), qPrintable(v.text));
            QCOMPARE(number, QString("nezměněno"));
        } else {
            QCOMPARE(v.kind, Kind::GoOn);
            QCOMPARE(number, next);
        }
    }

    // The open book's handlers: a new record's defaults by the session's
    // clock, a duplicate number and the same invoice typed twice asked about
    // (not for a record that keeps its own), the required values before
    // anything else.
    void sessionRulesOnABook() {
        TestFolder dir;
        BookRecord paid = recordNumbered("FD_2026003");
        paid.dodavatel = "Alfa s.r.o.";
        paid.vs = "4455";
        paid.celkem = 1210000;
        prepareProgramFolder(dir, {recordNumbered("FD_2026007"), paid});
        BookSession session(dir.path());
        session.settings().AutoCislo_FD = true;
        session.settings().Prefix_FD = "FD_";
        session.settings().Mena = "CZK";
        session.clock().setSource([] { return QDateTime(QDate(2026, 12, 31), QTime(23, 0)); });
        const BookSession::OpenOutcome opened = session.open({});
        QVERIFY2(opened.opened, qPrintable(opened.text));
        RecordSet& rs = session.records();
        rs.open(session.bookTable());
        rs.beforeInsert = [&session](RecordSet&) { return session.beforeNewRecord().goesOn(); };
        rs.afterInsert = [&session](RecordSet&) { session.fillNewRecord(); };
        QVERIFY(rs.append());
        QCOMPARE(rs.value(Field::Datum1), QVariant(QDate(2026, 12, 31)));
        QCOMPARE(rs.value(Field::Datum2), QVariant(QDate(2026, 12, 31)));
        QCOMPARE(rs.value(Field::Celkem), QVariant(qlonglong(0)));
        QCOMPARE(rs.value(Field::Cislo), QVariant(QString("FD_2026008")));
        StoreVerdicts v = session.checkStore();
        QVERIFY(v.refusal.goesOn());
        QVERIFY(v.questions.isEmpty());

        rs.setValue(Field::Cislo, QString(" fd_2026007 "));
        v = session.checkStore();
        QCOMPARE(v.questions.size(), 1);
        QCOMPARE(v.questions[0].kind, Kind::Ask);
        QCOMPARE(v.questions[0].defaultButton, dialogy::No);
        QCOMPARE(v.questions[0].text,
                 QString("Faktura s číslem „FD_2026007“ už v knize je (záznam č. 1). Uložit přesto?"));

        // Both questions, the number's first.
        rs.setValue(Field::Dodavatel_odberatel, QString(" ALFA s.r.o."));
        rs.setValue(Field::VariabilniSymbol, QString("4455"));
        rs.setValue(Field::Celkem, qlonglong(1210000));
        v = session.checkStore();
        QCOMPARE(v.questions.size(), 2);
        QCOMPARE(v.questions[1].kind, Kind::Ask);
        QCOMPARE(QString(v.questions[1].text).replace(QChar(0xA0), u' '),
                 QString("Faktura od „ALFA s.r.o.“ s variabilním symbolem 4455 na 121,00 CZK už v knize je "
                         "(záznam č. 2). Uložit přesto?"));

        rs.setValue(Field::Datum2, QVariant());
        v = session.checkStore();
        QCOMPARE(v.refusal.text, QString("Musí být zadáno datum!"));
        QVERIFY(v.questions.isEmpty());
        rs.cancel();

        // An edited record that keeps its number and its payment is not asked about.
        QVERIFY(rs.moveTo(2));
        rs.setValue(Field::Poznamka, QString("jen poznámka"));
        v = session.checkStore();
        QVERIFY(v.refusal.goesOn());
        QVERIFY(v.questions.isEmpty());
        rs.cancel();

        // The next day's new record follows the clock; the numbering year
        // only stands in an empty book.
        session.clock().setSource([] { return QDateTime(QDate(2027, 1, 1), QTime(0, 0, 1)); });
        QVERIFY(rs.append());
        QCOMPARE(rs.value(Field::Datum1), QVariant(QDate(2027, 1, 1)));
        QCOMPARE(rs.value(Field::Cislo), QVariant(QString("FD_2026008")));
        rs.cancel();

        // A next number that no longer fits refuses the new record.
        session.settings().Prefix_FD = "FD_1234567890123456_";
        const Verdict ended = session.beforeNewRecord();
        QCOMPARE(ended.kind, Kind::Refuse);
        QVERIFY2(ended.text.startsWith("Automatické číslování faktur nemůže pokračovat"),
                 qPrintable(ended.text));
        QVERIFY(!rs.append());
        QCOMPARE(rs.state(), DataSetState::Browse);
    }
};

QTEST_MAIN(TestSession)
#include "tst_session.moc"
