#include "db/BookRows.h"

BookRows::BookRows(RecordSet& records, std::vector<Field> columns, QObject* parent)
    : QAbstractTableModel(parent), rs_(records), columns_(std::move(columns)) {
    rows_ = rs_.recordCount();
    connect(&rs_, &RecordSet::rowsReset, this, [this] {
        beginResetModel();
        rows_ = rs_.recordCount();
        currentRow_ = -1;
        endResetModel();
        currentMoved();
    });
    connect(&rs_, &RecordSet::rowInserted, this, [this](int recNo) {
        beginInsertRows(QModelIndex(), recNo - 1, recNo - 1);
        ++rows_;
        endInsertRows();
    });
    connect(&rs_, &RecordSet::rowAboutToBeRemoved, this,
            [this](int recNo) { beginRemoveRows(QModelIndex(), recNo - 1, recNo - 1); });
    connect(&rs_, &RecordSet::rowRemoved, this, [this](int) {
        --rows_;
        if (currentRow_ >= rows_)
            currentRow_ = -1;
        endRemoveRows();
    });
    connect(&rs_, &RecordSet::rowUpdated, this, [this](int recNo) {
        if (recNo >= 1 && recNo <= rows_)
            emit dataChanged(index(recNo - 1, 0), index(recNo - 1, columnCount() - 1));
    });
    connect(&rs_, &RecordSet::dataChanged, this, &BookRows::currentMoved);
    connect(&rs_, &RecordSet::stateChanged, this, &BookRows::currentMoved);
}

QVariant BookRows::value(int row, Field f) const {
    try {
        return rs_.valueAt(row + 1, f);
    } catch (const DbError&) {
        return QVariant();
    }
}

int BookRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int BookRows::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant BookRows::data(const QModelIndex& index, int role) const {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rows_ || index.column() >= columnCount())
        return QVariant();
    return value(index.row(), fieldAt(index.column()));
}

Qt::ItemFlags BookRows::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void BookRows::currentMoved() {
    const int now = rs_.recNo() - 1;
    const int before = currentRow_;
    currentRow_ = (now >= 0 && now < rows_) ? now : -1;
    // The vertical header shows which row is current.
    if (before >= 0 && before < rows_)
        emit headerDataChanged(Qt::Vertical, before, before);
    if (currentRow_ >= 0)
        emit headerDataChanged(Qt::Vertical, currentRow_, currentRow_);
}
