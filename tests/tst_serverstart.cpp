// The program started on books on a PostgreSQL server, as the settings file
// chooses them: the books made on first use, a password asked for and kept
// out of every file, and a server that cannot be reached offering the book
// file instead without touching the settings. Runs on the throwaway cluster
// CTest starts (tools/pg-cluster.sh).

#include "app/Hlavni.h"
#include "db/RecordSet.h"
#include "support/BookFile.h"
#include "support/MainWindowParts.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/ServerBook.h"
#include "support/TestFolder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

QByteArray serverSettings(const ServerAddress& a) {
    return QStringLiteral(
               "[Nastaveni]\r\nNazevSubjektu=Kancelar\r\n[Databaze]\r\nPouzitServer=1\r\nServer=%1\r\n"
               "Port=%2\r\nDatabaze=%3\r\nUzivatel=%4\r\n")
        .arg(a.host)
        .arg(a.port)
        .arg(a.database, a.user)
        .toLatin1();
}

} // namespace

class TestServerStart : public QObject {
    Q_OBJECT
    std::optional<ServerAddress> cluster_;

private slots:
    void initTestCase() {
        cluster_ = testCluster();
        if (!cluster_)
            QSKIP("no PostgreSQL cluster: the server's programs are not installed");
    }

    // The first start on an empty database makes both books there; no book
    // file appears beside the program, and what is stored reaches the server.
    void firstStartMakesTheBooksOnTheServer() {
        ServerDatabase server(*cluster_);
        TestFolder dir;
        dir.write("Ordovan.ini", serverSettings(server.address()));
        MessageRecorder rec;
        {
            THlavni w(dir.path());
            QVERIFY(w.started());
            QVERIFY2(rec.boxes.isEmpty(), qPrintable(rec.lastText()));
            QVERIFY(w.ADOConnection1().isServer());
            QVERIFY(!QFile::exists(dir.file("Ordovan.mdb")));
            RecordSet& rs = w.ADODataSet1();
            QVERIFY(rs.append());
            rs.setValue(Field::Cislo, QString("FV-1"));
            rs.setValue(Field::Celkem, qlonglong(1234500));
            rs.setValue(Field::Datum1, QDate(2026, 12, 1));
            rs.setValue(Field::Datum2, QDate(2026, 12, 15));
            QVERIFY(rs.post());
        }
        Database other;
        other.openServer(server.address());
        QVERIFY(other.bookTableExists("FDosle") && other.bookTableExists("FOdeslane"));
        QCOMPARE(other.bookCount("FDosle"), 1);
        QCOMPARE(other.bookTotal("FDosle"), std::optional<qint64>(1234500));
        QVERIFY(!QFile::exists(dir.file("Ordovan.mdb")));
    }

    // Another workstation stores and deletes: within a second the counter, the
    // total and the grid follow, the current record stays, and the record
    // being edited here keeps what was typed.
    void anotherWorkstationsChangesAppear() {
        ServerDatabase server(*cluster_);
        Database other;
        makeServerBook(other, server.address());
        insertNumbered(other, "FDosle", 3);
        TestFolder dir;
        dir.write("Ordovan.ini", serverSettings(server.address()));
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(w.started());
        RecordSet& rs = w.ADODataSet1();
        QVERIFY(rs.moveTo(2));
        rs.setValue(Field::Poznamka, QString("rozepsáno"));
        const QString totalBefore = statusText(w, "La_Celkem");
        insertNumbered(other, "FDosle", 2, "J");
        other.deleteRecord("FDosle", 1);
        QTRY_COMPARE_WITH_TIMEOUT(statusText(w, "La_Pocitadlo"), QString("1 z 4"), 1500);
        QVERIFY(statusText(w, "La_Celkem") != totalBefore);
        QCOMPARE(grid(w)->model()->rowCount(), 4);
        QCOMPARE(rs.state(), DataSetState::Edit);
        QCOMPARE(rs.value(Field::Cislo), QVariant(QString("F2")));
        QCOMPARE(rs.value(Field::Poznamka), QVariant(QString("rozepsáno")));
        QVERIFY2(rec.boxes.isEmpty(), qPrintable(rec.lastText()));
    }

