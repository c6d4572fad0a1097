#include "app/Hlavni.h"
#include "app/OrdovanApplication.h"
#include "base/AppError.h"
#include "db/RecordSet.h"
#include "settings/IniFile.h"
#include "support/BookFile.h"
#include "support/MainWindowParts.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestFolder.h"

#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// From now on the settings file cannot be written: a folder stands in its place.
void blockSettingsFile(const TestFolder& dir) {
    QFile::remove(dir.file("Ordovan.ini"));
    QDir(dir.path()).mkdir("Ordovan.ini");
}

void checkWriteRefused(const MessageRecorder& rec, const TestFolder& dir) {
    QCOMPARE(rec.boxes.size(), 1);
    QCOMPARE(rec.boxes[0].caption, QString("Ordovan"));
    QCOMPARE(rec.boxes[0].icon, dialogy::Icon::Error);
    QCOMPARE(rec.boxes[0].text, "Nastavení nelze uložit do souboru „" +
                                    QDir::toNativeSeparators(dir.file("Ordovan.ini")) +
                                    "“: na místě souboru je složka.");
}

} // namespace

// An error that escapes an event handler is shown and the program goes on.
class TestErrorReport : public QObject {
    Q_OBJECT
private slots:
    void escapedErrorIsShownAndProgramGoesOn() {
        QCoreApplication::setApplicationName("Ordovan");
        MessageRecorder rec;
        TestFolder dir;
        QPushButton button;
        int clicks = 0;
        connect(&button, &QPushButton::clicked, this, [&] {
            ++clicks;
            IniFile f(dir.file("missing/Ordovan.ini"));
            f.writeString("Nastaveni", "TypProstredi", "1");
            f.save();
        });
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        QCOMPARE(rec.boxes.size(), 2);
        QCOMPARE(rec.boxes[0].caption, QString("Ordovan"));
        QCOMPARE(rec.boxes[0].icon, dialogy::Icon::Error);
        QCOMPARE(rec.boxes[0].text, "Nastavení nelze uložit do souboru „" + dir.file("missing/Ordovan.ini") +
                                        "“: složka neexistuje.");
    }

    // The application object also names the program and its desktop entry,
    // and gives every window the program's picture as its icon.
    void identity() {
        QCOMPARE(QCoreApplication::applicationName(), QString("Ordovan"));
        QCOMPARE(QGuiApplication::desktopFileName(), QString("ordovan"));
        const QImage icon = QApplication::windowIcon().pixmap(64, 64).toImage();
        QCOMPARE(icon.size(), QSize(64, 64));
        QCOMPARE(qAlpha(icon.pixel(1, 1)), 0); // outside the book
        const QRgb cover = icon.pixel(51, 30); // right of the invoice on the blue cover
        QCOMPARE(qAlpha(cover), 255);
        QVERIFY(qBlue(cover) > qRed(cover) + 60);
        const QRgb sheet = icon.pixel(30, 38); // the invoice, between its rows
        QVERIFY(qRed(sheet) > 240 && qGreen(sheet) > 240 && qBlue(sheet) > 240);
    }

    // Closing with both remembering options on, when the settings file cannot
    // be written: the user is told, and the program still ends.
    void settingsFileRefusedAtClose() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(2), "[Konfig]\r\nUkladatFrm=1\r\nUkladatTabulkuDB=1\r\n");
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(w.started());
        w.show();
        blockSettingsFile(dir);
        command(w, "Akce_KonecProgramu")->trigger();
        checkWriteRefused(rec, dir);
        QVERIFY(!w.isVisible());
        QVERIFY(!w.records().isOpen());
    }

    // The book switch, when the settings file cannot be written: the choice is
    // written before the other book opens, so the refused write ends the
    // switch there. The user is told, the received book stays in the grid,
    // and the program goes on.
    void settingsFileRefusedAtBookSwitch() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(2), "[Nastaveni]\r\nTypProstredi=0\r\n",
                             numberedRecords(3, "O"));
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(w.started());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        blockSettingsFile(dir);
        // The book label, clicked as the user does.
        QVERIFY(modal::drive([&] { QTest::mouseClick(statusLabel(w, "La_TypProstredi"), Qt::LeftButton); },
                             [](QWidget* dialog) {
                                 dialog->findChildren<QRadioButton*>()[1]->click();
                                 dialog->findChild<QPushButton*>("Tl_Ok")->click();
                             }));
        checkWriteRefused(rec, dir);
        QVERIFY(w.isVisible());
        QCOMPARE(statusText(w, "La_TypProstredi"), QString("Došlé faktury"));
        QCOMPARE(w.records().table(), QString("FDosle"));
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("1 z 2"));
        command(w, "Akce_Vpred")->trigger();
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("2 z 2"));
        QCOMPARE(w.records().value(Field::Cislo).toString(), QString("F2"));
    }

    void translationsLoaded() {
        // The standard dialogs speak Czech.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Zrušit"));
    }

    // Menus show the record commands' keys as a Czech desktop does.
    void shortcutTexts_data() {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("new") << QKeySequence(Qt::Key_Insert) << "Ins";
        QTest::newRow("edit") << QKeySequence(Qt::SHIFT | Qt::Key_Insert) << "Shift+Ins";
        QTest::newRow("delete") << QKeySequence(Qt::SHIFT | Qt::Key_Delete) << "Shift+Del";
        QTest::newRow("others stay translated") << QKeySequence(Qt::CTRL | Qt::Key_G) << "Ctrl+G";
    }
    void shortcutTexts() {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, text);
        QCOMPARE(keys.toString(QKeySequence::NativeText), text);
    }
};

int main(int argc, char** argv) {
    OrdovanApplication app(argc, argv);
    app.loadTranslations();
    TestErrorReport t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_errorreport.moc"
