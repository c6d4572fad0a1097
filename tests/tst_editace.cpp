#include "app/Hlavni.h"
#include "base/Formats.h"
#include "base/Win1250.h"
#include "db/RecordSet.h"
#include "dialogs/ScreenFit.h"
#include "editing/BookModel.h"
#include "editing/DBEdit.h"
#include "editing/Editace_f.h"
#include "editing/SeznamPolozek_f.h"
#include "support/BookFile.h"
#include "support/MainWindowParts.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestFolder.h"

#include <QAction>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

// The main window's clock in the tests that set it: far from the system's day.
const QDate kClockToday(2031, 7, 14);

const QString kRefusedNumber = QStringLiteral("Kolonka \"Číslo\" musí být vyplněná!");
const QString kCloseQuestion = QStringLiteral(
    "Formulář je v režimu editace. Pokud byly hodnoty záznamu změněny, požadujete jejich uložení?");

BookRecord record(const QString& cislo, const QString& dodavatel = QString()) {
    BookRecord r;
    r.cislo = cislo;
    r.dodavatel = dodavatel;
    r.celkem = 10000;
    return r;
}

// The editing window on the main window's current record, shown without a
// modal loop so that the test can drive it.
struct Session {
    TestFolder dir;
    MessageRecorder rec;
    std::unique_ptr<THlavni> w;
    std::unique_ptr<TEditace> e;

    explicit Session(const QList<BookRecord>& records = {}, const QByteArray& ini = {},
                     const QString& table = "FDosle") {
        if (table == "FOdeslane")
            prepareProgramFolder(dir, {}, ini, records);
        else
            prepareProgramFolder(dir, records, ini);
        w = std::make_unique<THlavni>(dir.path());
    }
    RecordSet& ds() { return w->records(); }
    void fixClock() {
        w->setClock([] { return QDateTime(kClockToday, QTime(10, 0)); });
    }
    TEditace& open(bool newRecord) {
        if (newRecord)
            ds().append();
        e = std::make_unique<TEditace>(w->editaceHost(), w.get());
        e->setWindowTitle(newRecord ? "Nový záznam" : "Oprava záznamu");
        e->show();
        e->activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(e.get())); }();
        return *e;
    }
    int stored() {
        Statement st(w->connection().handle(), "SELECT count(*) FROM " + w->records().table());
        st.step();
        return int(st.int64(0));
    }
    QString storedText(const QString& column, const QString& where) {
        Statement st(w->connection().handle(),
                     QString("SELECT %1 FROM %2 WHERE Cislo = ?1").arg(column, w->records().table()));
        st.bind(0, where);
        return st.step() ? st.text(0) : QString("<none>");
    }
};

void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton);
}

// Types text as the keyboard would, Czech letters included.
void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// A date box opens the calendar when clicked: it is reached by the keyboard.
void typeDate(DBEdit* box, const QString& text) {
    box->setFocus(Qt::TabFocusReason);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    typeText(box, text);
}

void typeInto(DBEdit* box, const QString& text) {
    click(box);
    box->selectAll();
    typeText(box, text);
}

QPushButton* buttonOf(TEditace& e, const QString& name) {
    return e.findChild<QPushButton*>(name);
}

} // namespace

