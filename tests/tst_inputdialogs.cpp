#include "dialogs/InputDialogs.h"
#include "dialogs/PeriodDialog.h"
#include "support/MessageRecorder.h"

#include "base/Dialogy.h"
#include "dialogs/DesktopDialogs.h"
#include "support/ModalDriver.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

namespace {

QPushButton* ok(QDialog* d) {
    return d->findChild<QPushButton*>("Tl_Ok");
}
QPushButton* storno(QDialog* d) {
    return d->findChild<QPushButton*>("Tl_Storno");
}

} // namespace

class TestInputDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName("Ordovan"); }

    void numberDialogLooks() {
        int value = 5;
        QString prompt, caption;
        bool okEnabled = false;
        QString edText;
        QVERIFY(modal::drive([&] { QVERIFY(!InputNumberDialog(value, 1, 250, "", "")); },
                             [&](QDialog* d) {
                                 prompt = d->findChild<QLabel*>("La_Popiska")->text();
                                 caption = d->windowTitle();
                                 okEnabled = ok(d)->isEnabled();
                                 edText = d->findChild<QLineEdit*>("Ed_Cislo")->selectedText();
                                 QCOMPARE(d->findChild<QWidget*>("Shape1")->height(), 41);
                                 d->reject();
                             }));
        QCOMPARE(prompt, QString("Zadejte číslo v rozsahu od 1 do 250"));
        QCOMPARE(caption, QString("Ordovan"));
        QVERIFY(okEnabled);
        QCOMPARE(edText, QString("5")); // whole text selected: typing replaces it
        QCOMPARE(value, 5);
    }

    // Returns true only for Ok with a different number; typing goes through the key filter.
    void numberDialogContract_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("ups");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("value");
        QTest::newRow("ok unchanged") << 10 << 250 << "" << 0 << true << false << 10;
        QTest::newRow("typed another") << 10 << 250 << "200" << 0 << true << true << 200;
        QTest::newRow("letters are swallowed") << 10 << 250 << "2a0b" << 0 << true << true << 20;
        QTest::newRow("lone minus keeps the last value") << 10 << 250 << "-" << 0 << true << false << 10;
        QTest::newRow("storno") << 10 << 250 << "200" << 0 << false << false << 10;
        QTest::newRow("arrow stops at the maximum") << 249 << 250 << "" << 3 << true << true << 250;
        QTest::newRow("beyond 16 bits") << 10 << 1000000 << "900000" << 0 << true << true << 900000;
        // A keystroke the range refuses is not dropped: "300" does not become 30.
        QTest::newRow("beyond the maximum keeps the last value")
            << 10 << 250 << "300" << 0 << true << false << 10;
        QTest::newRow("12.5 keeps the last value") << 10 << 250 << "12.5" << 0 << true << false << 10;
    }

    void numberDialogContract() {
        QFETCH(int, start);
        QFETCH(int, max);
        QFETCH(QString, typed);
        QFETCH(int, ups);
        QFETCH(bool, accept);
        QFETCH(bool, result);
        QFETCH(int, value);
        int v = start;
        QVERIFY(
            modal::drive([&] { QCOMPARE(InputNumberDialog(v, 1, max, "Přejít na záznam ...", "x"), result); },
                         [&](QDialog* d) {
                             auto* edit = d->findChild<QLineEdit*>("Ed_Cislo");
                             if (!typed.isEmpty())
                                 QTest::keyClicks(edit, typed);
                             for (int i = 0; i < ups; ++i)
                                 QTest::keyClick(edit, Qt::Key_Up);
                             if (accept)
                                 QTest::keyClick(edit, Qt::Key_Return);
                             else
                                 storno(d)->click();
                         }));
        QCOMPARE(v, value);
    }

    // Neither the clipboard shortcuts nor the edit menu bring text around the filter.
    void numberDialogRefusesPastedText_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("letters") << "abc";
        QTest::newRow("exponent") << "1e9";
    }

    void numberDialogRefusesPastedText() {
        QFETCH(QString, clipboard);
        int v = 10;
        QString afterShortcut, afterMenu;
        QVERIFY(modal::drive([&] { QVERIFY(!InputNumberDialog(v, 1, 250, "", "")); },
                             [&](QDialog* d) {
                                 QApplication::clipboard()->setText(clipboard);
                                 auto* edit = d->findChild<QLineEdit*>("Ed_Cislo");
                                 QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                                 afterShortcut = edit->text();
                                 edit->selectAll();
                                 edit->paste(); // what the edit menu's Paste does
                                 afterMenu = edit->text();
                                 QTest::keyClick(edit, Qt::Key_Return);
                             }));
        QCOMPARE(afterShortcut, QString("10"));
        QCOMPARE(afterMenu, QString("10"));
        QCOMPARE(v, 10);
    }

    void numberKeyFilter_data() {
        QTest::addColumn<QChar>("key");
        QTest::addColumn<bool>("passes");
        QTest::newRow("backspace") << QChar(u'\b') << true;
        QTest::newRow("minus") << QChar(u'-') << true;
        QTest::newRow("full stop") << QChar(u'.') << true;
        QTest::newRow("digit") << QChar(u'7') << true;
        QTest::newRow("letter") << QChar(u'a') << false;
        QTest::newRow("comma") << QChar(u',') << false;
        QTest::newRow("ctrl+v") << QChar(u'\x16') << false;
    }

    void numberKeyFilter() {
        QFETCH(QChar, key);
        QFETCH(bool, passes);
        QChar k = key;
        NumberKeyFilter(nullptr, nullptr, k);
        QCOMPARE(k, passes ? key : QChar());
    }

    void dateDialog() {
        const QDate start(2024, 3, 1);
        QDate d = start;
        bool okAtStart = true;
        bool stillOpenAfterEnter = false;
        // Enter does nothing while Ok is disabled; a click in the calendar enables it.
        QVERIFY(modal::drive([&] { QVERIFY(PickDateDialog(d, "Datum")); },
                             [&](QDialog* dlg) {
                                 okAtStart = ok(dlg)->isEnabled();
                                 QTest::keyClick(dlg, Qt::Key_Return);
                                 stillOpenAfterEnter = dlg->isVisible();
                                 auto* cal = dlg->findChild<QCalendarWidget*>("MonthCalendar1");
                                 auto* view = cal->findChild<QTableView*>();
                                 QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                                   view->viewport()->rect().center());
                                 QVERIFY(ok(dlg)->isEnabled());
                                 ok(dlg)->click();
                             }));
        QVERIFY(!okAtStart);
        QVERIFY(stillOpenAfterEnter);
        QVERIFY(d != start);
        QCOMPARE(d.month(), 3);

        // The same date confirmed: false, unchanged. Esc: false.
        const QDate before = d;
        QVERIFY(modal::drive([&] { QVERIFY(!PickDateDialog(d, "Datum")); },
                             [&](QDialog* dlg) {
                                 auto* cal = dlg->findChild<QCalendarWidget*>("MonthCalendar1");
                                 auto* view = cal->findChild<QTableView*>();
                                 QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                                   view->viewport()->rect().center());
                                 cal->setSelectedDate(before);
                                 ok(dlg)->click();
                             }));
        QCOMPARE(d, before);
        QVERIFY(modal::drive([&] { QVERIFY(!PickDateDialog(d, "")); },
                             [&](QDialog* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); }));
        QCOMPARE(d, before);
    }

    // In the calendar, Enter (the keypad's too) confirms as Ok does, once Ok
    // is enabled; before that it does nothing.
    void dateDialogEnter_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    void dateDialogEnter() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        const auto press = [&] {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        };
        QDate d(2024, 3, 1);
        bool openAfterEnter = false;
        QDate picked;
        QVERIFY(modal::drive([&] { QVERIFY(PickDateDialog(d, "Datum")); },
                             [&](QDialog* dlg) {
                                 auto* cal = dlg->findChild<QCalendarWidget*>("MonthCalendar1");
                                 QVERIFY(cal->isAncestorOf(QApplication::focusWidget()));
                                 press();
                                 openAfterEnter = dlg->isVisible();
                                 auto* view = cal->findChild<QTableView*>();
                                 QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                                   view->viewport()->rect().center());
                                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
                                 picked = cal->selectedDate();
                                 press();
                             }));
        QVERIFY(openAfterEnter);
        QCOMPARE(d, picked);
        QCOMPARE(d.month(), 3);
    }

    // The period dialog: the book's captions, a quick choice filling both
    // days, a period that ends before it starts refused with the dialog left
    // open, and the choice handed back only on Ok.
    void periodDialog() {
        MessageRecorder rec;
        const QDate today(2026, 2, 10);
        PeriodChoice choice;
        QStringList captions;
        QVERIFY(modal::drive(
            [&] {
                QVERIFY(PeriodDialog(choice, {"Vystaveno", "Splatno", "Uhrazeno"}, today));
            },
            [&](QDialog* dlg) {
                auto* field = dlg->findChild<QComboBox*>("Cb_Datum");
                for (int i = 0; i < field->count(); ++i)
                    captions << field->itemText(i);
                auto* from = dlg->findChild<QDateEdit*>("Ed_Od");
                auto* to = dlg->findChild<QDateEdit*>("Ed_Do");
                QCOMPARE(from->date(), QDate(2026, 2, 1));
                QCOMPARE(to->date(), QDate(2026, 2, 28));
                field->setCurrentIndex(1);
                dlg->findChild<QPushButton*>("Tl_Rychle4")->click(); // last quarter
                QCOMPARE(from->date(), QDate(2025, 10, 1));
                QCOMPARE(to->date(), QDate(2025, 12, 31));
                from->setDate(QDate(2026, 1, 1));
                ok(dlg)->click();
                QVERIFY(dlg->isVisible());
                QCOMPARE(rec.lastText(), QString("Datum „Od“ nesmí být pozdější než datum „Do“."));
                to->setDate(QDate(2026, 1, 1));
                dlg->findChild<QRadioButton*>("RB_Prehled3")->click();
                ok(dlg)->click();
            }));
        QCOMPARE(captions, (QStringList{"Vystaveno", "Splatno", "Uhrazeno"}));
        QCOMPARE(choice.dateField, 2);
        QCOMPARE(choice.range, (DateRange{QDate(2026, 1, 1), QDate(2026, 1, 1)}));
        QCOMPARE(choice.report, 3);
        // Storno leaves the choice as it was; the next time starts from it.
        QVERIFY(modal::drive(
            [&] {
                QVERIFY(!PeriodDialog(choice, {"A", "B", "C"}, today));
            },
            [&](QDialog* dlg) {
                QCOMPARE(dlg->findChild<QDateEdit*>("Ed_Do")->date(), QDate(2026, 1, 1));
                QVERIFY(dlg->findChild<QRadioButton*>("RB_Prehled3")->isChecked());
                dlg->findChild<QPushButton*>("Tl_Rychle6")->click();
                dlg->findChild<QPushButton*>("Tl_Storno")->click();
            }));
        QCOMPARE(choice.range, (DateRange{QDate(2026, 1, 1), QDate(2026, 1, 1)}));
        QCOMPARE(rec.boxes.size(), 1);
    }

    void choiceDialog() {
        const QStringList items{"Kniha došlých faktur", "Kniha odeslaných faktur"};
        int index = 0;
        int clientHeight = 0;
        bool okAtStart = true;
        QString title;
        QVERIFY(modal::drive([&] { QVERIFY(ChoiceDialog(items, index, "", "Vyberte knihu faktur")); },
                             [&](QDialog* dlg) {
                                 clientHeight = dlg->height();
                                 okAtStart = ok(dlg)->isEnabled();
                                 auto* group = dlg->findChild<QGroupBox*>("RadioGroup1");
                                 title = group->title();
                                 // At least the designed 57; taller when the style's title needs it,
                                 // and the window grows with it.
                                 QVERIFY(group->height() >= 57);
                                 QCOMPARE(dlg->height(), group->height() + 58);
                                 // The items lie below the frame's title line, inside the group.
                                 QStyleOptionGroupBox option;
                                 option.initFrom(group);
                                 option.text = group->title();
                                 option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
                                 const QRect contents = group->style()->subControlRect(
                                     QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, group);
                                 for (QRadioButton* rb : group->findChildren<QRadioButton*>())
                                     QVERIFY2(contents.contains(rb->geometry()), qPrintable(rb->text()));
                                 // Ok and Storno do not touch, and both lie inside the window.
                                 QVERIFY(ok(dlg)->geometry().right() + 4 < storno(dlg)->geometry().left());
                                 QVERIFY(storno(dlg)->geometry().right() < dlg->width());
                                 QTest::keyClick(dlg, Qt::Key_Return); // Ok is disabled: nothing happens
                                 dlg->findChildren<QRadioButton*>()[1]->click();
                                 ok(dlg)->click();
                             }));
        QCOMPARE(index, 1);
        QVERIFY(clientHeight >= 115);
        QVERIFY(!okAtStart);
        QCOMPARE(title, QString("Vyberte knihu faktur"));

        // The other item, then back: false.
        QVERIFY(modal::drive([&] { QVERIFY(!ChoiceDialog(items, index, "", "x")); },
                             [&](QDialog* dlg) {
                                 dlg->findChildren<QRadioButton*>()[0]->click();
                                 dlg->findChildren<QRadioButton*>()[1]->click();
                                 ok(dlg)->click();
                             }));
        QCOMPARE(index, 1);
        QVERIFY(modal::drive([&] { QVERIFY(!ChoiceDialog(items, index, "", "x")); },
                             [&](QDialog* dlg) {
                                 dlg->findChildren<QRadioButton*>()[0]->click();
                                 storno(dlg)->click();
                             }));
        QCOMPARE(index, 1);
    }

    // An error's details (the engine's words) stay out of the box's text, behind its "Podrobnosti"
    // button; a box without details has no such button.
    void errorBoxKeepsDetailsBehindPodrobnosti() {
        dialogy::installDesktopDialogs();
        const QString czech = "Knihu právě používá jiný program. Zkuste to prosím znovu.";
        QString text, detailed, before, after;
        bool shownBefore = true, shownAfter = false;
        QVERIFY(modal::drive([&] { dialogy::ErrorBox(czech, "database is locked"); },
                             [&](QWidget* window) {
                                 auto* box = qobject_cast<QMessageBox*>(window);
                                 QVERIFY(box);
                                 text = box->text();
                                 detailed = box->detailedText();
                                 auto* details = box->findChild<QPushButton*>("Tl_Podrobnosti");
                                 QVERIFY(details);
                                 auto* words = box->findChild<QTextEdit*>();
                                 QVERIFY(words);
                                 before = details->text();
                                 shownBefore = words->isVisible();
                                 details->click();
                                 QTRY_VERIFY(!details->text().contains("Details"));
                                 after = details->text();
                                 shownAfter = words->isVisible() &&
                                              words->toPlainText() == QString("database is locked");
                                 for (QPushButton* b : box->findChildren<QPushButton*>())
                                     if (b->text() == QString("OK"))
                                         b->click();
                             }));
        QCOMPARE(text, czech);
        QCOMPARE(detailed, QString("database is locked"));
        QCOMPARE(before, QString("Podrobnosti"));
        QVERIFY(!shownBefore);
        QCOMPARE(after, QString("Skrýt podrobnosti"));
        QVERIFY(shownAfter);

        bool hasDetails = true;
        QVERIFY(modal::drive([&] { dialogy::ErrorBox(czech); },
                             [&](QWidget* window) {
                                 auto* box = qobject_cast<QMessageBox*>(window);
                                 QVERIFY(box);
                                 hasDetails = box->findChild<QPushButton*>("Tl_Podrobnosti") ||
                                              !box->detailedText().isEmpty();
                                 QTest::keyClick(box, Qt::Key_Return);
                             }));
        QVERIFY(!hasDetails);
    }

    // The desktop's question box: Ano and Ne by their letters, alone or with
    // Alt; No stays the default, Esc is Storno.
    void questionBoxLetters_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("answer");
        QTest::newRow("A") << int(Qt::Key_A) << int(Qt::NoModifier) << 6;
        QTest::newRow("N") << int(Qt::Key_N) << int(Qt::NoModifier) << 7;
        QTest::newRow("Alt+A") << int(Qt::Key_A) << int(Qt::AltModifier) << 6;
        QTest::newRow("Alt+N") << int(Qt::Key_N) << int(Qt::AltModifier) << 7;
        QTest::newRow("Enter: the default") << int(Qt::Key_Return) << int(Qt::NoModifier) << 7;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << 2;
    }

    void questionBoxLetters() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, answer);
        dialogy::installDesktopDialogs();
        QString defaultText;
        int answered = -1;
        QVERIFY(modal::drive([&] { answered = AskBox("Pozor!", "Uložit změny?", 3); },
                             [&](QWidget* window) {
                                 auto* box = qobject_cast<QMessageBox*>(window);
                                 QVERIFY(box);
                                 defaultText = box->defaultButton()->text();
                                 // Alt and a letter is a shortcut: it reaches the active window only.
                                 box->activateWindow();
                                 QVERIFY(QTest::qWaitForWindowActive(box));
                                 QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
                             }));
        QCOMPARE(answered, answer);
        QCOMPARE(defaultText, QString("&Ne"));
    }

    void enableOkButton() {
        QDialog d;
        auto* b = new QPushButton(&d);
        b->setObjectName("Tl_Ok");
        b->setEnabled(false);
        auto* other = new QPushButton(&d);
        other->setEnabled(false);
        EnableOkButton(&d, nullptr);
        QVERIFY(b->isEnabled());
        QVERIFY(!other->isEnabled());
    }
};

QTEST_MAIN(TestInputDialogs)
#include "tst_inputdialogs.moc"
