// Power cuts, simulated (support/PowerCut.h): the program stores, changes,
// deletes and imports records, writes the settings, exports and makes the
// day's copy of the book through its own code, while a model of the disk
// notes what reached it. At every write, sync and removal (and after each
// operation returned) the power is cut: the folder keeps what was synced
// and an arbitrary part of the rest, torn at sector boundaries. Each cut is
// then opened as the program opens it after the power comes back.
//
// 100 cut points of each operation by default; ORDOVAN_POWERCUT_CUTS=1000 (or
// more) for the long run, with QTEST_FUNCTION_TIMEOUT=3600000. ORDOVAN_POWERCUT_SEED repeats a run (a failure
// names its seed).

#include "backup/BookBackups.h"
#include "db/Database.h"
#include "db/EngineCopy.h"
#include "db/RecordSet.h"
#include "export/Export1.h"
#include "import/ImportReader.h"
#include "session/BookSession.h"
#include "settings/Settings.h"
#include "sql/SqlText.h"
#include "support/BookFile.h"
#include "support/PowerCut.h"
#include "support/ServerBook.h"

#include <QtTest>
#include <sqlite3.h>

using powercut::Disk;
using powercut::Files;

namespace {

int cutsWanted() {
    const int n = qEnvironmentVariableIntValue("ORDOVAN_POWERCUT_CUTS");
    return n > 0 ? n : 100;
}

QString text(const CellView& c) {
    return c.null ? QStringLiteral("-") : QString::fromUtf8(c.text, c.size);
}

// The book's records: Id -> every value.
using Rows = QMap<qint64, QString>;

Rows rowsOf(Database& db, const QString& table) {
    Rows rows;
    db.readRows(table, 0, std::numeric_limits<qint64>::max(), [&rows](const RowView& row) {
        QStringList values;
        for (int i = 1; i < kFieldCount; ++i)
            values << (i == int(Field::Celkem) ? QString::number(row[size_t(i)].number)
                                               : text(row[size_t(i)]));
        rows.insert(row[size_t(Field::Id)].number, values.join(u'|'));
        return true;
    });
    return rows;
}

QString scalarText(sqlite3* db, const QString& sql) {
    sqlite3_stmt* st = nullptr;
    QString value = QStringLiteral("(error)");
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        QStringList columns;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        value = columns.join(u' ');
    }
    sqlite3_finalize(st);
    return value;
}

// What the engine itself finds in a book after the cut, before the program's
// opening repairs anything: its integrity, and whether the running count and
// sum of the book and of its unpaid invoices equal the rows. Empty when all is well.
QString engineFaults(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("the engine cannot open it");
    }
    QStringList faults;
    const QString integrity = scalarText(db, QStringLiteral("PRAGMA integrity_check"));
    if (integrity != QLatin1String("ok"))
        faults << QStringLiteral("integrity_check: ") + integrity;
    const QString sums = QStringLiteral("SELECT coalesce(sum(Celkem), 0), count(*) FROM FDosle");
    const QString total =
        scalarText(db, QStringLiteral("SELECT Celkem, Pocet FROM SouhrnKnih WHERE TableName = 'FDosle'"));
    if (total != scalarText(db, sums))
        faults << QStringLiteral("running total %1, rows %2").arg(total, scalarText(db, sums));
    const QString unpaidSums = sums + QStringLiteral(" WHERE ") + sql::unpaid(sql::Dialect::Sqlite);
    const QString unpaid = scalarText(
        db, QStringLiteral("SELECT Celkem, Pocet FROM SouhrnNeuhrazenych WHERE TableName = 'FDosle'"));
    if (unpaid != scalarText(db, unpaidSums))
        faults << QStringLiteral("running unpaid %1, rows %2").arg(unpaid, scalarText(db, unpaidSums));
    sqlite3_close(db);
    return faults.join(QStringLiteral("; "));
}

