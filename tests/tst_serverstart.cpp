// The program started on books on a PostgreSQL server, as the settings file
// chooses them: the books made on first use, a password asked for and kept
// out of every file, and a server that cannot be reached offering the book
// file instead without touching the settings. Runs on the throwaway cluster
// CTest starts (tools/pg-cluster.sh).

#include "app/Hlavni.h"
#include "base/Formats.h"
#include "db/RecordSet.h"
#include "editing/DBEdit.h"
#include "editing/Editace_f.h"
#include "support/BookFile.h"
#include "support/MainWindowParts.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/ServerBook.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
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

// A value of a received invoice as the server holds it: the text, or an
// amount's ten-thousandths; empty for no value.
QString storedValue(const ServerAddress& a, qint64 id, Field f) {
    Database look;
    look.openServer(a);
    QString value;
    look.readRows("FDosle", id, id, [&](const RowView& row) {
        const CellView& c = row[size_t(f)];
        value = c.null ? QString() : c.text ? QString::fromUtf8(c.text, c.size) : QString::number(c.number);
        return true;
    });
    return value;
}

// A server book of n received invoices (F1 … Fn), another workstation's
// connection to it, and a program folder whose settings choose it.
struct Office {
    Office(const ServerAddress& cluster, int invoices) : server(cluster) {
        makeServerBook(other, server.address());
        insertNumbered(other, "FDosle", invoices);
        dir.write("Ordovan.ini", serverSettings(server.address()));
    }
    const ServerAddress& address() const { return server.address(); }

