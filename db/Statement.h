#pragma once
// The file engine's prepared statements, and the cache that keeps the shared
// ones for the life of the connection. Only db/ and the fixtures of the tests
// use them; the rest of the program goes through the engine's calls.

#include "db/DbError.h"

#include <QHash>
#include <QString>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// A prepared statement. Columns and parameters count from 0 here; SQLite's
// parameter numbers (from 1) are handled inside.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const QString& text);
    Statement& bind(int index, qint64 value);
    Statement& bindNull(int index);

    // Steps once: true while a row is there, false when done. Throws DbError.
    bool step();
    // Runs to the end (for statements that return no rows).
    void run();
    void reset();

    bool isNull(int column) const;
    qint64 int64(int column) const;
    QString text(int column) const;
    // The column's UTF-8 bytes as the engine holds them; valid until the next step.
    const char* rawText(int column, int* length) const;

    sqlite3_stmt* handle() const { return stmt_; }

private:
    friend class CachedStatement;
    friend class StatementCache;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool lent_ = false;
};

// A shared statement lent for one use. Until the lease ends nobody else gets
// the statement; at its end the statement is reset for the next use.
class CachedStatement {
public:
    CachedStatement(CachedStatement&& other) noexcept : st_(other.st_) { other.st_ = nullptr; }
    CachedStatement& operator=(CachedStatement&&) = delete;
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;
    ~CachedStatement();

    Statement* operator->() const { return st_; }
    Statement& operator*() const { return *st_; }

private:
    friend class StatementCache;
    explicit CachedStatement(Statement& st);
    Statement* st_;
};

// The statements of one connection, each prepared once and kept.
class StatementCache {
public:
    // The statement for sql, ready to bind. A statement still lent out is
    // refused with DbError: handing it out again would reset it under the
    // user that is still stepping it.
    CachedStatement get(sqlite3* db, const QString& sql);
    void clear() { map_.clear(); }

private:
    QHash<QString, std::shared_ptr<Statement>> map_;
};
