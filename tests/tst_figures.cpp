// The status line's figures after every command that changes the book: the
// counter's record count, the total and the unpaid and overdue figures must
// be those of the book as a fresh connection reads it, row by row. The book
// file's commands run everywhere; the server's (another workstation, a copy of
// the book file onto the server the program works on) on the throwaway cluster
// CTest starts (tools/pg-cluster.sh).

#include "app/Hlavni.h"
#include "backup/BookBackups.h"
#include "base/Formats.h"
#include "base/Payment.h"
#include "db/RecordSet.h"
#include "support/BookFile.h"
#include "support/MainWindowParts.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/ServerBook.h"
#include "support/TestFolder.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

const QString kTable = QStringLiteral("FDosle");

// What the status line should say of the book, worked out from its rows
// alone (not from the running sums the program reads).
struct BookFigures {
    QString count;
    QString total;
    QString unpaid;
};

BookFigures figuresOf(Database& db, const QDate& today) {
    qint64 count = 0;
    qint64 total = 0;
    UnpaidFigures u;
    const IdRange range = db.idRange(kTable);
    if (!range.empty)
        db.readRows(kTable, range.first, range.last, [&](const RowView& row) {
            const auto date = [&row](Field f) {
                const CellView& c = row[size_t(f)];
                return c.null ? QDate() : QDate::fromString(QString::fromUtf8(c.text, 10), Qt::ISODate);
            };
            const qint64 amount = row[size_t(Field::Celkem)].number;
            ++count;
            total += amount;
            if (isUnpaid(date(Field::Datum3))) {
                ++u.unpaidCount;
                *u.unpaidSum += amount;
            }
            if (isOverdue(date(Field::Datum2), date(Field::Datum3), today)) {
                ++u.overdueCount;
                *u.overdueSum += amount;
            }
            return true;
        });
    return {QStringLiteral(" z ") + QString::number(count), formats::totalText(total, QStringLiteral("CZK")),
            unpaidStatusText(u, QStringLiteral("CZK"))};
}

// Invoices of the received book, some paid, some due later, some overdue.
BookRecord invoice(const QString& cislo, qint64 units, int dueIn, bool paid = false) {
    const QDate today = QDate::currentDate();
    BookRecord r = recordNumbered(cislo);
    r.celkem = units * 10000;
    r.datum1 = today.addDays(dueIn - 14);
    r.datum2 = today.addDays(dueIn);
    if (paid)
        r.datum3 = today.addDays(dueIn - 2);
    return r;
}

const QList<BookRecord> kBook = {invoice("A1", 1200, -30), invoice("A2", 800, 10),
                                 invoice("A3", 500, -20, true)};

QByteArray serverSettings(const ServerAddress& a) {
    return QStringLiteral(
               "[Databaze]\r\nPouzitServer=1\r\nServer=%1\r\nPort=%2\r\nDatabaze=%3\r\nUzivatel=%4\r\n")
        .arg(a.host)
        .arg(a.port)
        .arg(a.database, a.user)
        .toLatin1();
}

void compareWithBook(const THlavni& w, Database& book) {
    const BookFigures expected = figuresOf(book, QDate::currentDate());
    const QString counter = statusText(w, "La_Pocitadlo");
    QVERIFY2(counter.endsWith(expected.count), qPrintable(counter + " / " + expected.count));
    QCOMPARE(statusText(w, "La_Celkem"), expected.total);
    QCOMPARE(statusText(w, "La_Neuhrazeno"), expected.unpaid);
}

} // namespace

