#include "base/Dialogy.h"
#include "base/Win1250.h"
#include "support/MessageRecorder.h"

#include <QtTest>

using namespace dialogy;

class TestDialogy : public QObject {
    Q_OBJECT
private slots:
    void askBoxKinds_data() {
        QTest::addColumn<unsigned>("kind");
        QTest::addColumn<QList<Button>>("buttons");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("escape");
        QTest::newRow("1") << 1u << QList<Button>{Yes, No} << int(Icon::Question) << int(None);
        QTest::newRow("2") << 2u << QList<Button>{Yes, No} << int(Icon::Warning) << int(None);
        QTest::newRow("3") << 3u << QList<Button>{Yes, No, Cancel} << int(Icon::Question) << int(Cancel);
        QTest::newRow("4") << 4u << QList<Button>{Yes, No, Cancel} << int(Icon::Warning) << int(Cancel);
    }
    void askBoxKinds() {
        QFETCH(unsigned, kind);
        QFETCH(QList<Button>, buttons);
        QFETCH(int, icon);
        QFETCH(int, escape);
        MessageRecorder rec;
        // Unanswered, the box returns its default button: No.
        QCOMPARE(AskBox("Varování", "Opravdu?", kind), 7);
        rec.answers = {Yes};
        QCOMPARE(AskBox("Varování", "Opravdu?", kind), 6);
        QCOMPARE(rec.boxes.size(), 2);
        const MessageRequest& r = rec.boxes.front();
        QCOMPARE(r.caption, QString("Varování"));
        QCOMPARE(r.buttons, buttons);
        QCOMPARE(int(r.icon), icon);
        QCOMPARE(r.defaultButton, No);
        QCOMPARE(int(r.escapeButton), escape);
        if (buttons.contains(Cancel)) {
            rec.answers = {Cancel};
            QCOMPARE(AskBox("", "x", kind), 2);
        }
    }

    void askBoxOtherKindsShowNothing() {
        MessageRecorder rec;
        QCOMPARE(AskBox("a", "b", 0), 0);
        QCOMPARE(AskBox("a", "b", 5), 0);
        QVERIFY(rec.boxes.isEmpty());
    }

    void emptyCaptionIsApplicationTitle() {
        QCoreApplication::setApplicationName("Ordovan");
        MessageRecorder rec;
        AskBox("", "q", 1);
        InfoBoxCaption("", "i");
        WarningBox("", "w");
        InfoBox("x");
        dialogy::ErrorBox("e");
        WarningBox("Upozornění", "w");
        QCOMPARE(rec.boxes.size(), 6);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(rec.boxes[i].caption, QString("Ordovan"));
        QCOMPARE(rec.boxes[5].caption, QString("Upozornění"));
        QCOMPARE(rec.boxes[4].icon, Icon::Error);
        QCOMPARE(rec.boxes[2].icon, Icon::Warning);
        QCOMPARE(rec.boxes[3].icon, Icon::Information);
    }

    void pushRecentText_data() {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("new text in front") << QStringList{"b", "a"} << "c" << QStringList{"c", "b", "a"};
        QTest::newRow("found moves to front")
            << QStringList{"c", "b", "a"} << "a" << QStringList{"a", "c", "b"};
        QTest::newRow("other case replaces")
            << QStringList{"a", "c", "b"} << "C" << QStringList{"C", "a", "b"};
        QTest::newRow("Czech case") << QStringList{"x", "účet"} << "ÚČET" << QStringList{"ÚČET", "x"};
        QTest::newRow("into empty") << QStringList{} << "a" << QStringList{"a"};
        QStringList full;
        for (int i = 1; i <= 20; ++i)
            full << QString("t%1").arg(i);
        QStringList shifted = QStringList{"new"} + full.mid(0, 19);
        QTest::newRow("full list drops last") << full << "new" << shifted;
    }
    void pushRecentText() {
        QFETCH(QStringList, list);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        PushRecentText(list, text, 20);
        QCOMPARE(list, expected);
    }

    void shellOpenQuotes() {
        QStringList calls;
        auto old = setShellHandler([&](const QString& f, const QString& p) {
            calls << f << p;
            return true;
        });
        QVERIFY(ShellOpen("https://example.invalid/", ""));
        QVERIFY(ShellOpen("", ""));
        setShellHandler(old);
        QCOMPARE(calls, (QStringList{"\"https://example.invalid/\"", "", "", ""}));
    }

    void exeVersionText() {
        QVERIFY(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(ExeVersionText()).hasMatch());
    }

    void win1250RoundTrip() {
        const QString czech = QString::fromUtf8("ÁáČčĎďÉéĚěÍíŇňÓóŘřŠšŤťÚúŮůÝýŽž €„“…");
        const QByteArray bytes = win1250::encode(czech);
        QCOMPARE(bytes.size(), czech.size());
        QCOMPARE(bytes.left(4), QByteArray("\xC1\xE1\xC8\xE8"));
        QCOMPARE(win1250::decode(bytes), czech);
        QVERIFY(win1250::canEncode(czech));
        QVERIFY(!win1250::canEncode(QString::fromUtf8("日本")));
        QCOMPARE(win1250::encode(QString::fromUtf8("a日b")), QByteArray("a?b"));
        // Every byte decodes and encodes back to itself.
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        QCOMPARE(win1250::encode(win1250::decode(all)), all);
        QByteArray fromUtf8;
        const QByteArray utf8 = czech.toUtf8() + "\xFF" + QString::fromUtf8("€").toUtf8().left(2);
        win1250::appendFromUtf8(fromUtf8, utf8.constData(), utf8.size());
        // One "?" for each broken byte, as QString::fromUtf8 gives one U+FFFD for each.
        QCOMPARE(fromUtf8, bytes + "???");
    }
};

QTEST_MAIN(TestDialogy)
#include "tst_dialogy.moc"
