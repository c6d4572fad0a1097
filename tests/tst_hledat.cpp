#include "search/Hledat_f.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "support/MessageRecorder.h"
#include "support/TestFolder.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// A book of one column standing in for the main window: the window's own
// behaviour is under test here, the scan has its own tests.
struct FakeBook {
    QStringList values{"alfa", "beta", "Alfa", "gama", "ALFA"};
    int pos = 1; // current record, from 0
    int firstCalls = 0;
    QList<QPair<QString, QString>> calls; // field, text
    QList<bool> fromCurrentCalls;         // whether each search began with the current record
    THledParam param;

    SearchHost host(const QString& iniPath) {
        SearchHost h;
        h.iniPath = iniPath;
        h.columns = {{"Číslo faktury", "Cislo"}, {"Dodavatel", "Dodavatel_odberatel"}, {"Celkem", "Celkem"}};
        h.param = &param;
        h.findInColumn = [this](const QString& field, const QString& text, bool whole, bool fromCurrent) {
            calls.append({field, text});
            fromCurrentCalls.append(fromCurrent);
            for (int i = fromCurrent ? pos : pos + 1; i < values.size(); ++i)
                if (whole ? values[i].compare(text, Qt::CaseInsensitive) == 0
                          : values[i].contains(text, Qt::CaseInsensitive)) {
                    pos = i;
                    return true;
                }
            pos = values.size() - 1;
            return false;
        };
        h.firstRecord = [this] {
            ++firstCalls;
            pos = 0;
        };
        h.bookmark = [this] { return qint64(pos + 100); };
        h.gotoBookmark = [this](qint64 b) { pos = int(b - 100); };
        return h;
    }
};

template <typename T> T* child(QWidget& w, const char* name) {
    return w.findChild<T*>(name);
}
QComboBox* retezec(QWidget& w) {
    return child<QComboBox>(w, "Cb_Retezec");
}

void typeInto(QWidget& w, const QString& text) {
    QLineEdit* e = retezec(w)->lineEdit();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(e, &press);
    }
}

QStringList items(QComboBox* c) {
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l.append(c->itemText(i));
    return l;
}

} // namespace

