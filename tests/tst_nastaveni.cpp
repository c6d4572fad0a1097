#include "settings/Nastaveni_f.h"
#include "settings/Settings.h"
#include "settings/SettingsFields.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/SettingsSample.h"
#include "support/TestFolder.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

namespace {

QLineEdit* edit(QWidget& w, const char* name) {
    return w.findChild<QLineEdit*>(name);
}
// The control of a flag: a check box, or the radio button that says yes.
QAbstractButton* flagButton(QWidget& w, const QString& key) {
    if (auto* box = w.findChild<QCheckBox*>("ChBox_" + key))
        return box;
    return w.findChild<QRadioButton*>("RB_" + key);
}

QPushButton* button(QWidget& w, const char* name) {
    return w.findChild<QPushButton*>(name);
}

// Types any text, one key event per character (QTest's key clicks take Latin-1 only).
void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Key names of a section in file order.
QStringList keysInOrder(const QByteArray& file, const QByteArray& section) {
    QStringList keys;
    bool in = false;
    for (const QByteArray& line : file.split('\n')) {
        const QByteArray t = line.trimmed();
        if (t.startsWith('['))
            in = t == '[' + section + ']';
        else if (in && t.contains('='))
            keys.append(QString::fromLatin1(t.left(t.indexOf('='))));
    }
    return keys;
}

TINI sample() {
    TINI t;
    t.NazevSubjektu = "Pekárna Šťastný";
    t.PSC = "1234567890"; // longer than the box takes: shown and kept whole
    t.Mena = "Kč";
    t.PopiskaD3_FO = "Zaplaceno";
    t.AutoCislo_FO = true;
    t.Prefix_FO = "ODE-";
    t.UkladatTabulkuDB = true;
    return t;
}

} // namespace

class TestNastaveni : public QObject {
    Q_OBJECT
private slots:
    void opensWithRecordValuesFirstPageAndOkDisabled() {
        TestFolder dir;
        TINI ini = sample();
        TNastaveni w(ini, settings::iniPath(dir.path()));
        QCOMPARE(w.windowTitle(), QString("Nastavení prostředí"));
        QCOMPARE(w.size(), QSize(411, 481));
        QCOMPARE(w.findChild<QTabWidget*>("PageControl1")->currentIndex(), 0);
        QCOMPARE(w.findChildren<QLineEdit*>().size(), 23);
        QVERIFY(!button(w, "Tl_Ok")->isEnabled());
        QCOMPARE(edit(w, "Ed_NazevSubjektu")->text(), QString("Pekárna Šťastný"));
        QCOMPARE(edit(w, "Ed_PSC")->text(), QString("1234567890"));
        QCOMPARE(edit(w, "Ed_Mena")->text(), QString("Kč"));
        QCOMPARE(edit(w, "Ed_PopiskaD1_FD")->text(), QString("Datum vystavení"));
        QCOMPARE(edit(w, "Ed_PopiskaD3_FO")->text(), QString("Zaplaceno"));
        QCOMPARE(edit(w, "Ed_Prefix_FD")->text(), QString("FD_"));
        QCOMPARE(edit(w, "Ed_Prefix_FO")->text(), QString("ODE-"));
        QVERIFY(!w.findChild<QCheckBox*>("ChBox_AutoCislo_FD")->isChecked());
        QVERIFY(w.findChild<QCheckBox*>("ChBox_AutoCislo_FO")->isChecked());
        QVERIFY(!w.findChild<QCheckBox*>("ChBox_UkladatFrm")->isChecked());
        QVERIFY(w.findChild<QCheckBox*>("ChBox_UkladatTabulkuDB")->isChecked());
    }

