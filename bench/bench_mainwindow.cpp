// The main window on a book of 1,000,000 records: the first screen (counter,
// total, first rows) and its peak memory against a bare Qt program showing an
// empty QTableView, both measured as whole processes in the same run; the
// moves first / last / go to 900,000 with the repaint; the total, the unpaid
// and overdue figures and the next invoice number after a record is stored;
// the look-up behind the duplicate-number question; and the sqlite3 shell
// running the equivalent queries on the same file.
//
// Usage: bench_mainwindow [records [folder]] [--server CLUSTER]
// (default 1,000,000 records in a temporary folder; a folder given keeps its
// Ordovan.mdb for the next run). With --server the books are a database on
// that local cluster (see BenchEngine.h) and psql runs the equivalent queries.
// Needs a display (Xvfb is fine) or QT_QPA_PLATFORM=offscreen.

#include "BenchEngine.h"
#include "app/Hlavni.h"
#include "base/Clock.h"
#include "db/RecordSet.h"
#include "editing/BookModel.h"
#include "sql/SqlText.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

double ms(qint64 ns) {
    return double(ns) / 1e6;
}

// The peak resident size of this process image. Read from VmHWM, not from
// getrusage: a child's ru_maxrss keeps the parent's size at the fork.
long peakMB() {
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// Waits until the widget has been painted once after showing.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

void showAndWait(QWidget* top, QWidget* painted) {
    PaintWatch watch;
    painted->installEventFilter(&watch);
    top->show();
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // The paint that was seen has now run to its end.
    QCoreApplication::processEvents();
    painted->removeEventFilter(&watch);
}

// ---- child processes: each prints one line "shown <peak MB>" when its first screen is up ----

int childAnchor(int argc, char** argv) {
    QApplication app(argc, argv);
    QTableView view;
    view.resize(960, 600);
    showAndWait(&view, view.viewport());
    std::printf("shown %ld\n", peakMB());
    std::fflush(stdout);
    return 0;
}

int childProgram(int argc, char** argv, const QString& folder, bool keysToo) {
    QApplication app(argc, argv);
    THlavni w(folder);
    if (!w.started())
        return 1;
    auto* grid = w.findChild<QTableView*>("DBGrid1");
    showAndWait(&w, grid->viewport());
    if (keysToo) // the idle reading of a book with gaps, to its end
        while (!w.records().keysComplete())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    std::printf("shown %ld %s | %s | %s | %s\n", peakMB(),
                qPrintable(w.findChild<QLabel*>("La_Pocitadlo")->text()),
                qPrintable(w.findChild<QLabel*>("La_Celkem")->text()),
                qPrintable(w.findChild<QLabel*>("La_Neuhrazeno")->text()),
                qPrintable(grid->model()->index(0, 0).data().toString()));
    std::fflush(stdout);
    return 0;
}

// ---- the parent ----

void makeBook(const QString& path, int records) {
    Database db;
    Database::writeEmptyDatabase(path);
    db.open(path);
    db.createBookTable("FDosle");
    db.createBookTable("FOdeslane");
    db.exec("PRAGMA synchronous = OFF");
    db.exec("BEGIN");
    db.exec(QString("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
                    "INSERT INTO FDosle (Cislo, Dodavatel_odberatel, Specifikace, VariabilniSymbol, Celkem, "
                    "Datum1, Datum2, Datum3, Poznamka) "
                    "SELECT 'FD_' || (2000000 + i), 'Dodavatel Čížek a syn č. ' || (abs(random()) % 200000), "
                    "'Specifikace položky ' || lower(hex(randomblob(12))), abs(random()) % 1000000000, "
                    "abs(random()) % 100000000, '2024-01-01', '2024-01-15', "
                    "CASE WHEN i % 2 = 0 THEN '2024-01-10' END, "
                    "CASE WHEN i % 3 = 0 THEN 'Poznámka ' || (i % 50000) END FROM c")
                .arg(records));
    db.exec("COMMIT");
}

struct Run {
    double msShown = 0;
    long peak = 0;
    QString screen;
};

Run runChild(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), args);
    QByteArray line;
    while (!line.contains('\n') && p.waitForReadyRead(30000))
        line += p.readAllStandardOutput();
    Run r;
    r.msShown = ms(t.nsecsElapsed());
    p.waitForFinished(30000);
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.size() >= 2 && parts[0] == "shown") {
        r.peak = parts[1].toLong();
        r.screen = QString::fromUtf8(line.trimmed().mid(parts[0].size() + parts[1].size() + 2));
    } else {
        r.msShown = -1;
    }
    return r;
}

