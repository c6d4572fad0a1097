#include "db/BookSource.h"

#include "db/Database.h"

qint64 TableSource::count() {
    return db_.bookCount(table_);
}

IdRange TableSource::idRange() {
    return db_.idRange(table_);
}

int TableSource::readKeys(qint64 after, int limit, std::vector<qint64>& keys) {
    return db_.readKeys(table_, after, limit, keys);
}

int TableSource::readLastKeys(int limit, std::vector<qint64>& keys) {
    return db_.readLastKeys(table_, limit, keys);
}

void TableSource::readRows(qint64 first, qint64 last, const std::function<bool(const RowView&)>& row) {
    db_.readRows(table_, first, last, row);
}
