// Report rendering on a large book: both templates to PDF, and the print
// preview up to its first page shown (and then its last). Prints pages per
// second, times and peak memory.
//
//   bench_print [records] [output folder] [--server CLUSTER]
//
// Without a folder the files go to a temporary one that is removed. Figures
// are quoted against an anchor measured in the same run: one forward scan of
// the book reading every column as text. With --server the same records are
// copied into a database of that local cluster (see BenchEngine.h) and the
// reports read them from there; psql reading every row is the anchor.

#include "BenchEngine.h"
#include "ChildRun.h"
#include "base/Clock.h"
#include "printcalls/Report.h"
#include "printmodule/ReportRenderer.h"
#include "printmodule/ReportSource.h"
#include "settings/TINI.h"
#include "support/SampleBook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

double currentMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

pm01::ReportRenderer renderer(const std::shared_ptr<pm01::ReportSource>& source, const QString& templatePath,
                              const QString& data) {
    return pm01::ReportRenderer(source, pm01::ReportTemplate::load(templatePath),
                                pm01::ReportData::parse(data), Clock().today());
}

} // namespace

// The book file's records in a fresh database of the cluster, by psql's \copy.
QString copyToServer(const BenchEngine& engine, const QString& bookFile, const QString& folder, int records) {
    const QString database = QStringLiteral("print_%1").arg(records);
    freshServerDatabase(engine, database);
    Database server;
    server.openServer(engine.address(database));
    server.createBookTable(QStringLiteral("FDosle"));
    server.createBookTable(QStringLiteral("FOdeslane"));
    const QString columns =
        QStringLiteral("Cislo, Dodavatel_odberatel, Specifikace, VariabilniSymbol, Celkem, Datum1, Datum2, "
                       "Datum3, Poznamka");
    const QString csv = folder + QStringLiteral("book.csv");
    runChild({QStringLiteral("sqlite3"), QStringLiteral("-csv"), bookFile,
              QStringLiteral("SELECT %1 FROM FDosle ORDER BY Id").arg(columns)},
             csv);
    QString quoted = columns;
    quoted.replace(QStringLiteral(", "), QStringLiteral("\", \""));
    runChild(
        psqlCommand(engine, database) +
            QStringList{
                QStringLiteral("-c"),
                QStringLiteral("\\copy \"FDosle\" (\"%1\") FROM '%2' WITH (FORMAT csv)").arg(quoted, csv)},
        QStringLiteral("/dev/null"));
    server.exec(QStringLiteral("VACUUM ANALYZE \"FDosle\""));
    if (server.bookCount(QStringLiteral("FDosle")) != records)
        qFatal("the server holds %lld records", server.bookCount(QStringLiteral("FDosle")));
    QFile::remove(csv);
    return database;
}

