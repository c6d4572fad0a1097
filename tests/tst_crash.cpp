// Kills at random moments: a child process (crash_child) stores records, exports
// the book or writes the settings, reports each finished step through a pipe
// before it goes on, and is killed with SIGKILL after a random wait. After each
// round nothing finished may be lost and nothing may be left half done.
//
// 20 rounds of each kind by default; ORDOVAN_CRASH_ROUNDS=200 (or more) for the
// long run. ORDOVAN_CRASH_SEED repeats a run's waits.

#include "CrashRecords.h"
#include "base/AtomicFile.h"
#include "db/Database.h"
#include "export/Export1.h"
#include "settings/Settings.h"
#include "support/BookFile.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <csignal>
#include <sqlite3.h>

namespace {

int rounds() {
    const int n = qEnvironmentVariableIntValue("ORDOVAN_CRASH_ROUNDS");
    return n > 0 ? n : 20;
}

QString childPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/crash_child");
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The files of a folder, hidden ones included.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

struct Killed {
    QList<QByteArray> lines; // what the child reported before it died
    bool ready = false;
    bool killedBySignal = false;
};

// Starts the child, waits for its "ready", waits a random time up to maxWaitMs,
// kills it with SIGKILL and collects what it reported.
Killed runAndKill(const QStringList& args, int maxWaitMs, QRandomGenerator& random) {
    Killed k;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(childPath(), args);
    if (!child.waitForStarted(10000))
        return k;
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains("ready\n") && clock.elapsed() < 20000 && child.state() == QProcess::Running) {
        child.waitForReadyRead(100);
        out += child.readAllStandardOutput();
    }
    k.ready = out.contains("ready\n");
    QThread::usleep(random.bounded(maxWaitMs * 1000 + 1));
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(10000);
    out += child.readAllStandardOutput();
    k.killedBySignal = child.exitStatus() == QProcess::CrashExit;
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty() && line != "ready")
            k.lines.append(line);
    return k;
}

QString text(const CellView& c) {
    return c.null ? QString() : QString::fromUtf8(c.text, c.size);
}

} // namespace

