#include "db/BookCopy.h"

#include "SqliteErrors.h" // the file engine's own header
#include "base/AtomicFile.h"
#include "db/SqliteEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <sqlite3.h>

namespace bookcopy {
namespace {

// Pages copied in one slice: a few megabytes, so a slice takes milliseconds and
// the source is free for the program's own writes between slices.
constexpr int kPagesPerStep = 1024;
// How long a connection waits for a lock the program's own connection holds.
constexpr int kBusyTimeoutMs = 3000;

// A connection of these calls' own, closed when it goes.
class Connection {
public:
    Connection(const QString& path, int flags) {
        const QByteArray utf8 = path.toUtf8();
        const int rc = sqlite3_open_v2(utf8.constData(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString msg =
                db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close(db_);
            db_ = nullptr;
            throw sqlite_errors::fromCode(rc, msg);
        }
        sqlite_connection::configure(db_);
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    }
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return db_; }
    // Closes now; a close the engine refuses (a last write that failed) throws.
    void close() {
        if (!db_)
            return;
        const int rc = sqlite3_close(db_);
        db_ = nullptr;
        if (rc != SQLITE_OK)
            throw sqlite_errors::fromCode(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    }
    [[noreturn]] void fail(int rc) const {
        throw sqlite_errors::fromCode(rc, db_ ? QString::fromUtf8(sqlite3_errmsg(db_))
                                              : QString::fromUtf8(sqlite3_errstr(rc)));
    }

private:
    sqlite3* db_ = nullptr;
};

// A statement with one optional text parameter; rows are read with step().
class Query {
public:
    Query(const Connection& c, const char* sql) : c_(c) {
        const int rc = sqlite3_prepare_v2(c.handle(), sql, -1, &st_, nullptr);
        if (rc != SQLITE_OK)
            c.fail(rc);
    }
    ~Query() { sqlite3_finalize(st_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void bind(const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(st_, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    bool step() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            c_.fail(rc);
        return false;
    }
    qint64 int64(int i) const { return sqlite3_column_int64(st_, i); }
    QString text(int i) const {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st_, i)));
    }

private:
    const Connection& c_;
    sqlite3_stmt* st_ = nullptr;
};

// The backup object between two connections, finished when it goes.
class Backup {
public:
    Backup(const Connection& target, const Connection& source)
        : target_(target), b_(sqlite3_backup_init(target.handle(), "main", source.handle(), "main")) {
        if (!b_)
            target.fail(sqlite3_errcode(target.handle()));
    }
    ~Backup() {
        if (b_)
            sqlite3_backup_finish(b_);
    }
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;