int main(int argc, char** argv) {
    const BenchEngine engine = takeEngineOption(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    const QStringList args = app.arguments();
    const int records = args.size() > 1 ? args[1].toInt() : 100000;
    QTemporaryDir temp;
    const QString out = args.size() > 2 ? args[2] + u'/' : temp.path() + u'/';
    const QString binDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
    const QString ses = QFileInfo::exists(binDir + "Ses") ? binDir + "Ses/" : QString(ORDOVAN_SES_DIR) + u'/';

    Database db;
    QFile::remove(out + "bench.mdb");
    sample::create(db, out + "bench.mdb");
    QElapsedTimer t;
    t.start();
    const sample::BookSummary sum = sample::fill(db, QStringLiteral("FDosle"), records);
    std::printf("records: %d (inserted in %.2f s), total %lld.%04lld\n", sum.count, t.elapsed() / 1000.0,
                sum.total / 10000, sum.total % 10000);

    TINI ini;
    ini.NazevSubjektu = QStringLiteral("Pekárna Ordovan s.r.o.");
    ini.Ulice = QStringLiteral("Dlouhá 12");
    ini.PSC = QStringLiteral("110 00");
    ini.Mesto = QStringLiteral("Praha 1");
    ini.IC = QStringLiteral("12345678");
    const QString data = ReportDataText(ini, QStringLiteral("Došlé faktury"));

    Database server;
    std::shared_ptr<pm01::ReportSource> source = pm01::ReportSource::file(db.handle());
    QString database;
    if (engine.server()) {
        t.restart();
        database = copyToServer(engine, out + "bench.mdb", out, records);
        server.openServer(engine.address(database));
        source = pm01::ReportSource::server(server.serverHandle());
        std::printf("copied to the server's database %s in %.2f s\n", qPrintable(database),
                    t.elapsed() / 1000.0);
    }

    // Anchor: one forward scan reading every column as text (on a server: psql's).
    t.restart();
    double anchor = 0; // seconds
    if (engine.server()) {
        const QList<double> times =
            psqlTimes(engine, database, {QStringLiteral("SELECT * FROM \"FDosle\" ORDER BY \"Id\"")});
        if (times.isEmpty())
            qFatal("psql did not read the book");
        anchor = times[0] / 1000.0;
        std::printf("anchor scan by psql: %.3f s\n", anchor);
    } else {
        Statement st(db.handle(), QStringLiteral("SELECT * FROM FDosle ORDER BY Id"));
        qsizetype chars = 0;
        while (st.step())
            for (int c = 1; c < 10; ++c)
                chars += st.text(c).size();
        std::printf("anchor scan: %.3f s (%lld characters)\n", t.elapsed() / 1000.0, qint64(chars));
        anchor = std::max<qint64>(1, t.elapsed()) / 1000.0;
    }

    for (const char* name : {"Sestava01", "Sestava02"}) {
        const QString pdf = out + name + QStringLiteral(".pdf");
        resetPeak();
        const double before = currentMb();
        t.restart();
        const int pages = renderer(source, ses + name + ".fr3", data).renderToPdf(pdf);
        const double s = t.elapsed() / 1000.0;
        std::printf("%s to PDF: %d pages in %.2f s = %.0f pages/s (%.1fx the anchor scan), "
                    "file %.1f MB, peak memory %.0f MB (+%.0f MB over %.0f MB before)\n",
                    name, pages, s, pages / s, s / anchor, QFileInfo(pdf).size() / 1048576.0, peakMb(),
                    peakMb() - before, before);
        tableRow(QByteArray("report to PDF: ") + name + " (" + QByteArray::number(pages) + " pages)", engine,
                 records, s * 1000, "one scan reading every column", anchor * 1000, peakMb());
    }

    // The print preview: the pages laid out once (the counting pass), then
    // the first page drawn at the size a window shows it; then the last,
    // whose rows are reached from the top of the report's order.
    for (const char* name : {"Sestava01", "Sestava02"}) {
        const pm01::ReportRenderer r = renderer(source, ses + name + ".fr3", data);
        resetPeak();
        const double before = currentMb();
        t.restart();
        const std::unique_ptr<pm01::ReportSnapshot> held = r.holdForPreview();
        const pm01::ReportLayout layout = r.layOut();
        // A page as wide as a window of 1000 pixels on a usual screen.
        const double zoom = 1000.0 / layout.pageLayout().fullRectPixels(layout.resolution()).width();
        const QImage first = r.pageImage(layout, 0, zoom);
        const double s = t.elapsed() / 1000.0;
        t.restart();
        const QImage last = r.pageImage(layout, layout.pageCount() - 1, zoom);
        const double lastS = t.elapsed() / 1000.0;
        if (first.isNull() || last.isNull())
            qFatal("no page drawn");
        std::printf("%s preview: %d pages, first page shown in %.2f s (%.1fx the anchor scan), the last "
                    "in %.3f s more, peak memory %.0f MB (+%.0f MB over %.0f MB before)\n",
                    name, layout.pageCount(), s, s / anchor, lastS, peakMb(), peakMb() - before, before);
        tableRow(QByteArray("print preview, first page: ") + name + " (" +
                     QByteArray::number(layout.pageCount()) + " pages)",
                 engine, records, s * 1000, "one scan reading every column", anchor * 1000, peakMb());
    }
    db.close();
    if (args.size() <= 2)
        QFile::remove(out + "bench.mdb");
    return 0;
}
