// Both books copied between the book file and a real PostgreSQL server (a
// throwaway cluster CTest starts): each record under its own Id, the figures
// checked, the source only read, and a target that holds records, a row the
// target refuses or a Storno on the way leaving the target as it was. Last,
// the Databáze page's two commands as a user runs them.

#include "base/Formats.h"
#include "db/EngineCopy.h"
#include "settings/Nastaveni_f.h"
#include "settings/Settings.h"
#include "support/BookFile.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/ServerBook.h"
#include "support/TestFolder.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

const QStringList kBooks{QStringLiteral("FDosle"), QStringLiteral("FOdeslane")};

// Every row of a book as text, Ids and no-values included.
QStringList rowsOf(Database& db, const QString& table) {
    QStringList rows;
    HeldCursor<BookCursor> c = db.readBook(table);
    while (c->next()) {
        QStringList cells;
        for (const CellView& v : c->row())
            cells.append(v.null   ? QStringLiteral("<null>")
                         : v.text ? u'"' + QString::fromUtf8(v.text, v.size) + u'"'
                                  : QString::number(v.number));
        rows.append(cells.join(u'|'));
    }
    return rows;
}

// What the books of a database hold: the rows and the engine's figures.
struct Books {
    QList<QStringList> rows;
    QList<qint64> counts;
    QList<std::optional<qint64>> totals;
    QList<UnpaidFigures> unpaid;
    bool operator==(const Books& o) const {
        bool same = rows == o.rows && counts == o.counts && totals == o.totals;
        for (qsizetype i = 0; same && i < unpaid.size(); ++i)
            same = unpaid[i].unpaidCount == o.unpaid[i].unpaidCount &&
                   unpaid[i].unpaidSum == o.unpaid[i].unpaidSum &&
                   unpaid[i].overdueCount == o.unpaid[i].overdueCount &&
                   unpaid[i].overdueSum == o.unpaid[i].overdueSum;
        return same;
    }
};

Books booksOf(Database& db) {
    Books b;
    for (const QString& t : kBooks) {
        b.rows.append(rowsOf(db, t));
        b.counts.append(db.bookCount(t));
        b.totals.append(db.bookTotal(t));
        b.unpaid.append(db.unpaidFigures(t, QDate(2026, 2, 20)));
    }
    return b;
}

RecordValues invoiceValues(const QString& cislo) {
    RecordValues v;
    v[size_t(Field::Cislo)] = cislo;
    v[size_t(Field::Celkem)] = qlonglong(10000);
    v[size_t(Field::Datum1)] = QDate(2026, 3, 1);
    v[size_t(Field::Datum2)] = QDate(2026, 3, 2);
    return v;
}

QByteArray hashOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A book file whose books have gaps in their Ids, texts with no value and
// empty ones, Czech letters, negative, largest and unpaid amounts, and a due
// date with a time of day.
void writeSampleBook(const QString& path) {
    Database db;
    makeBookFile(db, path);
    db.exec(
        QStringLiteral(
            "INSERT INTO FDosle (Id, Cislo, Dodavatel_odberatel, Specifikace, VariabilniSymbol, Celkem, "
            "Datum1, "
            "Datum2, Datum3, Poznamka) VALUES "
            "(3, 'FD-1', 'Pekárna Šťastný', 'mouka', '123', 12345000, '2026-01-05', '2026-01-19', NULL, "
            "'žluťoučký kůň'), "
            "(7, 'FD-2', NULL, '', NULL, -40000, '2026-02-01', '2026-02-15', '2026-02-10', NULL), "
            "(8, 'FD-3', 'ÁČĎ s.r.o.', NULL, '', %1, '2026-02-01', '2026-02-28 10:30:00', NULL, '');"
            "INSERT INTO FOdeslane (Id, Cislo, Celkem, Datum1, Datum2) VALUES "
            "(2, 'FO-1', 5000, '2026-01-10', '2026-01-24'), (40, 'FO-2', 15000, '2026-01-11', '2026-01-25');")
            .arg(formats::kMaxAmount));
}

} // namespace