    // The window's own words as a Czech reader expects them.
    void wordsAreCzech() {
        TestFolder dir;
        TINI ini;
        TNastaveni w(ini, settings::iniPath(dir.path()));
        auto* pages = w.findChild<QTabWidget*>("PageControl1");
        QStringList titles;
        for (int i = 0; i < pages->count(); ++i)
            titles.append(pages->tabText(i));
        QCOMPARE(titles, QStringList({"Údaje uživatele", "Ostatní", "Konfigurace prostředí", "Databáze"}));
        QCOMPARE(w.findChild<QCheckBox*>("ChBox_UkladatFrm")->text(),
                 QString("Zapamatovat pozici a rozměr formuláře"));
        QCOMPARE(w.findChild<QGroupBox*>("Gb_Popisky_FD")->title(),
                 QString("Popisky kolonek s datem v knize došlých faktur"));
        QCOMPARE(w.findChild<QGroupBox*>("Gb_Popisky_FO")->title(),
                 QString("Popisky kolonek s datem v knize odeslaných faktur"));
        QCOMPARE(w.findChild<QLabel*>("La_Email")->text(), QString("E-mail"));
    }

    // The Databáze page names the place where the book file really is: beside the program, or the
    // user's data folder of an installed program; the full path is its hint.
    void bookFilePlaceIsTold() {
        TestFolder program;
        TestFolder data;
        struct Case {
            QString book;
            QString text;
        };
        const Case cases[] = {
            {program.file("Ordovan.mdb"), "Soubor vedle programu (výchozí)"},
            {data.file("Ordovan.mdb"), "Soubor v datové složce (výchozí)"},
        };
        for (const Case& c : cases) {
            TINI ini;
            EngineCopyHost host;
            host.bookFile = c.book;
            host.programDir = program.path();
            TNastaveni w(ini, settings::iniPath(program.path()), nullptr, host);
            auto* file = w.findChild<QRadioButton*>("RB_Soubor");
            QCOMPARE(file->text(), c.text);
            QCOMPARE(file->toolTip(), QDir::toNativeSeparators(c.book));
        }
    }

