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
#include "backup/BookBackups.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kRecords = 1000000;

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
        if (backups::makeCopy(book, QDateTime::currentDateTime()).isEmpty())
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
        backups::BackupJob job(book, QDateTime::currentDateTime());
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

struct Run {
    double seconds = 0;
    double cpu = 0;
    long peakKb = 0;
    long long gapMs = -1;
};

// Runs a program with stdout into a file; wall time and peak memory of the child.
Run runChild(const QStringList& argv, const QString& stdoutFile) {
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(QFile::encodeName(stdoutFile).constData(), "wb", stdout))
            _exit(127);
        std::vector<QByteArray> args;
        for (const QString& a : argv)
            args.push_back(a.toLocal8Bit());
        std::vector<char*> cargs;
        for (auto& a : args)
            cargs.push_back(a.data());
        cargs.push_back(nullptr);
        execvp(cargs[0], cargs.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("%s failed", qPrintable(argv.join(u' ')));
    const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    Run r{t.elapsed() / 1000.0, cpu, usage.ru_maxrss};
    QFile out(stdoutFile);
    if (out.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> figures = out.readAll().trimmed().split(' ');
        if (figures.size() == 2)
            r.gapMs = figures[1].toLongLong();
    }
    return r;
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
    QDir().mkpath(folder);
    const QString book = folder + QStringLiteral("/Ordovan.mdb");
    if (!QFileInfo::exists(book)) {
        std::printf("making a book of %d records ...\n", kRecords);
        std::fflush(stdout);
        makeBook(book);
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString shellCopy = folder + QStringLiteral("/shell-backup.mdb");
    const QString out = folder + QStringLiteral("/child.txt");

    Run best[4];
    const char* names[4] = {"sqlite3 .backup", "copy (makeCopy)", "day's copy on its thread",
                            "idle event loop, 5 s"};
    // Warm the cache, then alternate the three, three rounds, keeping the best time.
    runChild({QStringLiteral("sqlite3"), book, QStringLiteral("SELECT count(*) FROM FDosle")}, out);
    for (int round = 0; round < 3; ++round) {
        Run r[4];
        QFile::remove(shellCopy);
        r[0] =
            runChild({QStringLiteral("sqlite3"), book, QStringLiteral(".backup '%1'").arg(shellCopy)}, out);
        r[1] = runChild({self, QStringLiteral("--child"), QStringLiteral("copy"), book}, out);
        r[2] = runChild({self, QStringLiteral("--child"), QStringLiteral("job"), book}, out);
        r[3] = runChild({self, QStringLiteral("--child"), QStringLiteral("idle"), book}, out);
        for (int i = 0; i < 4; ++i) {
            if (round == 0 || r[i].seconds < best[i].seconds)
                best[i].seconds = r[i].seconds;
            if (round == 0 || r[i].cpu < best[i].cpu)
                best[i].cpu = r[i].cpu;
            best[i].peakKb = std::max(best[i].peakKb, r[i].peakKb);
            best[i].gapMs = std::max(best[i].gapMs, r[i].gapMs);
        }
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
                best[2].gapMs, best[3].gapMs);
    std::printf("(best of three rounds; wall includes starting the program, for all)\n");
    return 0;
}
