#pragma once
// Where a report's records come from: the book file's connection (SQLite) or
// a connection to the books on a PostgreSQL server (libpq). The renderer
// writes its few statements once, with the names quoted and the values as
// numbered parameters; a source runs them and hands the rows out one at a
// time, so memory does not grow with the book on either engine.
//
// A source runs its own statements on the program's connection and leaves it
// as it found it: every statement is finished (or cancelled) before a call
// returns.

#include "sql/SqlText.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

struct sqlite3;
struct pg_conn;

namespace pm01 {

// One statement's rows, read forward once.
class ReportRows {
public:
    virtual ~ReportRows() = default;
    // Moves to the next row; false after the last. Throws ReportError.
    virtual bool next() = 0;
    // The current row's values by column; a missing value is 0 or empty text.
    virtual qint64 number(int column) const = 0;
    virtual double real(int column) const = 0;
    // Whether the value is a real too large for a 64-bit integer (only a book
    // written by another program into the file can hold one).
    virtual bool beyond64(int column) const = 0;
    virtual QString text(int column) const = 0;
};

class ReportSource {
public:
    virtual ~ReportSource() = default;

    // The engine's language, for the statement text the engines share (sql/SqlText.h).
    virtual sql::Dialect dialect() const = 0;
    // The statement's n-th parameter (from 1) in the engine's own form.
    virtual QString parameter(int n) const = 0;
    // An aggregate that sums column as a real, so that no sum can overflow.
    virtual QString realSum(const QString& column) const = 0;
    // Runs sql with its parameters (UTF-8 text). Throws ReportError.
    virtual std::unique_ptr<ReportRows> rows(const QString& sql, const QList<QByteArray>& parameters) = 0;

    // Every statement run between the two sees the book as it was at the
    // first: the pass that counts the pages and the pass that draws them
    // meet the same records even while another workstation stores. Throws
    // ReportError.
    // Snapshots nest: only the outermost begins and ends one.
    virtual void beginSnapshot() {}
    virtual void endSnapshot() {}
    // Whether a snapshot kept open for long (a preview open for minutes) would
    // hold up other programs storing into the book: it does on the book file,
    // where a reader's lock keeps every writer out, and does not on the
    // server, whose readers block no one.
    virtual bool longSnapshotBlocksWriters() const { return true; }
    // A number that changes whenever another connection has stored into the
    // book; read inside a snapshot. Two equal stamps on the book file mean the
    // same records. Throws ReportError.
    virtual qint64 changeStamp() { return 0; }

    // The book file's connection; null gives no source.
    static std::shared_ptr<ReportSource> file(sqlite3* db);
    // The server's connection; null gives no source.
    static std::shared_ptr<ReportSource> server(pg_conn* connection);
};

// Ends a snapshot when it goes, also on the way out of a failure.
class ReportSnapshot {
public:
    explicit ReportSnapshot(ReportSource& source) : source_(source) { source_.beginSnapshot(); }
    ~ReportSnapshot() { source_.endSnapshot(); }
    ReportSnapshot(const ReportSnapshot&) = delete;
    ReportSnapshot& operator=(const ReportSnapshot&) = delete;

private:
    ReportSource& source_;
};

} // namespace pm01