Run best(const QStringList& args, int times) {
    QList<Run> runs;
    for (int i = 0; i < times; ++i)
        runs.append(runChild(args));
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.msShown < b.msShown; });
    Run median = runs[runs.size() / 2];
    return median;
}

// The sqlite3 shell's own timer for each statement, in ms.
QList<double> shellTimes(const QString& db, const QStringList& statements) {
    QProcess p;
    p.start("sqlite3", {db});
    if (!p.waitForStarted(5000))
        return {};
    QByteArray script = ".timer on\n.output /dev/null\n";
    for (const QString& s : statements)
        script += s.toUtf8() + ";\n";
    p.write(script);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    QList<double> times;
    QRegularExpression re("Run Time: real ([0-9.]+)");
    for (auto it = re.globalMatch(out); it.hasNext();)
        times.append(it.next().captured(1).toDouble() * 1000.0);
    return times;
}

template <typename F> double timed(F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    return ms(t.nsecsElapsed());
}

// Where the books of one measurement are: the folder with the settings (and,
// on the file engine, Ordovan.mdb), and on a server the database.
struct Book {
    QString folder;
    QString database; // empty on the file engine
    int records = 0;  // as it is now
    int size = 0;     // as the table names it (before the gaps were made)
};

BenchEngine engine;

// The engine's own shell (sqlite3 or psql) timing each statement on the book;
// empty when it is not there.
QList<double> anchorTimes(const Book& book, const QStringList& statements) {
    if (engine.server()) {
        const QList<double> t = psqlTimes(engine, book.database, statements);
        return t.size() == statements.size() ? t : QList<double>();
    }
    const QList<double> t = shellTimes(book.folder + "Ordovan.mdb", statements);
    return t.size() == statements.size() ? t : QList<double>();
}

const char* anchorName() {
    return engine.server() ? "psql" : "sqlite3";
}

// A position near the end of the book, where "go to" lands.
int goToPosition(int records) {
    return std::max(1, std::min(900000, records / 10 * 9));
}

// "Last" right after a window opened on the book, in five fresh windows (one
// measurement each, so the best and the median of them): a single window's
// figure is one sample of a noisy machine.
std::pair<double, double> lastRightAfterOpening(const Book& book) {
    std::vector<double> t;
    for (int i = 0; i < 5; ++i) {
        THlavni w(book.folder);
        if (!w.started())
            qFatal("the main window did not start on %s", qPrintable(book.folder));
        QWidget* vp = w.findChild<QTableView*>("DBGrid1")->viewport();
        showAndWait(&w, vp);
        QAction* toEnd = w.findChild<QAction*>("Akce_NaKonec");
        t.push_back(timed([&] {
            toEnd->trigger();
            vp->repaint();
        }));
    }
    std::sort(t.begin(), t.end());
    return {t.front(), t[t.size() / 2]};
}

