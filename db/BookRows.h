#pragma once
// The record set's rows as a table model, for a grid: one row per record in
// grid order, one column per field of a list handed in. It never holds rows
// itself (the values come through the record set's page cache); its row count
// is its own copy, changed only between the begin/end notifications the views
// expect, and it follows which row is current. How the rows look (titles,
// texts, alignments) is a subclass's: editing/BookModel for the main grid.

#include "db/RecordSet.h"

#include <QAbstractTableModel>
#include <vector>

class BookRows : public QAbstractTableModel {
    Q_OBJECT
public:
    BookRows(RecordSet& records, std::vector<Field> columns, QObject* parent = nullptr);

    RecordSet& records() const { return rs_; }
    Field fieldAt(int column) const { return columns_[size_t(column)]; }

    // The stored value (or the pending record's) of a row's field, as the
    // record set hands it out; no value when the row cannot be read (the next
    // store or move reports the fault).
    QVariant value(int row, Field f) const;
    // The row of the current record; -1 when there is none.
    int currentRow() const { return currentRow_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Qt::EditRole: value(); nothing else.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void currentMoved();

    RecordSet& rs_;
    std::vector<Field> columns_;
    int rows_ = 0;
    int currentRow_ = -1;
};
