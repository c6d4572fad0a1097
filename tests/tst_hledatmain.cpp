#include "app/Hlavni.h"
#include "db/RecordSet.h"
#include "editing/BookModel.h"
#include "search/Hledat_f.h"
#include "settings/Settings.h"
#include "support/BookFile.h"
#include "support/MainWindowParts.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestFolder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

namespace {

BookRecord record(const QString& cislo, const QString& dodavatel) {
    BookRecord r;
    r.cislo = cislo;
    r.dodavatel = dodavatel;
    return r;
}

// Received book: four records; issued book: three. "Alfa" stands in both.
void prepareBooks(const TestFolder& dir, const QByteArray& ini = {}) {
    prepareProgramFolder(
        dir, {record("D1", "Alfa"), record("D2", "Beta"), record("D3", "alfa s.r.o."), record("D4", "Gama")},
        ini, {record("O1", "Delta"), record("O2", "Epsilon"), record("O3", "ALFA")});
}

// Clicks the choices in turn, then Ok.
void chooseBook(THlavni& w, QList<int> clicks) {
    QVERIFY(modal::drive([&] { command(w, "Akce_ZmenaTabulkaDB")->trigger(); },
                         [clicks](QWidget* dlg) {
                             for (int index : clicks)
                                 dlg->findChildren<QRadioButton*>()[index]->click();
                             dlg->findChild<QPushButton*>("Tl_Ok")->click();
                         }));
}

QString current(THlavni& w) {
    return w.records().value(Field::Cislo).toString();
}

} // namespace