    // A server that asks for a password: the dialog takes it, the books open,
    // and neither the settings file nor anything beside it holds it.
    void aPasswordIsAskedForAndKeptInMemory() {
        ServerDatabase server(*cluster_);
        {
            Database admin;
            admin.openServer(server.address());
            // The role belongs to the cluster: made once, its password set each time.
            admin.exec(
                "DO $$ BEGIN CREATE ROLE heslo LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$");
            admin.exec("ALTER ROLE heslo PASSWORD 'Tajne-42'");
            admin.exec(QStringLiteral("GRANT ALL ON SCHEMA public TO heslo"));
        }
        ServerAddress a = server.address();
        a.user = QStringLiteral("heslo");
        TestFolder dir;
        dir.write("Ordovan.ini", serverSettings(a));
        const QByteArray before = dir.read("Ordovan.ini");
        MessageRecorder rec;
        std::unique_ptr<THlavni> w;
        QString prompt;
        QVERIFY(modal::drive([&] { w = std::make_unique<THlavni>(dir.path()); },
                             [&](QWidget* dialog) {
                                 prompt = dialog->findChild<QLabel*>("La_Popiska")->text();
                                 auto* edit = dialog->findChild<QLineEdit*>("Ed_Heslo");
                                 QCOMPARE(edit->echoMode(), QLineEdit::Password);
                                 QTest::keyClicks(edit, "Tajne-42");
                                 QTest::mouseClick(dialog->findChild<QPushButton*>("Tl_Ok"), Qt::LeftButton);
                             }));
        QVERIFY(w->started());
        QVERIFY2(rec.boxes.isEmpty(), qPrintable(rec.lastText()));
        QCOMPARE(prompt, "Databázový server " + a.describe() + " žádá heslo uživatele heslo.");
        QVERIFY(w->ADOConnection1().isServer());
        QVERIFY(w->ADOConnection1().bookTableExists("FDosle"));
        w.reset();
        QCOMPARE(dir.read("Ordovan.ini"), before);
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            QVERIFY2(!dir.read(name).contains("Tajne-42"), qPrintable(name));
    }

    // A server that cannot be reached: the question names it and its reason;
    // Yes starts with the book file, and the settings file stays as it was.
    void unreachableServerOffersTheBookFile() {
        ServerAddress a = *cluster_;
        a.host = QStringLiteral("/nonexistent-ordovan-socket");
        a.database = QStringLiteral("kniha");
        TestFolder dir;
        dir.write("Ordovan.ini", serverSettings(a));
        const QByteArray before = dir.read("Ordovan.ini");
        MessageRecorder rec;
        rec.answers = {dialogy::Yes};
        THlavni w(dir.path());
        QVERIFY(w.started());
        QCOMPARE(rec.boxes.size(), 1);
        const QStringList lines = rec.boxes[0].text.split("\r\n");
        QCOMPARE(lines.first(),
                 "Nepodařilo se připojit k databázovému serveru /nonexistent-ordovan-socket:5432/kniha.");
        QVERIFY2(lines.size() >= 2 && lines[1].contains("nonexistent-ordovan-socket"),
                 qPrintable(rec.boxes[0].text));
        QCOMPARE(lines.last(), "Spustit program s knihou faktur v souboru vedle programu? Nastavení serveru "
                               "zůstane beze změny.");
        QCOMPARE(rec.boxes[0].buttons, QList<dialogy::Button>({dialogy::Yes, dialogy::No}));
        QVERIFY(!w.ADOConnection1().isServer());
        QVERIFY(QFile::exists(dir.file("Ordovan.mdb")));
        QCOMPARE(dir.read("Ordovan.ini"), before);
    }

    // No: the program ends, and nothing is made beside it. (Last: it asks the
    // application to quit.)
    void unreachableServerAndNoEndsTheProgram() {
        ServerAddress a = *cluster_;
        a.database = QStringLiteral("zadna_kniha");
        TestFolder dir;
        dir.write("Ordovan.ini", serverSettings(a));
        MessageRecorder rec;
        rec.answers = {dialogy::No};
        THlavni w(dir.path());
        QVERIFY(!w.started());
        QCOMPARE(rec.boxes.size(), 1);
        QVERIFY(!QFile::exists(dir.file("Ordovan.mdb")));
    }
};

QTEST_MAIN(TestServerStart)
#include "tst_serverstart.moc"