class TestHledat : public QObject {
    Q_OBJECT
private slots:
    void creation() {
        TestFolder dir;
        dir.write("Ordovan.ini", "[Seznam]\r\nPolozka1=abc\r\nPolozka2=none\r\nPolozka3=\r\nPolozka4=\xCF\xE1"
                                 "blice\r\n");
        FakeBook book;
        book.param.SearchField = "Dodavatel_odberatel";
        THledat w(book.host(settings::iniPath(dir.path())));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QString("Hledat"));
        QCOMPARE(w.size(), QSize(404, 154));
        QCOMPARE(items(retezec(w)), QStringList({"abc", "Ďáblice"}));
        QCOMPARE(retezec(w)->currentText(), QString());
        QCOMPARE(items(child<QComboBox>(w, "Cb_Pole")),
                 QStringList({"Číslo faktury", "Dodavatel", "Celkem"}));
        QCOMPARE(child<QComboBox>(w, "Cb_Pole")->currentIndex(), 1);
        QVERIFY(!child<QComboBox>(w, "Cb_Pole")->isEditable());
        QVERIFY(!child<QCheckBox>(w, "Celevyrazy")->isChecked());
        QVERIFY(!child<QPushButton>(w, "Tl_HledatOdZacatku")->isEnabled());
        QVERIFY(!child<QPushButton>(w, "Tl_HledatVyraz")->isEnabled());
        QVERIFY(child<QPushButton>(w, "Tl_HledatVyraz")->isDefault());
        QCOMPARE(child<QPushButton>(w, "Tl_Storno")->toolTip(), QString("Stornuje formulář Hledat"));
        QCOMPARE(w.StartBookmark, 101);
        QCOMPARE(QApplication::focusWidget(), retezec(w));
        // Tab order: the text box, the check box, then the buttons top to bottom, then the column list.
        QStringList order;
        QWidget* f = retezec(w);
        for (int i = 0; i < 6; ++i) {
            f = f->nextInFocusChain();
            while (f->focusPolicy() == Qt::NoFocus || f->focusProxy() || !f->objectName().size() ||
                   f == retezec(w)->lineEdit())
                f = f->nextInFocusChain();
            order.append(f->objectName());
        }
        QCOMPARE(order, QStringList({"Celevyrazy", "Tl_HledatOdZacatku", "Tl_HledatVyraz", "Tl_Zpet",
                                     "Tl_Storno", "Cb_Pole"}));
    }

    void columnPreselectionNeedsExactFieldName() {
        for (const QString& field : {QString("dodavatel_odberatel"), QString("Poznamka"), QString()}) {
            FakeBook book;
            book.param.SearchField = field;
            TestFolder dir;
            THledat w(book.host(settings::iniPath(dir.path())));
            QCOMPARE(child<QComboBox>(w, "Cb_Pole")->currentIndex(), 0);
        }
    }

    void typingOrPickingEnablesSearch() {
        for (bool pick : {false, true}) {
            TestFolder dir;
            dir.write("Ordovan.ini", "[Seznam]\r\nPolozka1=abc\r\n");
            FakeBook book;
            THledat w(book.host(settings::iniPath(dir.path())));
            w.show();
            if (pick) {
                QComboBox* c = retezec(w);
                QTest::keyClick(c, Qt::Key_Down, Qt::AltModifier);
                QTRY_VERIFY(c->view()->isVisible());
                QTest::keyClick(c->view(), Qt::Key_Return);
                QCOMPARE(c->currentText(), QString("abc"));
            } else {
                QTest::keyClicks(retezec(w)->lineEdit(), "a");
            }
            QVERIFY(child<QPushButton>(w, "Tl_HledatOdZacatku")->isEnabled());
            QVERIFY(child<QPushButton>(w, "Tl_HledatVyraz")->isEnabled());
            QTest::keyClick(retezec(w)->lineEdit(), Qt::Key_Backspace);
            QTest::keyClick(retezec(w)->lineEdit(), Qt::Key_Backspace);
            QTest::keyClick(retezec(w)->lineEdit(), Qt::Key_Backspace);
            QVERIFY(child<QPushButton>(w, "Tl_HledatVyraz")->isEnabled());
        }
    }

    // Enter searches, the window stays open; the next Hledat goes on from the match.
    void enterSearchesAndStaysOpen() {
        TestFolder dir;
        MessageRecorder rec;
        FakeBook book;
        THledat w(book.host(settings::iniPath(dir.path())));
        w.show();
        typeInto(w, "alfa");
        QTest::keyClick(retezec(w)->lineEdit(), Qt::Key_Return);
        QCOMPARE(book.pos, 2);
        QCOMPARE(book.calls.size(), 1);
        QVERIFY(w.isVisible());
        QTest::keyClick(retezec(w)->lineEdit(), Qt::Key_Enter);
        QCOMPARE(book.pos, 4);
        QCOMPARE(book.calls.size(), 2);
        QVERIFY(rec.boxes.isEmpty());
        QTest::mouseClick(child<QPushButton>(w, "Tl_HledatVyraz"), Qt::LeftButton);
        QCOMPARE(book.pos, 4);
        QCOMPARE(rec.lastText(), QString("Hledaný výraz: alfa nebyl nalezen."));
    }

    void emptyTextChangesNothing() {
        TestFolder dir;
        dir.write("Ordovan.ini", "[Seznam]\r\nPolozka1=abc\r\n");
        MessageRecorder rec;
        FakeBook book;
        book.param = {"Cislo", "x", true};
        THledat w(book.host(settings::iniPath(dir.path())));
        w.show();
        QTest::keyClicks(retezec(w)->lineEdit(), "a");
        QTest::keyClick(retezec(w)->lineEdit(), Qt::Key_Backspace);
        QTest::mouseClick(child<QPushButton>(w, "Tl_HledatVyraz"), Qt::LeftButton);
        QCOMPARE(rec.lastText(), QString("Není zadaný hledaný výraz ..."));
        QVERIFY(book.calls.isEmpty());
        QCOMPARE(book.param.SearchText, QString("x"));
        QCOMPARE(w.history(), QStringList({"abc"}));
    }

    // The column, the text and the check box become the last search's parameters.
    void searchSetsParametersAndHistory() {
        TestFolder dir;
        dir.write("Ordovan.ini", "[Seznam]\r\nPolozka1=x\r\nPolozka2=Abc\r\nPolozka3=y\r\n");
        MessageRecorder rec;
        FakeBook book;
        THledat w(book.host(settings::iniPath(dir.path())));
        w.show();
        child<QComboBox>(w, "Cb_Pole")->setCurrentIndex(2);
        QTest::mouseClick(child<QCheckBox>(w, "Celevyrazy"), Qt::LeftButton);
        typeInto(w, "abc");
        QTest::mouseClick(child<QPushButton>(w, "Tl_HledatVyraz"), Qt::LeftButton);
        QCOMPARE(book.param.SearchField, QString("Celkem"));
        QCOMPARE(book.param.SearchText, QString("abc"));
        QCOMPARE(book.param.WholeValue, true);
        QCOMPARE(book.calls, (QList<QPair<QString, QString>>{{"Celkem", "abc"}}));
        // The entry moves to the head and reads as typed; the history does not grow.
        QCOMPARE(items(retezec(w)), QStringList({"abc", "x", "y"}));
        QCOMPARE(retezec(w)->currentIndex(), 0);
        QCOMPARE(retezec(w)->currentText(), QString("abc"));
        // A text not found enters the history too.
        typeInto(w, "nic");
        QTest::mouseClick(child<QPushButton>(w, "Tl_HledatVyraz"), Qt::LeftButton);
        QCOMPARE(rec.lastText(), QString("Hledaný výraz: nic nebyl nalezen."));
        QCOMPARE(items(retezec(w)), QStringList({"nic", "abc", "x", "y"}));
        QTest::keyClick(retezec(w)->lineEdit(), Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QCOMPARE(settings::readHistory(dir.file("Ordovan.ini")), QStringList({"nic", "abc", "x", "y"}));
    }

    void historyKeepsTwentyTexts() {
        TestFolder dir;
        QByteArray ini = "[Seznam]\r\n";
        for (int n = 1; n <= 20; ++n)
            ini += "Polozka" + QByteArray::number(n) + "=t" + QByteArray::number(n) + "\r\n";
        dir.write("Ordovan.ini", ini);
        MessageRecorder rec;
        FakeBook book;
        THledat w(book.host(settings::iniPath(dir.path())));
        typeInto(w, "new");
        w.Tl_HledatVyrazClick();
        QCOMPARE(w.history().size(), 20);
        QCOMPARE(w.history().front(), QString("new"));
        QCOMPARE(w.history().back(), QString("t19"));
    }

    // "Zpět" returns to where the window opened, also after several searches; "Na začátek" only moves.
    void backAndToStart() {
        TestFolder dir;
        MessageRecorder rec;
        FakeBook book;
        THledat w(book.host(settings::iniPath(dir.path())));
        w.show();
        typeInto(w, "a");
        QTest::mouseClick(child<QPushButton>(w, "Tl_HledatVyraz"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(w, "Tl_HledatVyraz"), Qt::LeftButton);
        QCOMPARE(book.pos, 3);
        QTest::mouseClick(child<QPushButton>(w, "Tl_Zpet"), Qt::LeftButton);
        QCOMPARE(book.pos, 1);
        QTest::mouseClick(child<QPushButton>(w, "Tl_HledatOdZacatku"), Qt::LeftButton);
        QCOMPARE(book.pos, 0);
        QCOMPARE(book.firstCalls, 1);
        QCOMPARE(book.calls.size(), 2);
        QVERIFY(w.isVisible());
    }

    // Only the first search after "Na začátek" begins with the current (first) record; "Zpět" or a
    // search in between ends that.
    void toStartLetsTheNextSearchExamineTheFirstRecord() {
        TestFolder dir;
        MessageRecorder rec;
        FakeBook book;
        THledat w(book.host(settings::iniPath(dir.path())));
        w.show();
        typeInto(w, "alfa");
        auto click = [&](const char* name) {
            QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton);
        };
        click("Tl_HledatOdZacatku");
        click("Tl_HledatVyraz");
        QCOMPARE(book.pos, 0); // "alfa" is the first value
        click("Tl_HledatVyraz");
        QCOMPARE(book.pos, 2);
        click("Tl_HledatOdZacatku");
        click("Tl_Zpet");
        click("Tl_HledatVyraz");
        QCOMPARE(book.fromCurrentCalls, QList<bool>({true, false, false}));
        QVERIFY(rec.boxes.isEmpty());
    }

    // Enter on a focused button presses that button, not the default Hledat.
    void enterPressesTheFocusedButton_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("pos");
        QTest::addColumn<bool>("open");
        QTest::newRow("Na začátek") << "Tl_HledatOdZacatku" << 0 << true;
        QTest::newRow("Zpět") << "Tl_Zpet" << 1 << true;
        QTest::newRow("Storno") << "Tl_Storno" << 1 << false;
    }

    void enterPressesTheFocusedButton() {
        QFETCH(QString, button);
        QFETCH(int, pos);
        QFETCH(bool, open);
        TestFolder dir;
        MessageRecorder rec;
        FakeBook book;
        THledat w(book.host(settings::iniPath(dir.path())));
        w.show();
        typeInto(w, "alfa");
        auto* b = w.findChild<QPushButton*>(button);
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Return);
        QVERIFY(book.calls.isEmpty());
        QCOMPARE(book.pos, pos);
        QCOMPARE(w.isVisible(), open);
    }

    void closingWithoutHistoryWritesNothing() {
        TestFolder dir;
        FakeBook book;
        THledat w(book.host(settings::iniPath(dir.path())));
        w.show();
        QTest::mouseClick(child<QPushButton>(w, "Tl_Storno"), Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QVERIFY(!QFile::exists(dir.file("Ordovan.ini")));
    }

    // Any text reads back from the file as itself, or stays out of it when the file cannot hold it.
    void historyTextsReadBackAsThemselves() {
        const QStringList texts = {"a=b",
                                   "\"quoted\"",
                                   "'single'",
                                   "  leading",
                                   "trailing  ",
                                   "   ",
                                   "\"",
                                   "%_\\'",
                                   "Ďáblice",
                                   " none",
                                   "x\"y\"z",
                                   "'a\"",
                                   "[Seznam]",
                                   "€ 10",
                                   QString(2047, u'x'),
                                   " " + QString(2046, u'z')};
        const QStringList unstorable = {"Жук", "a\nb", QString(2048, u'y')};
        TestFolder dir;
        const QString path = dir.file("Ordovan.ini");
        settings::writeHistory(path, unstorable + texts.mid(0, 10) + QStringList{"none"} + texts.mid(10));
        const QStringList expected = texts;
        QCOMPARE(settings::readHistory(path), expected);
        QCOMPARE(IniFile(path).keys("Seznam").size(), 20);
    }
};

QTEST_MAIN(TestHledat)
#include "tst_hledat.moc"