class TestHledatMain : public QObject {
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia)); }

    // Ctrl+F: the window lists the grid's columns in their present order, searches the book behind it
    // and leaves the found record current; F3 then goes on without the window.
    void searchWindowThenFindNext() {
        TestFolder dir;
        prepareBooks(dir);
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(w.started());
        QVERIFY(!command(w, "Akce_HledatDalsi")->isEnabled()); // nothing searched yet in this run
        // A column dragged elsewhere: the list follows the grid.
        grid(w)->horizontalHeader()->moveSection(1, 0);
        QStringList columns;
        QVERIFY(modal::drive([&] { command(w, "Akce_Hledat")->trigger(); },
                             [&](QWidget* dlg) {
                                 auto* cbPole = dlg->findChild<QComboBox*>("Cb_Pole");
                                 for (int i = 0; i < cbPole->count(); ++i)
                                     columns.append(cbPole->itemText(i));
                                 cbPole->setCurrentIndex(0);
                                 auto* text = dlg->findChild<QComboBox*>("Cb_Retezec");
                                 QTest::keyClicks(text->lineEdit(), "ALFA");
                                 QTest::keyClick(text->lineEdit(), Qt::Key_Return);
                                 QCOMPARE(current(w), QString("D3")); // D1 was current and is skipped
                                 QTest::keyClick(text->lineEdit(), Qt::Key_Escape);
                             }));
        QCOMPARE(columns.size(), 9);
        QCOMPARE(columns[0], grid(w)->model()->headerData(1, Qt::Horizontal).toString());
        const THledParam param = *w.searchHost().param;
        QCOMPARE(param.SearchField, QString("Dodavatel_odberatel"));
        QCOMPARE(param.SearchText, QString("ALFA"));
        QCOMPARE(current(w), QString("D3"));
        QVERIFY(command(w, "Akce_HledatDalsi")->isEnabled());
        QCOMPARE(command(w, "Akce_HledatDalsi")->shortcut(), QKeySequence(Qt::Key_F3));
        QVERIFY(rec.boxes.isEmpty());

        command(w, "Akce_HledatDalsi")->trigger();
        QCOMPARE(rec.lastText(), QString("Hledaný výraz: ALFA nebyl nalezen."));
        QCOMPARE(current(w), QString("D4"));
        QCOMPARE(settings::readHistory(dir.file("Ordovan.ini")), QStringList({"ALFA"}));
    }

    // The switch leaves the search parameters: F3 searches the same column of the other book.
    void findNextAfterBookSwitch() {
        TestFolder dir;
        prepareBooks(dir);
        MessageRecorder rec;
        THlavni w(dir.path());
        // The parameters as the search window leaves them; the commands follow at the next move.
        *w.searchHost().param = {"Dodavatel_odberatel", "alfa", false};
        w.records().first();
        command(w, "Akce_HledatDalsi")->trigger();
        QCOMPARE(current(w), QString("D3"));
        chooseBook(w, {1});
        QCOMPARE(w.records().table(), QString("FOdeslane"));
        QCOMPARE(current(w), QString("O1"));
        QVERIFY(command(w, "Akce_HledatDalsi")->isEnabled());
        command(w, "Akce_HledatDalsi")->trigger();
        QCOMPARE(current(w), QString("O3"));
        QVERIFY(rec.boxes.isEmpty());
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("3 z 3"));
    }

    // "Na začátek" runs the first-record command; the next search examines the first record too, the
    // one after it goes on below the record found.
    void toStartThenSearchExaminesFirst() {
        TestFolder dir;
        prepareBooks(dir);
        MessageRecorder rec;
        THlavni w(dir.path());
        w.records().moveTo(2);
        QVERIFY(modal::drive(
            [&] { command(w, "Akce_Hledat")->trigger(); },
            [&](QWidget* dlg) {
                auto* text = dlg->findChild<QComboBox*>("Cb_Retezec");
                QTest::keyClicks(text->lineEdit(), "alfa");
                dlg->findChild<QComboBox*>("Cb_Pole")->setCurrentIndex(1);
                dlg->findChild<QCheckBox*>("Celevyrazy")->setChecked(true);
                QTest::mouseClick(dlg->findChild<QPushButton*>("Tl_HledatOdZacatku"), Qt::LeftButton);
                QCOMPARE(current(w), QString("D1"));
                QTest::mouseClick(dlg->findChild<QPushButton*>("Tl_HledatVyraz"), Qt::LeftButton);
                QCOMPARE(current(w), QString("D1"));
                QVERIFY(rec.boxes.isEmpty());
                QTest::mouseClick(dlg->findChild<QPushButton*>("Tl_HledatVyraz"), Qt::LeftButton);
                QCOMPARE(rec.lastText(), QString("Hledaný výraz: alfa nebyl nalezen."));
                QCOMPARE(current(w), QString("D4"));
                QTest::mouseClick(dlg->findChild<QPushButton*>("Tl_Zpet"), Qt::LeftButton);
                QCOMPARE(current(w), QString("D2"));
                dlg->findChild<QPushButton*>("Tl_Storno")->click();
            }));
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("2 z 4"));
        // F3 still goes on after the current record: D1 lies behind it.
        w.records().first();
        command(w, "Akce_HledatDalsi")->trigger();
        QCOMPARE(rec.lastText(), QString("Hledaný výraz: alfa nebyl nalezen."));
        QCOMPARE(rec.boxes.size(), 2);
    }

    // Only a real change of book is written; the choice survives in the file.
    void switchWritesOnlyRealChange() {
        TestFolder dir;
        prepareBooks(dir, "[Nastaveni]\r\nTypProstredi=0\r\n");
        const QByteArray before = dir.read("Ordovan.ini");
        MessageRecorder rec;
        THlavni w(dir.path());
        chooseBook(w, {1, 0}); // back to the current book, confirmed
        QCOMPARE(dir.read("Ordovan.ini"), before);
        QCOMPARE(w.records().table(), QString("FDosle"));
        chooseBook(w, {1});
        QCOMPARE(settings::readTINI(dir.file("Ordovan.ini")).TypProstredi, 1);
        QCOMPARE(statusText(w, "La_TypProstredi"), QString("Odeslané faktury"));
        chooseBook(w, {0});
        QCOMPARE(settings::readTINI(dir.file("Ordovan.ini")).TypProstredi, 0);
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("1 z 4"));
    }
};

QTEST_MAIN(TestHledatMain)
#include "tst_hledatmain.moc"
