// The search scan on a book of 1,000,000 records that holds no match, against
// the sqlite3 shell counting LIKE '%text%' matches of the same column on the
// same file, in the same run; on a server, against psql counting the same
// ILIKE '%text%' matches on the same database (the query's own time).
//
//   bench_search [folder [records]] [--server CLUSTER]
//                             (default: /tmp/ordovan-search-bench, 1,000,000)
//
// The book is made once in the folder (on a server: in the cluster) and
// reused. Runs alternate between the shell and the scan; the best of each is
// compared.

#include "BenchBook.h"
#include "BenchEngine.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "search/FindInColumn.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

constexpr int kRounds = 7;

// Wall and processor time of one run. The machine is shared, so both are
// shown; the processor time is the steadier figure.
struct Timing {
    double wall = 1e300, cpu = 1e300;
    void keepBest(const Timing& t) {
        wall = std::min(wall, t.wall);
        cpu = std::min(cpu, t.cpu);
    }
};

double ms(const timeval& t) {
    return t.tv_sec * 1e3 + t.tv_usec / 1e3;
}

double childrenCpu() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return ms(u.ru_utime) + ms(u.ru_stime);
}

double selfCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
const QString kTable = QStringLiteral("FDosle");

void makeBook(const QString& path, int records) {
    const QStringList parties{QStringLiteral("Žluťoučký kůň s.r.o."),
                              QStringLiteral("Ďáblice stavební a.s."),
                              QStringLiteral("Novák & syn"),
                              QStringLiteral("Elektro Šťastný"),
                              QStringLiteral("Kancelářské potřeby Brno"),
                              QStringLiteral("ACME Trading Ltd."),
                              QStringLiteral("Pekárna U Čápa"),
                              QStringLiteral("Stavby Hradec Králové")};
    makeBenchBook(path, records, parties, true);
}

Timing shellCount(const QString& book, const QString& column, const QString& text) {
    QProcess p;
    const double cpu0 = childrenCpu();
    QElapsedTimer t;
    t.start();
    p.start(
        QStringLiteral("sqlite3"),
        {book, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 LIKE '%%3%';").arg(kTable, column, text)});
    p.waitForFinished(-1);
    const Timing r{t.nsecsElapsed() / 1e6, childrenCpu() - cpu0};
    if (p.exitCode() != 0 || p.readAllStandardOutput().trimmed() != "0")
        qFatal("the shell did not count 0 matches");
    return r;
}

Timing psqlCount(const BenchEngine& e, const QString& database, const QString& column, const QString& text) {
    const QList<double> t = psqlTimes(
        e, database,
        {QStringLiteral("SELECT count(*) FROM \"%1\" WHERE \"%2\" ILIKE '%%3%'").arg(kTable, column, text)});
    if (t.isEmpty())
        qFatal("psql did not count");
    return {t[0], -1};
}

// Timer ticks seen while the last scan ran: the event loop is served meanwhile.
int ticksDuringScan = 0;

Timing scan(RecordSet& rs, const QString& column, const QString& text) {
    rs.first();
    QTimer ticker;
    ticker.setInterval(20);
    ticksDuringScan = 0;
    QObject::connect(&ticker, &QTimer::timeout, [] { ++ticksDuringScan; });
    ticker.start();
    const double cpu0 = selfCpu();
    QElapsedTimer t;
    t.start();
    const bool found = FindInColumn(rs, column, text, false);
    const Timing r{t.nsecsElapsed() / 1e6, selfCpu() - cpu0};
    if (found || rs.recNo() != rs.recordCount())
        qFatal("the scan did not end on the last record without a match");
    return r;
}

} // namespace

int main(int argc, char** argv) {
    const BenchEngine engine = takeEngineOption(argc, argv);
    QApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/ordovan-search-bench");
    const int records = argc > 2 ? QByteArray(argv[2]).toInt() : 1000000;
    Database db;
    QString database; // on a server
    if (engine.server()) {
        database = serverBenchBook(engine, records);
        db.openServer(engine.address(database));
        std::printf("book: database %s, %d records\n", qPrintable(database), records);
    } else {
        QDir().mkpath(folder);
        const QString book = folder + QStringLiteral("/Ordovan.mdb");
        if (!fileBenchBookReady(book, records)) {
            QElapsedTimer t;
            t.start();
            makeBook(book, records);
            std::printf("made %s with %d records in %.1f s\n", qPrintable(book), records,
                        t.elapsed() / 1000.0);
        }
        std::printf("book: %s, %.0f MB\n", qPrintable(book), QFileInfo(book).size() / 1e6);
        db.open(book);
    }
    const QString book = db.isServer() ? database : folder + QStringLiteral("/Ordovan.mdb");
    RecordSet rs(db);
    rs.open(kTable);
    resetPeak();

    struct Case {
        QString column, text;
    };
    const QList<Case> cases = {{QStringLiteral("Dodavatel_odberatel"), QStringLiteral("zzqx")},
                               {QStringLiteral("Dodavatel_odberatel"), QStringLiteral("žžqx")},
                               {QStringLiteral("Specifikace"), QStringLiteral("zzqx")}};
    const auto count = [&](const Case& c) {
        return engine.server() ? psqlCount(engine, book, c.column, c.text)
                               : shellCount(book, c.column, c.text);
    };
    const char* shell = engine.server() ? "psql ILIKE count" : "sqlite3 shell LIKE count";
    for (const Case& c : cases) {
        Timing shellBest, scanBest;
        // Warm the cache once, then alternate.
        count(c);
        for (int i = 0; i < kRounds; ++i) {
            shellBest.keepBest(count(c));
            scanBest.keepBest(scan(rs, c.column, c.text));
        }
        std::printf("%-19s %-5s  %s: wall %6.1f ms, cpu %6.1f ms   FindInColumn: wall %6.1f ms, "
                    "cpu %6.1f ms   ratio wall %.2f, cpu %.2f\n",
                    qPrintable(c.column), c.text.toUtf8().constData(), shell, shellBest.wall, shellBest.cpu,
                    scanBest.wall, scanBest.cpu, scanBest.wall / shellBest.wall,
                    scanBest.cpu / shellBest.cpu);
        std::printf("    timer ticks (20 ms) served during the last scan: %d\n", ticksDuringScan);
        tableRow("search, no match: " + c.column.toUtf8() + " '" + c.text.toUtf8() + "'", engine, records,
                 scanBest.wall, shell, shellBest.wall, peakMb());
    }
    return 0;
}
