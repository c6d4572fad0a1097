#pragma once
// The one connection to the database file, and the statements sent through it.
// SQLite through its C API; everything above this layer speaks in books,
// records and fields, and user text reaches SQL only as a bound parameter.

#include "db/DbError.h"

#include <QHash>
#include <QString>
#include <QStringList>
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
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Creates an empty database file at path (written beside it and renamed
    // into place, so no half-written file is ever left). False on any failure.
    static bool writeEmptyDatabase(const QString& path);

    // Opens an existing database file. A file that is not a usable database
    // (empty, not SQLite, truncated, damaged) is refused with DbError and left
    // exactly as it was.
    void open(const QString& path);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }

    void exec(const QString& sql);
    // A statement prepared once and kept for the life of the connection, reset for reuse.
    Statement& cached(const QString& sql);

    // Names of the user tables (the engine's own tables left out).
    QStringList userTables();
    bool bookTableExists(const QString& name);
    // Creates a book table with its index on Cislo and the running total kept
    // by triggers. False when any of it fails (nothing is left half made).
    bool createBookTable(const QString& name);

    // The sum of Celkem in ten-thousandths: from the running total when the
    // table has one, else by SUM.
    qint64 bookTotal(const QString& table);
    // The number of records: from the running count when the table has one, else by COUNT.
    qint64 bookCount(const QString& table);
    // The highest Cislo in the engine's text order; empty when the book is empty.
    QString highestNumber(const QString& table);

    QString lastError() const;

private:
    sqlite3* db_ = nullptr;
    QHash<QString, std::shared_ptr<Statement>> cache_;
    QHash<QString, bool> hasRunningTotal_;
    bool hasRunningTotal(const QString& table);
};

// The statement that creates a book table (and its index and triggers).
QString bookTableDefinition(const QString& name);