class TestFigures : public QObject {
    Q_OBJECT
    std::optional<ServerAddress> cluster_;

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
        cluster_ = testCluster();
    }

    void afterEveryChange_data() {
        QTest::addColumn<QString>("what");
        for (const char* c : {"store", "delete", "import", "restore", "another workstation",
                              "copy of the book file onto the server"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }

    void afterEveryChange() {
        QFETCH(QString, what);
        const bool onServer = what == "another workstation" || what.startsWith("copy");
        if (onServer && !cluster_)
            QSKIP("no PostgreSQL cluster: the server's programs are not installed");
        TestFolder dir;
        std::optional<ServerDatabase> server;
        Database book;
        if (onServer) {
            server.emplace(*cluster_);
            makeServerBook(book, server->address());
            dir.write("Ordovan.ini", serverSettings(server->address()));
            if (what == "another workstation")
                insertRecords(book, kTable, kBook);
            else
                // The book file beside the program that is copied onto the server.
                prepareProgramFolder(dir, kBook);
        } else {
            prepareProgramFolder(dir, kBook, {}, {invoice("O1", 99, -3)});
            book.open(dir.file("Ordovan.mdb"));
        }
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(w.started());
        QCOMPARE(w.connection().isServer(), onServer);
        const BookFigures before = figuresOf(book, QDate::currentDate());
        compareWithBook(w, book);
        RecordSet& rs = w.records();

        if (what == "store") {
            QVERIFY(rs.append());
            rs.setValue(Field::Cislo, QString("NEW"));
            rs.setValue(Field::Celkem, qlonglong(300 * 10000));
            rs.setValue(Field::Datum2, QDate::currentDate().addDays(-1));
            QVERIFY(rs.post());
        } else if (what == "delete") {
            QVERIFY(rs.first());
            rec.answers = {dialogy::Yes};
            command(w, "Akce_Smazat")->trigger();
        } else if (what == "import") {
            dir.write("dovoz.txt",
                      "Id\tCislo\tDodavatel_odberatel\tSpecifikace\tVariabilniSymbol\tCelkem\tDatum1\t"
                      "Datum2\tDatum3\tPoznamka\r\n"
                      "1\tN1\t\t\t\t100\t05.03.2024\t19.03.2024\t\t\r\n"
                      "2\tN2\t\t\t\t50\t05.03.2024\t19.03.2024\t20.03.2024\t\r\n");
            w.setOpenDialog([&](QWidget*) { return dir.file("dovoz.txt"); });
            QVERIFY(modal::drive(
                [&] { command(w, "Akce_Import")->trigger(); },
                [&](QWidget* window) { named<QPushButton>(*window, "Tl_Importovat")->click(); }));
        } else if (what == "restore") {
            // An older copy with other figures.
            const QString folder = backups::folderOf(dir.file("Ordovan.mdb"));
            QVERIFY(QDir().mkpath(folder));
            const QString copy = folder + backups::copyFileName(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
            {
                Database old;
                makeBookFile(old, copy);
                insertRecords(old, kTable, {invoice("S1", 70, -5), invoice("S2", 30, 5, true)});
            }
            rec.answers = {dialogy::Yes};
            QVERIFY(modal::drive([&] { command(w, "Akce_ObnovitZalohu")->trigger(); },
                                 [&](QWidget* window) {
                                     auto* list = named<QTreeWidget>(*window, "Lv_Zalohy");
                                     for (int i = 0; i < list->topLevelItemCount(); ++i)
                                         if (list->topLevelItem(i)->data(0, Qt::UserRole).toString() == copy)
                                             list->setCurrentItem(list->topLevelItem(i));
                                     named<QPushButton>(*window, "Tl_Ok")->click();
                                 }));
            // The restore replaced the file: the check reads it anew.
            book.close();
            book.open(dir.file("Ordovan.mdb"));
        } else if (what == "another workstation") {
            insertRecord(book, kTable, invoice("J1", 4000, -2));
            book.deleteRecord(kTable, book.idRange(kTable).first);
        } else {
            // Yes to the copy, No to changing the settings.
            rec.answers = {dialogy::Yes, dialogy::No};
            QVERIFY(modal::drive([&] { command(w, "Akce_Nastaveni")->trigger(); },
                                 [&](QWidget* window) {
                                     named<QPushButton>(*window, "Tl_KopieNaServer")->click();
                                     named<QPushButton>(*window, "Tl_Storno")->click();
                                 }));
            QCOMPARE(rec.boxes.size(), 2);
        }
        // The command did change the book.
        const BookFigures after = figuresOf(book, QDate::currentDate());
        QVERIFY(after.count != before.count || after.unpaid != before.unpaid);
        // The server tells of a change made on another connection a moment later.
        if (onServer)
            QTRY_COMPARE_WITH_TIMEOUT(statusText(w, "La_Neuhrazeno"), after.unpaid, 3000);
        compareWithBook(w, book);
        // Only the commands' own questions were asked.
        const int questions = what == "delete" || what == "restore" ? 1 : what.startsWith("copy") ? 2 : 0;
        QVERIFY2(rec.boxes.size() == questions, qPrintable(rec.lastText()));
    }
};

QTEST_MAIN(TestFigures)
#include "tst_figures.moc"