class TestCrash : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo(childPath()).isExecutable(), qPrintable(childPath()));
        const quint32 seed = qEnvironmentVariableIsSet("ORDOVAN_CRASH_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("ORDOVAN_CRASH_SEED"))
                                 : QRandomGenerator::global()->generate();
        random_.seed(seed);
        qInfo("rounds %d, seed %u (ORDOVAN_CRASH_SEED repeats it)", rounds(), seed);
    }

    // What a power cut would lose, which a kill cannot show: the book's
    // connection waits for the disk at every commit, the journal's removal
    // included (synchronous EXTRA, with a journal that keeps a commit whole;
    // tst_powercut cuts the power in the middle of stores), and a file written
    // whole syncs its own bytes before the rename and its folder after it.
    void storesAndWrittenFilesReachTheDisk() {
        TestFolder dir;
        Database db;
        makeBookFile(db, dir.file(QStringLiteral("Ordovan.mdb")));
        const auto pragma = [&db](const char* name) {
            sqlite3_stmt* st = nullptr;
            QByteArray value;
            if (sqlite3_prepare_v2(db.handle(), QByteArray("PRAGMA ") + name, -1, &st, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            sqlite3_finalize(st);
            return value;
        };
        // 2 is FULL, 3 EXTRA.
        QVERIFY2(pragma("synchronous").toInt() >= 3, pragma("synchronous").constData());
        QVERIFY2(QByteArrayList({"delete", "truncate", "persist", "wal"}).contains(pragma("journal_mode")),
                 pragma("journal_mode").constData());

        // Each sync noted with what the target held at that moment.
        struct Counting final : DiskSync {
            QString target;
            QStringList syncs;
            bool syncFile(int fd) override {
                syncs << QStringLiteral("file, target holds ") + QString::fromUtf8(readFile(target));
                return DiskSync::syncFile(fd);
            }
            void syncFolder(const QString& folder) override {
                syncs << QStringLiteral("folder %1, target holds %2")
                             .arg(folder, QString::fromUtf8(readFile(target)));
                DiskSync::syncFolder(folder);
            }
        } counting;
        counting.target = dir.file(QStringLiteral("Ordovan.ini"));
        QVERIFY(writeFileAtomically(counting.target, "earlier"));
        DiskSync::setCurrent(&counting);
        const bool written = writeFileAtomically(counting.target, "later");
        DiskSync::setCurrent(nullptr);
        QVERIFY(written);
        QCOMPARE(counting.syncs, (QStringList{QStringLiteral("file, target holds earlier"),
                                              QStringLiteral("folder %1, target holds later")
                                                  .arg(QFileInfo(counting.target).absolutePath())}));
    }

    // A store killed after it wrote the first page, which tells of the pages
    // it adds, and before it wrote those: the journal beside the book undoes
    // it at the next opening, so the book opens with what it held before.
    // The file is taken as it is in the middle of a store that has spilled to
    // it, with the first page's count of pages and change counter as the
    // commit writes them first, and cut back to its size before the store.
    void cutOffStoreIsUndoneAtOpening() {
        TestFolder dir;
        const QString live = dir.file(QStringLiteral("Ordovan.mdb"));
        {
            Database db;
            makeBookFile(db, live);
            insertNumbered(db, QStringLiteral("FDosle"), 5);
        }
        const qint64 sizeBefore = QFileInfo(live).size();
        const QString copy = dir.file(QStringLiteral("Kopie.mdb"));
        {
            sqlite3* raw = nullptr;
            QCOMPARE(sqlite3_open(live.toUtf8().constData(), &raw), SQLITE_OK);
            const auto run = [raw](const char* sql) {
                return sqlite3_exec(raw, sql, nullptr, nullptr, nullptr);
            };
            // A small page cache makes the store write to the book before its end.
            QCOMPARE(run("PRAGMA cache_size = 10; BEGIN; "
                         "CREATE TABLE Vypln(t); "
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                         "INSERT INTO Vypln SELECT randomblob(900) FROM n;"),
                     SQLITE_OK);
            QVERIFY(QFileInfo(live).size() > sizeBefore);
            QVERIFY(QFileInfo(live + QStringLiteral("-journal")).size() > 0);
            QVERIFY(QFile::copy(live, copy));
            QVERIFY(QFile::copy(live + QStringLiteral("-journal"), copy + QStringLiteral("-journal")));
            run("ROLLBACK");
            sqlite3_close(raw);
        }
        {
            QFile f(copy);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const auto be32 = [](quint32 v) {
                const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
                return QByteArray(bytes, 4);
            };
            const QByteArray head = f.read(18);
            const int pageSize = (quint8(head[16]) << 8) | quint8(head[17]);
            const quint32 pages = quint32(f.size() / pageSize);
            QVERIFY(f.seek(24) && f.write(be32(1000) + be32(pages)) == 8);
            QVERIFY(f.seek(92) && f.write(be32(1000)) == 4);
            QVERIFY(f.resize(sizeBefore));
        }

        Database db;
        db.open(copy);
        CachedStatement check = db.cached(QStringLiteral("PRAGMA integrity_check"));
        QVERIFY(check->step());
        QCOMPARE(check->text(0), QStringLiteral("ok"));
        QCOMPARE(db.bookCount(QStringLiteral("FDosle")), 5);
        QCOMPARE(db.bookTotal(QStringLiteral("FDosle")), std::optional<qint64>(150000));
        QVERIFY(!db.bookTableExists(QStringLiteral("Vypln")));
        QCOMPARE(QFileInfo(copy).size(), sizeBefore);
    }

    // Stores killed at random: the book is whole, every record whose store
    // returned is there with every value, no record is half stored, and the
    // running total and count equal the sum and the count of the rows.
    void killedWhileStoring() {
        TestFolder dir;
        const QString book = dir.file(QStringLiteral("Ordovan.mdb"));
        {
            Database db;
            makeBookFile(db, book);
        }
        qint64 reportedInAll = 0;
        int killed = 0;
        int unreported = 0; // rounds killed between a store's return and its report
        for (int round = 1; round <= rounds(); ++round) {
            const Killed k =
                runAndKill({QStringLiteral("store"), book, QString::number(round)}, 300, random_);
            QVERIFY2(k.ready, "the child did not start");
            QVERIFY2(k.killedBySignal, "the child ended by itself");
            ++killed;
            QHash<int, qint64> reported; // record number -> Id
            for (const QByteArray& line : k.lines) {
                const QList<QByteArray> parts = line.split(' ');
                QVERIFY2(parts.size() == 3 && parts[0] == "stored", line.constData());
                reported.insert(parts[1].toInt(), parts[2].toLongLong());
            }
            reportedInAll += reported.size();

            Database db;
            db.open(book);
            {
                CachedStatement check = db.cached(QStringLiteral("PRAGMA integrity_check"));
                QVERIFY(check->step());
                QCOMPARE(check->text(0), QStringLiteral("ok"));
            }
            // Every row of this round is a whole record, and every reported one is there.
            const QString prefix = QStringLiteral("K%1-").arg(round);
            QHash<int, qint64> found;
            QStringList torn;
            db.readRows(
                QStringLiteral("FDosle"), 0, std::numeric_limits<qint64>::max(), [&](const RowView& row) {
                    const QString cislo = text(row[size_t(Field::Cislo)]);
                    if (!cislo.startsWith(prefix))
                        return true;
                    const int n = cislo.mid(prefix.size()).toInt();
                    const crash::Record r = crash::record(round, n);
                    found.insert(n, row[size_t(Field::Id)].number);
                    const bool whole = text(row[size_t(Field::Dodavatel_odberatel)]) == r.dodavatel &&
                                       text(row[size_t(Field::Specifikace)]) == r.specifikace &&
                                       row[size_t(Field::Celkem)].number == r.celkem &&
                                       text(row[size_t(Field::Datum1)]) == r.datum1.toString(Qt::ISODate) &&
                                       text(row[size_t(Field::Datum2)]) == r.datum2.toString(Qt::ISODate) &&
                                       text(row[size_t(Field::Poznamka)]) == r.poznamka;
                    if (!whole)
                        torn.append(cislo);
                    return true;
                });
            // A store is one statement in one transaction: a kill leaves it
            // whole or not at all, never a record with some values missing.
            QVERIFY2(torn.isEmpty(), qPrintable(QStringLiteral("round %1: records not whole: %2")
                                                    .arg(round)
                                                    .arg(torn.join(QStringLiteral(", ")))));
            for (auto it = reported.cbegin(); it != reported.cend(); ++it)
                QVERIFY2(found.value(it.key()) == it.value(),
                         qPrintable(QStringLiteral("round %1: stored record %2 (Id %3) is missing")
                                        .arg(round)
                                        .arg(it.key())
                                        .arg(it.value())));
            // At most the one store that was under way when the kill came is
            // there without its report.
            QVERIFY2(found.size() == reported.size() || found.size() == reported.size() + 1,
                     qPrintable(QStringLiteral("round %1: %2 reported, %3 in the book")
                                    .arg(round)
                                    .arg(reported.size())
                                    .arg(found.size())));
            unreported += found.size() - reported.size();
            CachedStatement sums =
                db.cached(QStringLiteral("SELECT count(*), coalesce(sum(Celkem), 0) FROM FDosle"));
            QVERIFY(sums->step());
            QCOMPARE(db.bookCount(QStringLiteral("FDosle")), sums->int64(0));
            QCOMPARE(db.bookTotal(QStringLiteral("FDosle")), std::optional<qint64>(sums->int64(1)));
        }
        qInfo("stores: %d rounds killed, %lld stores reported, none lost; %d rounds with one store done "
              "but not yet reported",
              killed, reportedInAll, unreported);
    }

    // Exports killed at random: the target is the earlier file, no file, or
    // the whole export, and no temporary file is left beside it.
    void killedWhileExporting() {
        TestFolder dir;
        const QString book = dir.file(QStringLiteral("Ordovan.mdb"));
        {
            Database db;
            makeBookFile(db, book);
            insertNumbered(db, QStringLiteral("FDosle"), 20000);
        }
        QDir(dir.path()).mkdir(QStringLiteral("out"));
        const QString folder = dir.file(QStringLiteral("out"));
        const QString target = folder + QStringLiteral("/kniha.txt");
        QByteArray whole;
        QElapsedTimer clock;
        clock.start();
        {
            Database db;
            db.open(book);
            const QString reference = dir.file(QStringLiteral("reference.txt"));
            export1::writeDelimitedFile(db, QStringLiteral("FDosle"), reference, {});
            whole = readFile(reference);
        }
        const int exportMs = int(qMax<qint64>(clock.elapsed(), 20));
        const QByteArray earlier = "an earlier file\n";
        int asEarlier = 0, asWhole = 0, asNone = 0, leftovers = 0;
        for (int round = 1; round <= rounds(); ++round) {
            QFile::remove(target);
            const bool hadEarlier = round % 2 == 1;
            if (hadEarlier) {
                QFile f(target);
                QVERIFY(f.open(QIODevice::WriteOnly) && f.write(earlier) == earlier.size());
            }
            const Killed k = runAndKill({QStringLiteral("export"), book, target}, 2 * exportMs, random_);
            QVERIFY2(k.ready && k.killedBySignal, "the child did not run until killed");
            const bool anyExported = k.lines.contains("exported");
            // The export's temporary file has a name only between the sync and
            // the rename: a kill in that moment may leave it, any other never.
            QStringList left = filesIn(folder);
            for (const QString& f : QStringList(left)) {
                if (!AtomicFile::isTempNameOf(f, QStringLiteral("kniha.txt")))
                    continue;
                ++leftovers;
                QFile::remove(QDir(folder).filePath(f));
                left.removeAll(f);
            }
            if (left.isEmpty()) {
                QVERIFY2(!hadEarlier && !anyExported,
                         qPrintable(QStringLiteral("round %1: target lost").arg(round)));
                ++asNone;
                continue;
            }
            QCOMPARE(left, QStringList{QStringLiteral("kniha.txt")});
            const QByteArray now = readFile(target);
            if (now == whole) {
                ++asWhole;
            } else {
                QVERIFY2(
                    now == earlier && hadEarlier && !anyExported,
                    qPrintable(
                        QStringLiteral("round %1: a partial export of %2 bytes").arg(round).arg(now.size())));
                ++asEarlier;
            }
        }
        qInfo("exports: %d rounds killed: %d left the earlier file, %d no file, %d the whole export; %d "
              "temporary files left",
              rounds(), asEarlier, asNone, asWhole, leftovers);
        // Far fewer than one round in four: a temporary file named while it is
        // being written would be left by most kills.
        QVERIFY2(leftovers * 4 < rounds(),
                 qPrintable(QStringLiteral("%1 temporary files left").arg(leftovers)));
    }

    // Settings writes killed at random: Ordovan.ini holds either the old or
    // the new settings, whole, and nothing else is left in its folder.
    void killedWhileWritingSettings() {
        TestFolder dir;
        const QString ini = dir.file(QStringLiteral("Ordovan.ini"));
        const QString a = QStringLiteral("Stará firma s.r.o. – Žluťoučký kůň");
        const QString b = QStringLiteral("Nová firma a.s. – Příliš úpěnlivé ódy");
        TINI record;
        record.Ulice = QString(300, u'u');
        record.NazevSubjektu = b;
        settings::writeTINI(ini, record);
        const QByteArray withB = readFile(ini);
        record.NazevSubjektu = a;
        settings::writeTINI(ini, record);
        const QByteArray withA = readFile(ini);
        QVERIFY(withA != withB);
        int old = 0, fresh = 0, leftovers = 0;
        for (int round = 1; round <= rounds(); ++round) {
            const Killed k = runAndKill({QStringLiteral("settings"), ini, a, b}, 100, random_);
            QVERIFY2(k.ready && k.killedBySignal, "the child did not run until killed");
            // A kill in the moment between the naming of the settings writer's
            // temporary file and the rename leaves it behind: the next start removes
            // it once it is old (removeStaleTempFiles, tested in tst_startup), so here
            // it is counted and removed by the same name rule; anything else beside
            // the file is a fault.
            QStringList left = filesIn(dir.path());
            for (const QString& f : QStringList(left)) {
                if (!AtomicFile::isTempNameOf(f, QStringLiteral("Ordovan.ini")))
                    continue;
                ++leftovers;
                QFile::remove(dir.file(f));
                left.removeAll(f);
            }
            QCOMPARE(left, QStringList{QStringLiteral("Ordovan.ini")});
            const QByteArray now = readFile(ini);
            QVERIFY2(now == withA || now == withB,
                     qPrintable(QStringLiteral("round %1: Ordovan.ini is neither (%2 bytes)")
                                    .arg(round)
                                    .arg(now.size())));
            (now == withA ? old : fresh) += 1;
            // The child starts from what the file holds; the next round starts from a.
            if (now != withA) {
                record.NazevSubjektu = a;
                settings::writeTINI(ini, record);
            }
        }
        qInfo("settings: %d rounds killed: %d with the old file, %d with the new one; %d temporary files "
              "left beside it",
              rounds(), old, fresh, leftovers);
        QVERIFY2(leftovers * 4 < rounds(),
                 qPrintable(QStringLiteral("%1 temporary files left").arg(leftovers)));
    }

private:
    QRandomGenerator random_;
};

QTEST_GUILESS_MAIN(TestCrash)
#include "tst_crash.moc"
