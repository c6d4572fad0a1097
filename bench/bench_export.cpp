// The export writers on a book of 1,000,000 records, against the sqlite3 shell
// writing the same table to a file in the same run; on a server, against
// psql's \copy of the same table (its text form, and rows as JSON).
//
//   bench_export [folder [records]] [--server CLUSTER]
//                             (default: /tmp/ordovan-export-bench, 1,000,000)
//
// The book is made once in the folder (on a server: in the cluster) and
// reused. Each export runs in a child process of this program, so that its
// time and peak memory are its own.

#include "BenchBook.h"
#include "BenchEngine.h"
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

const QString kTable = QStringLiteral("FDosle");

void makeBook(const QString& path, int records) {
    const QStringList parties{QStringLiteral("Žluťoučký kůň s.r.o."), QStringLiteral("Ďáblice stavební a.s."),
                              QStringLiteral("Novák & syn"), QStringLiteral("Elektro Šťastný"),
                              QStringLiteral("Kancelářské potřeby Brno")};
    makeBenchBook(path, records, parties, false);
}

// Child: one export, prints "milliseconds". The book is a file, or on a
// server the name of its database.
int runExport(const BenchEngine& engine, const QString& kind, const QString& book, const QString& out) {
    Database db;
    if (engine.server())
        db.openServer(engine.address(book));
    else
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
    const BenchEngine engine = takeEngineOption(argc, argv);
    if (argc == 5 && QByteArray(argv[1]) == "--child") {
        QApplication app(argc, argv);
        // The figures of a Czech desktop, whatever this machine's locale.
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
        return runExport(engine, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                         QString::fromLocal8Bit(argv[4]));
    }
    QCoreApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/ordovan-export-bench");
    const int records = argc > 2 ? QByteArray(argv[2]).toInt() : 1000000;
    QDir().mkpath(folder);
    QString book = folder + QStringLiteral("/book.mdb");
    if (engine.server()) {
        book = serverBenchBook(engine, records);
    } else {
        if (!fileBenchBookReady(book, records)) {
            std::printf("making a book of %d records ...\n", records);
            std::fflush(stdout);
            makeBook(book, records);
        }
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString self = QCoreApplication::applicationFilePath();
    const QString query = QStringLiteral("SELECT * FROM FDosle ORDER BY Id");
    const QString shellText = folder + QStringLiteral("/shell.txt");
    const QString shellJson = folder + QStringLiteral("/shell.json");

    // The anchors: the engine's shell writing the same table as text and as JSON.
    QStringList anchorText, anchorJson;
    QString outText, outJson;
    const char* names[4] = {"sqlite3 -list -separator TAB", "ExportDelimited (tab)", "sqlite3 -json",
                            "ExportXml"};
    if (engine.server()) {
        const QStringList psql = psqlCommand(engine, book);
        anchorText = psql + QStringList{QStringLiteral("-c"),
                                        QStringLiteral("\\copy \"FDosle\" to '%1'").arg(shellText)};
        anchorJson = psql + QStringList{QStringLiteral("-c"),
                                        QStringLiteral("\\copy (SELECT row_to_json(f) FROM \"FDosle\" f "
                                                       "ORDER BY \"Id\") to '%1'")
                                            .arg(shellJson)};
        names[0] = "psql \\copy";
        names[2] = "psql \\copy of row_to_json";
    } else {
        anchorText = {QStringLiteral("sqlite3"),
                      QStringLiteral("-list"),
                      QStringLiteral("-separator"),
                      QStringLiteral("\t"),
                      book,
                      query};
        anchorJson = {QStringLiteral("sqlite3"), QStringLiteral("-json"), book, query};
        outText = shellText;
        outJson = shellJson;
    }
    const auto exportArgs = [&](const char* kind, const QString& out) {
        return QStringList{self, QStringLiteral("--child"), QString::fromLatin1(kind), book, out} +
               engine.childArgs();
    };

    ChildRun best[4];
    // Warm the cache, then alternate the four, three rounds, keeping the best time.
    runChild(anchorText, outText);
    for (int round = 0; round < 3; ++round) {
        ChildRun r[4];
        r[0] = runChild(anchorText, outText);
        r[1] =
            runChild(exportArgs("tsv", folder + QStringLiteral("/export.txt")), QStringLiteral("/dev/null"));
        r[2] = runChild(anchorJson, outJson);
        r[3] =
            runChild(exportArgs("xml", folder + QStringLiteral("/export.xml")), QStringLiteral("/dev/null"));
        for (int i = 0; i < 4; ++i)
            best[i].keepBest(r[i], round == 0);
    }
    std::printf("book: %s, %d records on the %s engine\n", qPrintable(book), records, engine.name());
    for (int i = 0; i < 4; ++i)
        std::printf("%-30s wall %6.2f s   cpu %6.2f s   peak %5.1f MB\n", names[i], best[i].seconds,
                    best[i].cpu, best[i].peakKb / 1024.0);
    std::printf("tab export / shell tab:  wall %.2f, cpu %.2f (goal <= 1.3)\n",
                best[1].seconds / best[0].seconds, best[1].cpu / best[0].cpu);
    std::printf("XML export / shell json: wall %.2f, cpu %.2f (goal <= 1.5)\n",
                best[3].seconds / best[2].seconds, best[3].cpu / best[2].cpu);
    std::printf("(best of three rounds; wall includes starting the program, for both%s)\n",
                engine.server() ? "; the server's own work is in neither's cpu" : "");
    std::printf("files: %s/export.txt %.0f MB, export.xml %.0f MB\n", qPrintable(folder),
                QFileInfo(folder + QStringLiteral("/export.txt")).size() / 1e6,
                QFileInfo(folder + QStringLiteral("/export.xml")).size() / 1e6);
    tableRow("export, tab-separated text", engine, records, best[1].seconds * 1000, names[0],
             best[0].seconds * 1000, best[1].peakKb / 1024.0);
    tableRow("export, XML", engine, records, best[3].seconds * 1000, names[2], best[2].seconds * 1000,
             best[3].peakKb / 1024.0);
    return 0;
}