    // Every field through the window: it shows the record's values, and what
    // the user types and clicks over them reaches the record and the file,
    // field by field; the next window shows the new values.
    void everyFieldRoundTripsThroughTheWindow() {
        TestFolder dir;
        const QString path = settings::iniPath(dir.path());
        TINI ini = settingsample::record(0);
        QTabWidget* tabs = nullptr;
        // The page that holds a control comes to the front, as the user brings it.
        auto bringPage = [&tabs](QWidget* control) {
            for (QWidget* w = control; w; w = w->parentWidget())
                if (tabs->indexOf(w) >= 0)
                    tabs->setCurrentWidget(w);
        };
        {
            TNastaveni w(ini, path);
            w.show();
            tabs = w.findChild<QTabWidget*>("PageControl1");
            for (const settingsample::Field& f : settingsample::fields()) {
                const QString name = QString("Ed_") + f.key;
                if (f.text) {
                    QLineEdit* box = w.findChild<QLineEdit*>(name);
                    QVERIFY2(box, qPrintable(name));
                    QCOMPARE(box->text(), f.values[0]);
                    bringPage(box);
                    box->setFocus();
                    box->selectAll();
                    typeText(box, f.values[1]);
                    QCOMPARE(box->text(), f.values[1]);
                } else {
                    QAbstractButton* check = flagButton(w, f.key);
                    QVERIFY2(check, f.key);
                    QCOMPARE(check->isChecked(), f.flags[0]);
                    bringPage(check);
                    QTest::mouseClick(check, Qt::LeftButton);
                    QCOMPARE(check->isChecked(), f.flags[1]);
                }
            }
            QTest::mouseClick(button(w, "Tl_Ok"), Qt::LeftButton);
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        const TINI read = settings::readTINI(path);
        for (const settingsample::Field& f : settingsample::fields()) {
            QVERIFY2(settingsample::valueIn(ini, f) == settingsample::valueOf(f, 1), f.key);
            QVERIFY2(settingsample::valueIn(read, f) == settingsample::valueOf(f, 1), f.key);
        }
        // The book is not the window's to change.
        QCOMPARE(ini.TypProstredi, 1);
        QCOMPARE(read.TypProstredi, 0);

        TNastaveni again(ini, path);
        for (const settingsample::Field& f : settingsample::fields()) {
            if (f.text)
                QCOMPARE(again.findChild<QLineEdit*>(QString("Ed_") + f.key)->text(), f.values[1]);
            else
                QCOMPARE(flagButton(again, f.key)->isChecked(), f.flags[1]);
        }
    }

    // Typing and deleting again leaves Ok enabled; Ok then writes every key, in order, unchanged.
    void anyChangeEnablesOkAndOkWritesEveryKeyInOrder() {
        TestFolder dir;
        dir.write("Ordovan.ini", "[Nastaveni]\r\nTypProstredi=1\r\n[Seznam]\r\nPolozka1=abc\r\n");
        TINI ini = sample();
        ini.TypProstredi = 1;
        TNastaveni w(ini, settings::iniPath(dir.path()));
        w.show();
        QLineEdit* tel = edit(w, "Ed_Tel");
        QTest::keyClicks(tel, "x");
        QTest::keyClick(tel, Qt::Key_Backspace);
        QCOMPARE(tel->text(), QString());
        QVERIFY(button(w, "Tl_Ok")->isEnabled());
        QTest::mouseClick(button(w, "Tl_Ok"), Qt::LeftButton);
        QCOMPARE(w.result(), int(QDialog::Accepted));

        const QByteArray file = dir.read("Ordovan.ini");
        QCOMPARE(keysInOrder(file, "Nastaveni"),
                 QStringList({"TypProstredi", "NazevSubjektu", "OdpovednaOsoba",
                              "Ulice",        "PSC",           "Mesto",
                              "IC",           "DIC",           "Tel",
                              "Email",        "WWW",           "Mena",
                              "PopiskaD1_FD", "PopiskaD2_FD",  "PopiskaD3_FD",
                              "PopiskaD1_FO", "PopiskaD2_FO",  "PopiskaD3_FO",
                              "AutoCislo_FD", "Prefix_FD",     "AutoCislo_FO",
                              "Prefix_FO"}));
        QCOMPARE(keysInOrder(file, "Konfig"), QStringList({"UkladatFrm", "UkladatTabulkuDB"}));
        // The database's section, without a password among its keys.
        QCOMPARE(keysInOrder(file, "Databaze"),
                 QStringList({"PouzitServer", "Server", "Port", "Databaze", "Uzivatel"}));
        QCOMPARE(keysInOrder(file, "Seznam"), QStringList({"Polozka1"}));
        const TINI back = settings::readTINI(dir.file("Ordovan.ini"));
        const TINI want = sample();
        QCOMPARE(back.NazevSubjektu, want.NazevSubjektu);
        QCOMPARE(back.PSC, QString("1234567890"));
        QCOMPARE(back.Mena, QString("Kč"));
        QCOMPARE(back.PopiskaD3_FO, QString("Zaplaceno"));
        QCOMPARE(back.AutoCislo_FO, true);
        QCOMPARE(back.Prefix_FO, QString("ODE-"));
        QCOMPARE(back.UkladatTabulkuDB, true);
        QCOMPARE(back.TypProstredi, 1);
    }

    void checkBoxClickEnablesOk() {
        TestFolder dir;
        TINI ini;
        TNastaveni w(ini, settings::iniPath(dir.path()));
        w.show();
        QTest::mouseClick(w.findChild<QCheckBox*>("ChBox_UkladatFrm"), Qt::LeftButton);
        QVERIFY(button(w, "Tl_Ok")->isEnabled());
        QTest::mouseClick(button(w, "Tl_Ok"), Qt::LeftButton);
        QVERIFY(ini.UkladatFrm);
        QVERIFY(settings::readTINI(dir.file("Ordovan.ini")).UkladatFrm);
    }

    // Prefixes lose blanks and control characters at both ends; other texts stay as typed.
    void prefixesAreTrimmedOtherTextsNot() {
        TestFolder dir;
        TINI ini;
        TNastaveni w(ini, settings::iniPath(dir.path()));
        w.show();
        edit(w, "Ed_Prefix_FD")->clear();
        QTest::keyClicks(edit(w, "Ed_Prefix_FD"), "  FD_ ");
        edit(w, "Ed_Prefix_FO")->setText(QString("\tX") + QChar(1));
        edit(w, "Ed_NazevSubjektu")->clear();
        QTest::keyClicks(edit(w, "Ed_NazevSubjektu"), " Firma ");
        QTest::mouseClick(button(w, "Tl_Ok"), Qt::LeftButton);
        QCOMPARE(ini.Prefix_FD, QString("FD_"));
        QCOMPARE(ini.Prefix_FO, QString("X"));
        QCOMPARE(ini.NazevSubjektu, QString(" Firma "));
    }

    void inputLimits_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("limit");
        QTest::newRow("PSC") << "Ed_PSC" << 6;
        QTest::newRow("IC") << "Ed_IC" << 8;
        QTest::newRow("DIC") << "Ed_DIC" << 12;
        QTest::newRow("Mena") << "Ed_Mena" << 3;
        QTest::newRow("Prefix_FD") << "Ed_Prefix_FD" << 5;
        QTest::newRow("Prefix_FO") << "Ed_Prefix_FO" << 5;
        QTest::newRow("Ulice, as long as the file gives back") << "Ed_Ulice" << 2047;
    }
    // Typed and pasted input stops at the limit.
    void inputLimits() {
        QFETCH(QString, box);
        QFETCH(int, limit);
        TestFolder dir;
        TINI ini;
        TNastaveni w(ini, settings::iniPath(dir.path()));
        w.show();
        QLineEdit* e = edit(w, box.toLatin1().constData());
        const QString digits = QString("1234567890").repeated(4);
        e->clear();
        QTest::keyClicks(e, digits);
        QCOMPARE(e->text(), limit ? digits.left(limit) : digits);
        e->clear();
        QGuiApplication::clipboard()->setText(digits);
        e->setFocus();
        QTest::keySequence(e, QKeySequence::Paste);
        QCOMPARE(e->text(), limit ? digits.left(limit) : digits);
    }

