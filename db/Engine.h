#pragma once
// What a database engine does for the program: every statement on a book goes
// through these calls. The file engine (SQLite) and the server engine
// (PostgreSQL) implement them alike, and nothing above db/ knows which one
// holds the book.
//
// The calls speak in books, fields and typed values. Statement text, the
// quoting of names and the engine's own value forms stay inside the engine.
// Long reads hand out their rows as views of the engine's own bytes (no
// QVariant per value), so a scan of a million rows stays close to what the
// engine itself can do.

#include "base/Fields.h"
#include "base/Payment.h"
#include "db/DbError.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One value as the engine holds it, valid until its cursor moves on. A value
// is text when text is set (UTF-8 as stored, size bytes), else a number.
struct CellView {
    bool null = true;
    qint64 number = 0;
    const char* text = nullptr;
    int size = 0;
};

// A row of a book in field order: Id and Celkem as numbers, the text columns
// and the dates (ISO text) as text.
using RowView = std::array<CellView, kFieldCount>;

// The values of one record to store, in field order. No value: an invalid
// QVariant; texts QString, Celkem qlonglong (ten-thousandths), dates QDate.
using RecordValues = std::array<QVariant, kFieldCount>;

// The first and last Id of a book; empty when it holds no row.
struct IdRange {
    qint64 first = 0;
    qint64 last = 0;
    bool empty = true;
};

// Every row of a book in Id order, read forward once.
class BookCursor {
public:
    virtual ~BookCursor() = default;
    // Moves to the next row; false after the last. Throws DbError.
    virtual bool next() = 0;
    // The current row, the same object for the life of the cursor.
    const RowView& row() const { return row_; }

protected:
    RowView row_;
};

// What a column scan looks for, for an engine that compares on its server:
// the search text, whether it must be the whole value, and the decimal point
// of an amount's plain form. Values compare in their plain forms
// (base/Formats.h) folded to lower case; an empty value never matches.
struct ColumnSearch {
    QString text;
    bool wholeValue = false;
    QString decimalPoint;
};

// Decides, value by value, which rows a column scan lets through. It is asked
// inside the engine's own loop, so a row that does not match never leaves the
// engine; an exception it throws ends the scan and reaches the caller. A
// server engine first lets the server compare by search(), then asks the
// predicate about the rows the server let through.
class ColumnPredicate {
public:
    virtual ~ColumnPredicate() = default;
    // What the predicate looks for; none when it can only be asked value by
    // value (a server engine then reads the column's values to ask it).
    virtual std::optional<ColumnSearch> search() const { return std::nullopt; }
    // Asked for every row scanned, a row without a value included. Celkem
    // comes as a number, every other column as text.
    virtual bool matches(const CellView& value) = 0;
    // Asked now and then while a server engine waits for the server (a long
    // scan that lets no row through, a book another workstation holds), so
    // the caller can keep its windows painted. What it throws ends the scan.
    virtual void waiting() {}
};

// The Ids of the rows a column scan let through, in Id order.
class ScanCursor {
public:
    virtual ~ScanCursor() = default;
    // Moves to the next row that matched; false at the end. Throws DbError,
    // or what the predicate threw.
    virtual bool next() = 0;
    qint64 id() const { return id_; }

protected:
    qint64 id_ = 0;
};

// The different non-empty values of a text column in the engine's order,
// read forward once.
class ValueCursor {
public:
    virtual ~ValueCursor() = default;
    // Moves to the next value; false at the end. Throws DbError.
    virtual bool next() = 0;
    // The current value as text.
    const CellView& value() const { return value_; }

protected:
    CellView value_;
};

// Rows stored at the end of a book inside one transaction of their own:
// none of them is kept until commit(), and all of them are dropped when the
// appender ends without it (a cancel, a failure on the way).
class BookAppender {
public:
    virtual ~BookAppender() = default;
    // Stores one row and returns its new Id. The row's Id is not used: the
    // book numbers its own records. Texts and dates (ISO) come as UTF-8
    // text, Celkem as a number. Throws DbError.
    virtual qint64 append(const RowView& row) = 0;
    // Keeps every row appended. Throws DbError; the rows are dropped then.
    virtual void commit() = 0;
};

// Rows put into the books of a database under their own Ids, every book in
// one transaction on the engine's connection: none of them is kept until
// commit(), and all of them are dropped when the loader ends without it. The
// engine's own figures (bookCount, bookTotal, idRange) asked meanwhile see the
// rows loaded so far, as the books will hold them.
class BookLoader {
public:
    virtual ~BookLoader() = default;
    // Stores one row of a book under the row's Id. A book's rows come in Id
    // order, one book after the other. Throws DbError.
    virtual void append(const QString& table, const RowView& row) = 0;
    // Stores what is still pending and makes each book's next Id follow the
    // highest one loaded. Throws DbError.
    virtual void finish() = 0;
    // Keeps every row loaded. Throws DbError; the rows are dropped then.
    virtual void commit() = 0;
};

// A column of a book table that the program cannot use: missing, or of a
// type that does not hold what the program stores there.
struct ColumnFault {
    Field field = Field::Id;
    bool missing = true;
    QString foundType; // the type the engine declares for it; empty when it has none
};

class Engine {
public:
    virtual ~Engine() = default;