    // One slice; true when the whole file is copied. A lock held elsewhere
    // only makes the slice wait and come again.
    bool step(int pages) {
        const int rc = sqlite3_backup_step(b_, pages);
        if (rc == SQLITE_DONE)
            return true;
        if (rc == SQLITE_OK)
            return false;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++busyTries_ * 50 > kBusyTimeoutMs)
                throw sqlite_errors::fromCode(rc, QString::fromUtf8(sqlite3_errstr(rc)));
            QThread::msleep(50);
            return false;
        }
        finish();
        throw sqlite_errors::fromCode(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    }
    // Ends the copy; the error of the last slice, if any, throws.
    void finish() {
        const int rc = sqlite3_backup_finish(std::exchange(b_, nullptr));
        if (rc != SQLITE_OK)
            target_.fail(rc);
    }
    qint64 done() const { return sqlite3_backup_pagecount(b_) - sqlite3_backup_remaining(b_); }
    qint64 total() const { return sqlite3_backup_pagecount(b_); }

private:
    const Connection& target_;
    sqlite3_backup* b_;
    int busyTries_ = 0;
};

constexpr int kReadOnly = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;

} // namespace

QString failureReason(const DbError& e) {
    switch (e.kind()) {
    case DbError::Kind::Full:
        return QStringLiteral("na disku není dost místa");
    case DbError::Kind::ReadOnly:
    case DbError::Kind::CantOpen:
        return QStringLiteral("do složky nelze zapisovat");
    case DbError::Kind::Busy:
        return QStringLiteral("knihu právě používá jiný program");
    case DbError::Kind::Corrupt:
        return QStringLiteral("soubor je poškozený");
    case DbError::Kind::DiskIo:
        return QStringLiteral("chyba disku");
    default:
        // The engine's words stay in the error's details.
        return QStringLiteral("chyba databáze");
    }
}

Result copyBook(const QString& source, const QString& target, const Progress& progress, Existing existing) {
    if (!QFileInfo(source).isFile())
        throw sqlite_errors::fromCode(SQLITE_CANTOPEN, QStringLiteral("unable to open database file"));
    const QFileInfo info(target);
    SqliteEngine::TempFile guard(target);
    const QString& temp = guard.path();

    Connection from(source, kReadOnly);
    Connection to(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    {
        Backup backup(to, from);
        bool done = false;
        while (!done) {
            done = backup.step(kPagesPerStep);
            if (progress && !progress(backup.done(), backup.total()))
                return Result::Cancelled;
        }
        backup.finish();
    }
    // The engine has written and synced the copy by now; closing shows any
    // failure of its last write.
    to.close();
    from.close();
    const bool placed = existing == Existing::Replace
                            ? !QFileInfo(target).isDir() && renameOver(temp, target) == 0
                            : !QFileInfo::exists(target) && QFile::rename(temp, target);
    if (!placed)
        throw sqlite_errors::fromCode(SQLITE_CANTOPEN,
                                      QStringLiteral("unable to rename the copy into place"));
    guard.keep();
    syncFolder(info.absolutePath());
    return Result::Written;
}

void restoreBook(const QString& copy, const QString& live) {
    if (!QFileInfo(copy).isFile() || !QFileInfo(live).isFile())
        throw sqlite_errors::fromCode(SQLITE_CANTOPEN, QStringLiteral("unable to open database file"));
    Connection from(copy, kReadOnly);
    {
        // The whole check: a copy whose index disagrees with its table passes
        // the quick one, and the book would then fail from the first store.
        Query check(from, "PRAGMA integrity_check");
        if (!check.step() || check.text(0) != QLatin1String("ok"))
            throw sqlite_errors::fromCode(SQLITE_CORRUPT, QStringLiteral("database disk image is malformed"));
    }
    Connection to(live, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    Backup backup(to, from);
    // One slice: the whole file in one transaction of the live book.
    while (!backup.step(-1)) {
    }
    backup.finish();
    to.close();
}

bool writingTemporary(const QString& path) {
    return SqliteEngine::TempFile::inUse(path);
}

bool holdsBooks(const QString& path, const QStringList& tables) {
    SqliteEngine engine(path, SqliteEngine::Access::ReadOnly);
    const QStringList present = engine.userTables();
    for (const QString& table : tables)
        if (!present.contains(table, Qt::CaseInsensitive) || !engine.bookColumnFaults(table).isEmpty())
            return false;
    return true;
}

QList<std::optional<BookFigures>> bookFigures(const QString& path, const QStringList& tables) {
    if (!QFileInfo(path).isFile())
        throw sqlite_errors::fromCode(SQLITE_CANTOPEN, QStringLiteral("unable to open database file"));
    Connection c(path, kReadOnly);
    QList<std::optional<BookFigures>> figures;
    for (const QString& table : tables) {
        Query exists(c, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
        exists.bind(table);
        if (!exists.step()) {
            figures.append(std::nullopt);
            continue;
        }
        // The running total when the book keeps one (its three triggers and its
        // row), else the figures counted.
        Query triggers(c, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name IN "
                          "(?1 || '_souhrn_ins', ?1 || '_souhrn_upd', ?1 || '_souhrn_del')");
        triggers.bind(table);
        triggers.step();
        BookFigures f;
        bool known = false;
        if (triggers.int64(0) == 3) {
            Query totals(c, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'SouhrnKnih'");
            if (totals.step()) {
                Query row(c, "SELECT Pocet, Celkem FROM SouhrnKnih WHERE TableName = ?1");
                row.bind(table);
                if (row.step()) {
                    f = {row.int64(0), row.int64(1)};
                    known = true;
                }
            }
        }
        if (!known) {
            const QByteArray text =
                (QStringLiteral("SELECT count(*), coalesce(sum(Celkem), 0) FROM ") + sql::identifier(table))
                    .toUtf8();
            Query count(c, text.constData());
            count.step();
            f = {count.int64(0), count.int64(1)};
        }
        figures.append(f);
    }
    return figures;
}

} // namespace bookcopy
