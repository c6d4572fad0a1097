// The value picker on a book of 1,000,000 records with many different values:
// how long it takes to open and show, how long the event loop is held at most
// while the rest is counted, and how much of the list it holds.
//
// Usage: bench_picker [records [database]] [--server CLUSTER]
// (default 1000000 records; the book is made in a temporary folder, or kept in
// the database file named, and taken from there by the next run; with
// --server it is a database on that local cluster, see BenchEngine.h)
// The anchor is what a picker that reads the whole list at once would cost:
// counting the different values by SQL in one go, measured in the same run.

#include "BenchEngine.h"
#include "db/Database.h"
#include "editing/DistinctValuesModel.h"
#include "editing/SeznamPolozek_f.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

void makeBook(Database& db, int records) {
    db.createBookTable("FDosle");
    db.exec("BEGIN");
    // Suppliers: 200,000 different names with Czech letters; the Specifikace column:
    // nearly every one different; notes on one record in three.
    db.exec(QString("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
                    "INSERT INTO FDosle (Cislo, Dodavatel_odberatel, Specifikace, VariabilniSymbol, Celkem, "
                    "Datum1, Datum2, Datum3, Poznamka) "
                    "SELECT 'FD_' || i, 'Dodavatel Čížek č. ' || (abs(random()) % 200000), "
                    "'Specifikace položky ' || lower(hex(randomblob(12))), abs(random()) % 1000000000, "
                    "abs(random()) % 100000000, '2024-01-01', '2024-01-15', NULL, "
                    "CASE WHEN i % 3 = 0 THEN 'Poznámka ' || (i % 50000) ELSE '' END FROM c")
                .arg(records));
    db.exec("COMMIT");
}

BenchEngine engine;
bool warming = false; // the first round: not in the table
QString serverBook;   // the database on a server

// The different values by SQL in one go; its time in ms goes to ms.
qint64 sqlCount(Database& db, const QString& column, const QString& pattern, double& took) {
    QElapsedTimer t;
    t.start();
    if (engine.server()) {
        // psql's own time of the same count; the number is not read back.
        QString sql =
            QString("SELECT count(*) FROM (SELECT DISTINCT \"%1\" FROM \"FDosle\" WHERE \"%1\" <> ''")
                .arg(column);
        if (!pattern.isEmpty())
            sql += QString(" AND \"%1\" ILIKE '%2'").arg(column, QString(pattern).replace('\'', "''"));
        const QList<double> times = psqlTimes(engine, serverBook, {sql + ") AS v"});
        took = times.isEmpty() ? -1 : times[0];
        return -1;
    }
    QString sql = QString("SELECT count(*) FROM (SELECT DISTINCT %1 FROM FDosle WHERE %1 <> ''").arg(column);
    if (!pattern.isEmpty())
        sql += QString(" AND %1 LIKE ?1").arg(column);
    Statement st(db.handle(), sql + ")");
    if (!pattern.isEmpty())
        st.bind(0, pattern);
    st.step();
    took = double(t.nsecsElapsed()) / 1e6;
    return st.int64(0);
}

void measure(Database& db, int records, const QString& column, const QString& filter) {
    const QString pattern = filter.isEmpty() ? QString() : "%" + filter + "%";
    double anchor = 0;
    const qint64 expected = sqlCount(db, column, pattern, anchor);
    QElapsedTimer t;

    TSeznamPolozek picker(db, nullptr);
    picker.TableName = "FDosle";
    picker.ColumnName = column;
    picker.Ed_Vyraz->setText(filter);
    t.restart();
    picker.show();
    if (!filter.isEmpty())
        picker.Tl_FiltrClick();
    QApplication::processEvents(); // first paint of the grid
    const double shown = ms(t);
    const QString firstCounter = picker.La_Pocitadlo->text();

    // Hold of the event loop: the longest gap between two turns while counting.
    double longest = 0;
    QElapsedTimer gap;
    gap.start();
    while (picker.records->isCounting()) {
        QApplication::processEvents();
        longest = std::max(longest, ms(gap));
        gap.restart();
    }
    const double counted = ms(t);
    // Scroll to the end and back to the middle, as a user dragging the bar would.
    picker.DBGrid1->scrollToBottom();
    QApplication::processEvents();
    picker.DBGrid1->scrollTo(picker.records->index(picker.records->rowCount() / 2, 0));
    QApplication::processEvents();
    const double scrolled = ms(t) - counted;
    const QString lastCounter = picker.La_Pocitadlo->text();

    std::printf("%-20s filter %-10s rows %8lld (sql %8lld) | anchor SQL count %8.1f ms | shown %7.1f ms "
                "(%.3f of anchor, counter '%s') | counted %8.1f ms ('%s') | longest hold %5.1f ms | scroll "
                "%5.1f ms | "
                "pages held %d (%d rows) of %lld rows\n",
                column.toUtf8().constData(), filter.isEmpty() ? "-" : filter.toUtf8().constData(),
                (long long)picker.records->rowCount(), (long long)expected, anchor, shown, shown / anchor,
                firstCounter.toUtf8().constData(), counted, lastCounter.toUtf8().constData(), longest,
                scrolled, picker.records->cachedPages(),
                picker.records->cachedPages() * DistinctValuesModel::kPageSize,
                (long long)picker.records->rowCount());
    if (!warming)
        tableRow("value picker shown: " + column.toUtf8() +
                     (filter.isEmpty() ? QByteArray() : " '" + filter.toUtf8() + "'"),
                 engine, records, shown, "SQL count of the values", anchor, peakMb());
}

} // namespace

int main(int argc, char** argv) {
    engine = takeEngineOption(argc, argv);
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath("Ordovan.mdb");
    const bool made = engine.server() || QFileInfo::exists(path);
    if (!made)
        Database::writeEmptyDatabase(path);
    Database db;
    if (engine.server()) {
        serverBook = serverBenchBook(engine, records);
        db.openServer(engine.address(serverBook));
    } else {
        db.open(path);
    }
    if (!made) {
        QElapsedTimer t;
        t.start();
        db.exec("PRAGMA cache_size = -262144");
        makeBook(db, records);
        db.exec("PRAGMA cache_size = -2000");
        std::printf("book of %d records made in %.0f ms\n", records, ms(t));
    }
    for (int round = 0; round < 2; ++round) {
        std::printf("-- round %d%s\n", round + 1, round == 0 ? " (cache warming)" : "");
        warming = round == 0;
        measure(db, records, "Dodavatel_odberatel", QString());
        measure(db, records, "Specifikace", QString());
        measure(db, records, "Poznamka", QString());
        measure(db, records, "Dodavatel_odberatel", "čížek č. 12");
        measure(db, records, "Specifikace", "ABC");
    }
    return 0;
}
