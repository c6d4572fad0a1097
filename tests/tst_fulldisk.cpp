// A full disk meets the settings file at each moment it is written. Each must
// leave the earlier file byte for byte as it was, leave no temporary file
// behind and tell the user in Czech. (The export's writers meet a full disk in
// tst_export.)

#include "app/Hlavni.h"
#include "backup/BookBackups.h"
#include "base/AppError.h"
#include "base/AtomicFile.h"
#include "base/Win1250.h"
#include "db/RecordSet.h"
#include "settings/Settings.h"
#include "support/BookFile.h"
#include "support/FullDisk.h"
#include "support/MainWindowParts.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <functional>

namespace {

// Settings written by an earlier run: enough for each moment to change something.
const QByteArray kEarlierIni =
    win1250::encode(u"[Nastaveni]\r\nNazevSubjektu=Truhlářství Dub\r\nTypProstredi=0\r\n"
                    u"\r\n[Konfig]\r\nUkladatFrm=1\r\nUkladatTabulkuDB=1\r\n"
                    u"\r\n[HlavniFrm]\r\nZleva=10\r\nZhora=10\r\nSirka=900\r\nVyska=640\r\n"
                    u"\r\n[Seznam]\r\nPolozka1=Dub\r\n"_qs);

// The cause as the user reads it, for the mechanism the disk uses.
QString fullReason(const FullDisk& disk) {
    return AtomicFile::describe(disk.fullError(), QString());
}

QString settingsMessage(const FullDisk& disk) {
    return "Nastavení nelze uložit do souboru „" + QDir::toNativeSeparators(disk.file("Ordovan.ini")) +
           "“: " + fullReason(disk) + ". Soubor zůstal beze změny.";
}

} // namespace

class TestFullDisk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QCoreApplication::setApplicationName("Ordovan");
        FullDisk probe;
        qInfo("full disk made by %s", probe.isTmpfs() ? "a small tmpfs" : "RLIMIT_FSIZE (no root to mount)");
    }

    // Each moment the main window writes the settings, with the disk full.
    void settingsMomentsOnFullDisk_data() {
        QTest::addColumn<QString>("moment");
        QTest::newRow("closing the main window") << "close";
        QTest::newRow("Ok of the settings window") << "settings";
        QTest::newRow("the book switch") << "switch";
        QTest::newRow("closing the search window") << "search";
    }
    void settingsMomentsOnFullDisk() {
        QFETCH(QString, moment);
        FullDisk disk;
        prepareProgramFolderIn(disk);
        MessageRecorder rec;
        THlavni w(disk.folder());
        QVERIFY(w.started());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The day's first start copies the book into Zalohy on a thread of its
        // own; the disk fills only once that copy is done.
        QTRY_COMPARE(backups::listCopies(backups::folderOf(disk.file("Ordovan.mdb"))).size(), 1);
        QVERIFY(disk.fill());
        if (moment == "close") {
            command(w, "Akce_KonecProgramu")->trigger();
            QVERIFY(!w.isVisible());
            // The program still ends, and says by its exit code that something was not saved.
            QVERIFY(w.closingSaveFailed());
        } else if (moment == "settings") {
            QVERIFY(modal::drive([&] { command(w, "Akce_Nastaveni")->trigger(); },
                                 [&](QWidget* dialog) {
                                     auto* name = dialog->findChild<QLineEdit*>("Ed_NazevSubjektu");
                                     name->setText("Truhlářství Buk");
                                     dialog->findChild<QPushButton*>("Tl_Ok")->click();
                                     // The window stays open with the message shown.
                                     QVERIFY(dialog->isVisible());
                                     QCOMPARE(rec.boxes.size(), 1);
                                     dialog->findChild<QPushButton*>("Tl_Storno")->click();
                                 }));
        } else if (moment == "switch") {
            QVERIFY(modal::drive([&] { command(w, "Akce_ZmenaTabulkaDB")->trigger(); },
                                 [](QWidget* dialog) {
                                     dialog->findChildren<QRadioButton*>()[1]->click();
                                     dialog->findChild<QPushButton*>("Tl_Ok")->click();
                                 }));
            // A choice that was not saved is not made.
            QCOMPARE(w.records().table(), QString("FDosle"));
            QCOMPARE(statusText(w, "La_TypProstredi"), QString("Došlé faktury"));
        } else {
            QVERIFY(modal::drive([&] { command(w, "Akce_Hledat")->trigger(); },
                                 [](QWidget* dialog) {
                                     // The history read from the file is written back on closing.
                                     auto* text = dialog->findChild<QComboBox*>("Cb_Retezec");
                                     QCOMPARE(text->itemText(0), QString("Dub"));
                                     QTest::keyClick(text->lineEdit(), Qt::Key_Escape);
                                 }));
        }
        disk.release();
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.boxes[0].icon, dialogy::Icon::Error);
        QCOMPARE(rec.boxes[0].text, settingsMessage(disk));
        QCOMPARE(disk.read("Ordovan.ini"), kEarlierIni);
        QCOMPARE(disk.files(), QStringList({"Ordovan.ini", "Ordovan.mdb"}));
    }

    // With room again, the same writers work: the failure left nothing in the way.
    void roomAgainWrites() {
        FullDisk disk;
        disk.write("Ordovan.ini", kEarlierIni);
        QVERIFY(disk.fill());
        QVERIFY_THROWS_EXCEPTION(EIniFileException, settings::writeTypProstredi(disk.file("Ordovan.ini"), 1));
        disk.release();
        settings::writeTypProstredi(disk.file("Ordovan.ini"), 1);
        QCOMPARE(settings::readTINI(disk.file("Ordovan.ini")).TypProstredi, 1);
        QCOMPARE(settings::readTINI(disk.file("Ordovan.ini")).NazevSubjektu, QString("Truhlářství Dub"));
        QCOMPARE(disk.files(), QStringList({"Ordovan.ini"}));
    }

private:
    static void prepareProgramFolderIn(const FullDisk& disk) {
        Database db;
        makeBookFile(db, disk.file("Ordovan.mdb"));
        insertNumbered(db, "FDosle", 3);
        insertNumbered(db, "FOdeslane", 2, "O");
        disk.write("Ordovan.ini", kEarlierIni);
    }
};

QTEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