    // Every text the window takes comes back whole from the file: the longest
    // one each box takes (a paste beyond it is cut) is what the next start reads.
    void longestValuesRoundTrip() {
        TestFolder dir;
        TINI ini;
        TNastaveni w(ini, settings::iniPath(dir.path()));
        w.show();
        QMap<QString, QString> typed;
        int n = 0;
        // The server's boxes take input once the server is chosen.
        w.findChild<QTabWidget*>("PageControl1")->setCurrentWidget(w.findChild<QWidget*>("Tab_Databaze"));
        QTest::mouseClick(w.findChild<QRadioButton*>("RB_PouzitServer"), Qt::LeftButton);
        for (const settings::SettingsField& f : settings::settingsFields()) {
            if (!f.inWindow || !f.text)
                continue;
            // Different for each field, Czech letters included, no blank to be trimmed.
            QString longer = (QString::number(++n) + QString::fromUtf8("žluťoučkýkůň")).repeated(300);
            if (f.key == "Port")
                longer = QString("65432").repeated(3); // a port box takes digits alone
            QLineEdit* e = edit(w, ("Ed_" + f.key).toLatin1().constData());
            e->clear();
            QGuiApplication::clipboard()->setText(longer);
            e->setFocus();
            QTest::keySequence(e, QKeySequence::Paste);
            QCOMPARE(e->text().size(), qsizetype(f.maxLength));
            typed[f.key] = e->text();
        }
        QCOMPARE(typed.size(), 23);
        QCOMPARE(typed["NazevSubjektu"].size(), 2047);
        QTest::mouseClick(button(w, "Tl_Ok"), Qt::LeftButton);
        const TINI back = settings::readTINI(dir.file("Ordovan.ini"));
        for (const settings::SettingsField& f : settings::settingsFields())
            if (f.inWindow && f.text)
                QCOMPARE(back.*f.text, f.trimmed ? typed[f.key].trimmed() : typed[f.key]);
    }

