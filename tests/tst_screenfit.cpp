// Windows on the screen as it is: a remembered place and size of another
// screen, a smaller screen or a scaled desktop leave no window, and no button
// of one, out of reach. The screen's available area comes from the seam of
// dialogs/ScreenFit.h: a plain 1280 x 1024 screen, 1024 x 768, and 1024 x 768
// scaled by 1.25 (819 x 614) and by 1.5 (683 x 512).

#include "app/Hlavni.h"
#include "dialogs/ScreenFit.h"
#include "support/BookFile.h"
#include "support/MainWindowParts.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestFolder.h"

#include <QPushButton>
#include <QtTest>

namespace {

const QRect kLarge(0, 0, 1280, 1024);
const QRect kPlain(0, 0, 1024, 768);
const QRect kScaled125(0, 0, 819, 614);
const QRect kScaled150(0, 0, 683, 512);

QRect outerOf(const QWidget& w) {
    return QRect(w.pos(), w.size() + screenfit::frameExtent(&w));
}

QString shown(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Every button of the window lies inside it, so none is cut off or out of reach.
void buttonsInside(const QWidget& window) {
    for (const QPushButton* b : window.findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(&window))
            continue;
        const QRect at(b->mapTo(&window, QPoint(0, 0)), b->size());
        QVERIFY2(window.rect().contains(at),
                 qPrintable(b->text() + u' ' + shown(at) + QStringLiteral(" in ") + shown(window.rect())));
    }
}

} // namespace

class TestScreenFit : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { screenfit::setAvailableAreaForTests(std::nullopt); }

    void fitIntoRule_data() {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("fitted");
        QTest::newRow("inside stays") << QRect(100, 50, 800, 600) << kLarge << QRect(100, 50, 800, 600);
        QTest::newRow("left of the screen") << QRect(-500, 40, 900, 700) << kLarge << QRect(0, 40, 900, 700);
        QTest::newRow("past the right and the bottom")
            << QRect(900, 700, 900, 700) << kLarge << QRect(380, 324, 900, 700);
        QTest::newRow("larger than the screen") << QRect(10, 10, 1280, 1024) << kPlain << kPlain;
        QTest::newRow("under a top panel")
            << QRect(0, 0, 400, 300) << QRect(0, 30, 1024, 738) << QRect(0, 30, 400, 300);
        QTest::newRow("on a second screen to the left")
            << QRect(-1500, 100, 800, 600) << QRect(-1280, 0, 1280, 1024) << QRect(-1280, 100, 800, 600);
    }
    void fitIntoRule() {
        QFETCH(QRect, rect);
        QFETCH(QRect, area);
        QFETCH(QRect, fitted);
        QCOMPARE(screenfit::fitInto(rect, area), fitted);
    }

    // The main window opens whole on the screen, whatever the settings file
    // remembers, and its status line with the totals is seen.
    void mainWindowOnScreen_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QRect>("area");
        const QByteArray remember = "[Konfig]\r\nUkladatFrm=1\r\n[HlavniFrm]\r\n";
        QTest::newRow("left edge -500") << remember + "Zleva=-500\r\nZhora=20\r\nSirka=960\r\nVyska=640\r\n"
                                        << kLarge;
        QTest::newRow("below the screen") << remember + "Zleva=10\r\nZhora=2000\r\nSirka=960\r\nVyska=640\r\n"
                                          << kLarge;
        QTest::newRow("of a larger screen")
            << remember + "Zleva=300\r\nZhora=200\r\nSirka=1200\r\nVyska=900\r\n"
            << kPlain;
        QTest::newRow("scaled by 1.25") << remember + "Zleva=100\r\nZhora=100\r\nSirka=960\r\nVyska=640\r\n"
                                        << kScaled125;
        QTest::newRow("scaled by 1.5") << remember + "Zleva=0\r\nZhora=0\r\nSirka=960\r\nVyska=640\r\n"
                                       << kScaled150;
        QTest::newRow("under a top panel") << remember + "Zleva=0\r\nZhora=0\r\nSirka=960\r\nVyska=640\r\n"
                                           << QRect(0, 32, 1280, 992);
        // Numbers no window system takes, written into the file by hand.
        QTest::newRow("largest width and height")
            << remember + "Zleva=0\r\nZhora=0\r\nSirka=2147483647\r\nVyska=2147483647\r\n"
            << kPlain;
        QTest::newRow("farthest place") << remember + "Zleva=2147483647\r\nZhora=-2147483648\r\nSirka=960\r\n"
                                                      "Vyska=640\r\n"
                                        << kPlain;
        QTest::newRow("no width or height")
            << remember + "Zleva=10\r\nZhora=10\r\nSirka=-2147483648\r\nVyska=0\r\n"
            << kPlain;
        QTest::newRow("centred, scaled by 1.5") << QByteArray() << kScaled150;
        QTest::newRow("centred, scaled by 1.25") << QByteArray() << kScaled125;
    }
    void mainWindowOnScreen() {
        QFETCH(QByteArray, ini);
        QFETCH(QRect, area);
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(3), ini);
        MessageRecorder rec;
        screenfit::setAvailableAreaForTests(area);
        THlavni w(dir.path());
        QVERIFY(w.started());
        QVERIFY2(area.contains(outerOf(w)), qPrintable(shown(outerOf(w))));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (const char* name : {"La_Pocitadlo", "La_Celkem", "La_Neuhrazeno"}) {
            const QLabel* label = statusLabel(w, name);
            const QRect at(label->mapTo(&w, QPoint(0, 0)), label->size());
            QVERIFY2(w.rect().contains(at), name);
        }
        QVERIFY(rec.boxes.isEmpty());
    }

    // A place and size that fit stay exactly as remembered.
    void rememberedGeometryThatFitsIsKept() {
        TestFolder dir;
        prepareProgramFolder(
            dir, {},
            "[Konfig]\r\nUkladatFrm=1\r\n[HlavniFrm]\r\nZleva=33\r\nZhora=44\r\nSirka=900\r\nVyska=700\r\n");
        MessageRecorder rec;
        screenfit::setAvailableAreaForTests(kLarge);
        THlavni w(dir.path());
        QCOMPARE(w.pos(), QPoint(33, 44));
        QCOMPARE(w.size(), QSize(900, 700));
    }

    // Every window the commands open fits the screen, with all its buttons.
    void everyWindowFits_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QRect>("area");
        for (const char* c : {"Akce_Edit", "Akce_Hledat", "Akce_PrechodNaZaznam", "Akce_ZmenaTabulkaDB",
                              "Akce_Nastaveni", "Akce_SestavaObdobi", "Akce_OProgramu"}) {
            QTest::addRow("%s, 1024x768", c) << QString(c) << kPlain;
            QTest::addRow("%s, scaled by 1.25", c) << QString(c) << kScaled125;
            QTest::addRow("%s, scaled by 1.5", c) << QString(c) << kScaled150;
        }
    }
    void everyWindowFits() {
        QFETCH(QString, command);
        QFETCH(QRect, area);
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(5));
        MessageRecorder rec;
        screenfit::setAvailableAreaForTests(area);
        THlavni w(dir.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(modal::drive([&] { ::command(w, qPrintable(command))->trigger(); },
                             [&](QWidget* window) {
                                 const QSize outer = window->size() + screenfit::frameExtent(window);
                                 QVERIFY2(outer.width() <= area.width() && outer.height() <= area.height(),
                                          qPrintable(window->objectName() + u' ' + shown(outerOf(*window))));
                                 buttonsInside(*window);
                                 window->close();
                             }));
    }
};

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
