// The export writers on a book of 1,000,000 records, against the sqlite3 shell
// writing the same table to a file in the same run.
//
//   bench_export [folder]     (default: /tmp/ordovan-export-bench)
//
// The book is made once in the folder and reused. Each export runs in a child
// process of this program, so that its peak memory is its own.

#include "BenchBook.h"
#include "ChildRun.h"
#include "db/Database.h"
#include "export/ExportProgress.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

namespace {

constexpr int kRecords = 1000000;
const QString kTable = QStringLiteral("FDosle");

void makeBook(const QString& path) {
    const QStringList parties{QStringLiteral("Žluťoučký kůň s.r.o."), QStringLiteral("Ďáblice stavební a.s."),
                              QStringLiteral("Novák & syn"), QStringLiteral("Elektro Šťastný"),
                              QStringLiteral("Kancelářské potřeby Brno")};
    makeBenchBook(path, kRecords, parties, false);
}

// Child: one export, prints "milliseconds".
int runExport(const QString& kind, const QString& book, const QString& out) {
    Database db;
    db.open(book);
    QElapsedTimer t;
    t.start();
    if (kind == u"tsv")
        ExportDelimited(db, kTable, true, false, u'\t', out);
    else
        ExportXml(db, kTable, out, QStringLiteral("data"));
    std::printf("%lld\n", static_cast<long long>(t.elapsed()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && QByteArray(argv[1]) == "--child") {
        QApplication app(argc, argv);
        // The figures of a Czech desktop, whatever this machine's locale.
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
        return runExport(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                         QString::fromLocal8Bit(argv[4]));
    }
    QCoreApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/ordovan-export-bench");
    QDir().mkpath(folder);
    const QString book = folder + QStringLiteral("/book.mdb");
    if (!QFileInfo::exists(book)) {
        std::printf("making a book of %d records ...\n", kRecords);
        std::fflush(stdout);
        makeBook(book);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString self = QCoreApplication::applicationFilePath();
    const QString query = QStringLiteral("SELECT * FROM FDosle ORDER BY Id");

    ChildRun best[4];
    const char* names[4] = {"sqlite3 -list -separator TAB", "ExportDelimited (tab)", "sqlite3 -json",
                            "ExportXml"};
    // Warm the cache, then alternate the four, three rounds, keeping the best time.
    runChild({QStringLiteral("sqlite3"), book, query}, QStringLiteral("/dev/null"));
    for (int round = 0; round < 3; ++round) {
        ChildRun r[4];
        r[0] = runChild({QStringLiteral("sqlite3"), QStringLiteral("-list"), QStringLiteral("-separator"),
                         QStringLiteral("\t"), book, query},
                        folder + QStringLiteral("/shell.txt"));
        r[1] = runChild({self, QStringLiteral("--child"), QStringLiteral("tsv"), book,
                         folder + QStringLiteral("/export.txt")},
                        QStringLiteral("/dev/null"));
        r[2] = runChild({QStringLiteral("sqlite3"), QStringLiteral("-json"), book, query},
                        folder + QStringLiteral("/shell.json"));
        r[3] = runChild({self, QStringLiteral("--child"), QStringLiteral("xml"), book,
                         folder + QStringLiteral("/export.xml")},
                        QStringLiteral("/dev/null"));
        for (int i = 0; i < 4; ++i)
            best[i].keepBest(r[i], round == 0);
    }
    std::printf("book: %s, %d records, %.0f MB\n", qPrintable(book), kRecords, QFileInfo(book).size() / 1e6);
    for (int i = 0; i < 4; ++i)
        std::printf("%-30s wall %6.2f s   cpu %6.2f s   peak %5.1f MB\n", names[i], best[i].seconds,
                    best[i].cpu, best[i].peakKb / 1024.0);
    std::printf("tab export / shell tab:  wall %.2f, cpu %.2f (goal <= 1.3)\n",
                best[1].seconds / best[0].seconds, best[1].cpu / best[0].cpu);
    std::printf("XML export / shell json: wall %.2f, cpu %.2f (goal <= 1.5)\n",
                best[3].seconds / best[2].seconds, best[3].cpu / best[2].cpu);
    std::printf("(best of three rounds; wall includes starting the program, for both)\n");
    std::printf("files: %s/export.txt %.0f MB, export.xml %.0f MB\n", qPrintable(folder),
                QFileInfo(folder + QStringLiteral("/export.txt")).size() / 1e6,
                QFileInfo(folder + QStringLiteral("/export.xml")).size() / 1e6);
    return 0;
}
