#include "db/RecordSet.h"

#include "base/Formats.h"

#include <QDate>
#include <QTimer>
#include <algorithm>

namespace {

// The form a value takes in the buffer, whatever the caller handed in.
QVariant normalized(Field f, const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return QVariant();
    if (f == Field::Id || f == Field::Celkem) {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    if (isDateField(f)) {
        QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        return d.isValid() ? QVariant(d) : QVariant();
    }
    const QString s = v.toString();
    return s.isEmpty() ? QVariant() : QVariant(s);
}

} // namespace

RecordSet::RecordSet(Database& db, QObject* parent) : RecordSet(db, RecordSetTuning(), parent) {}

RecordSet::RecordSet(Database& db, const RecordSetTuning& tuning, QObject* parent)
    : QObject(parent), db_(db), tuning_(tuning), source_(db), keys_(source_, tuning.keyChunk),
      pages_(source_, keys_, tuning.pageSize, tuning.maxPages) {
    keyLoader_.setInterval(0);
    connect(&keyLoader_, &QTimer::timeout, this, &RecordSet::readKeysWhileIdle);
}

RecordSet::~RecordSet() = default;

void RecordSet::readKeysWhileIdle() {
    if (!isOpen() || keys_.complete()) {
        keyLoader_.stop();
        return;
    }
    // A long read that lets the event loop run holds the connection: the
    // keys must not change under it, so the reading waits for its end.
    if (db_.isHeld()) {
        keyLoader_.setInterval(tuning_.keyLoaderPausedMs);
        return;
    }
    keyLoader_.setInterval(0);
    const int before = keys_.count();
    try {
        keys_.readChunk();
    } catch (const DbError& e) {
        // Told once; a move that needs the keys reads them and throws again.
        keyLoader_.stop();
        emit keyReadingFailed(e.message(), e.details());
        return;
    }
    if (keys_.complete())
        keyLoader_.stop();
    if (keys_.count() != before) {
        // Another program changed the book since it was counted: the grid
        // and the counter learn the true count.
        emit rowsReset();
        emitDataChanged();
    }
}

void RecordSet::setState(DataSetState s) {
    if (state_ == s)
        return;
    state_ = s;
    if (!disabled_)
        emit stateChanged();
}

void RecordSet::emitDataChanged() {
    if (!disabled_)
        emit dataChanged();
}

void RecordSet::open(const QString& table) {
    // Another book must not come in under a scan that positions this one.
    db_.refuseWhileHeld();
    if (isOpen())
        close();
    table_ = table;
    source_.setTable(table);
    pages_.clear();
    // The first page's keys, and the end of the book at once too: "last"
    // right after opening must not wait for every key before it.
    keys_.open(tuning_.pageSize, 2 * tuning_.pageSize);
    if (!keys_.complete()) {
        const int generation = ++generation_;
        QTimer::singleShot(tuning_.keyLoaderDelayMs, this, [this, generation] {
            if (generation == generation_ && isOpen() && !keys_.complete())
                keyLoader_.start();
        });
    }
    pos_ = keys_.count() > 0 ? 1 : 0;
    modified_ = false;
    loadCurrent();
    emit rowsReset();
    setState(DataSetState::Browse);
    emitDataChanged();
}

bool RecordSet::refresh() {
    if (!isOpen())
        return true;
    if (db_.isHeld())
        return false;
    const bool pending = state_ == DataSetState::Edit || state_ == DataSetState::Insert;
    // While inserting, pos_ is still the record the insertion started from.
    const qint64 current = keys_.count() > 0 && pos_ > 0 ? keys_.key(pos_) : 0;
    const int oldPos = pos_;
    keyLoader_.stop();
    pages_.clear();
    // Every key at once: the current record's new position needs them.
    keys_.openComplete();
    const int count = keys_.count();
    int pos = current ? keys_.positionOf(current) : 0;
    if (pos == 0)
        pos = std::clamp(oldPos, count > 0 ? 1 : 0, count);
    pos_ = pos;
    if (state_ == DataSetState::Insert)
        posBeforeInsert_ = pos;
    // A pending record keeps the values being typed; a browsed one shows the
    // book's values now.
    if (!pending)
        loadCurrent();
    emit rowsReset();
    emitDataChanged();
    return true;
}

void RecordSet::close() {
    if (!isOpen())
        return;
    keyLoader_.stop();
    pages_.clear();
    keys_.clear();
    pos_ = 0;
    buffer_ = RecordValues();
    modified_ = false;
    setState(DataSetState::Inactive);
    emit rowsReset();
}

int RecordSet::recNo() const {
    if (state_ == DataSetState::Insert)
        return keys_.count() + 1;
    return pos_;
}

int RecordSet::recordCount() const {
    return keys_.count() + (state_ == DataSetState::Insert ? 1 : 0);
}

void RecordSet::loadCurrent() {
    const RecordValues* r = pages_.row(pos_);
    buffer_ = r ? *r : RecordValues();
}

bool RecordSet::settle() {
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        if (modified_)
            return post();
        cancel();
    }
    return true;
}

