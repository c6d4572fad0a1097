#include "app/OrdovanApplication.h"
#include "base/AppError.h"
#include "settings/IniFile.h"
#include "support/MessageRecorder.h"
#include "support/TestFolder.h"

#include <QPushButton>
#include <QtTest>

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
        QCOMPARE(rec.boxes[0].text, "Unable to write to " + dir.file("missing/Ordovan.ini"));
    }

    void translationsLoaded() {
        // The standard dialogs speak Czech.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Zrušit"));
    }
};

int main(int argc, char** argv) {
    OrdovanApplication app(argc, argv);
    app.loadTranslations();
    TestErrorReport t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_errorreport.moc"