class TestEditace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia)); }

    void windowAsDesigned() {
        Session s({record("F1")});
        TEditace& e = s.open(false);
        QCOMPARE(e.size(), QSize(585, 354));
        QCOMPARE(e.windowTitle(), QString("Oprava záznamu"));
        QCOMPARE(QApplication::focusWidget(), e.DB_Cislo);
        struct B {
            const char* name;
            const char* caption;
            int tag;
            const char* hint;
            bool tabStop;
        };
        const B buttons[] = {
            {"Tl_AutoCislo", "...", -1, "Vloží automatické číslo", false},
            {"Tl_Ciselnik1", "...", 1, "Vyvolá seznam výrazů pro toto pole", false},
            {"Tl_Ciselnik2", "...", 2, "Vyvolá seznam výrazů pro toto pole", false},
            {"Tl_Ciselnik3", "...", 3, "Vyvolá seznam výrazů pro toto pole", false},
            {"Tl_DatumDnes1", "Dnes", -1, "Nastaví dnešní datum", false},
            {"Tl_DatumDnes3", "Dnes", -1, "Nastaví dnešní datum", false},
            {"Tl_Datum2MinusJedna", "- den", -1, "Vrátí datum o jeden den", false},
            {"Tl_Datum1PlusJedna", "+ den", 1, "Posune datum o jeden den", false},
            {"Tl_Datum3MinusTyden", "- týden", -7, "Vrátí datum o jeden týden", false},
            {"Tl_Datum2PlusTyden", "+ týden", 7, "Posune datum o jeden týden", false},
            {"Tl_Novy", "Nový", 0, "Nový záznam", true},
            {"Tl_Zpet", "<", 0, "Předcházející záznam", true},
            {"Tl_Vpred", ">", 0, "Následující záznam", true},
            {"Tl_Reset", "Reset", 0, "Obnoví vstupy (stornuje provedené změny v aktuálním záznamu)", true},
            {"Tl_Ok", "Ok", 0, "Potvrdí změny a zavře formulář", true},
            {"Tl_Storno", "Storno", 0, "Stornování formuláře bez provedení změn", true},
        };
        for (const B& b : buttons) {
            QPushButton* p = buttonOf(e, b.name);
            QVERIFY2(p, b.name);
            QCOMPARE(p->text(), QString(b.caption));
            QCOMPARE(p->property("tag").toInt(), b.tag);
            QCOMPARE(p->toolTip(), QString(b.hint));
            QCOMPARE(bool(p->focusPolicy() & Qt::TabFocus), b.tabStop);
            QVERIFY(!p->isDefault());
        }
        QCOMPARE(e.findChildren<QPushButton*>().size(), 4 + 15 + 6);
        QCOMPARE(e.DB_Cislo->maxLength(), 20);
        QCOMPARE(e.DB_Dodavatel_odberatel->maxLength(), 50);
        QCOMPARE(e.DB_Specifikace->maxLength(), 100);
        QCOMPARE(e.DB_VariabilniSymbol->maxLength(), 10);
        QCOMPARE(e.DB_Poznamka->maxLength(), 100);
        QCOMPARE(e.DB_Celkem->maxLength(), 32767);
        // The date boxes take typed dates too (typedDates).
        for (DBEdit* d : {e.DB_Datum1, e.DB_Datum2, e.DB_Datum3})
            QVERIFY(!d->isReadOnly());
        // Every label stands left of its box, right-aligned against it.
        for (QLabel* l : e.findChildren<QLabel*>()) {
            QVERIFY(l->alignment() & Qt::AlignRight);
            QCOMPARE(l->buddy()->y(), l->y());
            QVERIFY(l->geometry().right() < l->buddy()->x());
        }
        // Tab goes through the boxes and the bottom row, the small buttons left out.
        const QList<QWidget*> order = {e.DB_Cislo,       e.DB_Dodavatel_odberatel,
                                       e.DB_Specifikace, e.DB_VariabilniSymbol,
                                       e.DB_Celkem,      e.DB_Datum1,
                                       e.DB_Datum2,      e.DB_Datum3,
                                       e.DB_Poznamka,    e.Tl_Novy,
                                       e.Tl_Zpet,        e.Tl_Vpred,
                                       e.Tl_Reset,       e.Tl_Ok,
                                       e.Tl_Storno,      e.DB_Cislo};
        for (QWidget* expected : order) {
            QCOMPARE(QApplication::focusWidget(), expected);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QVERIFY(s.rec.boxes.isEmpty());
        QCOMPARE(s.ds().state(), DataSetState::Browse);
    }

    void labelsByBook_data() {
        QTest::addColumn<int>("book");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("received") << 0 << QStringList{"Číslo faktury",     "Dodavatel",    "Specifikace",
                                                      "Variabilní symbol", "Částka v EUR", "Přijato",
                                                      "Splatno",           "Zaplaceno",    "Poznámka"};
        QTest::newRow("issued") << 1 << QStringList{"Číslo faktury",     "Odběratel",    "Specifikace",
                                                    "Variabilní symbol", "Částka v EUR", "Datum vystavení",
                                                    "Datum splatnosti",  "Datum úhrady", "Poznámka"};
    }
    void labelsByBook() {
        QFETCH(int, book);
        QFETCH(QStringList, labels);
        Session s({},
                  QByteArray("[Nastaveni]\r\nMena=EUR\r\nTypProstredi=") + QByteArray::number(book) +
                      "\r\nPopiskaD1_FD=P\xF8ijato\r\nPopiskaD2_FD=Splatno\r\nPopiskaD3_FD=Zaplaceno\r\n");
        TEditace& e = s.open(true);
        const QList<QLabel*> shown = {e.La_Cislo,       e.La_Dodavatel_odberatel,
                                      e.La_Specifikace, e.La_VariabilniSymbol,
                                      e.La_Celkem,      e.La_Datum1,
                                      e.La_Datum2,      e.La_Datum3,
                                      e.La_Poznamka};
        QStringList texts;
        for (QLabel* l : shown)
            texts << l->text();
        QCOMPARE(texts, labels);
    }

    // The new-record command: the window opens on the appended record, Ok stores it.
    void newRecordStoredWithOk() {
        TestFolder dir;
        prepareProgramFolder(dir, {record("F1")});
        MessageRecorder rec;
        THlavni w(dir.path());
        QString caption;
        QString cislo, celkem, datum1, datum2;
        DataSetState state = DataSetState::Inactive;
        QVERIFY(modal::drive([&] { command(w, "Akce_Novy")->trigger(); },
                             [&](QWidget* modal) {
                                 auto* e = qobject_cast<TEditace*>(modal);
                                 QVERIFY(e);
                                 caption = e->windowTitle();
                                 state = w.records().state();
                                 cislo = e->DB_Cislo->text();
                                 celkem = e->DB_Celkem->text();
                                 datum1 = e->DB_Datum1->text();
                                 datum2 = e->DB_Datum2->text();
                                 QCOMPARE(QApplication::focusWidget(), e->DB_Cislo);
                                 typeText(e->DB_Cislo, "F2");
                                 QTest::keyClick(e->DB_Cislo, Qt::Key_Return);
                                 typeText(e->DB_Dodavatel_odberatel, "Čížek s.r.o.");
                                 typeInto(e->DB_Celkem, "1234,5");
                                 click(e->Tl_Ok);
                             }));
        QCOMPARE(caption, QString("Nový záznam"));
        QCOMPARE(state, DataSetState::Insert);
        QVERIFY(cislo.isEmpty());
        QCOMPARE(celkem, QString("0,00"));
        const QString today = QDate::currentDate().toString("d.M.yyyy");
        QCOMPARE(datum1, today);
        QCOMPARE(datum2, today);
        QVERIFY(rec.boxes.isEmpty());
        QCOMPARE(w.records().state(), DataSetState::Browse);
        QCOMPARE(w.records().recordCount(), 2);
        QCOMPARE(w.records().value(Field::Cislo).toString(), QString("F2"));
        QCOMPARE(w.records().value(Field::Dodavatel_odberatel).toString(), QString("Čížek s.r.o."));
        QCOMPARE(w.records().value(Field::Celkem).toLongLong(), 12345000);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // The edit-record command and a double click on the grid open the window on the current record.
    void editCommandAndDoubleClick() {
        TestFolder dir;
        prepareProgramFolder(dir, {record("F1"), record("F2")});
        MessageRecorder rec;
        THlavni w(dir.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QStringList seen;
        auto look = [&](QWidget* modal) {
            auto* e = qobject_cast<TEditace*>(modal);
            QVERIFY(e);
            seen << e->windowTitle() + "/" + e->DB_Cislo->text();
            QVERIFY(w.records().state() == DataSetState::Browse);
            click(e->Tl_Storno);
        };
        QVERIFY(modal::drive([&] { command(w, "Akce_Edit")->trigger(); }, look));
        grid(w)->setCurrentIndex(grid(w)->model()->index(1, 0));
        const QRect cell = grid(w)->visualRect(grid(w)->model()->index(1, 0));
        QVERIFY(modal::drive(
            [&] {
                QTest::mouseClick(grid(w)->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(grid(w)->viewport(), Qt::LeftButton, {}, cell.center());
            },
            look));
        QCOMPARE(seen, QStringList({"Oprava záznamu/F1", "Oprava záznamu/F2"}));
        QVERIFY(rec.boxes.isEmpty());
    }

    void refusedRecordStaysPending() {
        Session s;
        TEditace& e = s.open(true);
        typeText(e.DB_Specifikace, "Oprava střechy");
        click(e.Tl_Ok);
        QCOMPARE(s.rec.lastText(), kRefusedNumber);
        QVERIFY(e.isVisible());
        QCOMPARE(s.ds().state(), DataSetState::Insert);
        QCOMPARE(e.DB_Specifikace->text(), QString("Oprava střechy"));
        QCOMPARE(s.stored(), 0);
        // Nový on the empty number is refused in the same way: no second record.
        s.rec.boxes.clear();
        click(e.Tl_Novy);
        QCOMPARE(s.rec.boxes.size(), 1);
        QCOMPARE(s.rec.lastText(), kRefusedNumber);
        QCOMPARE(s.ds().recordCount(), 1);
        QCOMPARE(e.windowTitle(), QString("Nový záznam"));
        QCOMPARE(s.stored(), 0);
    }

    void novyStoresAndAppends() {
        Session s;
        TEditace& e = s.open(false);
        QCOMPARE(s.ds().recordCount(), 0);
        click(e.Tl_Novy);
        QCOMPARE(e.windowTitle(), QString("Nový záznam"));
        typeText(e.DB_Cislo, "N1");
        click(e.Tl_Novy);
        QCOMPARE(s.stored(), 1);
        QCOMPARE(s.ds().state(), DataSetState::Insert);
        QCOMPARE(s.ds().recordCount(), 2);
        QVERIFY(e.DB_Cislo->text().isEmpty());
    }

    void resetDuringInsertion() {
        Session s({record("F1")});
        TEditace& e = s.open(true);
        typeText(e.DB_Cislo, "F9");
        click(e.Tl_Reset);
        QCOMPARE(s.ds().state(), DataSetState::Browse);
        QCOMPARE(s.ds().recordCount(), 1);
        QCOMPARE(s.stored(), 1);
        QCOMPARE(e.DB_Cislo->text(), QString("F1"));
        QCOMPARE(e.windowTitle(), QString("Nový záznam"));
        QVERIFY(e.isVisible());
        // Reset of a changed record brings its stored values back.
        typeText(e.DB_Poznamka, "x");
        QCOMPARE(s.ds().state(), DataSetState::Edit);
        click(e.Tl_Reset);
        QCOMPARE(s.ds().state(), DataSetState::Browse);
        QVERIFY(e.DB_Poznamka->text().isEmpty());
        QVERIFY(s.rec.boxes.isEmpty());
    }

    void previousWhileInsertingDisabled() {
        Session s;
        TEditace& e = s.open(true);
        QVERIFY(!command(*s.w, "Akce_Vzad")->isEnabled());
        click(e.Tl_Zpet);
        QCOMPARE(s.ds().state(), DataSetState::Insert);
        QCOMPARE(e.windowTitle(), QString("Oprava záznamu"));
        QVERIFY(s.rec.boxes.isEmpty());
    }

    void arrowsMoveAndSettle() {
        Session s({record("F1"), record("F2"), record("F3")});
        s.ds().moveTo(2);
        TEditace& e = s.open(false);
        click(e.Tl_Vpred);
        QCOMPARE(e.DB_Cislo->text(), QString("F3"));
        click(e.Tl_Zpet);
        click(e.Tl_Zpet);
        QCOMPARE(e.DB_Cislo->text(), QString("F1"));
        QCOMPARE(e.windowTitle(), QString("Oprava záznamu"));
        // A changed record is stored by the move.
        typeInto(e.DB_Poznamka, "pozn");
        click(e.Tl_Vpred);
        QCOMPARE(s.storedText("Poznamka", "F1"), QString("pozn"));
        QCOMPARE(e.DB_Cislo->text(), QString("F2"));
        // A refused record stops the move and keeps the caption.
        e.setWindowTitle("Nový záznam");
        typeInto(e.DB_Cislo, "");
        QTest::keyClick(e.DB_Cislo, Qt::Key_Backspace);
        click(e.Tl_Vpred);
        QCOMPARE(s.rec.lastText(), kRefusedNumber);
        QCOMPARE(s.ds().state(), DataSetState::Edit);
        QCOMPARE(s.ds().recNo(), 2);
        QCOMPARE(e.windowTitle(), QString("Nový záznam"));
    }

    void closeQuestion_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("yes stores") << int(dialogy::Yes) << true << "Nová specifikace";
        QTest::newRow("no drops") << int(dialogy::No) << true << "";
        QTest::newRow("cancel stays") << int(dialogy::Cancel) << false << "";
    }
    void closeQuestion() {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(QString, stored);
        Session s({record("F1")});
        TEditace& e = s.open(false);
        typeText(e.DB_Specifikace, "Nová specifikace");
        s.rec.answers = {dialogy::Button(answer)};
        e.close();
        QCOMPARE(s.rec.boxes.size(), 1);
        QCOMPARE(s.rec.boxes[0].caption, QString("Pozor!"));
        QCOMPARE(s.rec.boxes[0].text, kCloseQuestion);
        QCOMPARE(s.rec.boxes[0].icon, dialogy::Icon::Question);
        QCOMPARE(s.rec.boxes[0].buttons,
                 QList<dialogy::Button>({dialogy::Yes, dialogy::No, dialogy::Cancel}));
        QCOMPARE(s.rec.boxes[0].defaultButton, dialogy::No);
        QCOMPARE(e.isVisible(), !closed);
        QCOMPARE(s.storedText("Specifikace", "F1"), stored);
        if (!closed) {
            QCOMPARE(e.DB_Specifikace->text(), QString("Nová specifikace"));
            QCOMPARE(s.ds().state(), DataSetState::Edit);
        } else {
            QCOMPARE(s.ds().state(), DataSetState::Browse);
        }
    }

    // Closed by its frame while the amount box holds no number: the question
    // comes (not the amount's refusal), No drops the change without a word,
    // Yes refuses the amount and keeps the window open.
    void closeQuestionWithAnAmountThatIsNoNumber_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("boxes");
        QTest::newRow("no drops") << int(dialogy::No) << true << 1;
        QTest::newRow("yes refuses") << int(dialogy::Yes) << false << 2;
    }
    void closeQuestionWithAnAmountThatIsNoNumber() {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(int, boxes);
        Session s({record("F1")});
        TEditace& e = s.open(false);
        typeInto(e.DB_Celkem, "12x");
        s.rec.answers = {dialogy::Button(answer)};
        e.close();
        QCOMPARE(s.rec.boxes.size(), boxes);
        QCOMPARE(s.rec.boxes[0].text, kCloseQuestion);
        QCOMPARE(e.isVisible(), !closed);
        QCOMPARE(s.storedText("Celkem", "F1"), QString("10000"));
        if (closed)
            QCOMPARE(s.ds().state(), DataSetState::Browse);
        else
            QVERIFY(s.rec.lastText().contains("není číslo"));
    }

    // A long date caption is shown whole: the labels take the longest
    // caption's width and the window grows by as much.
    void longCaptionsShownWhole() {
        Session s({record("F1")},
                  win1250::encode("[Nastaveni]\r\nPopiskaD1_FD=Datum uskutečnění zdanitelného plnění\r\n"));
        TEditace& e = s.open(false);
        QCOMPARE(e.La_Datum1->text(), QString("Datum uskutečnění zdanitelného plnění"));
        QVERIFY(e.La_Datum1->width() >= e.La_Datum1->fontMetrics().horizontalAdvance(e.La_Datum1->text()));
        QVERIFY(e.La_Datum1->geometry().right() < e.DB_Datum1->geometry().left());
        QVERIFY(e.width() > 585);
        // Everything still inside the window, the bottom row at its right edge.
        for (QWidget* child : e.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(child->geometry().right() < e.width(), qPrintable(child->objectName()));
        QCOMPARE(e.Tl_Storno->geometry().right(), e.width() - 8 - 1);
    }

    // A date can be typed: in full, without the year, or the day alone; an
    // impossible date is refused when the box is left; Datum3 can be emptied.
    void typedDates() {
        Session s({record("F1")});
        TEditace& e = s.open(false);
        const QDate today = QDate::currentDate();
        typeDate(e.DB_Datum1, "15.3.");
        QTest::keyClick(e.DB_Datum1, Qt::Key_Tab);
        QCOMPARE(s.ds().value(Field::Datum1).toDate(), QDate(today.year(), 3, 15));
        QCOMPARE(e.DB_Datum1->text(), QString("15.3.%1").arg(today.year()));
        typeDate(e.DB_Datum2, "31.2.2026");
        QTest::keyClick(e.DB_Datum2, Qt::Key_Tab);
        QTRY_COMPARE(s.rec.boxes.size(), 1);
        QVERIFY(s.rec.lastText().startsWith("„31.2.2026“ není platné datum."));
        QTRY_COMPARE(QApplication::focusWidget(), e.DB_Datum2);
        typeDate(e.DB_Datum2, "1.4.2026");
        typeDate(e.DB_Datum3, "20.3.2026");
        QTest::keyClick(e.DB_Datum3, Qt::Key_Tab);
        QCOMPARE(s.ds().value(Field::Datum3).toDate(), QDate(2026, 3, 20));
        typeDate(e.DB_Datum3, "");
        click(e.Tl_Ok);
        QVERIFY(!e.isVisible());
        QCOMPARE(s.storedText("Datum1", "F1"), QDate(today.year(), 3, 15).toString(Qt::ISODate));
        QCOMPARE(s.storedText("Datum2", "F1"), QString("2026-04-01"));
        QCOMPARE(s.storedText("Datum3", "F1"), QString(""));
        QCOMPARE(s.rec.boxes.size(), 1);
    }

    void closingWithoutChangesAsksNothing() {
        Session s({record("F1")});
        TEditace& e = s.open(false);
        const QPoint at = e.pos();
        QTest::keyClick(&e, Qt::Key_Escape);
        QVERIFY(!e.isVisible());
        QVERIFY(s.rec.boxes.isEmpty());
        QCOMPARE(s.w->editaceHost().place, at);
        // Storno after a change drops it without a question.
        TEditace& f = s.open(false);
        typeText(f.DB_Poznamka, "nic");
        click(f.Tl_Storno);
        QVERIFY(!f.isVisible());
        QVERIFY(s.rec.boxes.isEmpty());
        QCOMPARE(s.storedText("Poznamka", "F1"), QString(""));
    }

    // The window opens centred, or where it was last closed in this run when
    // places are remembered, and always whole on the screen's available area,
    // which may have shrunk or gained a panel since it was closed.
    void placement_data() {
        QTest::addColumn<bool>("ukladat");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("remembered");
        QTest::addColumn<QPoint>("expected"); // -1 for an edge: against the area's far edge
        const QRect screen(0, 0, 1024, 768);
        QTest::newRow("remembered") << true << screen << QPoint(30, 40) << QPoint(30, 40);
        QTest::newRow("past the right edge") << true << screen << QPoint(1014, 40) << QPoint(-1, 40);
        QTest::newRow("past the bottom edge") << true << screen << QPoint(30, 759) << QPoint(30, -1);
        QTest::newRow("left of and above the screen") << true << screen << QPoint(-500, -20) << QPoint(0, 0);
        QTest::newRow("under a top panel")
            << true << QRect(0, 30, 1024, 738) << QPoint(30, 0) << QPoint(30, 30);
        QTest::newRow("on a smaller screen than before")
            << true << QRect(0, 0, 683, 512) << QPoint(600, 400) << QPoint(-1, -1);
        QTest::newRow("centred without the option") << false << screen << QPoint(30, 40) << QPoint(-2, -2);
    }
    void placement() {
        QFETCH(bool, ukladat);
        QFETCH(QRect, area);
        QFETCH(QPoint, remembered);
        QFETCH(QPoint, expected);
        Session s({record("F1")});
        screenfit::setAvailableAreaForTests(area);
        EditaceHost host = s.w->editaceHost();
        host.placeRemembered = ukladat;
        host.place = remembered;
        TEditace e(host, s.w.get());
        screenfit::setAvailableAreaForTests(std::nullopt);
        const QSize outer = e.size() + screenfit::frameExtent(&e);
        const auto edge = [](int wanted, int start, int room, int size) {
            return wanted == -1 ? start + room - size : wanted == -2 ? start + (room - size) / 2 : wanted;
        };
        QCOMPARE(e.pos(), QPoint(edge(expected.x(), area.x(), area.width(), outer.width()),
                                 edge(expected.y(), area.y(), area.height(), outer.height())));
        QVERIFY(area.contains(QRect(e.pos(), outer)));
    }

    // Long date captions widen the window when it is shown: remembered near
    // the right edge, it still stays whole on the screen.
    void widenedWindowStaysOnScreen() {
        Session s({record("F1")},
                  win1250::encode("[Konfig]\r\nUkladatFrm=1\r\n[Nastaveni]\r\n"
                                  "PopiskaD1_FD=Datum doručení faktury do účtárny firmy\r\n"));
        const QRect area(0, 0, 1024, 768);
        screenfit::setAvailableAreaForTests(area);
        s.w->editaceHost().closedAt(QPoint(1024 - TEditace::kOuterSize.width(), 100));
        TEditace& e = s.open(false);
        screenfit::setAvailableAreaForTests(std::nullopt);
        QVERIFY(e.width() > TEditace::kClientSize.width());
        QVERIFY2(area.contains(QRect(e.pos(), e.size() + screenfit::frameExtent(&e))),
                 qPrintable(QString("%1,%2 %3").arg(e.x()).arg(e.y()).arg(e.width())));
    }

    void dateButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QDate>("before");
        QTest::addColumn<QDate>("after");
        const QDate d(2024, 3, 5);
        // An empty date starts from today by the main window's clock.
        QTest::newRow("+ den on empty") << "Tl_Datum3PlusJedna" << QDate() << kClockToday.addDays(1);
        QTest::newRow("- den on empty") << "Tl_Datum3MinusJedna" << QDate() << kClockToday.addDays(-1);
        QTest::newRow("+ týden on empty") << "Tl_Datum3PlusTyden" << QDate() << kClockToday.addDays(7);
        QTest::newRow("- týden on empty") << "Tl_Datum3MinusTyden" << QDate() << kClockToday.addDays(-7);
        QTest::newRow("- den") << "Tl_Datum3MinusJedna" << d << QDate(2024, 3, 4);
        QTest::newRow("+ týden over a month")
            << "Tl_Datum3PlusTyden" << QDate(2024, 2, 26) << QDate(2024, 3, 4);
        QTest::newRow("Dnes") << "Tl_DatumDnes3" << d << kClockToday;
    }
    void dateButtons() {
        QFETCH(QString, button);
        QFETCH(QDate, before);
        QFETCH(QDate, after);
        BookRecord r = record("F1");
        r.datum3 = before;
        Session s({r});
        s.fixClock();
        TEditace& e = s.open(false);
        click(buttonOf(e, button));
        QCOMPARE(s.ds().state(), DataSetState::Edit);
        QCOMPARE(s.ds().value(Field::Datum3).toDate(), after);
        QCOMPARE(e.DB_Datum3->text(), after.toString("d.M.yyyy"));
        // The other rows' buttons work on their own columns.
        click(buttonOf(e, "Tl_Datum1PlusTyden"));
        QCOMPARE(s.ds().value(Field::Datum1).toDate(), QDate(2024, 3, 12));
        click(buttonOf(e, "Tl_DatumDnes2"));
        QCOMPARE(s.ds().value(Field::Datum2).toDate(), kClockToday);
        QCOMPARE(s.ds().value(Field::Datum3).toDate(), after);
    }

    void calendarOnDateBox() {
        Session s({record("F1")});
        s.fixClock();
        TEditace& e = s.open(false);
        QDate shown;
        QVERIFY(modal::drive([&] { click(e.DB_Datum3); },
                             [&](QWidget* modal) {
                                 auto* cal = modal->findChild<QCalendarWidget*>("MonthCalendar1");
                                 QVERIFY(cal);
                                 shown = cal->selectedDate();
                                 modal->findChild<QPushButton*>("Tl_Storno")->click();
                             }));
        QTRY_VERIFY(shown.isValid());
        QCOMPARE(shown, kClockToday);
        QCOMPARE(s.ds().state(), DataSetState::Browse);
        // Today confirmed on an empty date is a date set.
        QVERIFY(modal::drive([&] { click(e.DB_Datum3); },
                             [&](QWidget* modal) {
                                 auto* ok = modal->findChild<QPushButton*>("Tl_Ok");
                                 ok->setEnabled(true); // as the first click in the calendar does
                                 ok->click();
                             }));
        QTRY_COMPARE(s.ds().value(Field::Datum3).toDate(), kClockToday);
        click(e.Tl_Reset);
        // A confirmed date lands in the column.
        QVERIFY(modal::drive([&] { click(e.DB_Datum1); },
                             [&](QWidget* modal) {
                                 auto* cal = modal->findChild<QCalendarWidget*>("MonthCalendar1");
                                 cal->setSelectedDate(QDate(2024, 5, 1));
                                 auto* ok = modal->findChild<QPushButton*>("Tl_Ok");
                                 ok->setEnabled(true); // as the first click in the calendar does
                                 ok->click();
                             }));
        QTRY_COMPARE(s.ds().value(Field::Datum1).toDate(), QDate(2024, 5, 1));
        QCOMPARE(s.ds().state(), DataSetState::Edit);
        QCOMPARE(e.DB_Datum1->text(), QString("1.5.2024"));
    }

    void autoNumber_data() {
        QTest::addColumn<int>("book");
        QTest::addColumn<QString>("expected");
        QTest::newRow("received") << 0 << "FD_2024008";
        QTest::newRow("issued") << 1 << "FO_2024008";
    }
    void autoNumber() {
        QFETCH(int, book);
        QFETCH(QString, expected);
        const QString table = book == 0 ? "FDosle" : "FOdeslane";
        Session s({record("X_2024007")},
                  QByteArray("[Nastaveni]\r\nTypProstredi=") + QByteArray::number(book) + "\r\n", table);
        TEditace& e = s.open(false);
        QCOMPARE(s.ds().state(), DataSetState::Browse);
        click(e.Tl_AutoCislo);
        QCOMPARE(s.ds().state(), DataSetState::Edit);
        QCOMPARE(e.DB_Cislo->text(), expected);
    }

    void amountThatIsNoNumber() {
        Session s({record("F1")});
        TEditace& e = s.open(false);
        typeInto(e.DB_Celkem, "12x");
        QTest::keyClick(e.DB_Celkem, Qt::Key_Tab);
        QTRY_COMPARE(s.rec.boxes.size(), 1);
        QVERIFY(s.rec.lastText().contains("12x"));
        QVERIFY(s.rec.lastText().contains("není číslo"));
        QTRY_COMPARE(QApplication::focusWidget(), e.DB_Celkem);
        QCOMPARE(s.ds().value(Field::Celkem).toLongLong(), 10000);
        // Ok refuses it as well and stores nothing.
        click(e.Tl_Ok);
        QTRY_COMPARE(s.rec.boxes.size(), 2);
        QVERIFY(e.isVisible());
        QCOMPARE(s.storedText("Celkem", "F1"), QString("10000"));
        // A number is taken, and shown grouped once the box is left.
        typeInto(e.DB_Celkem, "1234,5");
        QTest::keyClick(e.DB_Celkem, Qt::Key_Return);
        QCOMPARE(e.DB_Celkem->text(), QString("1\u00A0234,50"));
        click(e.DB_Celkem);
        QCOMPARE(e.DB_Celkem->text(), QString("1234,50"));
        QCOMPARE(s.rec.boxes.size(), 2);
    }

    // An amount beyond the largest a record holds is refused as too large, naming the largest.
    void amountTooLarge() {
        Session s({record("F1")});
        TEditace& e = s.open(false);
        typeInto(e.DB_Celkem, "123456789012345");
        QTest::keyClick(e.DB_Celkem, Qt::Key_Tab);
        QTRY_COMPARE(s.rec.boxes.size(), 1);
        QCOMPARE(s.rec.lastText(),
                 QString("Částka „123456789012345“ je příliš velká. Největší částka jednoho "
                         "záznamu je 99\u00A0999\u00A0999,99."));
        QCOMPARE(s.ds().value(Field::Celkem).toLongLong(), 10000);
    }

    void keys() {
        Session s({record("F1")});
        TEditace& e = s.open(false);
        click(e.DB_VariabilniSymbol);
        e.DB_VariabilniSymbol->selectAll();
        typeText(e.DB_VariabilniSymbol, "12a.3-");
        QTest::keyClick(e.DB_VariabilniSymbol, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(e.DB_VariabilniSymbol->text(), QString("12.3"));
        click(e.DB_Poznamka);
        QTest::keyClick(e.DB_Poznamka, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), e.Tl_Novy);
        QCOMPARE(s.ds().state(), DataSetState::Edit);
        QCOMPARE(s.ds().value(Field::VariabilniSymbol).toString(), QString("12.3"));
        // Pasted text longer than the column is cut to it.
        QGuiApplication::clipboard()->setText(QString(60, QChar(u'ž')));
        click(e.DB_Dodavatel_odberatel);
        QTest::keyClick(e.DB_Dodavatel_odberatel, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(e.DB_Dodavatel_odberatel->text(), QString(50, QChar(u'ž')));
        click(e.Tl_Ok);
        QVERIFY(!e.isVisible());
        QCOMPARE(s.storedText("Dodavatel_odberatel", "F1"), QString(50, QChar(u'ž')));
    }

    // The variable symbol takes by every way in only what typing lets
    // through: an edit that brings in anything else is refused whole.
    void variableSymbolEveryWayIn_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("Shift+Insert") << "Shift+Insert";
        QTest::newRow("menu paste") << "menu";
        QTest::newRow("drop") << "drop";
    }
    void variableSymbolEveryWayIn() {
        QFETCH(QString, way);
        BookRecord stored = record("F1");
        stored.vs = "VS-7"; // as another program may have stored it
        Session s({stored});
        TEditace& e = s.open(false);
        DBEdit* vs = e.DB_VariabilniSymbol;
        const auto bringIn = [&](const QString& text) {
            vs->setFocus();
            vs->end(false);
            if (way == "drop") {
                QMimeData mime;
                mime.setText(text);
                const QPoint end(vs->width() - 4, vs->height() / 2);
                QDragEnterEvent enter(end, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(vs, &enter);
                QDropEvent drop(end, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(vs, &drop);
                return;
            }
            QGuiApplication::clipboard()->setText(text);
            if (way == "menu")
                vs->paste(); // what the box's menu item runs
            else
                QTest::keyClick(vs, Qt::Key_Insert, Qt::ShiftModifier);
        };
        bringIn("12ab");
        QCOMPARE(vs->text(), QString("VS-7"));
        bringIn("-");
        QCOMPARE(vs->text(), QString("VS-7"));
        QCOMPARE(s.ds().state(), DataSetState::Browse); // nothing was edited
        bringIn("8.9");
        QCOMPARE(vs->text(), QString("VS-78.9"));
        // What was stored before can still be corrected by hand.
        vs->home(false);
        QTest::keyClick(vs, Qt::Key_Delete);
        QCOMPARE(vs->text(), QString("S-78.9"));
        click(e.Tl_Ok);
        QCOMPARE(s.storedText("VariabilniSymbol", "F1"), QString("S-78.9"));
    }

    // After Nový, typing goes to the first box the user fills: the number,
    // or the partner when the number was filled in automatically; the same
    // when the window opens on a new record.
    void newRecordFocus_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("box");
        QTest::newRow("number typed") << QByteArray() << "DB_Cislo";
        QTest::newRow("number automatic")
            << QByteArray("[Nastaveni]\r\nAutoCislo_FD=1\r\n") << "DB_Dodavatel_odberatel";
    }
    void newRecordFocus() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, box);
        Session s({record("F1")}, ini);
        TEditace& e = s.open(false);
        click(e.Tl_Novy);
        QCOMPARE(s.ds().state(), DataSetState::Insert);
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), box);
        typeText(QApplication::focusWidget(), "N2");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        Field field;
        QVERIFY(fieldByName(box.mid(3), &field));
        QCOMPARE(s.ds().value(field).toString(), QString("N2"));
        click(e.Tl_Storno);

        TEditace& opened = s.open(true);
        QCOMPARE(QApplication::focusWidget(), opened.findChild<DBEdit*>(box));
    }

    // A book is kept in hellers: a typed amount is rounded when its box is
    // left and shows so at once, so that the rows shown add up to the total shown.
    void typedAmountInHellers() {
        Session s;
        TEditace& e = s.open(true);
        typeText(e.DB_Cislo, "F1");
        typeInto(e.DB_Celkem, "10,555");
        QTest::keyClick(e.DB_Celkem, Qt::Key_Tab);
        QCOMPARE(e.DB_Celkem->text(), QString("10,56"));
        QCOMPARE(s.ds().value(Field::Celkem).toLongLong(), qlonglong(105600));
        click(e.Tl_Novy);
        typeText(e.DB_Cislo, "F2");
        typeInto(e.DB_Celkem, "10,555");
        click(e.Tl_Ok);
        QVERIFY(s.rec.boxes.isEmpty());

        QAbstractItemModel* rows = grid(*s.w)->model();
        const int column = BookModel::columnOfField(Field::Celkem);
        QStringList shown;
        qint64 sum = 0;
        for (int r = 0; r < rows->rowCount(); ++r) {
            shown << rows->index(r, column).data().toString();
            sum += formats::parseAmount(shown.last()).value_or(-1);
        }
        QCOMPARE(shown, QStringList({"10,56", "10,56"}));
        QCOMPARE(statusText(*s.w, "La_Celkem"), formats::totalText(sum, "CZK"));
        QCOMPARE(statusText(*s.w, "La_Celkem"), QString("21,12 CZK"));
    }

    // An amount with more decimals that another program stored stays as it
    // is when the record is corrected elsewhere, and shows and sums as stored.
    void storedAmountWithMoreDecimalsKept() {
        BookRecord stored = record("F1");
        stored.celkem = 105550;
        Session s({stored, record("F2")});
        QCOMPARE(statusText(*s.w, "La_Celkem"), QString("11,56 CZK")); // 10,555 + 1
        s.ds().first();
        TEditace& e = s.open(false);
        click(e.DB_Celkem);
        QTest::keyClick(e.DB_Celkem, Qt::Key_Tab);
        typeInto(e.DB_Poznamka, "x");
        click(e.Tl_Ok);
        QCOMPARE(s.storedText("Celkem", "F1"), QString("105550"));
        QCOMPARE(s.storedText("Poznamka", "F1"), QString("x"));
        QCOMPARE(statusText(*s.w, "La_Celkem"), QString("11,56 CZK"));
    }

    void pickerFillsTheColumn() {
        Session s({record("F1", "Alfa"), record("F2", "Beta")});
        TEditace& e = s.open(true);
        QString title;
        QVERIFY(modal::drive([&] { click(e.Tl_Ciselnik1); },
                             [&](QWidget* modal) {
                                 auto* p = qobject_cast<TSeznamPolozek*>(modal);
                                 QVERIFY(p);
                                 title = p->TableName + "." + p->ColumnName;
                                 const QRect r = p->DBGrid1->visualRect(p->DBGrid1->model()->index(1, 0));
                                 QTest::mouseClick(p->DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
                                 QTest::mouseDClick(p->DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
                             }));
        QCOMPARE(title, QString("FDosle.Dodavatel_odberatel"));
        QCOMPARE(e.DB_Dodavatel_odberatel->text(), QString("Beta"));
        // Storno in the picker changes nothing.
        QVERIFY(modal::drive([&] { click(e.Tl_Ciselnik2); },
                             [&](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); }));
        QVERIFY(e.DB_Specifikace->text().isEmpty());
        QCOMPARE(s.ds().state(), DataSetState::Insert);
    }

    // Control characters: one row per character. Neither pasting nor typing
    // brings one into a box; a record another program stored with one shows
    // a blank in its place, keeps it until the box is changed, and is stored
    // with the blank when it is.
    void controlCharactersRefused_data() {
        QTest::addColumn<QString>("c");
        QTest::newRow("TAB") << "\t";
        QTest::newRow("LF") << "\n";
        QTest::newRow("CR") << "\r";
        QTest::newRow("0x01") << "\x01";
        QTest::newRow("0x1F") << "\x1f";
        QTest::newRow("DEL") << "\x7f";
        QTest::newRow("C1 NEL") << "\u0085";
        QTest::newRow("line separator") << "\u2028";
        // They show a text in another order than it is stored: "\u202Eevil" shows as "live".
        QTest::newRow("right-to-left override") << "\u202E";
        QTest::newRow("left-to-right isolate") << "\u2066";
    }
    void controlCharactersRefused() {
        QFETCH(QString, c);
        BookRecord stored = record("F1");
        stored.specifikace = "x" + c + "y";
        Session s({stored});
        TEditace& e = s.open(false);
        QCOMPARE(e.DB_Specifikace->text(), QString("x y"));
        QCOMPARE(s.ds().state(), DataSetState::Browse);

        QGuiApplication::clipboard()->setText("1" + c + "2");
        e.DB_Poznamka->setFocus();
        e.DB_Poznamka->paste();
        QCOMPARE(e.DB_Poznamka->text(), QString());
        QCOMPARE(s.ds().state(), DataSetState::Browse); // nothing was edited
        typeText(e.DB_Poznamka, "1" + c + "2");
        QCOMPARE(e.DB_Poznamka->text(), QString("12"));
        // Into a box that holds a text, at the caret.
        e.DB_Poznamka->setCursorPosition(1);
        e.DB_Poznamka->paste();
        QCOMPARE(e.DB_Poznamka->text(), QString("12"));

        click(e.Tl_Ok);
        QVERIFY(s.rec.boxes.isEmpty());
        QCOMPARE(s.storedText("Poznamka", "F1"), QString("12"));
        QCOMPARE(s.storedText("Specifikace", "F1"), QString("x" + c + "y")); // not changed, not touched

        TEditace& again = s.open(false);
        again.DB_Specifikace->setFocus();
        again.DB_Specifikace->end(false);
        typeText(again.DB_Specifikace, "z");
        click(again.Tl_Ok);
        QCOMPARE(s.storedText("Specifikace", "F1"), QString("x yz"));
    }

    // The box says in Czech what happened; the engine's English words wait behind "Podrobnosti".
    void databaseErrorWhileStoring() {
        Session s({record("F1")});
        s.w->connection().exec("CREATE TRIGGER odmitnuti BEFORE INSERT ON FDosle "
                               "BEGIN SELECT RAISE(ABORT, 'rule odmitnuti failed'); END");
        TEditace& e = s.open(true);
        typeText(e.DB_Cislo, "F2");
        click(e.Tl_Ok);
        QCOMPARE(s.rec.boxes.size(), 1);
        QCOMPARE(s.rec.boxes[0].icon, dialogy::Icon::Error);
        QCOMPARE(s.rec.lastText(), QString("Záznam nesplňuje pravidla knihy a nebyl uložen."));
        QCOMPARE(s.rec.boxes[0].details, QString("rule odmitnuti failed"));
        QVERIFY(e.isVisible());
        QCOMPARE(s.ds().state(), DataSetState::Insert);
        QCOMPARE(e.DB_Cislo->text(), QString("F2"));
        QCOMPARE(s.stored(), 1);
    }
};

QTEST_MAIN(TestEditace)
#include "tst_editace.moc"
