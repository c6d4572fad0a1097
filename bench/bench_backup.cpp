// The book's copy on a book of 1,000,000 records, against the sqlite3 shell's
// .backup of the same file in the same run.
//
//   bench_backup [folder]     (default: /tmp/ordovan-backup-bench)
//
// The book is made once in the folder and reused. Each copy runs in a child
// process of this program, so that its time and peak memory are its own:
//  - "copy": the copy as the program makes it before an import or a restore;
//  - "job": the day's copy on its own thread while the event loop runs a 10 ms
//    timer; the longest gap between two ticks tells whether the window would
//    have stood still;
//  - "idle": the same timer for five seconds without a copy, the stalls that
//    the machine itself causes.

#include "BenchBook.h"
#include "BenchEngine.h"
#include "ChildRun.h"
#include "backup/BookBackups.h"
#include "base/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

namespace {

int kRecords = 1000000; // the second argument, when given

void makeBook(const QString& path) {
    const QStringList parties{QStringLiteral("Žluťoučký kůň s.r.o."), QStringLiteral("Ďáblice stavební a.s."),
                              QStringLiteral("Novák & syn"), QStringLiteral("Elektro Šťastný"),
                              QStringLiteral("Kancelářské potřeby Brno")};
    makeBenchBook(path, kRecords, parties, true);
}

// Child: one copy into a fresh Zalohy beside the book; prints "milliseconds
// longest-gap-ms".
int runCopy(const QString& kind, const QString& book) {
    QDir(backups::folderOf(book)).removeRecursively();
    QElapsedTimer t;
    t.start();
    qint64 longestGap = 0;
    if (kind == u"copy") {
        if (backups::makeCopy(book, Clock::systemNow()).isEmpty())
            return 1;
    } else if (kind == u"idle") {
        QElapsedTimer tick;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, tick.restart()); });
        QTimer::singleShot(5000, [] { QCoreApplication::quit(); });
        tick.start();
        timer.start();
        QCoreApplication::exec();
    } else {
        backups::BackupJob job(book, Clock::systemNow());
        QString failure;
        QObject::connect(&job, &backups::BackupJob::finished, [&](const QString&, const QString& error) {
            failure = error;
            QCoreApplication::quit();
        });
        QElapsedTimer tick;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, tick.restart()); });
        tick.start();
        timer.start();
        job.start();
        QCoreApplication::exec();
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(failure));
            return 1;
        }
    }
    std::printf("%lld %lld\n", static_cast<long long>(t.elapsed()), static_cast<long long>(longestGap));
    return 0;
}

// The longest gap a "job" or "idle" child printed after its milliseconds.
long long gapOf(const QString& stdoutFile) {
    QFile out(stdoutFile);
    if (!out.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> figures = out.readAll().trimmed().split(' ');
    return figures.size() == 2 ? figures[1].toLongLong() : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && QByteArray(argv[1]) == "--child") {
        QCoreApplication app(argc, argv);
        return runCopy(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/ordovan-backup-bench");
    if (argc > 2)
        kRecords = QByteArray(argv[2]).toInt();
    QDir().mkpath(folder);
    const QString book = folder + QStringLiteral("/Ordovan.mdb");
    if (!fileBenchBookReady(book, kRecords)) {
        std::printf("making a book of %d records ...\n", kRecords);
        std::fflush(stdout);
        makeBook(book);
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString shellCopy = folder + QStringLiteral("/shell-backup.mdb");
    const QString out = folder + QStringLiteral("/child.txt");

    ChildRun best[4];
    long long jobGap = -1, idleGap = -1; // worst of the rounds
    const char* names[4] = {"sqlite3 .backup", "copy (makeCopy)", "day's copy on its thread",
                            "idle event loop, 5 s"};
    // Warm the cache, then alternate the three, three rounds, keeping the best time.
    runChild({QStringLiteral("sqlite3"), book, QStringLiteral("SELECT count(*) FROM FDosle")}, out);
    for (int round = 0; round < 3; ++round) {
        ChildRun r[4];
        QFile::remove(shellCopy);
        r[0] =
            runChild({QStringLiteral("sqlite3"), book, QStringLiteral(".backup '%1'").arg(shellCopy)}, out);
        r[1] = runChild({self, QStringLiteral("--child"), QStringLiteral("copy"), book}, out);
        r[2] = runChild({self, QStringLiteral("--child"), QStringLiteral("job"), book}, out);
        jobGap = std::max(jobGap, gapOf(out));
        r[3] = runChild({self, QStringLiteral("--child"), QStringLiteral("idle"), book}, out);
        idleGap = std::max(idleGap, gapOf(out));
        for (int i = 0; i < 4; ++i)
            best[i].keepBest(r[i], round == 0);
    }
    std::printf("book: %s, %d records, %.0f MB\n", qPrintable(book), kRecords, QFileInfo(book).size() / 1e6);
    for (int i = 0; i < 4; ++i)
        std::printf("%-26s wall %6.2f s   cpu %6.2f s   peak %5.1f MB\n", names[i], best[i].seconds,
                    best[i].cpu, best[i].peakKb / 1024.0);
    std::printf("copy / shell .backup: wall %.2f, cpu %.2f\n", best[1].seconds / best[0].seconds,
                best[1].cpu / best[0].cpu);
    std::printf("day's copy / shell .backup: wall %.2f\n", best[2].seconds / best[0].seconds);
    std::printf("longest stall of a 10 ms timer, worst of three rounds: %lld ms during the day's copy, "
                "%lld ms idle\n",
                jobGap, idleGap);
    std::printf("(best of three rounds; wall includes starting the program, for all)\n");
    const BenchEngine file;
    tableRow("backup: copy of the book", file, kRecords, best[1].seconds * 1000, names[0],
             best[0].seconds * 1000, best[1].peakKb / 1024.0);
    tableRow("backup: the day's copy on its thread", file, kRecords, best[2].seconds * 1000, names[0],
             best[0].seconds * 1000, best[2].peakKb / 1024.0);
    return 0;
}
