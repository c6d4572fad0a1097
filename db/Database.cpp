#include "db/Database.h"

#include "db/LikePattern.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <filesystem>
#include <sqlite3.h>

namespace {

constexpr const char* kTotalsTable = "SouhrnKnih";

[[noreturn]] void fail(sqlite3* db, int rc) {
    QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw DbError(msg, rc);
}

quint32 be32(const unsigned char* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// Cheap checks on the file header that SQLite itself does not make at open:
// an empty file (which SQLite would take for a new database) and a file cut
// short of the size its header declares.
bool headerLooksSound(const QString& path, QString* why) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = f.errorString();
        return false;
    }
    const qint64 size = f.size();
    const QByteArray h = f.read(100);
    if (h.size() < 100 || !h.startsWith(QByteArrayLiteral("SQLite format 3\0"))) {
        *why = QStringLiteral("file is not a database");
        return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(h.constData());
    quint32 pageSize = (quint32(p[16]) << 8) | p[17];
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = be32(p + 28);
    const bool countValid = pages != 0 && be32(p + 24) == be32(p + 92);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 ||
        (countValid && size < qint64(pageSize) * pages)) {
        *why = QStringLiteral("database disk image is malformed");
        return false;
    }
    return true;
}

} // namespace

// ---- Statement ----

Statement::Statement(sqlite3* db, const QString& sql) : db_(db) {
    const QByteArray utf8 = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc);
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement& Statement::bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    int rc = sqlite3_bind_text(stmt_, index + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(db_, rc);
    return *this;
}

Statement& Statement::bind(int index, qint64 value) {
    int rc = sqlite3_bind_int64(stmt_, index + 1, value);
    if (rc != SQLITE_OK)
        fail(db_, rc);
    return *this;
}

Statement& Statement::bindNull(int index) {
    int rc = sqlite3_bind_null(stmt_, index + 1);
    if (rc != SQLITE_OK)
        fail(db_, rc);
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Read the message before the reset clears it.
    QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_reset(stmt_);
    throw DbError(msg, rc);
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

qint64 Statement::int64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

QString Statement::text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, column)) : QString();
}

const char* Statement::rawText(int column, int* length) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    *length = sqlite3_column_bytes(stmt_, column);
    return p;
}

// ---- Database ----

Database::~Database() {
    close();
}

bool Database::writeEmptyDatabase(const QString& path) {
    const QFileInfo target(path);
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() + u'.' +
                         QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    sqlite3* db = nullptr;
    const QByteArray tempUtf8 = temp.toUtf8();
    int rc = sqlite3_open_v2(tempUtf8.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Writing the header makes it a real database file, not an empty one.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        QFile::remove(temp);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(temp.toStdString()),
                            std::filesystem::path(path.toStdString()), ec);
    if (ec) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

void Database::open(const QString& path) {
    close();
    QString why;
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("unable to open database file"), SQLITE_CANTOPEN);
    if (!headerLooksSound(path, &why))
        throw DbError(why, SQLITE_NOTADB);
    const QByteArray utf8 = path.toUtf8();
    // One thread uses the connection, so the per-call locking of the serialized
    // mode (two mutex operations for every column read) buys nothing.
    int rc = sqlite3_open_v2(utf8.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError(msg, rc);
    }
    try {
        // Reading the schema proves the file is a database we can use.
        exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        // A record is on disk when storing returns.
        exec(QStringLiteral("PRAGMA synchronous = FULL"));
        sqlite3_busy_timeout(db_, 3000);
        // LIKE folds Czech letters too, not only ASCII ones.
        LikePattern::registerOn(db_);
    } catch (...) {
        close();
        throw;
    }
}

void Database::close() {
    cache_.clear();
    hasRunningTotal_.clear();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void Database::exec(const QString& sql) {
    char* err = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    int rc = sqlite3_exec(db_, utf8.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw DbError(msg, rc);
    }
}

Statement& Database::cached(const QString& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end())
        it = cache_.insert(sql, std::make_shared<Statement>(db_, sql));
    (*it)->reset();
    return **it;
}

QStringList Database::userTables() {
    QStringList names;
    Statement st(db_, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                     "'sqlite\\_%' ESCAPE '\\'"));
    while (st.step())
        names.append(st.text(0));
    return names;
}

bool Database::bookTableExists(const QString& name) {
    return userTables().contains(name, Qt::CaseInsensitive);
}

