// The import of 1,000,000 rows from the program's own text export, against the
// sqlite3 shell's .import of the same file into a table of the same shape in
// the same run.
//
//   bench_import [folder]     (default: /tmp/ordovan-import-bench)
//
// The book and its export are made once in the folder and reused. Each import
// runs in a child process into a fresh book file, so that its time and peak
// memory are its own.
//
// The shell's table has the book's columns, lengths, required columns, indexes
// and running-total triggers; only the check that Celkem is an integer in the
// program's range is left out, since the shell stores the file's "1250,5" as
// it stands while the program turns it into ten-thousandths.

#include "BenchBook.h"
#include "BenchEngine.h"
#include "ChildRun.h"
#include "base/Formats.h"
#include "db/Database.h"
#include "export/Export1.h"
#include "import/ImportReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

namespace {

int kRecords = 1000000; // the second argument, when given
const QString kTable = QStringLiteral("FDosle");

void czechLocale() {
    // The figures of a Czech desktop, whatever this machine's locale.
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
}

// A fresh book file with the program's two tables.
void freshBook(const QString& path, bool forShell) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    if (!Database::writeEmptyDatabase(path))
        qFatal("cannot create %s", qPrintable(path));
    Database db;
    db.open(path);
    db.createBookTable(kTable);
    if (forShell)
        db.exec(QStringLiteral("PRAGMA writable_schema = ON; "
                               "UPDATE sqlite_master SET sql = replace(sql, ' CHECK (typeof(Celkem) = "
                               "''integer'' AND Celkem BETWEEN -%1 AND %1)', '') WHERE name = 'FDosle'; "
                               "PRAGMA writable_schema = OFF;")
                    .arg(formats::kMaxAmount));
}

// Child: one import by the program, prints the milliseconds of reading the
// file for the preview and of storing it.
int runImport(const QString& file, const QString& book) {
    czechLocale();
    Database db;
    db.open(book);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot open %s", qPrintable(file));
    QElapsedTimer t;
    t.start();
    const uchar* mapped = f.map(0, f.size());
    const QByteArrayView data(reinterpret_cast<const char*>(mapped), f.size());
    const auto options = importreader::ReaderOptions::system('\t');
    const auto survey = importreader::survey(db, kTable, data, options);
    const qint64 surveyed = t.restart();
    const importreader::Stored stored = importreader::store(db, kTable, data, options);
    const qint64 storedMs = t.elapsed();
    if (!survey || survey->accepted != kRecords || !survey->refused.empty() || stored.count != kRecords)
        qFatal("import took %lld rows", static_cast<long long>(stored.count));
    std::printf("%lld %lld\n", static_cast<long long>(surveyed), static_cast<long long>(storedMs));
    return 0;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint64 count(const QString& book) {
    Database db;
    db.open(book);
    return db.bookCount(kTable);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 5 && QByteArray(argv[1]) == "--child") {
        kRecords = QByteArray(argv[4]).toInt();
        return runImport(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    czechLocale();
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/ordovan-import-bench");
    if (argc > 2)
        kRecords = QByteArray(argv[2]).toInt();
    QDir().mkpath(folder);
    const QString source = folder + QStringLiteral("/book.mdb");
    const QString file = folder + QStringLiteral("/book-%1.txt").arg(kRecords);
    if (!QFileInfo::exists(file)) {
        std::printf("making a book of %d records and its text export ...\n", kRecords);
        std::fflush(stdout);
        const QStringList parties{QStringLiteral("Žluťoučký kůň s.r.o."),
                                  QStringLiteral("Ďáblice stavební a.s."), QStringLiteral("Novák & syn"),
                                  QStringLiteral("Elektro Šťastný"),
                                  QStringLiteral("Kancelářské potřeby Brno")};
        makeBenchBook(source, kRecords, parties, true);
        Database db;
        db.open(source);
        export1::writeDelimitedFile(db, kTable, file + QStringLiteral(".part"), {});
        QFile::rename(file + QStringLiteral(".part"), file);
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString shellBook = folder + QStringLiteral("/shell.mdb");
    const QString ownBook = folder + QStringLiteral("/import.mdb");
    // The shell reads the file as CSV with a TAB between values; it strips the
    // CR of each line end and keeps the bytes as they are.
    const QByteArray shellInput =
        QStringLiteral(".mode csv\n.separator \"\\t\" \"\\n\"\n.import --skip 1 %1 FDosle\n")
            .arg(file)
            .toLocal8Bit();

    ChildRun best[2];
    double bestSurvey = 0, bestStore = 0;
    readAll(file); // warm the cache
    for (int round = 0; round < 2; ++round) {
        freshBook(shellBook, true);
        const ChildRun shell =
            runChild({QStringLiteral("sqlite3"), shellBook}, QStringLiteral("/dev/null"), shellInput);
        if (count(shellBook) != kRecords)
            qFatal("the shell imported %lld rows", static_cast<long long>(count(shellBook)));
        freshBook(ownBook, false);
        const QString times = folder + QStringLiteral("/times.txt");
        const ChildRun own =
            runChild({self, QStringLiteral("--child"), file, ownBook, QString::number(kRecords)}, times);
        const QList<QByteArray> ms = readAll(times).trimmed().split(' ');
        best[0].keepBest(shell, round == 0);
        best[1].keepBest(own, round == 0);
        const double survey = ms.value(0).toDouble() / 1000, store = ms.value(1).toDouble() / 1000;
        bestSurvey = round == 0 ? survey : std::min(bestSurvey, survey);
        bestStore = round == 0 ? store : std::min(bestStore, store);
    }
    std::printf("file: %s, %d rows, %.0f MB\n", qPrintable(file), kRecords, QFileInfo(file).size() / 1e6);
    const char* names[2] = {"sqlite3 .import", "importreader survey + store"};
    for (int i = 0; i < 2; ++i)
        std::printf("%-28s wall %6.2f s   cpu %6.2f s   peak %5.1f MB\n", names[i], best[i].seconds,
                    best[i].cpu, best[i].peakKb / 1024.0);
    std::printf("  of which survey (preview) %.2f s, store %.2f s\n", bestSurvey, bestStore);
    std::printf("import / shell .import: wall %.2f, cpu %.2f (goal <= 2)\n",
                best[1].seconds / best[0].seconds, best[1].cpu / best[0].cpu);
    std::printf("store alone / shell .import (wall): %.2f\n", bestStore / best[0].seconds);
    std::printf("(best of two rounds; wall includes starting the program, for both)\n");
    tableRow("import, tab-separated text", BenchEngine(), kRecords, best[1].seconds * 1000, names[0],
             best[0].seconds * 1000, best[1].peakKb / 1024.0);
    return 0;
}
