#pragma once
// What the record set's key index and page cache need of a book: its count,
// its Id range, its keys in chunks and its last keys, and its rows by key
// range. TableSource reads them from one table of a connection; the tests of
// the index and the cache hand in a book of their own.

#include "db/Engine.h"

#include <QString>
#include <functional>
#include <vector>

class Database;

class BookSource {
public:
    virtual ~BookSource() = default;
    // The number of records.
    virtual qint64 count() = 0;
    // The first and the last Id.
    virtual IdRange idRange() = 0;
    // Appends the Ids above after, in order, at most limit; returns how many came.
    virtual int readKeys(qint64 after, int limit, std::vector<qint64>& keys) = 0;
    // Appends the highest limit Ids (fewer in a smaller book), in order; returns how many came.
    virtual int readLastKeys(int limit, std::vector<qint64>& keys) = 0;
    // Hands each row with first <= Id <= last to row, in Id order, until it returns false.
    virtual void readRows(qint64 first, qint64 last, const std::function<bool(const RowView&)>& row) = 0;
};

// One table of a connection. Every call throws DbError as the connection does.
class TableSource final : public BookSource {
public:
    explicit TableSource(Database& db) : db_(db) {}
    void setTable(const QString& table) { table_ = table; }
    const QString& table() const { return table_; }

    qint64 count() override;
    IdRange idRange() override;
    int readKeys(qint64 after, int limit, std::vector<qint64>& keys) override;
    int readLastKeys(int limit, std::vector<qint64>& keys) override;
    void readRows(qint64 first, qint64 last, const std::function<bool(const RowView&)>& row) override;

private:
    Database& db_;
    QString table_;
};
