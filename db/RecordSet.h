#pragma once
// The record set of one book: what the windows browse, edit and store.
//
// It opens a book without reading its rows: only the keys (Id, in grid order)
// are read; whole rows come a page at a time into a small cache. The current
// record's values live in one buffer that editing changes.
//
// States: Inactive (closed), Browse, Edit, Insert. Events, in this order for
// one operation: stateChanged before dataChanged. A move first settles a
// pending record: a changed record is stored (beforePost can veto, which stops
// the move), an unchanged one is dropped.

#include "db/Database.h"
#include "db/Fields.h"

#include <QObject>
#include <QVariant>
#include <functional>

enum class DataSetState { Inactive, Browse, Edit, Insert };

class RecordSet : public QObject {
    Q_OBJECT
public:
    explicit RecordSet(Database& db, QObject* parent = nullptr);
    ~RecordSet() override;

    Database& database() const { return db_; }

    // Opens the table in Id order; the first record becomes current.
    void open(const QString& table);
    void close();
    bool isOpen() const { return state_ != DataSetState::Inactive; }
    const QString& table() const { return table_; }
    DataSetState state() const { return state_; }

    // Position of the current record from 1 in grid order; 0 when the book is
    // empty. While inserting, the new record stands after the last one.
    int recNo() const;
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }

    // Moves. Each first settles a pending record (see above) and returns false
    // when that was vetoed or failed. moveTo takes a position from 1.
    bool first();
    bool prior();
    bool next();
    bool last();
    bool moveTo(int recNo);

    // The record's identity, usable to come back to it.
    qint64 bookmark() const;
    bool gotoBookmark(qint64 id);

    // Editing the current record.
    void append();      // new record at the end, state Insert; afterInsert fills defaults
    void edit();        // Browse -> Edit (nothing when already editing)
    bool post();        // stores; false when beforePost vetoed; throws DbError and stays pending
    void cancel();      // drops the pending changes
    void remove();      // deletes the current record (throws DbError on failure)
    bool isModified() const;

    // Field values of the current record. Null (invalid QVariant) is "no value".
    // Text: QString; Celkem: qlonglong in ten-thousandths; dates: QDate; Id: qlonglong.
    QVariant value(Field f) const;
    // Puts the record into Edit first when browsing. Emits fieldChanged + dataChanged.
    void setValue(Field f, const QVariant& v);

    // Values of any row by position (from 1), through the page cache, for the grid.
    QVariant valueAt(int recNo, Field f) const;

    // Handlers the main window installs. beforePost returns false to veto.
    std::function<void(RecordSet&)> afterInsert;
    std::function<bool(RecordSet&)> beforePost;
    std::function<void(RecordSet&)> afterPost;
    std::function<void(RecordSet&)> afterDelete;

    // While disabled, no dataChanged is emitted and bound controls do not follow;
    // enabling emits one dataChanged for where the record set stands.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }

signals:
    void stateChanged();
    void dataChanged();                 // moved, opened, refreshed, or a value changed
    void fieldChanged(Field f);         // one value of the current record changed
    void rowsReset();                   // the set of rows changed (open, store, delete)

private:
    struct Impl;
    Database& db_;
    QString table_;
    DataSetState state_ = DataSetState::Inactive;
    int disabled_ = 0;
    Impl* d_ = nullptr;
};