// Moves with their repaint, and the total and number after storing, in this process.
void measureInProcess(const Book& book, const QString& label, bool gaps) {
    THlavni w(book.folder);
    if (!w.started())
        qFatal("the main window did not start on %s", qPrintable(book.folder));
    auto* grid = w.findChild<QTableView*>("DBGrid1");
    QWidget* vp = grid->viewport();
    showAndWait(&w, vp);
    auto command = [&w](const char* name) { return w.findChild<QAction*>(name); };
    RecordSet& rs = w.records();
    auto move = [&](QAction* a) {
        return timed([&] {
            a->trigger();
            vp->repaint();
        });
    };
    const double lastNow = move(command("Akce_NaKonec"));
    // Let the idle key reading (books with gaps) finish before the steady figures.
    QElapsedTimer waited;
    waited.start();
    while (!rs.keysComplete() && waited.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const int goTo = goToPosition(book.records);
    double first = 1e9, last = 1e9, go = 1e9, next = 1e9, page = 1e9;
    QScrollBar* bar = grid->verticalScrollBar();
    for (int i = 0; i < 5; ++i) {
        first = std::min(first, move(command("Akce_NaZacatek")));
        last = std::min(last, move(command("Akce_NaKonec")));
        go = std::min(go, timed([&] {
                          rs.moveTo(goTo);
                          vp->repaint();
                      }));
        next = std::min(next, move(command("Akce_Vpred")));
        // A screen of rows further down, whose rows are in no page read yet:
        // the grid shows rows up to just before a page boundary, then one
        // page step of the scroll bar and the repaint.
        const int boundary = int(PageCache::kDefaultPageSize) *
                             (1 + (book.records / 3 + i * 997) / PageCache::kDefaultPageSize);
        if (boundary + bar->pageStep() < book.records) {
            bar->setValue(std::max(0, boundary - bar->pageStep() - 2));
            vp->repaint();
            page = std::min(page, timed([&] {
                                bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                                vp->repaint();
                            }));
        }
    }
    std::printf("  %-28s first %6.2f ms | last %6.2f ms (right after opening %6.2f) | go to %d %6.2f ms "
                "| next %6.2f ms | page down %6.2f ms   [%s]\n",
                qPrintable(label), first, last, lastNow, goTo, go, next, page,
                qPrintable(w.findChild<QLabel*>("La_Pocitadlo")->text()));

    const QList<double> shell = anchorTimes(
        book, {"SELECT * FROM \"FDosle\" ORDER BY \"Id\" LIMIT 40",
               "SELECT * FROM \"FDosle\" ORDER BY \"Id\" DESC LIMIT 40",
               QString("SELECT * FROM \"FDosle\" WHERE \"Id\" >= %1 ORDER BY \"Id\" LIMIT 40").arg(goTo),
               QString("SELECT * FROM \"FDosle\" WHERE \"Id\" >= %1 ORDER BY \"Id\" LIMIT 40")
                   .arg(book.records / 3)});
    const auto anchor = [&](int i) { return shell.isEmpty() ? -1.0 : shell[i]; };
    const long peak = peakMB();
    const QByteArray suffix = gaps ? " (gaps)" : "";
    if (gaps)
        tableRow("last, right after opening (gaps)", engine, book.size, lastNow, "shell: last page",
                 anchor(1), -1);
    {
        const auto [best, median] = lastRightAfterOpening(book);
        std::printf("  %-28s last right after opening, 5 fresh windows: best %6.2f ms, median %6.2f ms\n", "",
                    best, median);
    }
    tableRow("first" + suffix, engine, book.size, first, "shell: first page", anchor(0), -1);
    tableRow("last" + suffix, engine, book.size, last, "shell: last page", anchor(1), -1);
    tableRow("go to 90 %" + suffix, engine, book.size, go, "shell: page by key", anchor(2), -1);
    tableRow("page down" + suffix, engine, book.size, page, "shell: page by key", anchor(3), peak);
    if (gaps)
        return;

    // Storing: the post itself, then the total and the next number: the
    // after-storing handler (which shows the total and the unpaid and overdue
    // figures) and the number button's number.
    const EditaceHost host = w.editaceHost();
    double post = 0, after = 1e9;
    for (int i = 0; i < 5; ++i) {
        rs.append();
        rs.setValue(Field::Cislo, "BENCH");
        rs.setValue(Field::Celkem, qlonglong(12345));
        post += timed([&] { rs.post(); });
        QString number;
        after = std::min(after, timed([&] {
                             rs.afterPost(rs);
                             number = host.NextInvoiceNumber();
                         }));
        rs.remove();
    }
    Database& db = w.connection();
    // The unpaid and overdue figures alone, against counting them from the table.
    double figures = 1e9;
    for (int i = 0; i < 5; ++i)
        figures = std::min(figures, timed([&] { db.unpaidFigures("FDosle", Clock().today()); }));
    // The look-up behind the duplicate-number question, through its index.
    double found = 1e9, missing = 1e9;
    qint64 foundId = 0;
    const QString present = QString(" fd_%1 ").arg(2000000 + book.records / 2);
    for (int i = 0; i < 5; ++i) {
        found = std::min(found, timed([&] { foundId = db.findNumber("FDosle", present, 0); }));
        missing = std::min(missing, timed([&] { db.findNumber("FDosle", "FD_9999999", 0); }));
    }
    // The shell's sum, count of the unpaid, and scan for the same key without an index.
    const QList<double> scans =
        engine.server()
            ? anchorTimes(book, {"SELECT sum(\"Celkem\") FROM \"FDosle\"",
                                 "SELECT count(*), sum(\"Celkem\"), count(*) FILTER (WHERE \"Datum2\" < "
                                 "current_date::text) FROM \"FDosle\" WHERE " +
                                     sql::unpaid(sql::Dialect::Postgres),
                                 QString("SELECT \"Id\" FROM \"FDosle\" WHERE lower(trim(\"Cislo\" || '')) = "
                                         "'fd_%1'")
                                     .arg(2000000 + book.records / 2)})
            : anchorTimes(book, {"SELECT SUM(Celkem) FROM FDosle",
                                 "SELECT count(*), sum(Celkem), sum(Datum2 < date('now')) FROM FDosle "
                                 "NOT INDEXED WHERE " +
                                     sql::unpaid(sql::Dialect::Sqlite),
                                 QString("SELECT Id FROM FDosle WHERE lower(trim(Cislo)) = 'fd_%1'")
                                     .arg(2000000 + book.records / 2)});
    const auto scan = [&](int i) { return scans.isEmpty() ? -1.0 : scans[i]; };
    std::printf("  %-28s total + next number after storing %6.2f ms (the shell's SUM: %6.1f ms); "
                "the store itself %6.1f ms; this bench process peaked at %ld MB\n",
                "", after, scan(0), post / 5, peakMB());
    std::printf("  %-28s unpaid and overdue figures %6.3f ms (the shell counting them: %6.1f ms)\n", "",
                figures, scan(1));
    std::printf("  %-28s duplicate-number look-up %6.3f ms found (Id %lld) / %6.3f ms not found; "
                "the shell's scan of the same key %6.1f ms\n",
                "", found, foundId, missing, scan(2));
    tableRow("store", engine, book.size, post / 5, "-", -1, -1);
    tableRow("total + next number after storing", engine, book.size, after, "shell: SUM", scan(0), -1);
    tableRow("unpaid and overdue figures", engine, book.size, figures, "shell: counting them", scan(1), -1);
    tableRow("duplicate-number look-up", engine, book.size, found, "shell: scan for the key", scan(2),
             peakMB());
}

void printFirstScreen(const Book& book, const QString& label, const Run& anchor, const char* operation) {
    const Run prog = best({"--program", book.folder}, 5);
    std::printf("  %-28s %7.1f ms  %4ld MB  (%.2f x anchor)   %s\n", qPrintable(label), prog.msShown,
                prog.peak, prog.msShown / anchor.msShown, qPrintable(prog.screen));
    tableRow(operation, engine, book.size, prog.msShown, "empty QTableView program", anchor.msShown,
             double(prog.peak));
}

// The folder's settings name the server database (nothing on the file engine).
void writeSettings(const Book& book) {
    if (!engine.server())
        return;
    QFile ini(book.folder + "Ordovan.ini");
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        ini.write(engine.settingsFile(book.database)) < 0)
        qFatal("cannot write %s", qPrintable(ini.fileName()));
}

} // namespace