    // A value from the file longer than the limit is shown whole and can only shrink.
    void longerFileValueIsKeptAndOnlyShrinks() {
        TestFolder dir;
        TINI ini = sample(); // PSC "1234567890"
        TNastaveni w(ini, settings::iniPath(dir.path()));
        w.show();
        QLineEdit* psc = edit(w, "Ed_PSC");
        psc->setFocus();
        psc->end(false);
        QTest::keyClicks(psc, "X");
        QCOMPARE(psc->text(), QString("1234567890"));
        psc->setCursorPosition(2);
        QTest::keyClick(psc, Qt::Key_Delete);
        QCOMPARE(psc->text(), QString("124567890"));
        QCOMPARE(psc->cursorPosition(), 2);
        QTest::keyClicks(psc, "3");
        QCOMPARE(psc->text(), QString("124567890"));
        psc->setText("12");
        QTest::keyClicks(psc, "3456789");
        QCOMPARE(psc->text(), QString("123456"));
    }

    // The settings file is Windows-1250: what it cannot hold is refused at the box, not changed later.
    void charactersTheFileCannotHoldAreRefused() {
        TestFolder dir;
        TINI ini;
        TNastaveni w(ini, settings::iniPath(dir.path()));
        w.show();
        QLineEdit* e = edit(w, "Ed_Mesto");
        e->setFocus();
        typeText(e, "Žďár ");
        typeText(e, "Ж€");
        QCOMPARE(e->text(), QString::fromUtf8("Žďár €"));
        QGuiApplication::clipboard()->setText("a\r\nb");
        QTest::keySequence(e, QKeySequence::Paste);
        QGuiApplication::clipboard()->setText(QString::fromUtf8("x😀"));
        QTest::keySequence(e, QKeySequence::Paste);
        QCOMPARE(e->text(), QString::fromUtf8("Žďár €"));
        QTest::mouseClick(button(w, "Tl_Ok"), Qt::LeftButton);
        QCOMPARE(settings::readTINI(dir.file("Ordovan.ini")).Mesto, QString::fromUtf8("Žďár €"));
    }

    void stornoAndEscTouchNothing() {
        for (bool esc : {false, true}) {
            TestFolder dir;
            TINI ini = sample();
            TNastaveni w(ini, settings::iniPath(dir.path()));
            w.show();
            QTest::keyClicks(edit(w, "Ed_NazevSubjektu"), "zzz");
            QTest::mouseClick(w.findChild<QCheckBox*>("ChBox_UkladatFrm"), Qt::LeftButton);
            if (esc)
                QTest::keyClick(edit(w, "Ed_NazevSubjektu"), Qt::Key_Escape);
            else
                QTest::mouseClick(button(w, "Tl_Storno"), Qt::LeftButton);
            QCOMPARE(w.result(), int(QDialog::Rejected));
            QVERIFY(!w.isVisible());
            QCOMPARE(ini.NazevSubjektu, sample().NazevSubjektu);
            QCOMPARE(ini.UkladatFrm, false);
            QVERIFY(!QFile::exists(dir.file("Ordovan.ini")));
        }
    }

    void enterDoesNotPressOk() {
        TestFolder dir;
        TINI ini;
        TNastaveni w(ini, settings::iniPath(dir.path()));
        w.show();
        QLineEdit* e = edit(w, "Ed_Ulice");
        e->setFocus();
        typeText(e, "Hlavní 1");
        QTest::keyClick(e, Qt::Key_Return);
        QVERIFY(w.isVisible());
        QCOMPARE(ini.Ulice, QString());
        QVERIFY(!QFile::exists(dir.file("Ordovan.ini")));
    }

