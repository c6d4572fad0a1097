#include "app/FitLabel.h"
#include "app/Hlavni.h"
#include "app/ImageList.h"
#include "base/Formats.h"
#include "base/Win1250.h"
#include "db/RecordSet.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/ScreenFit.h"
#include "editing/BookModel.h"
#include "support/BookFile.h"
#include "support/MainWindowParts.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestFolder.h"

#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QSpinBox>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

// The enabled commands, by their names without the prefix, in a fixed order.
QString enabledCommands(const THlavni& w) {
    QStringList on;
    for (QAction* a : w.findChildren<QAction*>())
        if (a->objectName().startsWith("Akce_") && a->isEnabled())
            on.append(a->objectName().mid(5));
    on.sort();
    return on.join(' ');
}

} // namespace

class TestHlavni : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
        // The windows at their designed sizes, as on a usual screen (the test
        // platform's own screen is smaller than the main window).
        screenfit::setAvailableAreaForTests(QRect(0, 0, 1280, 1024));
    }

    void enablingTable_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("enabled");
        // The home-page command exists only in a build that names a web site.
        const QString always =
            QString("ZmenaTabulkaDB KonecProgramu Napoveda Nastaveni OProgramu ObnovitZalohu UlozitKopii") +
            (about::homePageAddress().isEmpty() ? "" : " Domu");
        const QString any =
            "Edit Export Hledat KopirovatZaznam PrechodNaZaznam Sestava01 Sestava02 Sestava03 "
            "SestavaObdobi Smazat";
        auto sorted = [](const QString& s) {
            QStringList l = s.split(' ', Qt::SkipEmptyParts);
            l.sort();
            return l.join(' ');
        };
        QTest::newRow("empty") << 0 << 0 << "0 z 0" << sorted(always + " Novy Import NacistEFakturu");
        QTest::newRow("one") << 1 << 1 << "1 z 1" << sorted(always + " Novy Import NacistEFakturu " + any);
        QTest::newRow("first of three")
            << 3 << 1 << "1 z 3" << sorted(always + " Novy Import NacistEFakturu " + any + " NaKonec Vpred");
        QTest::newRow("last of three")
            << 3 << 3 << "3 z 3" << sorted(always + " Novy Import NacistEFakturu " + any + " NaZacatek Vzad");
        QTest::newRow("middle") << 3 << 2 << "2 z 3"
                                << sorted(always + " Novy Import NacistEFakturu " + any +
                                          " NaZacatek Vzad NaKonec Vpred");
    }

    void enablingTable() {
        QFETCH(int, records);
        QFETCH(int, position);
        QFETCH(QString, counter);
        QFETCH(QString, enabled);
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(records));
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(w.started());
        if (position > 0)
            w.records().moveTo(position);
        QCOMPARE(statusText(w, "La_Pocitadlo"), counter);
        QCOMPARE(statusText(w, "La_Rezim"), QString("[Prohlížení]"));
        QCOMPARE(enabledCommands(w), enabled);
        // Find-next wants a search text as well.
        w.searchHost().param->SearchText = "x";
        w.records().moveTo(position);
        QCOMPARE(command(w, "Akce_HledatDalsi")->isEnabled(), records > 0);
        QVERIFY(rec.boxes.isEmpty());
    }

    // Counter, state label and commands across append, post, cancel and delete.
    void counterAndStateFollowTheRecordSet() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(2));
        MessageRecorder rec;
        THlavni w(dir.path());
        RecordSet& rs = w.records();
        rs.append();
        QCOMPARE(statusText(w, "La_Rezim"), QString("[Vkládání]"));
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("3 z 3"));
        QVERIFY(!command(w, "Akce_Novy")->isEnabled());
        QVERIFY(!command(w, "Akce_Edit")->isEnabled());
        QVERIFY(!command(w, "Akce_Smazat")->isEnabled());
        rs.cancel();
        QCOMPARE(statusText(w, "La_Rezim"), QString("[Prohlížení]"));
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("1 z 2"));
        QVERIFY(command(w, "Akce_Novy")->isEnabled() && command(w, "Akce_Edit")->isEnabled());
        rs.edit();
        QCOMPARE(statusText(w, "La_Rezim"), QString("[Editace]"));
        rs.setValue(Field::Celkem, qlonglong(55000));
        QVERIFY(rs.post());
        QCOMPARE(statusText(w, "La_Rezim"), QString("[Prohlížení]"));
        QCOMPARE(statusText(w, "La_Celkem"), QString("7,50 CZK")); // 5,50 + 2
        rs.append();
        rs.setValue(Field::Cislo, "N3");
        QVERIFY(rs.post());
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("3 z 3"));
        QCOMPARE(grid(w)->currentIndex().row(), 2);
        rec.answers = {dialogy::Yes};
        command(w, "Akce_Smazat")->trigger();
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("2 z 2"));
        QCOMPARE(grid(w)->currentIndex().row(), 1);
        // The last one deleted, a new one appended in its place at the end.
        rs.append();
        rs.setValue(Field::Cislo, "N4");
        rs.setValue(Field::Celkem, qlonglong(30000));
        QVERIFY(rs.post());
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("3 z 3"));
        QCOMPARE(statusText(w, "La_Celkem"), QString("10,50 CZK"));
        QCOMPARE(grid(w)->model()->rowCount(), 3);
        QCOMPARE(grid(w)->currentIndex().row(), 2);
        QCOMPARE(grid(w)->model()->index(2, 0).data().toString(), QString("N4"));
    }

    // The record set's idle reading of the keys failed: the window shows
    // what it says as an error, once for each time it says it.
    void keyReadingFailureShowsAnError() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(1));
        MessageRecorder rec;
        THlavni w(dir.path());
        const QString message = QStringLiteral("Kniha se nedá přečíst.");
        const QString details = QStringLiteral("no such table: FDosle");
        emit w.records().keyReadingFailed(message, details);
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.boxes[0].icon, dialogy::Icon::Error);
        QCOMPARE(rec.boxes[0].text, message);
        QCOMPARE(rec.boxes[0].details, details);
    }

    // The after-insertion defaults, with and without automatic numbering.
    void newRecordDefaults_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("expected");
        const QString year = QString::number(QDate::currentDate().year());
        QTest::newRow("numbering off") << QByteArray() << QString();
        QTest::newRow("received book") << QByteArray("[Nastaveni]\r\nAutoCislo_FD=1\r\n") << "FD_4";
        QTest::newRow("other prefix")
            << QByteArray("[Nastaveni]\r\nAutoCislo_FD=1\r\nPrefix_FD=A-\r\n") << "A-4";
        QTest::newRow("issued book, its own switch")
            << QByteArray("[Nastaveni]\r\nTypProstredi=1\r\nAutoCislo_FD=1\r\n") << QString();
        QTest::newRow("issued book, empty")
            << QByteArray("[Nastaveni]\r\nTypProstredi=1\r\nAutoCislo_FO=1\r\n") << "FO_" + year + "001";
    }

    void newRecordDefaults() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, expected);
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(3), ini);
        MessageRecorder rec;
        THlavni w(dir.path());
        RecordSet& rs = w.records();
        rs.append();
        // "F3" is the highest number: its digit gives 4; the prefix is put before.
        QCOMPARE(rs.value(Field::Cislo).toString(), expected);
        QCOMPARE(rs.value(Field::Celkem), QVariant(qlonglong(0)));
        QCOMPARE(rs.value(Field::Datum1), QVariant(QDate::currentDate()));
        QCOMPARE(rs.value(Field::Datum2), QVariant(QDate::currentDate()));
        for (Field f : {Field::Dodavatel_odberatel, Field::Specifikace, Field::VariabilniSymbol,
                        Field::Datum3, Field::Poznamka})
            QVERIFY(!rs.value(f).isValid());
        QVERIFY(rs.isModified());
    }

    // Each refusal shows its message once, leaves the record pending with its
    // values and stops the move that asked for the storing.
    void beforePostRefusals_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("no number") << int(Field::Cislo) << QVariant()
                                   << "Kolonka \"Číslo\" musí být vyplněná!";
        QTest::newRow("number erased")
            << int(Field::Cislo) << QVariant(QString("")) << "Kolonka \"Číslo\" musí být vyplněná!";
        QTest::newRow("no amount") << int(Field::Celkem) << QVariant() << "Musí být zadána částka!";
        QTest::newRow("no first date") << int(Field::Datum1) << QVariant() << "Musí být zadáno datum!";
        QTest::newRow("no second date") << int(Field::Datum2) << QVariant() << "Musí být zadáno datum!";
    }

    void beforePostRefusals() {
        QFETCH(int, field);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(2));
        MessageRecorder rec;
        THlavni w(dir.path());
        RecordSet& rs = w.records();
        rs.append();
        rs.setValue(Field::Cislo, "N1");
        rs.setValue(Field::Poznamka, "držím");
        rs.setValue(Field(field), value);
        command(w, "Akce_NaZacatek")->trigger();
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.lastText(), message);
        QCOMPARE(rec.boxes[0].caption, QString("Ordovan"));
        QCOMPARE(rs.state(), DataSetState::Insert);
        QCOMPARE(rs.value(Field::Poznamka).toString(), QString("držím"));
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("3 z 3"));
        QCOMPARE(w.connection().bookCount("FDosle"), 2);
        // Datum3 may stay empty.
        rs.setValue(Field::Cislo, "N1");
        rs.setValue(Field::Celkem, qlonglong(0));
        rs.setValue(Field::Datum1, QDate(2024, 1, 1));
        rs.setValue(Field::Datum2, QDate(2024, 1, 1));
        QVERIFY(rs.post());
        QCOMPARE(rec.boxes.size(), 1);
    }

    // A number another record of the book has (letter case and blanks
    // aside) is asked about before storing: No keeps the record pending with
    // the user's values, Yes stores it. A record that keeps its own number,
    // even one shared, is stored without the question.
    void duplicateNumberQuestion() {
        TestFolder dir;
        prepareProgramFolder(dir,
                             {recordNumbered("FV-001"), recordNumbered("FV-002"), recordNumbered("FV-003")});
        MessageRecorder rec;
        THlavni w(dir.path());
        RecordSet& rs = w.records();
        rs.append();
        rs.setValue(Field::Cislo, " fv-002 ");
        rs.setValue(Field::Poznamka, "držím");
        rec.answers = {dialogy::No};
        command(w, "Akce_NaZacatek")->trigger();
        QCOMPARE(rec.boxes.size(), 1);
        const dialogy::MessageRequest& box = rec.boxes[0];
        QCOMPARE(box.caption, QString("Upozornění"));
        QCOMPARE(box.text, QString("Faktura s číslem „FV-002“ už v knize je (záznam č. 2). Uložit přesto?"));
        QCOMPARE(box.buttons, (QList<dialogy::Button>{dialogy::Yes, dialogy::No}));
        QCOMPARE(box.defaultButton, dialogy::No);
        QCOMPARE(rs.state(), DataSetState::Insert);
        QCOMPARE(rs.value(Field::Cislo).toString(), QString(" fv-002 "));
        QCOMPARE(rs.value(Field::Poznamka).toString(), QString("držím"));
        QCOMPARE(w.connection().bookCount("FDosle"), 3);
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("4 z 4"));

        rec.answers = {dialogy::Yes};
        QVERIFY(rs.post());
        QCOMPARE(rec.boxes.size(), 2);
        QCOMPARE(w.connection().bookCount("FDosle"), 4);
        QCOMPARE(rs.state(), DataSetState::Browse);

        // The stored duplicate keeps its number: no question.
        rs.setValue(Field::Celkem, qlonglong(50000));
        QVERIFY(rs.post());
        QCOMPARE(rec.boxes.size(), 2);
        // Another record takes a number in use: asked, and No (the default) keeps it pending.
        QVERIFY(rs.first());
        rs.setValue(Field::Cislo, "FV-003");
        QVERIFY(!rs.post());
        QCOMPARE(rec.boxes.size(), 3);
        QCOMPARE(rec.lastText(),
                 QString("Faktura s číslem „FV-003“ už v knize je (záznam č. 3). Uložit přesto?"));
        QCOMPARE(rs.state(), DataSetState::Edit);
        QCOMPARE(rs.value(Field::Cislo).toString(), QString("FV-003"));
        rs.cancel();
        // A number of its own in another letter case is still its own.
        rs.setValue(Field::Cislo, "fv-001");
        QVERIFY(rs.post());
        QCOMPARE(rec.boxes.size(), 3);
    }

    // The same invoice typed twice: another record of the book with the same
    // partner (blanks and letter case aside), variable symbol and amount is
    // asked about as a number in use is. Any of the three different, or no
    // variable symbol at all, is another invoice.
    void samePaymentQuestion_data() {
        QTest::addColumn<int>("book");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("vs");
        QTest::addColumn<qint64>("celkem");
        QTest::addColumn<QString>("asked");
        const QString amount = formats::amountDisplay(12345000);
        QTest::newRow("typed again") << 0 << " ďáblice S.R.O. "
                                     << "2024017" << qint64(12345000)
                                     << "Faktura od „ďáblice S.R.O.“ s variabilním symbolem 2024017 na " +
                                            amount + " CZK už v knize je (záznam č. 2). Uložit přesto?";
        QTest::newRow("issued book, no partner")
            << 1 << ""
            << "77" << qint64(500000)
            << "Faktura s variabilním symbolem 77 na " + formats::amountDisplay(500000) +
                   " CZK už v knize je (záznam č. 1). Uložit přesto?";
        QTest::newRow("another amount") << 0 << "Ďáblice s.r.o."
                                        << "2024017" << qint64(12345100) << QString();
        QTest::newRow("another partner") << 0 << "Ďáblice a.s."
                                         << "2024017" << qint64(12345000) << QString();
        QTest::newRow("another symbol") << 0 << "Ďáblice s.r.o."
                                        << "2024018" << qint64(12345000) << QString();
        QTest::newRow("no symbol") << 0 << "Kancl"
                                   << "" << qint64(990000) << QString();
    }
    void samePaymentQuestion() {
        QFETCH(int, book);
        QFETCH(QString, partner);
        QFETCH(QString, vs);
        QFETCH(qint64, celkem);
        QFETCH(QString, asked);
        const auto invoice = [](const char* cislo, const QString& who, const QString& symbol, qint64 amount) {
            BookRecord r = recordNumbered(cislo);
            r.dodavatel = who;
            r.vs = symbol;
            r.celkem = amount;
            return r;
        };
        TestFolder dir;
        prepareProgramFolder(
            dir, {invoice("D-1", "Kancl", "", 990000), invoice("D-2", "Ďáblice s.r.o.", "2024017", 12345000)},
            "[Nastaveni]\r\nTypProstredi=" + QByteArray::number(book) + "\r\n",
            {invoice("O-1", "", "77", 500000)});
        MessageRecorder rec;
        THlavni w(dir.path());
        RecordSet& rs = w.records();
        QVERIFY(rs.append());
        rs.setValue(Field::Cislo, "NOVA-1");
        rs.setValue(Field::Dodavatel_odberatel, partner);
        rs.setValue(Field::VariabilniSymbol, vs);
        rs.setValue(Field::Celkem, qlonglong(celkem));
        const QString table = rs.table();
        const qint64 before = w.connection().bookCount(table);
        if (asked.isEmpty()) {
            QVERIFY(rs.post());
            QVERIFY(rec.boxes.isEmpty());
            QCOMPARE(w.connection().bookCount(table), before + 1);
            return;
        }
        // No, the default, keeps the record pending with what was typed.
        QVERIFY(!rs.post());
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.boxes[0].caption, QString("Upozornění"));
        QCOMPARE(rec.boxes[0].text, asked);
        QCOMPARE(rec.boxes[0].buttons, (QList<dialogy::Button>{dialogy::Yes, dialogy::No}));
        QCOMPARE(rec.boxes[0].defaultButton, dialogy::No);
        QCOMPARE(rs.state(), DataSetState::Insert);
        QCOMPARE(rs.value(Field::Dodavatel_odberatel).toString(), partner);
        QCOMPARE(w.connection().bookCount(table), before);
        // Yes stores it; a later change that keeps the three asks nothing.
        rec.answers = {dialogy::Yes};
        QVERIFY(rs.post());
        QCOMPARE(w.connection().bookCount(table), before + 1);
        rs.setValue(Field::Poznamka, "opraveno");
        QVERIFY(rs.post());
        QCOMPARE(rec.boxes.size(), 2);
    }

    // An edited record that comes to equal another is asked about too.
    void samePaymentQuestionOnEdit() {
        TestFolder dir;
        BookRecord first = recordNumbered("D-1");
        first.dodavatel = "Kancl";
        first.vs = "5";
        first.celkem = 10000;
        BookRecord second = first;
        second.cislo = "D-2";
        second.celkem = 20000;
        prepareProgramFolder(dir, {first, second});
        MessageRecorder rec;
        THlavni w(dir.path());
        RecordSet& rs = w.records();
        QVERIFY(rs.last());
        rs.setValue(Field::Celkem, qlonglong(10000));
        QVERIFY(!rs.post());
        QCOMPARE(rec.boxes.size(), 1);
        QVERIFY2(rec.lastText().endsWith("už v knize je (záznam č. 1). Uložit přesto?"),
                 qPrintable(rec.lastText()));
        QCOMPARE(rs.state(), DataSetState::Edit);
    }

    // The status line's unpaid and overdue figures on today's date, after
    // start, a store, a delete and a book switch.
    void unpaidFiguresInTheStatusLine() {
        const QDate today = QDate::currentDate();
        const auto invoice = [&today](const char* cislo, qint64 units, int dueIn, bool paid = false) {
            BookRecord r = recordNumbered(cislo);
            r.celkem = units * 10000;
            r.datum1 = today.addDays(dueIn - 14);
            r.datum2 = today.addDays(dueIn);
            if (paid)
                r.datum3 = today.addDays(dueIn - 2);
            return r;
        };
        TestFolder dir;
        prepareProgramFolder(
            dir, {invoice("LATE", 41000, -30), invoice("SOON", 1000, 20), invoice("PAID", 5000, -40, true)},
            {}, {invoice("OUT", 250000, -1), invoice("OUT2", 7, -1)});
        MessageRecorder rec;
        THlavni w(dir.path());
        const auto figures = [&w] { return statusText(w, "La_Neuhrazeno").replace(QChar(0xA0), u' '); };
        QCOMPARE(figures(), QString("Neuhrazeno: 2 / 42 000,00 CZK · Po splatnosti: 1 / 41 000,00 CZK"));

        // A new invoice is due today by default: unpaid, not yet overdue.
        RecordSet& rs = w.records();
        rs.append();
        rs.setValue(Field::Cislo, "NEW");
        rs.setValue(Field::Celkem, qlonglong(300 * 10000));
        QVERIFY(rs.post());
        QCOMPARE(figures(), QString("Neuhrazeno: 3 / 42 300,00 CZK · Po splatnosti: 1 / 41 000,00 CZK"));
        QVERIFY(rs.first());
        rs.remove();
        QCOMPARE(figures(), QString("Neuhrazeno: 2 / 1 300,00 CZK · Po splatnosti: 0 / 0,00 CZK"));

        QVERIFY(modal::drive([&] { command(w, "Akce_ZmenaTabulkaDB")->trigger(); },
                             [&](QWidget* dlg) {
                                 dlg->findChildren<QRadioButton*>()[1]->click();
                                 dlg->findChild<QPushButton*>("Tl_Ok")->click();
                             }));
        QCOMPARE(figures(), QString("Neuhrazeno: 2 / 250 007,00 CZK · Po splatnosti: 2 / 250 007,00 CZK"));
        // The overdue row is marked in the grid, the one not due is not.
        QCOMPARE(grid(w)->model()->index(0, 0).data(BookModel::kOverdueDaysRole).toLongLong(), 1);
        QVERIFY(rec.boxes.isEmpty());
    }

    // Midnight, moved by the main window's clock: an invoice due today becomes
    // overdue when the next day begins, in the status line and in the grid,
    // without any command; a new record's dates are the new day's, and in a
    // book whose numbers have no digits the automatic number starts the new
    // year.
    void midnightFollowsTheClock() {
        const QDate today(2026, 12, 31);
        BookRecord due = recordNumbered("DNES");
        due.celkem = 500 * 10000;
        due.datum1 = today.addDays(-14);
        due.datum2 = today;
        TestFolder dir;
        prepareProgramFolder(dir, {due}, "[Nastaveni]\r\nAutoCislo_FD=1\r\nPrefix_FD=FD_\r\n");
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(w.started());
        QDateTime now(today, QTime(23, 59, 59));
        w.setClock([&now] { return now; });
        const auto figures = [&w] { return statusText(w, "La_Neuhrazeno").replace(QChar(0xA0), u' '); };
        QCOMPARE(figures(), QString("Neuhrazeno: 1 / 500,00 CZK · Po splatnosti: 0 / 0,00 CZK"));
        QCOMPARE(grid(w)->model()->index(0, 0).data(BookModel::kOverdueDaysRole).toLongLong(), 0);
        RecordSet& rs = w.records();
        QVERIFY(rs.append());
        QCOMPARE(rs.value(Field::Cislo), QVariant(QString("FD_2026001")));
        QCOMPARE(rs.value(Field::Datum1), QVariant(today));
        rs.cancel();

        now = QDateTime(today.addDays(1), QTime(0, 0, 1));
        QTRY_COMPARE_WITH_TIMEOUT(
            figures(), QString("Neuhrazeno: 1 / 500,00 CZK · Po splatnosti: 1 / 500,00 CZK"), 5000);
        QCOMPARE(grid(w)->model()->index(0, 0).data(BookModel::kOverdueDaysRole).toLongLong(), 1);
        QVERIFY(rs.append());
        QCOMPARE(rs.value(Field::Cislo), QVariant(QString("FD_2027001")));
        QCOMPARE(rs.value(Field::Datum1), QVariant(QDate(2027, 1, 1)));
        QCOMPARE(rs.value(Field::Datum2), QVariant(QDate(2027, 1, 1)));
        rs.cancel();
        QVERIFY2(rec.boxes.isEmpty(), qPrintable(rec.lastText()));
    }

    // At the designed size and at 1280 pixels the counter, the book and the
    // total are shown whole, and so are the largest figures: on one line, or
    // on two at the designed size. The smallest window still shows the
    // counter and the total whole; the figures may be cut short there.
    void statusLineRoom_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("lines"); // 0: one or two, cut short or not
        QTest::newRow("1280") << 1280 << 1;
        QTest::newRow("designed") << THlavni::kDesignedSize.width() << 2;
        QTest::newRow("smallest") << THlavni::kMinimumSize.width() << 0;
    }

    void statusLineRoom() {
        QFETCH(int, width);
        QFETCH(int, lines);
        TestFolder dir;
        BookRecord big = recordNumbered("BIG");
        big.celkem = formats::kMaxAmount;
        big.datum2 = QDate(2020, 1, 1);
        prepareProgramFolder(dir, {big, big}, "[Nastaveni]\r\nTypProstredi=1\r\n", {big, big});
        MessageRecorder rec;
        THlavni w(dir.path());
        w.resize(width, THlavni::kDesignedSize.height());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (const char* name :
             {"La_Pocitadlo", "La_Rezim", "La_TypProstredi", "La_CelkemPopiska", "La_Celkem"}) {
            QLabel* label = statusLabel(w, name);
            QVERIFY2(label->width() >= label->sizeHint().width(), name);
        }
        auto* figures = static_cast<FitLabel*>(statusLabel(w, "La_Neuhrazeno"));
        const QStringList shown =
            figures->linesFor(figures->contentsRect().width(), figures->contentsRect().height());
        if (lines > 0) {
            QCOMPARE(shown.size(), lines);
            QCOMPARE(shown.join(" · "), figures->text());
        }
        QCOMPARE(figures->toolTip(), figures->text());
    }

    void totalText_data() {
        QTest::addColumn<QList<qint64>>("amounts");
        QTest::addColumn<QString>("mena");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty book") << QList<qint64>{} << "CZK"
                                    << "0,00 CZK";
        QTest::newRow("adds up to zero") << QList<qint64>{25000, -25000} << "CZK"
                                         << "0,00 CZK";
        QTest::newRow("half") << QList<qint64>{5000} << "CZK"
                              << "0,50 CZK";
        QTest::newRow("thousands") << QList<qint64>{12345000} << "EUR"
                                   << "1\u00A0234,50 EUR";
        QTest::newRow("negative") << QList<qint64>{-12345000} << "CZK"
                                  << "-1\u00A0234,50 CZK";
        QTest::newRow("exact sum") << QList<qint64>{1, 2, 9997} << "Kč"
                                   << "1,00 Kč";
    }

    void totalText() {
        QFETCH(QList<qint64>, amounts);
        QFETCH(QString, mena);
        QFETCH(QString, text);
        TestFolder dir;
        QList<BookRecord> records;
        for (qint64 a : amounts) {
            BookRecord r;
            r.cislo = "X";
            r.celkem = a;
            records.append(r);
        }
        prepareProgramFolder(dir, records, "[Nastaveni]\r\nMena=" + win1250::encode(mena) + "\r\n");
        MessageRecorder rec;
        THlavni w(dir.path());
        QCOMPARE(statusText(w, "La_Celkem"), text);
    }

    // Nine lines, each value with the title of its own column, a missing
    // Datum3 as an empty line end, even after the columns were dragged.
    void copiedRecord() {
        TestFolder dir;
        BookRecord r;
        r.cislo = "FD_2024001";
        r.dodavatel = "Ďáblice s.r.o.";
        r.specifikace = "Oprava";
        r.celkem = 12345000;
        r.datum1 = QDate(2024, 3, 5);
        r.datum2 = QDate(2024, 3, 19);
        BookRecord zero;
        zero.cislo = "Z";
        zero.datum3 = QDate(2024, 12, 24);
        prepareProgramFolder(dir, {r, zero});
        MessageRecorder rec;
        THlavni w(dir.path());
        QHeaderView* titles = grid(w)->horizontalHeader();
        titles->moveSection(0, 8);
        titles->moveSection(4, 0);
        command(w, "Akce_KopirovatZaznam")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("Číslo: FD_2024001\r\n"
                                                               "Dodavatel - odběratel: Ďáblice s.r.o.\r\n"
                                                               "Specifikace: Oprava\r\n"
                                                               "VS: \r\n"
                                                               "Celkem: 1\u00A0234,50 CZK\r\n"
                                                               "Datum vystavení: 05.03.2024\r\n"
                                                               "Datum splatnosti: 19.03.2024\r\n"
                                                               "Datum úhrady: \r\n"
                                                               "Poznámka: "));
        command(w, "Akce_Vpred")->trigger();
        command(w, "Akce_KopirovatZaznam")->trigger();
        const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n");
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines[4], QString("Celkem: 0,00 CZK"));
        QCOMPARE(lines[7], QString("Datum úhrady: 24.12.2024"));
    }

    // Ctrl+C that reaches the grid itself (no window shortcut matched it)
    // still copies the whole record, not the view's current cell.
    void ctrlCInTheGridCopiesTheRecord() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(2));
        MessageRecorder rec;
        THlavni w(dir.path());
        QGuiApplication::clipboard()->clear();
        QTableView* view = grid(w);
        view->setCurrentIndex(view->model()->index(0, 1));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
        QApplication::sendEvent(view, &press);
        const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n");
        QCOMPARE(lines.size(), 9);
        QVERIFY(lines[0].startsWith("Číslo: "));
    }

    // A full book refuses a new record (the running count says it is full).
    void fullBookRefusesNewRecord() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(1));
        MessageRecorder rec;
        THlavni w(dir.path());
        // After the summary's check at opening, which would have put the count right.
        w.connection().exec("UPDATE SouhrnKnih SET Pocet = 9000000 WHERE TableName = 'FDosle'");
        RecordSet& rs = w.records();
        QVERIFY(rs.append());
        rs.setValue(Field::Cislo, QString("X"));
        QVERIFY(!rs.post());
        QCOMPARE(rec.lastText(),
                 QString("Kniha je plná: může obsahovat nejvýše 9\u00A0000\u00A0000 záznamů."));
        QCOMPARE(rs.state(), DataSetState::Insert);
    }

    // A book another program filled with amounts whose total leaves the
    // program's range: the status line says so instead of a wrong figure, and
    // shows the total again once the large records are deleted.
    void totalOutOfRangeInTheStatusLine() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(1));
        {
            Database db;
            db.open(dir.file("Ordovan.mdb"));
            db.exec("PRAGMA ignore_check_constraints = 1");
            db.exec("INSERT INTO FDosle (Cislo, Celkem, Datum1, Datum2) VALUES "
                    "('L1', 8999999999099990000, '2026-01-01', '2026-01-02'), "
                    "('L2', 9000000000000000000, '2026-01-01', '2026-01-02')");
        }
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(w.started());
        QCOMPARE(statusText(w, "La_Celkem"), QString("součet přesahuje rozsah programu"));
        command(w, "Akce_NaKonec")->trigger();
        rec.answers = {dialogy::Yes};
        command(w, "Akce_Smazat")->trigger();
        QCOMPARE(statusText(w, "La_Celkem"), QString("899\u00A0999\u00A0999\u00A0910\u00A0000,00 CZK"));
        command(w, "Akce_NaKonec")->trigger();
        rec.answers = {dialogy::Yes};
        command(w, "Akce_Smazat")->trigger();
        QCOMPARE(statusText(w, "La_Celkem"), QString("1,00 CZK"));
        QCOMPARE(rec.boxes.size(), 2); // the two questions, nothing else
    }

    void deleteAsksFirst() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(1));
        MessageRecorder rec;
        THlavni w(dir.path());
        rec.answers = {dialogy::No};
        command(w, "Akce_Smazat")->trigger();
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.boxes[0].caption, QString("Varování"));
        QCOMPARE(rec.boxes[0].text, QString("Opravdu chcete odstranit záznam \"F1\" ?"));
        QCOMPARE(rec.boxes[0].icon, dialogy::Icon::Warning);
        QCOMPARE(rec.boxes[0].defaultButton, dialogy::No);
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("1 z 1"));
        rec.answers = {dialogy::Yes};
        command(w, "Akce_Smazat")->trigger();
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("0 z 0"));
        QCOMPARE(statusText(w, "La_Celkem"), QString("0,00 CZK"));
        QVERIFY(!command(w, "Akce_Smazat")->isEnabled());
        // A disabled command does nothing.
        command(w, "Akce_Smazat")->trigger();
        QCOMPARE(rec.boxes.size(), 2);
    }

    void moves() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(5));
        MessageRecorder rec;
        THlavni w(dir.path());
        command(w, "Akce_NaKonec")->trigger();
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("5 z 5"));
        command(w, "Akce_Vzad")->trigger();
        command(w, "Akce_Vzad")->trigger();
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("3 z 5"));
        command(w, "Akce_Vpred")->trigger();
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("4 z 5"));
        command(w, "Akce_NaZacatek")->trigger();
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("1 z 5"));
        // Choosing a row in the grid moves the record set.
        grid(w)->setCurrentIndex(grid(w)->model()->index(3, 2));
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("4 z 5"));
        QCOMPARE(w.records().value(Field::Cislo).toString(), QString("F4"));
    }

    void goToRecord() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(250));
        MessageRecorder rec;
        THlavni w(dir.path());
        w.records().moveTo(10);
        QString prompt, caption;
        int shown = 0;
        QVERIFY(modal::drive([&] { command(w, "Akce_PrechodNaZaznam")->trigger(); },
                             [&](QWidget* dlg) {
                                 prompt = dlg->findChild<QLabel*>("La_Popiska")->text();
                                 caption = dlg->windowTitle();
                                 auto* spin = dlg->findChild<QSpinBox*>("UpDown_Cislo");
                                 shown = spin->value();
                                 spin->setValue(200);
                                 dlg->findChild<QPushButton*>("Tl_Ok")->click();
                             }));
        QCOMPARE(prompt, QString("Zadejte pořadí záznamu od 1 do 250"));
        QCOMPARE(caption, QString("Přejít na záznam ..."));
        QCOMPARE(shown, 10);
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("200 z 250"));
        QCOMPARE(w.records().value(Field::Cislo).toString(), QString("F200"));
    }

    // Closing writes geometry and the widths in the grid's present order;
    // the next start brings the designed order back with those widths.
    void closingRemembersWidths() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(1), "[Konfig]\r\nUkladatFrm=1\r\nUkladatTabulkuDB=1\r\n");
        MessageRecorder rec;
        int numberWidth = 0;
        {
            THlavni w(dir.path());
            QHeaderView* titles = grid(w)->horizontalHeader();
            numberWidth = titles->sectionSize(0);
            titles->resizeSection(1, 222);
            titles->moveSection(titles->visualIndex(1), 8);
            w.move(33, 44);
            w.resize(900, 700);
            w.close();
        }
        const QString ini = QString::fromLatin1(dir.read("Ordovan.ini"));
        QVERIFY(ini.contains("[HlavniFrm]"));
        QVERIFY(ini.contains("Zleva=33") && ini.contains("Zhora=44"));
        QVERIFY(ini.contains("Sirka=900") && ini.contains("Vyska=700"));
        // The grid's present order: the dragged column is written last.
        const qsizetype section = ini.indexOf("[TabulkaDB]");
        QVERIFY(section > 0);
        const QString cislo = QString("Cislo=%1").arg(numberWidth);
        QVERIFY(ini.indexOf(cislo, section) > 0);
        QVERIFY(ini.indexOf(cislo, section) < ini.indexOf("Poznamka=", section));
        QVERIFY(ini.indexOf("Poznamka=", section) < ini.indexOf("Dodavatel_odberatel=222", section));

        THlavni again(dir.path());
        QHeaderView* titles = grid(again)->horizontalHeader();
        QCOMPARE(titles->visualIndex(1), 1);
        QCOMPARE(titles->sectionSize(1), 222);
        QCOMPARE(titles->sectionSize(0), numberWidth);
        QCOMPARE(again.pos(), QPoint(33, 44));
    }

    void widthsOfZeroOrMissingKeepTheDesign() {
        TestFolder dir;
        prepareProgramFolder(
            dir, {},
            "[Konfig]\r\nUkladatTabulkuDB=1\r\n[TabulkaDB]\r\nCislo=0\r\nSpecifikace=x\r\nDatum2=99\r\n");
        MessageRecorder rec;
        THlavni w(dir.path());
        QHeaderView* titles = grid(w)->horizontalHeader();
        TestFolder plain;
        prepareProgramFolder(plain, {});
        THlavni designed(plain.path());
        QHeaderView* defaults = grid(designed)->horizontalHeader();
        for (int c = 0; c < 9; ++c)
            QCOMPARE(titles->sectionSize(c), c == 6 ? 99 : defaults->sectionSize(c));
    }

    // At the window's designed size every column is seen whole: the columns
    // of a fixed form show their usual widest value (an automatic number, the
    // largest amount, a date with two-digit day and month, a ten-digit
    // variable symbol) in the font in use, every title is whole, and the text
    // columns share what is left. A larger font keeps the fixed-form values whole.
    void defaultWidthsShowEveryColumn_data() {
        QTest::addColumn<double>("fontScale");
        QTest::newRow("the desktop's font") << 1.0;
        QTest::newRow("a font a quarter larger") << 1.25;
        QTest::newRow("a font twice as large") << 2.0;
    }
    void defaultWidthsShowEveryColumn() {
        QFETCH(double, fontScale);
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(60), "[Konfig]\r\nAutoCislo_FD=1\r\nPrefix_FD=FD_\r\n");
        MessageRecorder rec;
        const QFont normal = QApplication::font();
        QFont font = normal;
        font.setPointSizeF(normal.pointSizeF() * fontScale);
        QApplication::setFont(font);
        struct Restore {
            QFont font;
            ~Restore() { QApplication::setFont(font); }
        } restore{normal};
        THlavni w(dir.path());
        QCOMPARE(w.size(), THlavni::kDesignedSize);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTableView* view = grid(w);
        QHeaderView* titles = view->horizontalHeader();
        const QFontMetrics fm = view->fontMetrics();
        const QStringList samples{
            "FD_2026000001", "",           "", "9999999999", "99 999 999,99", "31.12.2026",
            "31.12.2026",    "31.12.2026", ""};
        int sum = 0;
        for (int c = 0; c < 9; ++c) {
            const int width = titles->sectionSize(c);
            sum += width;
            if (samples[c].isEmpty()) {
                // A text column: seen, and at the desktop's font with (nearly) its whole title.
                QVERIFY2(width >= 4 * fm.averageCharWidth(), qPrintable(QString::number(c)));
                if (fontScale == 1.0)
                    QVERIFY2(width * 10 >= titles->sectionSizeHint(c) * 9, qPrintable(QString::number(c)));
                continue;
            }
            QVERIFY2(width >= titles->sectionSizeHint(c), qPrintable(QString::number(c)));
            QVERIFY2(width > fm.horizontalAdvance(samples[c]) + 6, qPrintable(samples[c]));
        }
        // The book has more rows than the window shows: the vertical scroll bar takes its room.
        QVERIFY(view->verticalScrollBar()->isVisible());
        // Every column is seen, the last one ("Poznámka") whole, unless the
        // fixed-form columns alone are wider than the window.
        if (fontScale < 2.0)
            QVERIFY2(sum <= view->viewport()->width(),
                     qPrintable(QString("%1 > %2").arg(sum).arg(view->viewport()->width())));
    }

    void closingWritesNothingWithoutTheOptions() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(1));
        MessageRecorder rec;
        {
            THlavni w(dir.path());
            command(w, "Akce_KonecProgramu")->trigger();
        }
        QVERIFY(!QFile::exists(dir.file("Ordovan.ini")));
    }

    void maximisedWindowKeepsItsStoredGeometry() {
        TestFolder dir;
        prepareProgramFolder(
            dir, numberedRecords(1),
            "[Konfig]\r\nUkladatFrm=1\r\n[HlavniFrm]\r\nZleva=5\r\nZhora=6\r\nSirka=850\r\nVyska=600\r\n");
        MessageRecorder rec;
        {
            THlavni w(dir.path());
            w.showMaximized();
            QTRY_VERIFY(w.isMaximized());
            w.close();
        }
        const QString ini = QString::fromLatin1(dir.read("Ordovan.ini"));
        QVERIFY(ini.contains("Zleva=5") && ini.contains("Sirka=850"));
    }

    void commandTable() {
        TestFolder dir;
        MessageRecorder rec;
        THlavni w(dir.path());
        struct Row {
            QAction* a;
            const char* caption;
            const char* hint;
            QKeySequence key;
            int picture;
        };
        const QList<Row> table{
            {command(w, "Akce_KopirovatZaznam"), "&Kopírovat záznam", "Kopírovat záznam",
             QKeySequence("Ctrl+C"), 5},
            {command(w, "Akce_Hledat"), "&Hledat", "Hledat", QKeySequence("Ctrl+F"), 6},
            {command(w, "Akce_HledatDalsi"), "Hledat &další", "Hledat další výskyty výrazu",
             QKeySequence("F3"), 7},
            {command(w, "Akce_PrechodNaZaznam"), "&Přechod na záznam", "Přechod na záznam",
             QKeySequence("Ctrl+G"), 8},
            {command(w, "Akce_NaZacatek"), "&První záznam", "Přechod na první záznam", QKeySequence(), 14},
            {command(w, "Akce_Vzad"), "Př&edchozí záznam", "Přechod na předchozí záznam", QKeySequence(), 15},
            {command(w, "Akce_Vpred"), "Násle&dující záznam", "Přechod na následující záznam", QKeySequence(),
             16},
            {command(w, "Akce_NaKonec"), "Pos&lední záznam", "Přechod na poslední záznam", QKeySequence(),
             17},
            {command(w, "Akce_Novy"), "&Nový záznam", "Nový záznam", QKeySequence("Ins"), 11},
            {command(w, "Akce_Edit"), "&Oprava záznamu", "Oprava záznamu", QKeySequence("Shift+Ins"), 12},
            {command(w, "Akce_Smazat"), "&Smazat záznam", "Smazat záznam", QKeySequence("Shift+Del"), 13},
            {command(w, "Akce_Sestava01"), "&Základní přehled", "Základní přehled", QKeySequence(), 2},
            {command(w, "Akce_Sestava02"), "&Rozšířený přehled", "Rozšířený přehled", QKeySequence(), 2},
            {command(w, "Akce_Sestava03"), "&Neuhrazené faktury", "Neuhrazené faktury", QKeySequence(), 2},
            {command(w, "Akce_SestavaObdobi"), "&Přehled za období…", "Přehled za období", QKeySequence(), 2},
            {command(w, "Akce_Export"), "&Export databáze", "Export databázové tabulky", QKeySequence(), 1},
            {command(w, "Akce_Import"), "&Import…", "Import záznamů ze souboru do knihy faktur",
             QKeySequence(), -1},
            {command(w, "Akce_Nastaveni"), "&Nastavení prostředí", "Nastavení prostředí", QKeySequence(), 19},
            {command(w, "Akce_ZmenaTabulkaDB"), "&Změna knihy faktur", "Změna knihy faktur", QKeySequence(),
             25},
            {command(w, "Akce_Napoveda"), "&Podrobná nápověda", "Podrobná nápověda", QKeySequence("F1"), 20},
            {command(w, "Akce_Domu"), "Ordovan - &domovská stránka", "Ordovan - domovská stránka",
             QKeySequence(), -1},
            {command(w, "Akce_OProgramu"), "&O programu", "O programu", QKeySequence(), -1},
            {command(w, "Akce_UlozitKopii"), "&Uložit kopii knihy…",
             "Uložit kopii knihy faktur do zvoleného souboru, například na USB disk", QKeySequence(), -1},
            {command(w, "Akce_ObnovitZalohu"), "&Obnovit ze zálohy…", "Obnovit knihu faktur ze zálohy",
             QKeySequence(), -1},
            {command(w, "Akce_KonecProgramu"), "&Konec", "Ukončení programu", QKeySequence("Ctrl+Q"), 4},
        };
        for (const Row& r : table) {
            QCOMPARE(r.a->text(), QString::fromUtf8(r.caption));
            QCOMPARE(r.a->toolTip(), QString::fromUtf8(r.hint));
            QCOMPARE(r.a->shortcut(), r.key);
            QCOMPARE(r.a->icon().isNull(), r.picture < 0);
            // The picture shown is the image list's picture of that index.
            if (r.picture >= 0) {
                const QImage shown = r.a->icon().pixmap(24, 24).toImage();
                QVERIFY(!shown.isNull());
                QCOMPARE(shown, ImageList1(r.picture).pixmap(24, 24).toImage());
            }
        }

        // The items by their captions, the accelerators' marks left out
        // (menusHaveAccelerators checks those).
        auto plain = [](const QAction* a) { return QString(a->text()).remove('&'); };
        auto items = [&plain](const QList<QAction*>& actions) {
            QStringList names;
            for (QAction* a : actions)
                names << (a->isSeparator() ? QString("-") : plain(a));
            return names.join('|');
        };
        QStringList menus;
        for (QAction* m : w.menuBar()->actions())
            menus << plain(m) + ": " + items(m->menu()->actions());
        QCOMPARE(menus, QStringList({
                            "Soubor: Export databáze|Import…|Načíst e-fakturu…|-|Tisk|-|Uložit kopii "
                            "knihy…|Obnovit ze zálohy…|-|Konec",
                            "Úpravy: Kopírovat záznam|-|Hledat|Hledat další|-|Přechod na záznam",
                            "Data: Nový záznam|Oprava záznamu|Smazat záznam|-|První záznam|Předchozí "
                            "záznam|Následující záznam|Poslední záznam",
                            "Nástroje: Nastavení prostředí|Změna knihy faktur",
                            "Nápověda: Podrobná nápověda|Ordovan - domovská stránka|-|O programu",
                        }));
        QMenu* tisk = named<QMenu>(w, "HMenu_Tisk");
        QCOMPARE(items(tisk->actions()),
                 QString("Základní přehled|Rozšířený přehled|Neuhrazené faktury|-|Přehled za období…"));
        QCOMPARE(
            items(named<QToolBar>(w, "ToolBar1")->actions()),
            QString("Konec|-|Tisk|-|Kopírovat záznam|Hledat|Hledat další|Přechod na záznam|-|Nový "
                    "záznam|Oprava záznamu|Smazat záznam|-|První záznam|Předchozí záznam|Následující "
                    "záznam|Poslední záznam|-|Nastavení prostředí|Změna knihy faktur|-|Podrobná nápověda"));
        auto* tbTisk = named<QToolButton>(w, "TB_Tisk");
        auto* pmenuTisk = named<QMenu>(w, "PMenu_Tisk");
        QCOMPARE(tbTisk->toolTip(), QString("Tisk"));
        QVERIFY(!pmenuTisk->isVisible());
        w.move(100, 40);
        QTest::mouseClick(tbTisk, Qt::LeftButton);
        QTRY_VERIFY(pmenuTisk->isVisible());
        // The style may nudge a menu by its frame of a pixel or two.
        QVERIFY((pmenuTisk->pos() - (w.frameGeometry().topLeft() + QPoint(30, 70))).manhattanLength() <= 4);
        pmenuTisk->close();
        QCOMPARE(items(pmenuTisk->actions()),
                 QString("Základní přehled|Rozšířený přehled|Neuhrazené faktury|-|Přehled za období…"));
        QCOMPARE(w.minimumSize(), QSize(820, 596));
        QCOMPARE(statusText(w, "La_CelkemPopiska"), QString("Celkem:"));
        QVERIFY(statusLabel(w, "La_TypProstredi")->font().bold() ||
                statusLabel(w, "La_TypProstredi")->styleSheet().contains("bold"));
    }

    // The menu bar and every menu give each item an Alt+letter key of its own
    // (one letter after "&", not repeated within the menu); the shortcuts stay.
    void menusHaveAccelerators() {
        TestFolder dir;
        MessageRecorder rec;
        THlavni w(dir.path());
        QList<QWidget*> menus{w.menuBar()};
        for (QMenu* m : w.findChildren<QMenu*>())
            menus.append(m);
        QCOMPARE(menus.size(), 1 + 7); // five menus, Tisk within Soubor, and the print button's menu
        for (QWidget* menu : menus) {
            QSet<QChar> letters;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator())
                    continue;
                const QString text = QString(a->text()).replace("&&", "");
                const qsizetype mark = text.indexOf('&');
                QVERIFY2(mark >= 0 && mark + 1 < text.size() && text.indexOf('&', mark + 1) < 0,
                         qPrintable(menu->objectName() + ": " + a->text()));
                const QChar letter = text[mark + 1].toLower();
                QVERIFY2(letter.isLetterOrNumber(), qPrintable(a->text()));
                QVERIFY2(!letters.contains(letter), qPrintable(menu->objectName() + ": " + a->text()));
                letters.insert(letter);
                QCOMPARE(QKeySequence::mnemonic(a->text()).isEmpty(), false);
            }
        }
        QCOMPARE(command(w, "Akce_KopirovatZaznam")->shortcut(), QKeySequence("Ctrl+C"));
        QCOMPARE(command(w, "Akce_Napoveda")->shortcut(), QKeySequence("F1"));
    }

    // Alt and a menu's letter open the menu; its item's letter runs the command.
    void acceleratorOpensMenuAndRunsCommand() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(3));
        MessageRecorder rec;
        THlavni w(dir.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QMenu* data = named<QMenu>(w, "HMenu_Data");
        QTest::keyClick(&w, Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(data->isVisible());
        QTest::keyClick(data, Qt::Key_L); // Poslední záznam
        QTRY_VERIFY(!data->isVisible());
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("3 z 3"));
    }

    // The book switch through the choice dialog and the book label.
    void bookSwitch() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(3));
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(modal::drive([&] { QTest::mouseClick(statusLabel(w, "La_TypProstredi"), Qt::LeftButton); },
                             [](QWidget* dlg) { dlg->findChild<QPushButton*>("Tl_Storno")->click(); }));
        QCOMPARE(w.records().table(), QString("FDosle"));
        QVERIFY(!QFile::exists(dir.file("Ordovan.ini")));

        QString caption;
        QVERIFY(modal::drive([&] { command(w, "Akce_ZmenaTabulkaDB")->trigger(); },
                             [&](QWidget* dlg) {
                                 caption = dlg->windowTitle();
                                 auto buttons = dlg->findChildren<QRadioButton*>();
                                 buttons[1]->click();
                                 dlg->findChild<QPushButton*>("Tl_Ok")->click();
                             }));
        QCOMPARE(caption, QString("Ordovan"));
        QCOMPARE(w.records().table(), QString("FOdeslane"));
        QCOMPARE(statusText(w, "La_TypProstredi"), QString("Odeslané faktury"));
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("0 z 0"));
        QCOMPARE(statusText(w, "La_Celkem"), QString("0,00 CZK"));
        QVERIFY(QString::fromLatin1(dir.read("Ordovan.ini")).contains("TypProstredi=1"));
    }
};

QTEST_MAIN(TestHlavni)
#include "tst_hlavni.moc"