class TestEngineCopy : public QObject {
    Q_OBJECT
    std::optional<ServerAddress> cluster_;
    TestFolder dir_;

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
        cluster_ = testCluster();
        if (!cluster_)
            QSKIP("no PostgreSQL cluster: the server's programs are not installed");
    }

    // File to an empty server database and back to a new file: every row
    // with its Id, the totals and unpaid figures the same on all three; the
    // next record takes the Id after the highest; neither source changed.
    void bothWaysKeepRowsIdsAndFigures() {
        const QString file = dir_.file("zdroj.mdb");
        writeSampleBook(file);
        Books original;
        {
            Database db;
            db.open(file);
            original = booksOf(db);
        }
        QCOMPARE(original.rows[0].size(), 3);
        const QByteArray fileHash = hashOf(file);

        ServerDatabase server(*cluster_);
        const enginecopy::Outcome up = enginecopy::fileToServer(file, server.address(), kBooks);
        QVERIFY(!up.cancelled);
        QCOMPARE(up.books.size(), 2);
        QCOMPARE(up.books[0].figures.count, 3);
        QCOMPARE(up.books[0].figures.total, std::optional<qint64>(12345000 - 40000 + formats::kMaxAmount));
        QCOMPARE(up.books[1].figures.ids.last, 40);
        QCOMPARE(hashOf(file), fileHash);

        Database onServer;
        onServer.openServer(server.address());
        QVERIFY(booksOf(onServer) == original);

        const QString copy = dir_.file("zpet.mdb");
        const enginecopy::Outcome down = enginecopy::serverToFile(server.address(), copy, kBooks);
        QVERIFY(!down.cancelled);
        QVERIFY(booksOf(onServer) == original);
        {
            Database db;
            db.open(copy);
            QVERIFY(booksOf(db) == original);
            const RecordValues v = invoiceValues("FO-3");
            QCOMPARE(db.insertRecord("FOdeslane", v), 41);
            QCOMPARE(onServer.insertRecord("FOdeslane", v), 41);
            QCOMPARE(onServer.insertRecord("FDosle", v), 9);
        }
        // Nothing is left beside the copy.
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({"zdroj.mdb", "zpet.mdb"}));
    }

    // A target that holds records is refused with the reason, and stays as
    // it was: a server database with one issued invoice, a book file with
    // records, a file that is no book.
    void targetWithRecordsIsRefused_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("server") << "server";
        QTest::newRow("book file") << "book";
        QTest::newRow("other file") << "other";
    }
    void targetWithRecordsIsRefused() {
        QFETCH(QString, target);
        TestFolder dir;
        const QString source = dir.file("zdroj.mdb");
        writeSampleBook(source);
        ServerDatabase server(*cluster_);
        Database onServer;
        makeServerBook(onServer, server.address());
        const QString file = dir.file("cil.mdb");
        QString expected;
        std::function<void()> move;
        std::function<void()> unchanged;
        if (target == "server") {
            insertRecord(onServer, "FOdeslane", recordNumbered("X-1"));
            const Books before = booksOf(onServer);
            move = [&] { enginecopy::fileToServer(source, server.address(), kBooks); };
            expected = "Databáze na serveru " + server.address().describe() +
                       " už obsahuje záznamy v knize „Odeslané faktury“.";
            unchanged = [&, before] { QVERIFY(booksOf(onServer) == before); };
        } else {
            // The server's books hold records, so a copy would have something to write.
            enginecopy::fileToServer(source, server.address(), kBooks);
            if (target == "book") {
                writeSampleBook(file);
                expected = "Soubor „" + QDir::toNativeSeparators(file) + "“ už obsahuje knihu se záznamy.";
            } else {
                dir.write("cil.mdb", "Faktury 2025\n");
                expected = "Soubor „" + QDir::toNativeSeparators(file) +
                           "“ už existuje a není to prázdná kniha faktur.";
            }
            const QByteArray hash = hashOf(file);
            move = [&] { enginecopy::serverToFile(server.address(), file, kBooks); };
            unchanged = [&, hash] {
                QCOMPARE(hashOf(file), hash);
                QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
            };
        }
        try {
            move();
            QFAIL("copied");
        } catch (const enginecopy::MoveError& e) {
            QVERIFY2(e.message().startsWith(expected), qPrintable(e.message()));
        }
        unchanged();
    }

    // A failure on the way, a Storno (in the middle, or after the last row),
    // or a check that finds the figures differ: the target keeps nothing,
    // not even the books the copy made, and its next Id is as it was.
    void failureOnTheWayLeavesTargetAsItWas_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("booksThere"); // the server database has empty books already
        QTest::newRow("refused row, no books") << "refused" << false;
        QTest::newRow("refused row, empty books") << "refused" << true;
        QTest::newRow("text with a null character") << "nul" << true;
        QTest::newRow("storno to server") << "storno" << true;
        QTest::newRow("storno after the last row") << "stornoAtEnd" << true;
        QTest::newRow("figures differ") << "differ" << false;
        QTest::newRow("storno to file") << "stornoToFile" << true;
    }
    void failureOnTheWayLeavesTargetAsItWas() {
        QFETCH(QString, how);
        QFETCH(bool, booksThere);
        TestFolder dir;
        const QString file = dir.file("zdroj.mdb");
        {
            Database db;
            makeBookFile(db, file);
            // 1,200 rows, so the failure comes after several hundred were sent.
            db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
                    "INSERT INTO FDosle (Cislo, Celkem, Datum1, Datum2) "
                    "SELECT 'R' || i, i * 100, '2026-01-01', '2026-01-15' FROM n");
            if (how == "refused")
                // A number longer than the book allows, which only another program can write.
                db.exec("PRAGMA ignore_check_constraints = ON; INSERT INTO FOdeslane (Cislo, Celkem, Datum1, "
                        "Datum2) VALUES ('" +
                        QString(25, u'9') + "', 1, '2026-01-01', '2026-01-15')");
            if (how == "nul")
                db.exec("INSERT INTO FOdeslane (Cislo, Celkem, Datum1, Datum2) VALUES (CAST(X'41004200' AS "
                        "TEXT), "
                        "1, '2026-01-01', '2026-01-15')");
            if (how == "differ")
                db.exec("UPDATE SouhrnKnih SET Pocet = Pocet - 1 WHERE TableName = 'FDosle'");
        }
        const QByteArray fileHash = hashOf(file);
        ServerDatabase server(*cluster_);
        Database onServer;
        if (booksThere)
            makeServerBook(onServer, server.address());
        else
            onServer.openServer(server.address());

        if (how == "stornoToFile") {
            enginecopy::fileToServer(file, server.address(), kBooks);
            const enginecopy::Outcome o =
                enginecopy::serverToFile(server.address(), dir.file("cil.mdb"), kBooks,
                                         [](qint64 done, qint64) { return done < 512; });
            QVERIFY(o.cancelled);
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"zdroj.mdb"});
            QCOMPARE(onServer.bookCount("FDosle"), 1200);
            return;
        }

        const QStringList tablesBefore = onServer.userTables();
        try {
            const enginecopy::Outcome o =
                enginecopy::fileToServer(file, server.address(), kBooks, [&](qint64 done, qint64 all) {
                    return how == "storno" ? done < 768 : how == "stornoAtEnd" ? done < all : true;
                });
            QVERIFY(how.startsWith("storno"));
            QVERIFY(o.cancelled);
            QVERIFY(o.books.isEmpty());
        } catch (const DbError& e) {
            QVERIFY2(how == "refused" || how == "nul", qPrintable(e.message()));
            QCOMPARE(e.kind(), how == "refused" ? DbError::Kind::TooLong : DbError::Kind::Constraint);
        } catch (const enginecopy::MoveError& e) {
            QCOMPARE(how, "differ");
            QVERIFY2(e.message().contains("nebylo nic uloženo") &&
                         e.message().contains("Došlé faktury: v souboru – počet záznamů " +
                                              QLocale().toString(1199)),
                     qPrintable(e.message()));
        }
        QCOMPARE(hashOf(file), fileHash);
        QCOMPARE(onServer.userTables(), tablesBefore);
        if (booksThere) {
            for (const QString& t : kBooks) {
                QVERIFY(onServer.idRange(t).empty);
                QCOMPARE(onServer.bookCount(t), 0);
                QCOMPARE(onServer.bookTotal(t), std::optional<qint64>(0));
            }
            // The identity was not moved on by the copy that was dropped.
            QCOMPARE(onServer.insertRecord("FDosle", invoiceValues("A")), 1);
        }
    }

    // The Databáze page: the book file to the server the boxes name, the
    // answer deciding the engine of the next start; then the server to the
    // file proposed beside the program, and not over the book the program
    // has open.
    void databasePageCopiesBothWays() {
        TestFolder dir;
        const QString book = dir.file("Ordovan.mdb");
        writeSampleBook(book);
        ServerDatabase server(*cluster_);
        TINI ini;
        ini.PouzitServer = false;
        MessageRecorder rec;
        QStringList proposed;
        QString chosen;
        EngineCopyHost host;
        host.bookFile = book;
        host.bookFileOpen = true;
        host.saveDialog = [&](QWidget*, const QString& p) {
            proposed.append(p);
            return chosen;
        };
        TNastaveni w(ini, settings::iniPath(dir.path()), nullptr, host);
        auto* toServer = w.findChild<QPushButton*>("Tl_KopieNaServer");
        auto* toFile = w.findChild<QPushButton*>("Tl_KopieDoSouboru");
        QCOMPARE(toServer->text(), "Zkopírovat knihu ze souboru na server…");
        QCOMPARE(toFile->text(), "Zkopírovat knihu ze serveru do souboru…");
        QVERIFY(!toServer->isEnabled());
        w.findChild<QRadioButton*>("RB_PouzitServer")->click();
        QVERIFY(toServer->isEnabled() && toFile->isEnabled());
        w.findChild<QLineEdit*>("Ed_Server")->setText(server.address().host);
        w.findChild<QLineEdit*>("Ed_Port")->setText(QString::number(server.address().port));
        w.findChild<QLineEdit*>("Ed_Databaze")->setText(server.address().database);
        w.findChild<QLineEdit*>("Ed_Uzivatel")->setText(server.address().user);

        // Yes to the copy, No to working on the server.
        rec.answers = {dialogy::Yes, dialogy::No};
        toServer->click();
        QCOMPARE(rec.boxes.size(), 2);
        QVERIFY2(rec.boxes[1].text.contains("Došlé faktury: počet záznamů 3, součet částek") &&
                     rec.boxes[1].text.contains("Odeslané faktury: počet záznamů 2, součet částek 2,00, "
                                                "pořadová čísla 2 až 40"),
                 qPrintable(rec.boxes[1].text));
        QVERIFY(w.findChild<QRadioButton*>("RB_Soubor")->isChecked());
        {
            Database onServer;
            onServer.openServer(server.address());
            QCOMPARE(onServer.bookCount("FDosle"), 3);
        }

        // The open book is not proposed, nor replaced when chosen.
        w.findChild<QRadioButton*>("RB_PouzitServer")->click();
        const QByteArray bookHash = hashOf(book);
        chosen = book;
        rec.boxes.clear();
        toFile->click();
        QCOMPARE(proposed.last(), dir.file("Ordovan ze serveru.mdb"));
        QCOMPARE(rec.boxes.size(), 1);
        QVERIFY2(rec.boxes[0].text.contains("právě pracuje"), qPrintable(rec.boxes[0].text));
        QCOMPARE(hashOf(book), bookHash);

        // With the program on the server, an empty book beside it is proposed and replaced.
        QFile::remove(book);
        QVERIFY(Database::writeEmptyDatabase(book));
        TNastaveni onServer(ini, settings::iniPath(dir.path()), nullptr, [&] {
            EngineCopyHost h = host;
            h.bookFileOpen = false;
            return h;
        }());
        onServer.findChild<QRadioButton*>("RB_PouzitServer")->click();
        onServer.findChild<QLineEdit*>("Ed_Server")->setText(server.address().host);
        onServer.findChild<QLineEdit*>("Ed_Databaze")->setText(server.address().database);
        onServer.findChild<QLineEdit*>("Ed_Uzivatel")->setText(server.address().user);
        rec.boxes.clear();
        rec.answers = {dialogy::Yes};
        onServer.findChild<QPushButton*>("Tl_KopieDoSouboru")->click();
        QCOMPARE(proposed.last(), book);
        QCOMPARE(rec.boxes.size(), 1);
        QVERIFY2(rec.boxes[0].text.contains("Kniha z databáze " + server.address().describe()),
                 qPrintable(rec.boxes[0].text));
        QVERIFY(onServer.findChild<QRadioButton*>("RB_Soubor")->isChecked());
        QVERIFY(onServer.findChild<QPushButton*>("Tl_Ok")->isEnabled());
        Database copy;
        copy.open(book);
        QCOMPARE(copy.bookCount("FDosle"), 3);
        QCOMPARE(copy.idRange("FOdeslane").last, 40);
    }

    // A server that wants a password: the window asks for it once, and the
    // program keeps it for the run; the next copy asks no more.
    void aPasswordIsAskedOnceAndKeptForTheRun() {
        TestFolder dir;
        const QString book = dir.file("Ordovan.mdb");
        writeSampleBook(book);
        ServerDatabase server(*cluster_);
        const ServerAddress a = passwordRole(server.address());
        QString runPassword;
        EngineCopyHost host;
        host.bookFile = book;
        host.bookFileOpen = true;
        host.password = &runPassword;
        host.passwordServer = a;
        host.saveDialog = [&](QWidget*, const QString&) { return dir.file("kopie.mdb"); };
        TINI ini;
        ini.PouzitServer = true;
        ini.Server = a.host;
        ini.Port = QString::number(a.port);
        ini.Databaze = a.database;
        ini.Uzivatel = a.user;
        TNastaveni w(ini, settings::iniPath(dir.path()), nullptr, host);
        MessageRecorder rec;
        rec.answers = {dialogy::Yes, dialogy::Yes};
        QVERIFY(modal::drive([&] { w.findChild<QPushButton*>("Tl_KopieNaServer")->click(); },
                             [&](QWidget* dialog) {
                                 QTest::keyClicks(dialog->findChild<QLineEdit*>("Ed_Heslo"), kRolePassword);
                                 QTest::mouseClick(dialog->findChild<QPushButton*>("Tl_Ok"), Qt::LeftButton);
                             }));
        QCOMPARE(rec.boxes.size(), 2);
        QVERIFY2(rec.boxes[1].text.startsWith("Kniha byla zkopírována"), qPrintable(rec.boxes[1].text));
        QCOMPARE(runPassword, kRolePassword);

        // A window that came now would be a second question for the password.
        bool asked = false;
        QTimer::singleShot(3000, &w, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                asked = true;
                dialog->reject();
            }
        });
        rec.boxes.clear();
        w.findChild<QPushButton*>("Tl_KopieDoSouboru")->click();
        QVERIFY(!asked);
        QCOMPARE(rec.boxes.size(), 1);
        QVERIFY2(rec.boxes[0].text.startsWith("Kniha z databáze"), qPrintable(rec.boxes[0].text));
        Database copy;
        copy.open(dir.file("kopie.mdb"));
        QCOMPARE(copy.bookCount("FDosle"), 3);
    }
};

QTEST_MAIN(TestEngineCopy)
#include "tst_enginecopy.moc"