// One cut taken: the folder's files then, and where the work stood.
struct Cut {
    Files files;
    int done = 0;        // operations returned before it
    bool during = false; // an operation was under way
    int operation = -1;  // its index in the run (the next one when none was under way)
    QString kind;        // the operation's kind
    Disk::Event event = Disk::Event::Write;
};

const char* eventName(Disk::Event e) {
    switch (e) {
    case Disk::Event::Write:
        return "write";
    case Disk::Event::Truncate:
        return "truncation";
    case Disk::Event::Sync:
        return "sync";
    case Disk::Event::Remove:
        return "removal";
    case Disk::Event::Create:
        return "creation";
    case Disk::Event::FileSync:
        return "file sync";
    case Disk::Event::FolderSync:
        return "folder sync";
    case Disk::Event::Returned:
        return "return";
    }
    return "?";
}

// The cuts of a run of one operation done again and again: the folder at
// each event of the k-th operation (done = k, during) and after it returned
// (done = k + 1).
struct Taken {
    Files files;
    int done = 0;
    bool during = false;
    Disk::Event event = Disk::Event::Write;
};

// Watches root, runs op(0), op(1) ... until `wanted` cuts are taken and
// returns them; op returns false when it failed.
std::vector<Taken> cutWhile(Disk& disk, const QString& root, int wanted, QRandomGenerator& random,
                            const std::function<bool(int)>& op) {
    std::vector<Taken> cuts;
    int done = 0;
    bool during = false;
    disk.watch(root);
    disk.onEvent = [&](Disk::Event e) { cuts.push_back(Taken{disk.cut(random), done, during, e}); };
    while (int(cuts.size()) < wanted) {
        during = true;
        if (!op(done))
            break;
        during = false;
        ++done;
        disk.onEvent(Disk::Event::Returned);
    }
    disk.onEvent = nullptr;
    disk.stop();
    return cuts;
}

QString cutWhere(quint32 seed, size_t index, const Taken& c) {
    QStringList held;
    for (const auto& [name, bytes] : c.files)
        held << QStringLiteral("%1 (%2 bytes)").arg(name).arg(bytes.size());
    return QStringLiteral("seed %1 (ORDOVAN_POWERCUT_SEED repeats it), cut %2 at a %3 %4 operation %5; the "
                          "folder holds %6")
        .arg(seed)
        .arg(index)
        .arg(QLatin1String(eventName(c.event)), c.during ? QStringLiteral("during") : QStringLiteral("after"))
        .arg(c.during ? c.done : c.done - 1)
        .arg(held.join(QStringLiteral(", ")));
}

// Whether a book file of a cut (with its journal, when the cut left one)
// opens whole, as the program opens it, and passes check. Each content is
// opened once: most cuts leave the earlier copies as they were.
class WholeBooks {
public:
    bool whole(const Files& files, const QString& name, const std::function<bool(Database&)>& check) {
        const auto file = files.find(name);
        if (file == files.end())
            return false;
        const auto journal = files.find(name + QStringLiteral("-journal"));
        QCryptographicHash hash(QCryptographicHash::Sha1);
        hash.addData(file->second);
        if (journal != files.end()) {
            hash.addData(QByteArrayView("\0journal\0", 9));
            hash.addData(journal->second);
        }
        const QByteArray key = hash.result();
        if (good_.contains(key))
            return true;
        TestFolder dir;
        const QString path = dir.file(QStringLiteral("kniha.mdb"));
        Files alone{{QStringLiteral("kniha.mdb"), file->second}};
        if (journal != files.end())
            alone[QStringLiteral("kniha.mdb-journal")] = journal->second;
        if (!Disk::materialize(alone, dir.path()))
            return false;
        try {
            Database db;
            db.open(path);
            CachedStatement integrity = db.cached(QStringLiteral("PRAGMA integrity_check"));
            if (!integrity->step() || integrity->text(0) != QLatin1String("ok") || !check(db))
                return false;
        } catch (const DbError&) {
            return false;
        }
        good_.insert(key);
        return true;
    }

private:
    QSet<QByteArray> good_;
};
} // namespace