    // ---- Schema ----
    // Names of the user tables (the engine's own tables left out).
    virtual QStringList userTables() = 0;
    // Creates a book table with its index on Cislo and its running total.
    // False when any of it fails (nothing is left half made).
    virtual bool createBookTable(const QString& table) = 0;
    // Adds what a book table made by an earlier version lacks (the indexes and
    // the running sum of unpaid invoices of this version). False when the file cannot take them (read only,
    // locked): the book still works, its look-ups then read the whole table.
    virtual bool completeBookTable(const QString& table) = 0;
    // The book table's columns, in field order, that are missing or of a type
    // that does not hold the program's values; empty when every one is sound.
    // Reads the schema only.
    virtual QList<ColumnFault> bookColumnFaults(const QString& table) = 0;

    // ---- Totals ----
    // The sum of Celkem in ten-thousandths; no value when it lies outside the
    // program's range (formats::kMaxTotal either way), which only a book
    // written by another program can reach.
    virtual std::optional<qint64> bookTotal(const QString& table) = 0;
    virtual qint64 bookCount(const QString& table) = 0;
    // The unpaid and the overdue invoices on the day today (base/Payment.h),
    // answered from the running sum of unpaid invoices and an index on the
    // due dates of the unpaid ones, never by a scan of the book.
    virtual UnpaidFigures unpaidFigures(const QString& table, const QDate& today) = 0;
    // The highest Cislo in text order; empty when the book is empty.
    virtual QString highestNumber(const QString& table) = 0;
    // The lowest Id other than except whose Cislo is the same invoice number as
    // number (sameInvoiceNumber: blanks around it and letter case do not
    // count); 0 when there is none. Answered from an index, not by a scan.
    virtual qint64 findNumber(const QString& table, const QString& number, qint64 except) = 0;
    // The lowest Id other than except whose variable symbol is variableSymbol,
    // whose amount is amount and whose partner is partner (samePartner); 0
    // when there is none, and always 0 for an empty variable symbol. Answered
    // from an index on the variable symbol and the amount, not by a scan.
    virtual qint64 findPayment(const QString& table, const QString& partner, const QString& variableSymbol,
                               qint64 amount, qint64 except) = 0;

    // ---- Keys and rows, for the record set ----
    virtual IdRange idRange(const QString& table) = 0;
    // Appends the Ids above after, in order, at most limit; returns how many came.
    virtual int readKeys(const QString& table, qint64 after, int limit, std::vector<qint64>& keys) = 0;
    // Appends the highest limit Ids (fewer in a smaller book), in order; returns how many came.
    virtual int readLastKeys(const QString& table, int limit, std::vector<qint64>& keys) = 0;
    // Hands each row with first <= Id <= last to row, in Id order, until it returns false.
    virtual void readRows(const QString& table, qint64 first, qint64 last,
                          const std::function<bool(const RowView&)>& row) = 0;
    // Stores a new record (its Id value is not used) and returns its Id.
    virtual qint64 insertRecord(const QString& table, const RecordValues& values) = 0;
    // Stores a new record under the next invoice number: with the book locked
    // against every other writer, number() turns the highest stored number
    // into the one to store, so two workstations storing at once never take
    // the same one. values' Cislo becomes the number stored; returns the Id.
    virtual qint64 insertNumbered(const QString& table, RecordValues& values,
                                  const std::function<QString(const QString& highest)>& number) = 0;
    // With original (the values as they were read), an engine that other
    // workstations share stores only over that version: a record changed
    // since is refused with DbError::Kind::Changed, one deleted since with
    // Kind::Deleted. The file engine has no other writers and stores.
    virtual void updateRecord(const QString& table, qint64 id, const RecordValues& values,
                              const RecordValues* original = nullptr) = 0;
    // False when no record has that Id (another workstation deleted it first).
    virtual bool deleteRecord(const QString& table, qint64 id) = 0;
    // Opens a transaction for appending rows to the book (see BookAppender).
    virtual std::unique_ptr<BookAppender> appendRows(const QString& table) = 0;
    // Opens a transaction for loading whole books (see BookLoader): the books
    // missing are made in it as on first use, and every book is locked
    // against other writers until it ends. Whether a book already holds rows
    // is the caller's to ask (idRange) before the first row. Throws DbError.
    virtual std::unique_ptr<BookLoader> loadBooks(const QStringList& tables) = 0;

    // ---- Long reads ----
    virtual std::unique_ptr<BookCursor> readBook(const QString& table) = 0;
    // The rows with an Id above after whose value in field the predicate lets through.
    virtual std::unique_ptr<ScanCursor> scanColumn(const QString& table, Field field, qint64 after,
                                                   ColumnPredicate& predicate) = 0;
    virtual std::unique_ptr<ValueCursor> distinctValues(const QString& table, const QString& column) = 0;
    // The different non-empty values of column from first to last (both
    // included) in the same order, at most limit of them; with a non-empty
    // pattern only those that match it by LIKE.
    virtual QStringList valuePage(const QString& table, const QString& column, const QString& first,
                                  const QString& last, const QString& likePattern, int limit) = 0;

    // ---- Other workstations ----
    // Calls changed with a book's table name, from the event loop, when
    // another connection has changed that book (within a second). The file
    // engine has no other workstations and never calls it.
    virtual void watchChanges(std::function<void(const QString& table)> changed) { (void)changed; }

    // ---- Statement text in the engine's own language (fixtures, tools) ----
    virtual void exec(const QString& statements) = 0;
};