int main(int argc, char** argv) {
    engine = takeEngineOption(argc, argv);
    if (argc >= 2 && QByteArray(argv[1]) == "--anchor")
        return childAnchor(argc, argv);
    if (argc >= 3 && QByteArray(argv[1]) == "--program")
        return childProgram(argc, argv, QString::fromLocal8Bit(argv[2]), false);
    if (argc >= 3 && QByteArray(argv[1]) == "--program-keys")
        return childProgram(argc, argv, QString::fromLocal8Bit(argv[2]), true);

    QApplication app(argc, argv);
    const int records = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;
    QTemporaryDir temp;
    Book book;
    book.records = records;
    book.size = records;
    book.folder = (argc > 2 ? QDir(QString::fromLocal8Bit(argv[2])).absolutePath() : temp.path()) + '/';
    QDir().mkpath(book.folder);
    if (engine.server()) {
        book.database = serverBenchBook(engine, records);
        writeSettings(book);
        std::printf("book: database %s on the cluster in %s\n\n", qPrintable(book.database),
                    qPrintable(engine.cluster));
    } else {
        const QString dbPath = book.folder + "Ordovan.mdb";
        if (!fileBenchBookReady(dbPath, records)) {
            const double t = timed([&] { makeBook(dbPath, records); });
            std::printf("book of %d records made in %.1f s\n", records, t / 1000);
        }
        std::printf("book %s: %.0f MB\n\n", qPrintable(dbPath), double(QFileInfo(dbPath).size()) / 1048576.0);
    }

    std::printf("First screen (whole process, start to first paint; median of 5):\n");
    const Run anchor = best({"--anchor"}, 5);
    std::printf("  %-28s %7.1f ms  %4ld MB\n", "anchor: empty QTableView", anchor.msShown, anchor.peak);
    printFirstScreen(book, "Ordovan, gapless book", anchor, "first screen");

    const QList<double> shell =
        anchorTimes(book, {"SELECT count(*) FROM \"FDosle\"", "SELECT SUM(\"Celkem\") FROM \"FDosle\"",
                           "SELECT * FROM \"FDosle\" ORDER BY \"Id\" LIMIT 40",
                           "SELECT * FROM \"FDosle\" ORDER BY \"Id\" DESC LIMIT 40",
                           QString("SELECT * FROM \"FDosle\" ORDER BY \"Id\" LIMIT 40 OFFSET %1")
                               .arg(goToPosition(records) - 1),
                           QString("SELECT * FROM \"FDosle\" WHERE \"Id\" >= %1 ORDER BY \"Id\" LIMIT 40")
                               .arg(goToPosition(records)),
                           "SELECT \"Cislo\" FROM \"FDosle\" ORDER BY \"Cislo\" DESC LIMIT 1",
                           "SELECT \"Id\" FROM \"FDosle\" ORDER BY \"Id\""});
    if (shell.size() == 8)
        std::printf(
            "  %s, same book: count(*) %.1f ms, SUM %.1f ms, first page %.2f ms, "
            "last page %.2f ms, page at %d by OFFSET %.1f ms / by key %.2f ms, highest Cislo %.2f ms, "
            "all keys %.1f ms\n",
            anchorName(), shell[0], shell[1], shell[2], shell[3], goToPosition(records), shell[4], shell[5],
            shell[6], shell[7]);
    else
        std::printf("  %s not available\n", anchorName());

    std::printf("\nMoves with the repaint, in the window (best of 5):\n");
    measureInProcess(book, "gapless book", false);

    // The same book with scattered gaps: its keys are read while idle.
    Book gapped = book;
    gapped.folder = book.folder + "gapped/";
    QDir().mkpath(gapped.folder);
    Database gappedDb;
    if (engine.server()) {
        gapped.database = QString("gaps_%1").arg(records);
        freshServerDatabase(engine, gapped.database, book.database);
        writeSettings(gapped);
        gappedDb.openServer(engine.address(gapped.database));
    } else {
        QFile::remove(gapped.folder + "Ordovan.mdb");
        QFile::copy(book.folder + "Ordovan.mdb", gapped.folder + "Ordovan.mdb");
        gappedDb.open(gapped.folder + "Ordovan.mdb");
    }
    gappedDb.exec("DELETE FROM \"FDosle\" WHERE \"Id\" % 997 = 0");
    gapped.records = int(gappedDb.bookCount("FDosle"));
    gappedDb.close();
    measureInProcess(gapped, "book with 1 gap in 997", true);
    std::printf("\nFirst screen of the book with gaps:\n");
    printFirstScreen(gapped, "Ordovan, book with gaps", anchor, "first screen (gaps)");
    const Run keys = runChild({"--program-keys", gapped.folder});
    std::printf("  %-28s %7.1f ms  %4ld MB  (after the idle reading of every key)\n", "", keys.msShown,
                keys.peak);
    if (engine.server()) {
        Database admin;
        admin.openServer(engine.address("postgres"));
        admin.exec(QString("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(gapped.database));
    } else {
        QFile::remove(gapped.folder + "Ordovan.mdb");
    }
    return 0;
}
