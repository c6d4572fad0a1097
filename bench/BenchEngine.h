#pragma once
// The engine a benchmark runs on: the book file (the default), or a database
// on a local PostgreSQL cluster named by "--server FOLDER" (the folder of the
// cluster's Unix socket, as tools/pg-cluster.sh makes it; user ordovan, no
// password). Also the psql anchor, and the one line per figure that
// tools/bench-table.sh gathers into its table.

#include "db/Database.h"
#include "db/DbError.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>
#include <cstring>

struct BenchEngine {
    QString cluster; // the socket folder; empty for the book file

    bool server() const { return !cluster.isEmpty(); }
    const char* name() const { return server() ? "server" : "file"; }

    // The address of one database on the cluster.
    ServerAddress address(const QString& database) const {
        ServerAddress a;
        a.host = cluster;
        a.port = 5432;
        a.database = database;
        a.user = QStringLiteral("ordovan");
        return a;
    }

    // The arguments that hand this engine on to a child process of the benchmark.
    QStringList childArgs() const {
        return server() ? QStringList{QStringLiteral("--server"), cluster} : QStringList();
    }

    // The settings file that makes the program open its books on this
    // server's database (for a whole-program benchmark).
    QByteArray settingsFile(const QString& database) const {
        return QStringLiteral("[Nastaveni]\r\nNazevSubjektu=Benchmark\r\n[Databaze]\r\nPouzitServer=1\r\n"
                              "Server=%1\r\nPort=5432\r\nDatabaze=%2\r\nUzivatel=ordovan\r\n")
            .arg(cluster, database)
            .toUtf8();
    }
};

// Takes "--server FOLDER" out of the arguments wherever it stands, so that
// the others keep their places.
inline BenchEngine takeEngineOption(int& argc, char** argv) {
    BenchEngine e;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--server") != 0 || i + 1 >= argc)
            continue;
        e.cluster = QString::fromLocal8Bit(argv[i + 1]);
        for (int j = i; j + 2 <= argc; ++j)
            argv[j] = argv[j + 2];
        argc -= 2;
        break;
    }
    return e;
}

// Whether the book file an earlier run left at book holds records invoices
// in FDosle and can be used again; one of another size is removed.
inline bool fileBenchBookReady(const QString& book, int records) {
    if (!QFile::exists(book))
        return false;
    {
        Database old;
        old.open(book);
        if (old.bookCount(QStringLiteral("FDosle")) == records)
            return true;
    }
    QFile::remove(book);
    return false;
}

// Makes an empty database on the cluster (dropping one of that name).
inline void freshServerDatabase(const BenchEngine& e, const QString& name,
                                const QString& copyOf = QString()) {
    Database admin;
    admin.openServer(e.address(QStringLiteral("postgres")));
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2")
                   .arg(name, copyOf.isEmpty() ? QStringLiteral("template0") : copyOf));
}

// The database "book_<records>" on the cluster, holding a book of records
// invoices in FDosle (FOdeslane empty), made on the server in one statement
// and reused by every benchmark of the run that asks for the same size.
// Invoice numbers in order, parties and texts with Czech letters, a paid
// date on every other record, a note on one in three.
inline QString serverBenchBook(const BenchEngine& e, int records) {
    const QString name = QStringLiteral("book_%1").arg(records);
    try {
        Database db;
        db.openServer(e.address(name));
        if (db.bookTableExists(QStringLiteral("FDosle")) && db.bookCount(QStringLiteral("FDosle")) == records)
            return name;
    } catch (const DbError&) {
        // Not there yet: made below.
    }
    QElapsedTimer t;
    t.start();
    freshServerDatabase(e, name);
    Database db;
    db.openServer(e.address(name));
    db.createBookTable(QStringLiteral("FDosle"));
    db.createBookTable(QStringLiteral("FOdeslane"));
    db.exec(
        QStringLiteral("INSERT INTO \"FDosle\" (\"Cislo\", \"Dodavatel_odberatel\", \"Specifikace\", "
                       "\"VariabilniSymbol\", \"Celkem\", \"Datum1\", \"Datum2\", \"Datum3\", \"Poznamka\") "
                       "SELECT 'FD_' || (2000000 + i), 'Dodavatel Čížek a syn č. ' || (i * 7919 % 200000), "
                       "'Specifikace položky ' || md5(i::text), (i * 104729 % 1000000000)::text, "
                       "(i * 15485863::bigint % 100000000), '2024-01-01', '2024-01-15', "
                       "CASE WHEN i % 2 = 0 THEN '2024-01-10' END, "
                       "CASE WHEN i % 3 = 0 THEN 'Poznámka ' || (i % 50000) END "
                       "FROM generate_series(1::bigint, %1) AS i")
            .arg(records));
    // Hint bits and statistics set now, so that no measured read pays for them.
    db.exec(QStringLiteral("VACUUM ANALYZE \"FDosle\""));
    std::printf("server book of %d records made in %.1f s\n", records, t.elapsed() / 1000.0);
    std::fflush(stdout);
    return name;
}

// psql on the same database: the statements in one session with its own
// timer; each statement's time in ms (the query's round trip, without
// starting psql). Empty when psql is not there or a statement failed.
inline QList<double> psqlTimes(const BenchEngine& e, const QString& database, const QStringList& statements) {
    QProcess p;
    p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                     QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), e.cluster,
                                     QStringLiteral("-U"), QStringLiteral("ordovan"), QStringLiteral("-d"),
                                     database, QStringLiteral("-o"), QStringLiteral("/dev/null")});
    if (!p.waitForStarted(5000))
        return {};
    QByteArray script = "\\timing on\n";
    for (const QString& s : statements)
        script += s.toUtf8() + ";\n";
    p.write(script);
    p.closeWriteChannel();
    p.waitForFinished(600000);
    if (p.exitCode() != 0)
        return {};
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QList<double> times;
    static const QRegularExpression re(QStringLiteral("Time: ([0-9.]+) ms"));
    for (auto it = re.globalMatch(out); it.hasNext();)
        times.append(it.next().captured(1).toDouble());
    return times.size() == statements.size() ? times : QList<double>();
}

// The argv of psql on the database, for a whole-process run (ChildRun.h).
inline QStringList psqlCommand(const BenchEngine& e, const QString& database) {
    return {QStringLiteral("psql"),
            QStringLiteral("-X"),
            QStringLiteral("-q"),
            QStringLiteral("-v"),
            QStringLiteral("ON_ERROR_STOP=1"),
            QStringLiteral("-h"),
            e.cluster,
            QStringLiteral("-U"),
            QStringLiteral("ordovan"),
            QStringLiteral("-d"),
            database};
}

// One figure for the table of tools/bench-table.sh:
//   @row|operation|engine|records|our ms|anchor|anchor ms|peak MB
// A figure below zero is one not measured and shows as "-".
inline void tableRow(const QByteArray& operation, const BenchEngine& e, int records, double ours,
                     const QByteArray& anchor, double anchorMs, double peakMb) {
    const auto figure = [](double v) { return v < 0 ? QStringLiteral("-") : QString::number(v, 'f', 3); };
    std::printf("@row|%s|%s|%d|%s|%s|%s|%s\n", operation.constData(), e.name(), records,
                qPrintable(figure(ours)), anchor.constData(), qPrintable(figure(anchorMs)),
                qPrintable(figure(peakMb)));
    std::fflush(stdout);
}

// The peak resident size of this process in MB since the last resetPeak (Linux).
inline double peakMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

// Lets the next peak be measured from the present size, not from what
// making the book took.
inline void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