    // A refused write shows the error and leaves the window open with the new values in force.
    void refusedWriteShowsErrorAndStaysOpen() {
        TestFolder dir;
        MessageRecorder rec;
        TINI ini;
        const QString path = dir.path() + "missing/Ordovan.ini";
        TNastaveni w(ini, path);
        w.show();
        typeText(edit(w, "Ed_NazevSubjektu"), "Nová");
        QTest::mouseClick(button(w, "Tl_Ok"), Qt::LeftButton);
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.boxes[0].icon, dialogy::Icon::Error);
        QCOMPARE(rec.boxes[0].text, "Nastavení nelze uložit do souboru „" + QDir::toNativeSeparators(path) +
                                        "“: složka neexistuje.");
        QVERIFY(w.isVisible());
        QCOMPARE(ini.NazevSubjektu, QString("Nová"));
        QTest::mouseClick(button(w, "Tl_Storno"), Qt::LeftButton);
        QCOMPARE(ini.NazevSubjektu, QString("Nová"));
    }

    // A prefix written into the file by hand, so long that no automatic
    // number would fit after it: Ok says so and keeps the window open on it;
    // shortened, it is stored. Without automatic numbering it is not used.
    void prefixThatLeavesNoRoomIsRefused() {
        TestFolder dir;
        MessageRecorder rec;
        TINI ini;
        ini.AutoCislo_FO = true;
        ini.Prefix_FO = QString("P").repeated(2047);
        ini.Prefix_FD = QString("D").repeated(2047);
        const QString path = settings::iniPath(dir.path());
        TNastaveni w(ini, path);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        typeText(edit(w, "Ed_NazevSubjektu"), "Nová");
        QTest::mouseClick(button(w, "Tl_Ok"), Qt::LeftButton);
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(
            rec.boxes[0].text,
            "Prefix čísla odeslaných faktur je příliš dlouhý: má " + QLocale().toString(2047) +
                " znaků, smí mít nejvýše 13, aby se do čísla faktury (nejvýše 20 znaků) vešel ještě rok a "
                "pořadí. Zkraťte ho, nebo vypněte automatické vkládání čísla faktury.");
        QVERIFY(w.isVisible());
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(QApplication::focusWidget(), edit(w, "Ed_Prefix_FO"));
        edit(w, "Ed_Prefix_FO")->setText("P-2026-");
        QTest::mouseClick(button(w, "Tl_Ok"), Qt::LeftButton);
        QCOMPARE(rec.boxes.size(), 1);
        QVERIFY(!w.isVisible());
        QCOMPARE(settings::readTINI(path).Prefix_FO, QString("P-2026-"));
    }

    // The modal run tells whether the business name changed, letter case counting.
    void executeReportsNameChange() {
        struct Case {
            QString typed;
            bool ok;
            bool changed;
        };
        for (const Case& c : {Case{"Ordovan s.r.o.", true, false}, Case{"ORDOVAN s.r.o.", true, true},
                              Case{"", true, true}, Case{"Jiná", false, false}}) {
            TestFolder dir;
            TINI ini;
            ini.NazevSubjektu = "Ordovan s.r.o.";
            bool changed = !c.changed;
            QVERIFY(modal::drive(
                [&] { changed = TNastaveni::execute(ini, settings::iniPath(dir.path()), nullptr); },
                [&](QWidget* window) {
                    auto* w = qobject_cast<TNastaveni*>(window);
                    QVERIFY(w);
                    QLineEdit* e = edit(*w, "Ed_NazevSubjektu");
                    e->selectAll();
                    QTest::keyClick(e, Qt::Key_Delete);
                    typeText(e, c.typed);
                    QTest::mouseClick(button(*w, c.ok ? "Tl_Ok" : "Tl_Storno"), Qt::LeftButton);
                }));
            QCOMPARE(changed, c.changed);
            QCOMPARE(ini.NazevSubjektu, c.ok ? c.typed : QString("Ordovan s.r.o."));
        }
    }
};

QTEST_MAIN(TestNastaveni)
#include "tst_nastaveni.moc"