    ServerDatabase server;
    Database other;
    TestFolder dir;
};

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
            QVERIFY(w.connection().isServer());
            QVERIFY(!QFile::exists(dir.file("Ordovan.mdb")));
            RecordSet& rs = w.records();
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
        Office office(*cluster_, 3);
        MessageRecorder rec;
        THlavni w(office.dir.path());
        QVERIFY(w.started());
        RecordSet& rs = w.records();
        QVERIFY(rs.moveTo(2));
        rs.setValue(Field::Poznamka, QString("rozepsáno"));
        const QString totalBefore = statusText(w, "La_Celkem");
        insertNumbered(office.other, "FDosle", 2, "J");
        office.other.deleteRecord("FDosle", 1);
        QTRY_COMPARE_WITH_TIMEOUT(statusText(w, "La_Pocitadlo"), QString("1 z 4"), 1500);
        QVERIFY(statusText(w, "La_Celkem") != totalBefore);
        QCOMPARE(grid(w)->model()->rowCount(), 4);
        QCOMPARE(rs.state(), DataSetState::Edit);
        QCOMPARE(rs.value(Field::Cislo), QVariant(QString("F2")));
        QCOMPARE(rs.value(Field::Poznamka), QVariant(QString("rozepsáno")));
        QVERIFY2(rec.boxes.isEmpty(), qPrintable(rec.lastText()));
    }

    // Another workstation stored the record being edited here: Ok stores
    // nothing over it and asks. No keeps the window as typed; Yes takes the
    // other version with the fields typed here laid over it (a field both
    // changed is named, the value typed here kept), and the next Ok stores
    // both workstations' changes.
    void changedElsewhereOffersTheOtherVersion() {
        Office office(*cluster_, 2);
        MessageRecorder rec;
        THlavni w(office.dir.path());
        QVERIFY(w.started());
        RecordSet& rs = w.records();
        QVERIFY(rs.moveTo(1));
        TEditace e(w.editaceHost(), &w);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        const auto type = [](DBEdit* box, const QString& text) {
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, text);
        };
        type(e.DB_Poznamka, "moje");
        type(e.DB_Celkem, "12,5");
        office.other.exec(
            "UPDATE \"FDosle\" SET \"Specifikace\" = 'jinde', \"Celkem\" = 9990000 WHERE \"Id\" = 1");
        const auto stored = [&](Field f) { return storedValue(office.address(), 1, f); };

        rec.answers = {dialogy::No};
        QTest::mouseClick(e.Tl_Ok, Qt::LeftButton);
        QCOMPARE(rec.boxes.size(), 1);
        QVERIFY2(rec.lastText().startsWith(
                     "Záznam mezitím změnil jiný uživatel, vaše změny proto nebyly uloženy."),
                 qPrintable(rec.lastText()));
        QVERIFY(e.isVisible());
        QCOMPARE(rs.state(), DataSetState::Edit);
        QCOMPARE(e.DB_Poznamka->text(), QString("moje"));
        QCOMPARE(rs.value(Field::Specifikace), QVariant());
        QCOMPARE(stored(Field::Celkem), QString("9990000"));
        QCOMPARE(stored(Field::Poznamka), QString());

        rec.answers = {dialogy::Yes};
        QTest::mouseClick(e.Tl_Ok, Qt::LeftButton);
        QCOMPARE(rec.boxes.size(), 3);
        QVERIFY2(rec.lastText().startsWith("Jiný uživatel změnil i údaje, které jste změnili vy."),
                 qPrintable(rec.lastText()));
        QVERIFY2(rec.lastText().endsWith(": " + formats::amountDisplay(9990000)), qPrintable(rec.lastText()));
        QVERIFY2(rec.lastText().contains("\n\nČástka v "), qPrintable(rec.lastText()));
        QCOMPARE(rs.state(), DataSetState::Edit);
        QCOMPARE(rs.value(Field::Specifikace), QVariant(QString("jinde")));
        QCOMPARE(e.DB_Specifikace->text(), QString("jinde"));
        QCOMPARE(rs.value(Field::Poznamka), QVariant(QString("moje")));
        QCOMPARE(rs.value(Field::Celkem), QVariant(qlonglong(125000)));

        QTest::mouseClick(e.Tl_Ok, Qt::LeftButton);
        QCOMPARE(rec.boxes.size(), 3);
        QCOMPARE(rs.state(), DataSetState::Browse);
        QCOMPARE(stored(Field::Specifikace), QString("jinde"));
        QCOMPARE(stored(Field::Poznamka), QString("moje"));
        QCOMPARE(stored(Field::Celkem), QString("125000"));
    }

    // Another workstation deleted the record being edited here: Ok asks
    // whether to store the window's values as a new record. No keeps them
    // in the window; Yes stores them at the end of the book and closes.
    void deletedElsewhereOffersANewRecord() {
        Office office(*cluster_, 2);
        MessageRecorder rec;
        THlavni w(office.dir.path());
        QVERIFY(w.started());
        RecordSet& rs = w.records();
        QVERIFY(rs.moveTo(1));
        TEditace e(w.editaceHost(), &w);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        e.DB_Poznamka->setFocus();
        QTest::keyClicks(e.DB_Poznamka, "zachranit");
        office.other.deleteRecord("FDosle", 1);

        rec.answers = {dialogy::No};
        QTest::mouseClick(e.Tl_Ok, Qt::LeftButton);
        QCOMPARE(rec.boxes.size(), 1);
        QVERIFY2(rec.lastText().startsWith(
                     "Záznam mezitím smazal jiný uživatel, vaše změny proto nebyly uloženy."),
                 qPrintable(rec.lastText()));
        QCOMPARE(rs.state(), DataSetState::Edit);
        QCOMPARE(e.DB_Poznamka->text(), QString("zachranit"));

        rec.answers = {dialogy::Yes};
        QTest::mouseClick(e.Tl_Ok, Qt::LeftButton);
        QVERIFY2(rec.boxes.size() == 2, qPrintable(rec.lastText()));
        QCOMPARE(rs.state(), DataSetState::Browse);
        QVERIFY(!e.isVisible());
        QCOMPARE(office.other.bookCount("FDosle"), qint64(2));
        QCOMPARE(storedValue(office.address(), 3, Field::Poznamka), QString("zachranit"));
        QCOMPARE(storedValue(office.address(), 3, Field::Cislo), QString("F1"));
        QCOMPARE(storedValue(office.address(), 3, Field::Celkem), QString("10000"));
    }

    // Typing into a box without leaving it while another workstation stores:
    // the book is read again, but the box keeps what is typed and where the
    // cursor stands, and Ok stores it. For a record being corrected and for a
    // new one.
    void typingSurvivesAnotherWorkstationsStore_data() {
        QTest::addColumn<bool>("newRecord");
        QTest::newRow("oprava") << false;
        QTest::newRow("nový") << true;
    }
    void typingSurvivesAnotherWorkstationsStore() {
        QFETCH(bool, newRecord);
        Office office(*cluster_, 2);
        MessageRecorder rec;
        THlavni w(office.dir.path());
        QVERIFY(w.started());
        w.show();
        RecordSet& rs = w.records();
        QVERIFY(rs.moveTo(1));
        if (newRecord)
            QVERIFY(rs.append());
        TEditace e(w.editaceHost(), &w);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        e.activateWindow();
        if (newRecord) {
            e.DB_Cislo->setFocus();
            QTest::keyClicks(e.DB_Cislo, "N1");
        }
        e.DB_Specifikace->setFocus();
        QTest::keyClicks(e.DB_Specifikace, "rozepsany text");
        e.DB_Specifikace->setCursorPosition(4);
        insertNumbered(office.other, "FDosle", 1, "J");
        QTRY_VERIFY_WITH_TIMEOUT(statusText(w, "La_Pocitadlo").endsWith(newRecord ? " z 4" : " z 3"), 1500);
        QCOMPARE(e.DB_Specifikace->text(), QString("rozepsany text"));
        QCOMPARE(e.DB_Specifikace->cursorPosition(), 4);
        QCOMPARE(e.DB_Cislo->text(), QString(newRecord ? "N1" : "F1"));

        QTest::mouseClick(e.Tl_Ok, Qt::LeftButton);
        QVERIFY2(rec.boxes.isEmpty(), qPrintable(rec.lastText()));
        QCOMPARE(rs.state(), DataSetState::Browse);
        QCOMPARE(storedValue(office.address(), newRecord ? 4 : 1, Field::Specifikace),
                 QString("rozepsany text"));
    }

    // The delete question names a record; another workstation deletes that
    // one while the question is open (heard of before the answer, or not
    // yet): Yes deletes nothing else and says that the record is gone.
    void deleteTakesOnlyTheRecordAskedAbout_data() {
        QTest::addColumn<bool>("heardOf");
        QTest::newRow("změna už došla") << true;
        QTest::newRow("změna ještě nedošla") << false;
    }
    void deleteTakesOnlyTheRecordAskedAbout() {
        QFETCH(bool, heardOf);
        Office office(*cluster_, 3);
        MessageRecorder rec;
        THlavni w(office.dir.path());
        QVERIFY(w.started());
        RecordSet& rs = w.records();
        QVERIFY(rs.moveTo(2));
        rec.whileShown = [&](const dialogy::MessageRequest&) {
            rec.whileShown = nullptr;
            office.other.deleteRecord("FDosle", 2);
            if (heardOf)
                QTRY_COMPARE_WITH_TIMEOUT(statusText(w, "La_Pocitadlo"), QString("2 z 2"), 1500);
        };
        rec.answers = {dialogy::Yes};
        command(w, "Akce_Smazat")->trigger();
        QCOMPARE(rec.boxes.size(), 2);
        QCOMPARE(rec.boxes[0].text, QString("Opravdu chcete odstranit záznam \"F2\" ?"));
        QCOMPARE(rec.lastText(), QString("Záznam „F2“ už v knize není: mezitím ho odstranil jiný uživatel."));
        QCOMPARE(office.other.bookCount("FDosle"), qint64(2));
        QCOMPARE(storedValue(office.address(), 1, Field::Cislo), QString("F1"));
        QCOMPARE(storedValue(office.address(), 3, Field::Cislo), QString("F3"));
        QCOMPARE(rs.recordCount(), 2);
        QVERIFY(statusText(w, "La_Pocitadlo").endsWith(" z 2"));
    }

    // A date chosen in the calendar for a record that another workstation
    // deleted while the calendar was open lands on no other record.
    void dateForADeletedRecordLandsNowhere() {
        Office office(*cluster_, 2);
        MessageRecorder rec;
        THlavni w(office.dir.path());
        QVERIFY(w.started());
        RecordSet& rs = w.records();
        QVERIFY(rs.moveTo(1));
        EditaceHost host = w.editaceHost();
        host.PickDateDialog = [&](QDate& date, const QString&, const QDate&) {
            office.other.deleteRecord("FDosle", 1);
            [&] { QTRY_COMPARE_WITH_TIMEOUT(statusText(w, "La_Pocitadlo"), QString("1 z 1"), 1500); }();
            date = QDate(2026, 5, 5);
            return true;
        };
        TEditace e(host, &w);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        e.DB_DatumClick(e.DB_Datum3);
        QCOMPARE(rec.lastText(),
                 QString("Záznam mezitím smazal jiný uživatel, zvolená hodnota proto nebyla zapsána."));
        QCOMPARE(rs.state(), DataSetState::Browse);
        QCOMPARE(rs.value(Field::Cislo), QVariant(QString("F2")));
        QCOMPARE(rs.value(Field::Datum3), QVariant());
        QCOMPARE(storedValue(office.address(), 2, Field::Datum3), QString());
    }

    // The server restarts while a record is being edited (a cluster of the
    // test's own): Ok tells in Czech that the connection was lost and the
    // window keeps what was typed; Ok again reconnects and stores it.
    void serverRestartWhileEditing() {
        const QString script = qEnvironmentVariable("ORDOVAN_PG_SCRIPT");
        QVERIFY(!script.isEmpty());
        struct Cluster {
            QString script, folder;
            bool run(const char* action) const {
                return QProcess::execute("sh", {script, QString::fromLatin1(action), folder}) == 0;
            }
            ~Cluster() { run("stop"); }
        } cluster{script, QStringLiteral("/tmp/ordovan-pg-edit-%1").arg(QCoreApplication::applicationPid())};
        QVERIFY(cluster.run("start"));
        ServerAddress a = *cluster_;
        a.host = cluster.folder;
        {
            Database seed;
            makeServerBook(seed, a);
            insertNumbered(seed, "FDosle", 2);
        }
        TestFolder dir;
        dir.write("Ordovan.ini", serverSettings(a));
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(w.started());
        RecordSet& rs = w.records();
        QVERIFY(rs.moveTo(2));
        TEditace e(w.editaceHost(), &w);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        e.DB_Poznamka->setFocus();
        QTest::keyClicks(e.DB_Poznamka, "po restartu");
        QVERIFY(cluster.run("restart"));

        QTest::mouseClick(e.Tl_Ok, Qt::LeftButton);
        QCOMPARE(rec.boxes.size(), 1);
        QVERIFY2(rec.lastText().startsWith(
                     "Spojení s databázovým serverem se přerušilo. Zapsané hodnoty zůstávají "
                     "v okně"),
                 qPrintable(rec.lastText()));
        QVERIFY(e.isVisible());
        QCOMPARE(rs.state(), DataSetState::Edit);
        QCOMPARE(e.DB_Poznamka->text(), QString("po restartu"));

        QTest::mouseClick(e.Tl_Ok, Qt::LeftButton);
        QVERIFY2(rec.boxes.size() == 1, qPrintable(rec.lastText()));
        QCOMPARE(rs.state(), DataSetState::Browse);
        QCOMPARE(statusText(w, "La_Pocitadlo"), QString("2 z 2"));
        QCOMPARE(storedValue(a, 2, Field::Poznamka), QString("po restartu"));
    }

    // An automatic number the user kept is taken at the store, under the
    // book's lock: when another workstation stored the same one meanwhile,
    // the new record gets the next free number, without a question, and the
    // window shows the number stored.
    void automaticNumberIsTakenAtTheStore() {
        Office office(*cluster_, 3);
        office.dir.write("Ordovan.ini",
                         serverSettings(office.address())
                             .replace("NazevSubjektu=Kancelar\r\n",
                                      "NazevSubjektu=Kancelar\r\nAutoCislo_FD=1\r\nPrefix_FD=FD_\r\n"));
        MessageRecorder rec;
        THlavni w(office.dir.path());
        QVERIFY(w.started());
        RecordSet& rs = w.records();
        QVERIFY(rs.append());
        QCOMPARE(rs.value(Field::Cislo), QVariant(QString("FD_4")));
        insertRecord(office.other, "FDosle", recordNumbered("FD_4"));
        rs.setValue(Field::Celkem, qlonglong(10000));
        QVERIFY(rs.post());
        QVERIFY2(rec.boxes.isEmpty(), qPrintable(rec.lastText()));
        QCOMPARE(rs.value(Field::Cislo), QVariant(QString("FD_5")));
        QCOMPARE(storedValue(office.address(), rs.bookmark(), Field::Cislo), QString("FD_5"));

        // A number the user typed over is stored as typed, after the question.
        QVERIFY(rs.append());
        rs.setValue(Field::Cislo, QString("FD_4"));
        rec.answers = {dialogy::Yes};
        QVERIFY(rs.post());
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(storedValue(office.address(), rs.bookmark(), Field::Cislo), QString("FD_4"));
    }

    // A server that asks for a password: the dialog takes it, the books open,
    // and neither the settings file nor anything beside it holds it.
    void aPasswordIsAskedForAndKeptInMemory() {
        ServerDatabase server(*cluster_);
        const ServerAddress a = passwordRole(server.address());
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
                                 QTest::keyClicks(edit, kRolePassword);
                                 QTest::mouseClick(dialog->findChild<QPushButton*>("Tl_Ok"), Qt::LeftButton);
                             }));
        QVERIFY(w->started());
        QVERIFY2(rec.boxes.isEmpty(), qPrintable(rec.lastText()));
        QCOMPARE(prompt, "Databázový server " + a.describe() + " žádá heslo uživatele heslo.");
        QVERIFY(w->connection().isServer());
        QVERIFY(w->connection().bookTableExists("FDosle"));
        w.reset();
        QCOMPARE(dir.read("Ordovan.ini"), before);
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            QVERIFY2(!dir.read(name).contains(kRolePassword.toUtf8()), qPrintable(name));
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
        // The Czech sentence and the question; libpq's words only behind "Podrobnosti".
        QCOMPARE(
            rec.boxes[0].text,
            "Nepodařilo se připojit k databázovému serveru /nonexistent-ordovan-socket:5432/kniha.\r\n\r\n"
            "Spustit program s knihou faktur v souboru „" +
                QDir::toNativeSeparators(dir.file("Ordovan.mdb")) +
                "“? Nastavení serveru zůstane beze změny.");
        QVERIFY2(rec.boxes[0].details.contains("nonexistent-ordovan-socket"),
                 qPrintable(rec.boxes[0].details));
        QCOMPARE(rec.boxes[0].buttons, QList<dialogy::Button>({dialogy::Yes, dialogy::No}));
        QVERIFY(!w.connection().isServer());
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