void RecordSet::moveToPosition(int position) {
    if (!isOpen())
        return;
    if (keys_.count() == 0) {
        pos_ = 0;
    } else {
        pos_ = std::clamp(position, 1, keys_.count());
    }
    loadCurrent();
    emitDataChanged();
}

bool RecordSet::first() {
    if (!settle())
        return false;
    moveToPosition(1);
    return true;
}

bool RecordSet::prior() {
    if (!settle())
        return false;
    moveToPosition(pos_ - 1);
    return true;
}

bool RecordSet::next() {
    if (!settle())
        return false;
    moveToPosition(pos_ + 1);
    return true;
}

bool RecordSet::last() {
    if (!settle())
        return false;
    moveToPosition(keys_.count());
    return true;
}

bool RecordSet::moveTo(int position) {
    if (!settle())
        return false;
    moveToPosition(position);
    return true;
}

QVariant RecordSet::storedValue(Field f) const {
    switch (state_) {
    case DataSetState::Edit:
        return original_[size_t(f)];
    case DataSetState::Browse:
        return value(f);
    default:
        return QVariant();
    }
}

qint64 RecordSet::bookmark() const {
    if (state_ == DataSetState::Insert || pos_ < 1)
        return 0;
    return keys_.key(pos_);
}

int RecordSet::recNoOf(qint64 id) const {
    return isOpen() ? keys_.positionOf(id) : 0;
}

bool RecordSet::gotoBookmark(qint64 id) {
    if (recNoOf(id) == 0)
        return false;
    if (!settle())
        return false;
    // Settling may have stored or dropped a record; the position is looked up again.
    const int p = recNoOf(id);
    if (p == 0)
        return false;
    moveToPosition(p);
    return true;
}

bool RecordSet::append() {
    if (!isOpen())
        return false;
    if (!settle())
        return false;
    if (beforeInsert && !beforeInsert(*this))
        return false;
    posBeforeInsert_ = pos_;
    buffer_ = RecordValues();
    original_ = RecordValues();
    modified_ = false;
    setState(DataSetState::Insert);
    emit rowInserted(keys_.count() + 1);
    emitDataChanged();
    if (afterInsert)
        afterInsert(*this);
    return true;
}

bool RecordSet::edit() {
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return true;
    if (state_ != DataSetState::Browse)
        return false;
    if (keys_.count() == 0)
        return append();
    original_ = buffer_;
    modified_ = false;
    setState(DataSetState::Edit);
    emitDataChanged();
    return true;
}

bool RecordSet::post() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return true;
    if (beforePost && !beforePost(*this))
        return false;
    if (state_ == DataSetState::Insert) {
        // Appending needs every key in place: the new Id goes after the last.
        keys_.readAll();
        const QVariant typed = buffer_[size_t(Field::Cislo)];
        const qint64 id = numberAtStore ? db_.insertNumbered(table_, buffer_, numberAtStore)
                                        : db_.insertRecord(table_, buffer_);
        buffer_[size_t(Field::Id)] = qlonglong(id);
        if (buffer_[size_t(Field::Cislo)] != typed && !disabled_)
            emit fieldChanged(Field::Cislo);
        keys_.append(id);
        pos_ = keys_.count();
    } else {
        // The record's own Id: another workstation's change may have moved its position.
        db_.updateRecord(table_, buffer_[size_t(Field::Id)].toLongLong(), buffer_, &original_);
    }
    pages_.clear();
    modified_ = false;
    setState(DataSetState::Browse);
    emit rowUpdated(pos_);
    emitDataChanged();
    if (afterPost)
        afterPost(*this);
    return true;
}