class TestPowerCut : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(powercut::registerDefault(&disk_));
        disk_.realSyncsOutside = false;
        DiskSync::setCurrent(&syncs_);
        seed_ = qEnvironmentVariableIsSet("ORDOVAN_POWERCUT_SEED") ? qgetenv("ORDOVAN_POWERCUT_SEED").toUInt()
                                                                   : QRandomGenerator::global()->generate();
        qInfo("%d cut points of each operation, seed %u (ORDOVAN_POWERCUT_SEED repeats it)", cutsWanted(),
              seed_);
    }
    void cleanupTestCase() {
        DiskSync::setCurrent(nullptr);
        disk_.stop();
    }
    void cleanup() {
        disk_.onEvent = nullptr;
        disk_.stop();
    }

    // Stores, changes, deletions and imports through the record set and the
    // import: after a cut the book opens whole, holds every operation that
    // returned and the one under way whole or not at all, and its running
    // sums equal its rows.
    void bookAfterCut() {
        TestFolder work;
        // The import's file: records exported from a book of their own.
        QByteArray importFile;
        {
            Database source;
            makeBookFile(source, work.file(QStringLiteral("zdroj.mdb")));
            for (int n = 0; n < 60; ++n) {
                BookRecord r = recordNumbered(QStringLiteral("D%1").arg(n));
                r.celkem = qint64(n) * 1234500 + 7;
                r.dodavatel = QStringLiteral("Dovozce %1 – Žluťoučký kůň").arg(n % 7);
                r.specifikace = QString(30 + n % 50, QChar(u'a' + n % 26));
                if (n % 3 == 0)
                    r.datum3 = QDate(2024, 4, 1);
                insertRecord(source, QStringLiteral("FDosle"), r);
            }
            const QString file = work.file(QStringLiteral("dovoz.txt"));
            export1::writeDelimitedFile(source, QStringLiteral("FDosle"), file, {});
            importFile = work.read(QStringLiteral("dovoz.txt"));
            QVERIFY(importFile.size() > 2000);
        }
        QMap<QString, int> cutsOf;
        QMap<QString, int> taken;
        const QStringList kinds{QStringLiteral("store"), QStringLiteral("change"), QStringLiteral("delete"),
                                QStringLiteral("import")};
        int checked = 0;
        for (int run = 0;; ++run) {
            bool enough = true;
            for (const QString& k : kinds)
                enough = enough && cutsOf.value(k) >= cutsWanted();
            if (enough)
                break;
            QVERIFY2(run < 1000, "the runs take no cuts");
            const quint32 runSeed = seed_ + quint32(run);
            QRandomGenerator random(runSeed);
            TestFolder dir;
            const QString book = dir.file(QStringLiteral("Ordovan.mdb"));
            {
                Database db;
                makeBookFile(db, book);
                for (int n = 0; n < 8; ++n)
                    insertRecord(db, QStringLiteral("FDosle"), recordNumbered(QStringLiteral("P%1").arg(n)));
            }
            std::vector<Rows> states;
            std::vector<Cut> cuts;
            std::vector<QString> done;
            QString under; // the kind under way
            disk_.watch(dir.path());
            disk_.onEvent = [&](Disk::Event e) {
                Cut c;
                c.files = disk_.cut(random);
                c.done = int(done.size());
                c.during = !under.isEmpty();
                c.operation = c.done;
                c.kind = under;
                c.event = e;
                taken[c.during ? c.kind : (c.done ? done.back() : QString())] += 1;
                cuts.push_back(std::move(c));
            };
            {
                // The book opened and stored to as the program does, with the
                // session's rules and its automatic numbers.
                BookSession session(dir.path());
                session.settings().AutoCislo_FD = true;
                session.settings().Prefix_FD = QStringLiteral("FD_");
                const BookSession::OpenOutcome opened = session.open({});
                QVERIFY2(opened.opened, qPrintable(opened.text));
                QCOMPARE(session.bookTable(), QStringLiteral("FDosle"));
                Database& db = session.connection();
                RecordSet& rs = session.records();
                rs.open(session.bookTable());
                rs.beforeInsert = [&session](RecordSet&) { return session.beforeNewRecord().goesOn(); };
                rs.afterInsert = [&session](RecordSet&) { session.fillNewRecord(); };
                // A question (a number already in the book after an import) is
                // answered "store anyway", as a user may.
                rs.beforePost = [&session](RecordSet&) { return session.checkStore().refusal.goesOn(); };
                states.push_back(rowsOf(db, QStringLiteral("FDosle")));
                for (int op = 0; op < 12; ++op) {
                    const Rows& now = states.back();
                    // The kind with the fewest cuts so far, so that each gets its share.
                    QString kind = kinds[random.bounded(int(kinds.size()))];
                    for (const QString& k : kinds)
                        if (taken.value(k) < taken.value(kind))
                            kind = k;
                    if (now.isEmpty() && (kind == QLatin1String("change") || kind == QLatin1String("delete")))
                        kind = QStringLiteral("store");
                    const qint64 someId = now.isEmpty() ? 0 : now.keys()[random.bounded(int(now.size()))];
                    under = kind;
                    if (kind == QLatin1String("store")) {
                        QVERIFY(rs.append());
                        rs.setValue(Field::Dodavatel_odberatel,
                                    QStringLiteral("Dodavatel č. %1 – Příliš").arg(op));
                        rs.setValue(Field::Specifikace, QString(40 + random.bounded(60), QChar(u'a' + op)));
                        rs.setValue(Field::Celkem, qlonglong(random.bounded(100000000)) * 100);
                        rs.setValue(Field::Datum1, QDate(2026, 1, 1).addDays(op));
                        rs.setValue(Field::Datum2, QDate(2026, 1, 15).addDays(op));
                        rs.setValue(Field::Poznamka, QStringLiteral("běh %1, krok %2").arg(run).arg(op));
                        QVERIFY(rs.post());
                    } else if (kind == QLatin1String("change")) {
                        QVERIFY(rs.gotoBookmark(someId));
                        rs.setValue(Field::Specifikace, QStringLiteral("změněno v kroku %1").arg(op));
                        rs.setValue(Field::Celkem, qlonglong(random.bounded(100000000)) * 100 + op);
                        rs.setValue(Field::Datum3,
                                    random.bounded(2) ? QVariant(QDate(2026, 2, 1)) : QVariant());
                        QVERIFY(rs.post());
                    } else if (kind == QLatin1String("delete")) {
                        QVERIFY(rs.removeRecord(someId));
                    } else {
                        const importreader::Stored stored =
                            importreader::store(db, QStringLiteral("FDosle"), importFile,
                                                importreader::ReaderOptions::system('\t'));
                        QCOMPARE(stored.count, qint64(60));
                        QVERIFY(rs.refresh());
                    }
                    under.clear();
                    done.push_back(kind);
                    states.push_back(rowsOf(db, QStringLiteral("FDosle")));
                    QVERIFY(states.back() != states[states.size() - 2]);
                    // And a cut after it returned, before anything else.
                    disk_.onEvent(Disk::Event::Returned);
                }
            }
            disk_.onEvent = nullptr;
            disk_.stop();

            for (size_t i = 0; i < cuts.size(); ++i) {
                const Cut& c = cuts[i];
                QString where =
                    QStringLiteral("seed %1 (ORDOVAN_POWERCUT_SEED=%2 repeats it), run %3, cut %4 at a %5 %6 "
                                   "operation %7 (%8)")
                        .arg(runSeed)
                        .arg(seed_)
                        .arg(run)
                        .arg(i)
                        .arg(QLatin1String(eventName(c.event)),
                             c.during ? QStringLiteral("during") : QStringLiteral("after"))
                        .arg(c.during ? c.operation : c.operation - 1)
                        .arg(c.during ? c.kind : (c.done ? done[c.done - 1] : QStringLiteral("none")));
                QStringList held;
                for (const auto& [name, bytes] : c.files)
                    held << QStringLiteral("%1 (%2 bytes)").arg(name).arg(bytes.size());
                where += QStringLiteral("; the folder holds ") + held.join(QStringLiteral(", "));
                const QString engineCopy = dir.file(QStringLiteral("e%1/Ordovan.mdb").arg(i));
                const QString programCopy = dir.file(QStringLiteral("p%1/Ordovan.mdb").arg(i));
                QVERIFY(Disk::materialize(c.files, QFileInfo(engineCopy).absolutePath()));
                QVERIFY(Disk::materialize(c.files, QFileInfo(programCopy).absolutePath()));
                const QString faults = engineFaults(engineCopy);
                QVERIFY2(faults.isEmpty(), qPrintable(where + QStringLiteral(": ") + faults));

                Database db;
                try {
                    db.open(programCopy);
                } catch (const DbError& e) {
                    QFAIL(
                        qPrintable(where + QStringLiteral(": the book does not open: ") + e.engineMessage()));
                }
                {
                    CachedStatement check = db.cached(QStringLiteral("PRAGMA integrity_check"));
                    QVERIFY(check->step());
                    QVERIFY2(check->text(0) == QLatin1String("ok"), qPrintable(where));
                }
                const Rows found = rowsOf(db, QStringLiteral("FDosle"));
                const bool asBefore = found == states[size_t(c.done)];
                const bool asAfter = c.during && found == states[size_t(c.done) + 1];
                if (!asBefore && !asAfter) {
                    // Which records differ from what had returned.
                    QStringList differ;
                    const Rows& expected = states[size_t(c.done)];
                    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                        if (found.value(it.key()) != it.value())
                            differ << QStringLiteral("Id %1 %2")
                                          .arg(it.key())
                                          .arg(found.contains(it.key()) ? "differs" : "missing");
                    for (auto it = found.cbegin(); it != found.cend(); ++it)
                        if (!expected.contains(it.key()))
                            differ << QStringLiteral("Id %1 extra").arg(it.key());
                    QFAIL(qPrintable(where +
                                     QStringLiteral(": the book holds neither the records before nor "
                                                    "after the operation: ") +
                                     differ.mid(0, 10).join(QStringLiteral(", "))));
                }
                if (c.during)
                    cutsOf[c.kind] += 1;
                else if (c.done)
                    cutsOf[done[c.done - 1]] += 1;
                ++checked;
                db.close();
                QDir(QFileInfo(engineCopy).absolutePath()).removeRecursively();
                QDir(QFileInfo(programCopy).absolutePath()).removeRecursively();
            }
        }
        qInfo("book: %d cuts checked: %d in or after stores, %d changes, %d deletions, %d imports", checked,
              cutsOf.value(QStringLiteral("store")), cutsOf.value(QStringLiteral("change")),
              cutsOf.value(QStringLiteral("delete")), cutsOf.value(QStringLiteral("import")));
    }

    // The settings written again and again, the company's name changing each
    // time: after a cut Ordovan.ini is the earlier file or the new one, whole,
    // never empty, and the new one once the writing returned.
    void settingsAfterCut() {
        TestFolder dir;
        const QString ini = dir.file(QStringLiteral("Ordovan.ini"));
        const QString names[2] = {QStringLiteral("Stará firma s.r.o. – Žluťoučký kůň"),
                                  QStringLiteral("Nová firma a.s. – Příliš úpěnlivé ódy")};
        TINI record;
        record.Ulice = QString(700, u'u'); // more than a sector
        QByteArray bytes[2];
        for (int i : {1, 0}) {
            record.NazevSubjektu = names[i];
            settings::writeTINI(ini, record);
            bytes[i] = dir.read(QStringLiteral("Ordovan.ini"));
        }
        // Operation k writes names[(k + 1) % 2] over names[k % 2].
        QRandomGenerator random(seed_);
        const std::vector<Taken> cuts = cutWhile(disk_, dir.path(), cutsWanted(), random, [&](int k) {
            record.NazevSubjektu = names[(k + 1) % 2];
            settings::writeTINI(ini, record);
            return true;
        });
        int asEarlier = 0, asNew = 0, afterReturn = 0;
        for (size_t i = 0; i < cuts.size(); ++i) {
            const Taken& c = cuts[i];
            const QString where = cutWhere(seed_, i, c);
            afterReturn += !c.during;
            const auto it = c.files.find(QStringLiteral("Ordovan.ini"));
            QVERIFY2(it != c.files.end(), qPrintable(where + QStringLiteral(": Ordovan.ini is lost")));
            for (const auto& entry : c.files)
                QVERIFY2(entry.first == QLatin1String("Ordovan.ini") ||
                             AtomicFile::isTempNameOf(entry.first, QStringLiteral("Ordovan.ini")),
                         qPrintable(where));
            const QByteArray& earlier = bytes[c.done % 2];
            const QByteArray& fresh = bytes[(c.done + 1) % 2];
            const QByteArray& now = it->second;
            if (c.during && now == fresh) {
                ++asNew;
            } else {
                QVERIFY2(
                    now == earlier,
                    qPrintable(where + (c.during
                                            ? QStringLiteral(": Ordovan.ini holds %1 bytes that are neither "
                                                             "the earlier file nor the new one")
                                            : QStringLiteral(": the write had returned, yet Ordovan.ini "
                                                             "holds %1 bytes that are not the new file"))
                                           .arg(now.size())));
                asEarlier += c.during;
            }
            // And the program reads the name back.
            TestFolder back;
            QVERIFY(Disk::materialize(c.files, back.path()));
            QVERIFY(settings::readTINI(back.file(QStringLiteral("Ordovan.ini"))).NazevSubjektu ==
                    names[now == bytes[0] ? 0 : 1]);
        }
        qInfo("settings: %d cuts checked: %d during a write with the earlier file, %d with the new one; %d "
              "after a write returned, with the new one",
              int(cuts.size()), asEarlier, asNew, afterReturn);
    }

    // Exports of one book and then the other to one file: after a cut it
    // holds the earlier export or the new one, whole, and the new one once
    // the export returned.
    void exportAfterCut() {
        TestFolder dir;
        Database db;
        makeBookFile(db, dir.file(QStringLiteral("Ordovan.mdb")));
        for (int n = 0; n < 40; ++n) {
            insertRecord(db, QStringLiteral("FDosle"), recordNumbered(QStringLiteral("D%1").arg(n)));
            insertRecord(db, QStringLiteral("FOdeslane"), recordNumbered(QStringLiteral("O%1").arg(n)));
        }
        const QString tables[2] = {QStringLiteral("FDosle"), QStringLiteral("FOdeslane")};
        QByteArray whole[2];
        for (int i : {0, 1}) {
            const QString file = dir.file(QStringLiteral("vzor%1.txt").arg(i));
            export1::writeDelimitedFile(db, tables[i], file, {});
            whole[i] = dir.read(QStringLiteral("vzor%1.txt").arg(i));
            QVERIFY(whole[i].size() > 2 * powercut::kSector);
        }
        QDir(dir.path()).mkdir(QStringLiteral("out"));
        const QString target = dir.file(QStringLiteral("out/kniha.txt"));
        const QByteArray first = "an earlier file\n";
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(first) == first.size());
        }
        // Operation k exports tables[k % 2] over the earlier one.
        QRandomGenerator random(seed_);
        const std::vector<Taken> cuts =
            cutWhile(disk_, dir.file(QStringLiteral("out")), cutsWanted(), random, [&](int k) {
                export1::writeDelimitedFile(db, tables[k % 2], target, {});
                return true;
            });
        int asEarlier = 0, asNew = 0, afterReturn = 0;
        for (size_t i = 0; i < cuts.size(); ++i) {
            const Taken& c = cuts[i];
            const QString where = cutWhere(seed_, i, c);
            afterReturn += !c.during;
            const auto it = c.files.find(QStringLiteral("kniha.txt"));
            QVERIFY2(it != c.files.end(), qPrintable(where + QStringLiteral(": the export is lost")));
            const QByteArray& earlier = c.done == 0 ? first : whole[(c.done - 1) % 2];
            const QByteArray& fresh = whole[c.done % 2];
            if (c.during && it->second == fresh) {
                ++asNew;
            } else {
                QVERIFY2(
                    it->second == earlier,
                    qPrintable(where + (c.during ? QStringLiteral(": the file holds %1 bytes, neither export")
                                                 : QStringLiteral(": the export had returned, yet the file "
                                                                  "holds %1 bytes that are not that export"))
                                           .arg(it->second.size())));
                asEarlier += c.during;
            }
        }
        qInfo("exports: %d cuts checked: %d during an export with the earlier file, %d with the new one; %d "
              "after an export returned, with the new one",
              int(cuts.size()), asEarlier, asNew, afterReturn);
    }

    // The day's copy of the book made again and again: after a cut every
    // copy in Zalohy is whole, the copy that returned is there, and the book
    // itself is as it was.
    void backupAfterCut() {
        TestFolder dir;
        const QString book = dir.file(QStringLiteral("Ordovan.mdb"));
        Rows rows;
        {
            Database db;
            makeBookFile(db, book);
            for (int n = 0; n < 300; ++n) {
                BookRecord r = recordNumbered(QStringLiteral("Z%1").arg(n));
                r.specifikace = QString(90, QChar(u'a' + n % 26));
                r.celkem = n * 10000;
                insertRecord(db, QStringLiteral("FDosle"), r);
            }
            rows = rowsOf(db, QStringLiteral("FDosle"));
        }
        const QDateTime start(QDate(2026, 3, 2), QTime(8, 0));
        const auto copyName = [&start](int k) { return backups::copyFileName(start.addSecs(60 * k)); };
        QStringList made;
        QRandomGenerator random(seed_);
        const std::vector<Taken> cuts = cutWhile(disk_, dir.path(), cutsWanted(), random, [&](int k) {
            try {
                made << QFileInfo(backups::makeCopy(book, start.addSecs(60 * k))).fileName();
                if (made.last() != copyName(k)) {
                    qWarning("the copy is named %s", qPrintable(made.last()));
                    return false;
                }
                return true;
            } catch (const std::exception& e) {
                qWarning("the copy failed: %s", e.what());
                return false;
            }
        });
        QVERIFY(!made.isEmpty());
        WholeBooks books;
        int copies = 0;
        for (size_t i = 0; i < cuts.size(); ++i) {
            const Taken& c = cuts[i];
            const QString where = cutWhere(seed_, i, c);
            const auto sameRows = [&rows](Database& db) {
                return rowsOf(db, QStringLiteral("FDosle")) == rows;
            };
            QVERIFY2(books.whole(c.files, QStringLiteral("Ordovan.mdb"), sameRows),
                     qPrintable(where + QStringLiteral(": the book")));
            if (c.done > 0)
                QVERIFY2(c.files.count(QStringLiteral("Zalohy/") + made[c.done - 1]),
                         qPrintable(where + QStringLiteral(": the copy that was made is lost")));
            for (const auto& entry : c.files) {
                const QString name = entry.first.section(u'/', -1);
                // A copy cut off in the middle leaves its hidden temporary
                // file, which the next start removes.
                if (!entry.first.startsWith(QLatin1String("Zalohy/")) || name.startsWith(u'.'))
                    continue;
                QVERIFY2(made.contains(name) || name == copyName(c.done),
                         qPrintable(where + QStringLiteral(": ") + name));
                QVERIFY2(books.whole(c.files, entry.first, sameRows),
                         qPrintable(where + QStringLiteral(": the copy %1 is not whole").arg(name)));
                ++copies;
            }
        }
        qInfo("copies: %d cuts checked in %d copies made, %d copies found whole", int(cuts.size()),
              int(made.size()), copies);
    }

    // A book on the server moved into a file, again and again, each time
    // into a new one: after a cut every book file there is whole with the
    // server's records, and the one whose move returned is there.
    void movedBookAfterCut() {
        const std::optional<ServerAddress> cluster = testCluster();
        if (!cluster)
            QSKIP("no PostgreSQL cluster runs (tools/pg-cluster.sh)");
        ServerDatabase server(*cluster);
        {
            Database db;
            makeServerBook(db, server.address());
            for (int n = 0; n < 150; ++n) {
                BookRecord r = recordNumbered(QStringLiteral("S%1").arg(n));
                r.specifikace = QString(80, QChar(u'a' + n % 26));
                r.celkem = n * 10000 + 1;
                insertRecord(db, n % 3 ? QStringLiteral("FDosle") : QStringLiteral("FOdeslane"), r);
            }
        }
        const QStringList bookNames{QStringLiteral("FDosle"), QStringLiteral("FOdeslane")};
        TestFolder dir;
        QStringList made;
        QRandomGenerator random(seed_);
        const std::vector<Taken> cuts = cutWhile(disk_, dir.path(), cutsWanted(), random, [&](int k) {
            const QString name = QStringLiteral("kniha%1.mdb").arg(k);
            try {
                enginecopy::serverToFile(server.address(), dir.file(name), bookNames);
            } catch (const std::exception& e) {
                qWarning("the move failed: %s", e.what());
                return false;
            }
            made << name;
            return true;
        });
        QVERIFY(!made.isEmpty());
        // What a moved book holds: the first one, read after all the moves.
        QMap<QString, Rows> moved;
        {
            Database db;
            db.open(dir.file(made[0]), true);
            for (const QString& b : bookNames)
                moved[b] = rowsOf(db, b);
        }
        QCOMPARE(moved[bookNames[0]].size() + moved[bookNames[1]].size(), qsizetype(150));
        WholeBooks books;
        int found = 0;
        for (size_t i = 0; i < cuts.size(); ++i) {
            const Taken& c = cuts[i];
            const QString where = cutWhere(seed_, i, c);
            if (c.done > 0)
                QVERIFY2(c.files.count(made[c.done - 1]),
                         qPrintable(where + QStringLiteral(": the book that was moved is lost")));
            for (const auto& entry : c.files) {
                // A move cut off leaves its hidden temporary file, which the
                // next start removes.
                if (entry.first.startsWith(u'.') || entry.first.endsWith(QLatin1String("-journal")))
                    continue;
                QVERIFY2(entry.first == QStringLiteral("kniha%1.mdb").arg(c.done) ||
                             made.contains(entry.first),
                         qPrintable(where + QStringLiteral(": ") + entry.first));
                QVERIFY2(books.whole(c.files, entry.first,
                                     [&](Database& db) {
                                         for (const QString& b : bookNames)
                                             if (rowsOf(db, b) != moved[b])
                                                 return false;
                                         return true;
                                     }),
                         qPrintable(where + QStringLiteral(": %1 is not whole").arg(entry.first)));
                ++found;
            }
        }
        qInfo("moved books: %d cuts checked in %d moves, %d book files found whole", int(cuts.size()),
              int(made.size()), found);
    }

private:
    Disk disk_;
    powercut::Syncs syncs_{disk_};
    quint32 seed_ = 0;
};

QTEST_GUILESS_MAIN(TestPowerCut)
#include "tst_powercut.moc"
