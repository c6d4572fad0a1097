#pragma once
// The record set of one book: what the windows browse, edit and store.
//
// It opens a book without reading its rows: only the keys (Id, in grid order)
// are known; whole rows come a page at a time into a small cache. The current
// record's values live in one buffer that editing changes.
//
// States: Inactive (closed), Browse, Edit, Insert. Events, in this order for
// one operation: stateChanged before dataChanged. A move first settles a
// pending record: a changed record is stored (beforePost can veto, which stops
// the move), an unchanged one is dropped.
//
// Its parts: the keys in grid order (KeyIndex: a gapless book holds none, any
// other reads its Ids in chunks while the program is idle, and a position not
// yet reached at once when asked for), the rows a page at a time (PageCache),
// both reading the open table through a TableSource; the record set itself
// holds the current record's buffer, the states and the handlers. While a
// long read holds the connection (see Database) the idle reading waits, and
// storing, deleting and opening a book are refused with DbError. A failure of
// the idle reading is not shown here: keyReadingFailed tells the window.

#include "base/Fields.h"
#include "db/BookSource.h"
#include "db/Database.h"
#include "db/KeyIndex.h"
#include "db/PageCache.h"

#include <QObject>
#include <QTimer>
#include <QVariant>
#include <functional>

enum class DataSetState { Inactive, Browse, Edit, Insert };

// How the record set reads a book: the program keeps the defaults; a test
// hands in small values to reach the chunked and idle reading on a small book.
struct RecordSetTuning {
    // Keys read per step of the idle reading.
    int keyChunk = KeyIndex::kDefaultChunk;
    // The idle reading starts well after the first screen has been painted,
    // also on a busy machine; a move that needs keys not yet read reads them
    // at once.
    int keyLoaderDelayMs = 1000;
    // While a long read holds the connection the idle reading waits, looking
    // again this often.
    int keyLoaderPausedMs = 50;
    // Rows per page of the cache, and pages held at most.
    int pageSize = PageCache::kDefaultPageSize;
    int maxPages = PageCache::kDefaultMaxPages;
};

class RecordSet : public QObject {
    Q_OBJECT
public:
    explicit RecordSet(Database& db, QObject* parent = nullptr);
    RecordSet(Database& db, const RecordSetTuning& tuning, QObject* parent = nullptr);
    ~RecordSet() override;

    Database& database() const { return db_; }

    // Opens the table in Id order; the first record becomes current.
    // Throws DbError when the table cannot be read.
    void open(const QString& table);
    // Drops a pending record and closes.
    void close();
    bool isOpen() const { return state_ != DataSetState::Inactive; }
    const QString& table() const { return table_; }
    DataSetState state() const { return state_; }