QString bookTableDefinition(const QString& t) {
    // Lengths and required columns are enforced by the database itself;
    // Celkem holds ten-thousandths of the currency unit, dates ISO text.
    return QStringLiteral(
               "CREATE TABLE %1 ( "
               "Id INTEGER PRIMARY KEY AUTOINCREMENT, "
               "Cislo TEXT NOT NULL CHECK (length(Cislo) <= 20), "
               "Dodavatel_odberatel TEXT CHECK (length(Dodavatel_odberatel) <= 50), "
               "Specifikace TEXT CHECK (length(Specifikace) <= 100), "
               "VariabilniSymbol TEXT CHECK (length(VariabilniSymbol) <= 10), "
               "Celkem INTEGER NOT NULL DEFAULT 0 CHECK (typeof(Celkem) = 'integer'), "
               "Datum1 TEXT NOT NULL, "
               "Datum2 TEXT NOT NULL, "
               "Datum3 TEXT, "
               "Poznamka TEXT CHECK (length(Poznamka) <= 100) );\n"
               "CREATE INDEX %1_Cislo ON %1 (Cislo);\n"
               // The value picker lists a text column's different values a page at a
               // time, in the order of these indexes; empty texts are never listed.
               "CREATE INDEX %1_Dodavatel_odberatel ON %1 (Dodavatel_odberatel) WHERE Dodavatel_odberatel <> '';\n"
               "CREATE INDEX %1_Specifikace ON %1 (Specifikace) WHERE Specifikace <> '';\n"
               "CREATE INDEX %1_Poznamka ON %1 (Poznamka) WHERE Poznamka <> '';\n"
               "CREATE TABLE IF NOT EXISTS %2 (TableName TEXT PRIMARY KEY COLLATE NOCASE, "
               "Celkem INTEGER NOT NULL, Pocet INTEGER NOT NULL);\n"
               "INSERT OR REPLACE INTO %2 VALUES ('%1', 0, 0);\n"
               "CREATE TRIGGER %1_souhrn_ins AFTER INSERT ON %1 BEGIN "
               "UPDATE %2 SET Celkem = Celkem + NEW.Celkem, Pocet = Pocet + 1 WHERE TableName = '%1'; END;\n"
               "CREATE TRIGGER %1_souhrn_upd AFTER UPDATE OF Celkem ON %1 BEGIN "
               "UPDATE %2 SET Celkem = Celkem - OLD.Celkem + NEW.Celkem WHERE TableName = '%1'; END;\n"
               "CREATE TRIGGER %1_souhrn_del AFTER DELETE ON %1 BEGIN "
               "UPDATE %2 SET Celkem = Celkem - OLD.Celkem, Pocet = Pocet - 1 WHERE TableName = '%1'; END;\n")
        .arg(t, QLatin1String(kTotalsTable));
}

bool Database::createBookTable(const QString& name) {
    try {
        exec(QStringLiteral("BEGIN"));
        try {
            exec(bookTableDefinition(name));
            exec(QStringLiteral("COMMIT"));
        } catch (...) {
            exec(QStringLiteral("ROLLBACK"));
            throw;
        }
        hasRunningTotal_.remove(name);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool Database::hasRunningTotal(const QString& table) {
    auto it = hasRunningTotal_.find(table);
    if (it == hasRunningTotal_.end()) {
        // A table made by another tool has no triggers; its total is summed.
        Statement st(db_,
                     QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND "
                                    "name IN (?1 || '_souhrn_ins', ?1 || '_souhrn_upd', ?1 || '_souhrn_del') "
                                    "AND tbl_name = ?1 COLLATE NOCASE"));
        st.bind(0, table);
        st.step();
        bool triggers = st.int64(0) == 3;
        bool row = false;
        if (triggers) {
            Statement r(db_,
                        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '%1'")
                            .arg(QLatin1String(kTotalsTable)));
            row = r.step();
        }
        it = hasRunningTotal_.insert(table, triggers && row);
    }
    return *it;
}

qint64 Database::bookTotal(const QString& table) {
    const bool running = hasRunningTotal(table);
    Statement& st = running ? cached(QStringLiteral("SELECT Celkem FROM %1 WHERE TableName = ?")
                                         .arg(QLatin1String(kTotalsTable)))
                            : cached(QStringLiteral("SELECT SUM(Celkem) AS Celkem FROM ") + table);
    if (running)
        st.bind(0, table);
    qint64 total = 0;
    if (st.step() && !st.isNull(0))
        total = st.int64(0);
    st.reset();
    return total;
}

qint64 Database::bookCount(const QString& table) {
    const bool running = hasRunningTotal(table);
    Statement& st =
        running
            ? cached(
                  QStringLiteral("SELECT Pocet FROM %1 WHERE TableName = ?").arg(QLatin1String(kTotalsTable)))
            : cached(QStringLiteral("SELECT count(*) FROM ") + table);
    if (running)
        st.bind(0, table);
    qint64 count = 0;
    if (st.step() && !st.isNull(0))
        count = st.int64(0);
    st.reset();
    return count;
}

QString Database::highestNumber(const QString& table) {
    Statement& st = cached(QStringLiteral("SELECT Cislo FROM %1 ORDER BY Cislo DESC LIMIT 1").arg(table));
    QString result;
    if (st.step() && !st.isNull(0))
        result = st.text(0);
    st.reset();
    return result;
}

QString Database::lastError() const {
    return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
}
