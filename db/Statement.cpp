#include "db/Statement.h"

#include "SqliteErrors.h" // the file engine's own header

#include <sqlite3.h>

using sqlite_errors::throwError;

// ---- Statement ----

Statement::Statement(sqlite3* db, const QString& sql) : db_(db) {
    const QByteArray utf8 = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK)
        throwError(db, rc);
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
        throwError(db_, rc);
    return *this;
}

Statement& Statement::bind(int index, qint64 value) {
    int rc = sqlite3_bind_int64(stmt_, index + 1, value);
    if (rc != SQLITE_OK)
        throwError(db_, rc);
    return *this;
}

Statement& Statement::bindNull(int index) {
    int rc = sqlite3_bind_null(stmt_, index + 1);
    if (rc != SQLITE_OK)
        throwError(db_, rc);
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
    throw sqlite_errors::fromCode(rc, msg);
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

// ---- The cache ----

CachedStatement::CachedStatement(Statement& st) : st_(&st) {
    st.lent_ = true;
}

CachedStatement::~CachedStatement() {
    if (st_) {
        st_->reset();
        st_->lent_ = false;
    }
}

CachedStatement StatementCache::get(sqlite3* db, const QString& sql) {
    auto it = map_.find(sql);
    if (it == map_.end())
        it = map_.insert(sql, std::make_shared<Statement>(db, sql));
    Statement& st = **it;
    if (st.lent_)
        throw DbError::refusal(DbError::Kind::StatementInUse);
    st.reset();
    return CachedStatement(st);
}