void RecordSet::cancel() {
    if (state_ == DataSetState::Insert) {
        const int pendingRow = keys_.count() + 1;
        emit rowAboutToBeRemoved(pendingRow);
        pos_ = posBeforeInsert_;
        modified_ = false;
        loadCurrent();
        setState(DataSetState::Browse);
        emit rowRemoved(pendingRow);
        emitDataChanged();
    } else if (state_ == DataSetState::Edit) {
        // The book's version, which another workstation may have changed meanwhile.
        pages_.clear();
        loadCurrent();
        modified_ = false;
        setState(DataSetState::Browse);
        emit rowUpdated(pos_);
        emitDataChanged();
    }
}

namespace {

// A text without characters and no text are the same value.
bool sameValue(const QVariant& a, const QVariant& b) {
    const auto empty = [](const QVariant& v) {
        return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    };
    if (empty(a) || empty(b))
        return empty(a) && empty(b);
    return a == b;
}

} // namespace

QList<Field> RecordSet::takeStoredVersion() {
    QList<Field> both;
    if (state_ != DataSetState::Edit)
        return both;
    const QVariant id = buffer_[size_t(Field::Id)];
    pages_.clear();
    const RecordValues* r = pages_.row(pos_);
    if (!r || (*r)[size_t(Field::Id)] != id)
        return both;
    const RecordValues stored = *r;
    RecordValues merged = stored;
    for (int i = 0; i < kFieldCount; ++i) {
        const size_t f = size_t(i);
        if (Field(i) == Field::Id || sameValue(buffer_[f], original_[f]))
            continue;
        merged[f] = buffer_[f];
        if (!sameValue(stored[f], original_[f]) && !sameValue(stored[f], buffer_[f]))
            both.append(Field(i));
    }
    original_ = stored;
    buffer_ = merged;
    modified_ = true;
    emit rowUpdated(pos_);
    emitDataChanged();
    return both;
}

void RecordSet::remove() {
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (!isOpen() || keys_.count() == 0)
        return;
    // Every key in place before anything changes, so nothing can fail half-way.
    keys_.readAll();
    removeAt(pos_);
}

bool RecordSet::removeRecord(qint64 id) {
    if (!isOpen() || id <= 0 || recNoOf(id) == 0)
        return false;
    if (!settle())
        return false;
    keys_.readAll();
    const int p = keys_.positionOf(id);
    if (p == 0)
        return false;
    if (p != pos_)
        moveToPosition(p);
    return removeAt(p);
}

bool RecordSet::removeAt(int removed) {
    // Gone already (another workstation deleted it before this set heard of
    // it): its key goes all the same, and the caller is told.
    const bool deleted = db_.deleteRecord(table_, keys_.key(removed));
    emit rowAboutToBeRemoved(removed);
    keys_.removeAt(removed);
    pages_.clear();
    pos_ = std::min(removed, keys_.count());
    modified_ = false;
    loadCurrent();
    setState(DataSetState::Browse);
    emit rowRemoved(removed);
    emitDataChanged();
    if (afterDelete)
        afterDelete(*this);
    return deleted;
}

QVariant RecordSet::value(Field f) const {
    return buffer_[size_t(f)];
}

void RecordSet::setValue(Field f, const QVariant& v) {
    if (state_ == DataSetState::Browse)
        edit();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    buffer_[size_t(f)] = normalized(f, v);
    modified_ = true;
    emit rowUpdated(recNo());
    if (!disabled_)
        emit fieldChanged(f);
    emitDataChanged();
}

QVariant RecordSet::valueAt(int position, Field f) const {
    if (!isOpen())
        return QVariant();
    if ((state_ == DataSetState::Insert && position == keys_.count() + 1) ||
        (state_ == DataSetState::Edit && position == pos_))
        return buffer_[size_t(f)];
    const RecordValues* r = pages_.row(position);
    return r ? (*r)[size_t(f)] : QVariant();
}

void RecordSet::disableControls() {
    if (disabled_++ == 0)
        stateAtDisable_ = state_;
}

void RecordSet::enableControls() {
    if (disabled_ == 0)
        return;
    if (--disabled_ > 0)
        return;
    if (state_ != stateAtDisable_)
        emit stateChanged();
    emit dataChanged();
}
