#pragma once
// The program's connection to its database: the one door every statement on
// a book goes through. It owns the engine behind it (the file engine or the
// server engine) and speaks in books, records and fields; user text reaches
// an engine only as a bound value.
//
// Long reads (the search scan, the export) let the event loop run between
// their rows. While one is under way it holds the connection: the record set
// and every other user may still read, but no record is written, no book is
// reopened and the idle key reading waits, so the long read never sees the
// book change under it.

#include "db/DbError.h"
#include "db/Engine.h"
#include "db/ServerAddress.h"
#include "db/Statement.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

class Database;
class SqliteEngine;
struct sqlite3;
struct pg_conn;

// The hold of a long read on its connection, for as long as it lives.
class ConnectionHold {
public:
    explicit ConnectionHold(Database& db);
    ConnectionHold(ConnectionHold&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
    ConnectionHold& operator=(ConnectionHold&&) = delete;
    ~ConnectionHold();

private:
    Database* db_;
};

// A long read's cursor together with its hold on the connection.
template <typename Cursor> class HeldCursor {
public:
    HeldCursor(Database& db, std::unique_ptr<Cursor> cursor) : hold_(db), cursor_(std::move(cursor)) {}
    Cursor* operator->() const { return cursor_.get(); }
    Cursor& operator*() const { return *cursor_; }

private:
    ConnectionHold hold_; // released once the cursor has ended its read
    std::unique_ptr<Cursor> cursor_;
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Creates an empty database file at path (written beside it and renamed
    // into place, so no half-written file is ever left). False on any failure.
    static bool writeEmptyDatabase(const QString& path);
    // Whether fileName is one that writeEmptyDatabase uses for a while beside
    // a database named databaseName (its temporary file or that file's journal).
    static bool isEmptyDatabaseTempName(const QString& fileName, const QString& databaseName);

    // Opens an existing database file. A file that is not a usable database
    // (empty, not SQLite, truncated, damaged) is refused with DbError and left
    // exactly as it was.
    // With readOnly the file is never written through the connection: a
    // store is refused with DbError::Kind::ReadOnly.
    void open(const QString& path, bool readOnly = false);
    // How long a book file that another program holds is waited for before a
    // statement gives up with DbError::Kind::Busy (SqliteEngine::kBusyTimeoutMs
    // unless set); taken by the next open(). A server waits on its own.
    void setBusyTimeout(int ms) { busyTimeoutMs_ = ms; }
    // Opens the books in a PostgreSQL database (the tables are made by
    // createBookTable on first use). A server that cannot be reached, or that
    // asks for a password nothing supplied, is refused with DbError naming it.
    void openServer(const ServerAddress& address);
    void close();
    bool isOpen() const { return engine_ != nullptr; }
    // Whether the open books are on a server rather than in a file.
    bool isServer() const { return engine_ != nullptr && file_ == nullptr; }

    // Every call below throws DbError: the engine's failures, a connection
    // that is not open, and a write while a long read holds the connection.

    // ---- Schema ----
    // Names of the user tables (the engine's own tables left out).
    QStringList userTables();
    bool bookTableExists(const QString& name);
    // Creates a book table with its index on Cislo and the running total kept
    // by triggers. False when any of it fails (nothing is left half made).
    bool createBookTable(const QString& name);
    // Adds what a book table of an earlier version lacks (see Engine); false
    // when the file cannot take it, and the book works on without it.
    bool completeBookTable(const QString& name);
    // The columns of a book table the program cannot use (see Engine); empty when all are sound.
    QList<ColumnFault> bookColumnFaults(const QString& name);
    // What the user is told of such a table: its name and the columns, in Czech.
    static QString columnFaultsText(const QString& name, const QList<ColumnFault>& faults);

    // ---- Totals ----
    // The sum of Celkem in ten-thousandths: from the running total when the
    // table has one, else by summing. No value when the sum lies outside the
    // program's range (formats::kMaxTotal): never a wrong figure.
    std::optional<qint64> bookTotal(const QString& table);
    // The number of records: from the running count when the table has one, else by counting.
    qint64 bookCount(const QString& table);
    // The unpaid and the overdue invoices on the day today (see Engine).
    UnpaidFigures unpaidFigures(const QString& table, const QDate& today);
    // The highest Cislo in the engine's text order; empty when the book is empty.
    QString highestNumber(const QString& table);
    // Another record with the same invoice number (see Engine::findNumber); 0 when none.
    qint64 findNumber(const QString& table, const QString& number, qint64 except);
    // Another record with the same partner, variable symbol and amount (see Engine::findPayment); 0 when
    // none.
    qint64 findPayment(const QString& table, const QString& partner, const QString& variableSymbol,
                       qint64 amount, qint64 except);

    // ---- Keys and rows, for the record set (see Engine) ----
    IdRange idRange(const QString& table);
    int readKeys(const QString& table, qint64 after, int limit, std::vector<qint64>& keys);
    int readLastKeys(const QString& table, int limit, std::vector<qint64>& keys);
    void readRows(const QString& table, qint64 first, qint64 last,
                  const std::function<bool(const RowView&)>& row);
    // A book that holds formats::kMaxRecords records takes no more
    // (DbError::Kind::BookFull), so no total can leave the range.
    qint64 insertRecord(const QString& table, const RecordValues& values);
    // A new record under the next invoice number, taken under the book's lock
    // (see Engine::insertNumbered); values' Cislo becomes the number stored.
    qint64 insertNumbered(const QString& table, RecordValues& values,
                          const std::function<QString(const QString& highest)>& number);
    void updateRecord(const QString& table, qint64 id, const RecordValues& values,
                      const RecordValues* original = nullptr);
    // False when no record has that Id (another workstation deleted it first).
    bool deleteRecord(const QString& table, qint64 id);

    // ---- Long reads: each holds the connection while its cursor lives ----
    HeldCursor<BookCursor> readBook(const QString& table);
    HeldCursor<ScanCursor> scanColumn(const QString& table, Field field, qint64 after,
                                      ColumnPredicate& predicate);
    // Appending many rows in one transaction (the import): holds the
    // connection until the appender ends, so nothing else writes meanwhile.
    HeldCursor<BookAppender> appendRows(const QString& table);
    bool isHeld() const { return holds_ > 0; }
    // Throws DbError while a long read holds the connection.
    void refuseWhileHeld() const;

    // The value picker's lists (see Engine). The picker's count runs in
    // slices from the event loop and does not hold the connection.
    std::unique_ptr<ValueCursor> distinctValues(const QString& table, const QString& column);
    QStringList valuePage(const QString& table, const QString& column, const QString& first,
                          const QString& last, const QString& likePattern, int limit);

    // Calls changed(table) from the event loop when another workstation has
    // changed a book (the server engine; a book file never calls it). The
    // engine keeps the call while it is open.
    void watchChanges(std::function<void(const QString& table)> changed);

    // Statement text in the engine's own language, for fixtures and tools.
    void exec(const QString& statements);

    // The file engine's own door: its connection, which the print module is
    // handed and reads itself (null while closed), and its shared statements.
    sqlite3* handle() const;
    CachedStatement cached(const QString& sql);
    // The server engine's connection, which the print module is handed for a
    // book on a server: made again first if the server dropped it (DbError
    // Disconnected while it cannot be); null when the books are in a file.
    pg_conn* serverHandle();

private:
    friend class ConnectionHold;
    Engine& engine() const;
    SqliteEngine& fileEngine() const;

    std::unique_ptr<Engine> engine_;
    SqliteEngine* file_ = nullptr;
    int holds_ = 0;
    int busyTimeoutMs_;
};