    // Position of the current record from 1 in grid order; 0 when the book is
    // empty. While inserting, the new record stands after the last one and is
    // counted by recordCount().
    int recNo() const;
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }

    // Moves. Each first settles a pending record (see above) and returns false
    // when that was vetoed; a failed store throws DbError and stays pending.
    // moveTo takes a position from 1 and clamps it to the book.
    bool first();
    bool prior();
    bool next();
    bool last();
    bool moveTo(int recNo);
    // What every move does first: a pending record is stored when it was
    // changed, dropped when not. False when the store was vetoed; a failed
    // store throws DbError and stays pending. Commands that act on the book
    // without a move (the search's scan) call it too.
    bool settle();

    // The record's identity (its Id), usable to come back to it; 0 when there
    // is no stored current record.
    qint64 bookmark() const;
    // Settles and moves to the record with that Id; false when it is not in
    // the set (nothing moves then) or the settling was vetoed.
    bool gotoBookmark(qint64 id);
    // Position of the record with that Id, 0 when it is not in the set.
    int recNoOf(qint64 id) const;

    // Editing the current record.
    // New record at the end, state Insert; afterInsert fills defaults. False
    // when settling the pending record or beforeInsert vetoed.
    bool append();
    // Browse -> Edit (nothing when already editing; an empty book appends).
    bool edit();
    // Stores; false when beforePost vetoed. Throws DbError and stays pending
    // with all its values when the database refuses. Nothing to store: true.
    bool post();
    // Drops the pending changes; a cancelled insertion returns to the record
    // that was current before it.
    void cancel();
    // After another workstation changed the record being edited (a store
    // refused with DbError::Kind::Changed): the book's version becomes the one
    // edited over, and every field changed here keeps the value typed here.
    // Stays in Edit with the changes pending. Returns the fields that both
    // changed, each to its own value (the value typed here is kept); an empty
    // list also when there is nothing to take (not editing, the record gone).
    QList<Field> takeStoredVersion();
    // Deletes the current record (a pending insertion is cancelled instead).
    // The next record becomes current, or the new last one. Throws DbError on
    // failure and leaves everything as it was.
    void remove();
    // Deletes the record with that Id (see bookmark()) wherever it stands
    // now: while a question was open, another workstation's change may have
    // moved the current record. False when no such record is in the book any
    // more; nothing else is deleted then, and a key the set still held for it
    // is dropped. A pending record is settled first (false when vetoed).
    bool removeRecord(qint64 id);
    bool isModified() const { return modified_; }

    // Field values of the current record. Null (invalid QVariant) is "no value".
    // Text: QString (an empty text is no value); Celkem: qlonglong in
    // ten-thousandths; dates: QDate; Id: qlonglong.
    QVariant value(Field f) const;
    // The value the current record has in the book, without the pending
    // changes; no value while a new record is inserted.
    QVariant storedValue(Field f) const;
    // Puts the record into Edit first when browsing. Emits fieldChanged + dataChanged.
    void setValue(Field f, const QVariant& v);

    // Values of any row by position (from 1), through the page cache, for the
    // grid; the pending record shows its buffer.
    QVariant valueAt(int recNo, Field f) const;

    // Reads the book's keys again after another workstation changed it: the
    // current record stays current (by its Id; when it went, the one at its
    // position), a record being edited or inserted keeps its values and its
    // state, and the grid and the counter follow. False (nothing done) while
    // a long read holds the connection: the caller tries again later.
    bool refresh();

    // Handlers the main window installs. beforeInsert and beforePost return
    // false to veto; beforeInsert runs once the pending record is settled.
    std::function<bool(RecordSet&)> beforeInsert;
    std::function<void(RecordSet&)> afterInsert;
    std::function<bool(RecordSet&)> beforePost;
    std::function<void(RecordSet&)> afterPost;
    std::function<void(RecordSet&)> afterDelete;
    // When set at the store of a new record (beforePost may set it): the
    // record's number is taken there, from the highest number stored, under
    // the book's lock (Database::insertNumbered), and Cislo shows it after.
    std::function<QString(const QString& highest)> numberAtStore;

    // While disabled, no stateChanged, dataChanged or fieldChanged is emitted
    // and bound controls do not follow; enabling emits stateChanged when the
    // state differs from the one at disabling, then one dataChanged. The row
    // signals for the grid model are always emitted.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }

    // The page cache holds at most tuning().maxPages pages of
    // tuning().pageSize rows (bounded, for the figures).
    const RecordSetTuning& tuning() const { return tuning_; }
    int cachedPages() const { return pages_.pages(); }
    // Whether every key of the book is known without further reading.
    bool keysComplete() const { return keys_.complete(); }

signals:
    void stateChanged();
    void dataChanged();         // moved, opened, refreshed, or a value changed
    void fieldChanged(Field f); // one value of the current record changed

    // For the grid model: the set of rows changed as a whole (open, close);
    // one row appeared or disappeared at a position; a row's values changed.
    void rowsReset();
    // rowAboutToBeRemoved comes while the row can still be read, rowRemoved after.
    void rowInserted(int recNo);
    void rowAboutToBeRemoved(int recNo);
    void rowRemoved(int recNo);
    void rowUpdated(int recNo);

    // The idle key reading failed (the book went away under it, say) and
    // stopped; message is the error's text, details the engine's words. A
    // move that needs the keys reads them itself and throws then.
    void keyReadingFailed(const QString& message, const QString& details);

private:
    void setState(DataSetState s);
    void emitDataChanged();
    void moveToPosition(int recNo);
    void loadCurrent();
    bool removeAt(int recNo);
    void readKeysWhileIdle();

    Database& db_;
    RecordSetTuning tuning_;
    QString table_;
    DataSetState state_ = DataSetState::Inactive;
    int disabled_ = 0;
    DataSetState stateAtDisable_ = DataSetState::Inactive;
    bool modified_ = false;

    TableSource source_;
    KeyIndex keys_;
    PageCache pages_;
    QTimer keyLoader_;
    int generation_ = 0; // counts the openings, so a late start finds its own

    // Position of the current record (from 1); 0 in an empty book.
    int pos_ = 0;
    // Where an insertion started, to come back on cancel.
    int posBeforeInsert_ = 0;
    RecordValues buffer_;
    RecordValues original_;
};
