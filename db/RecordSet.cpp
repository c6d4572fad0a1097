#include "db/RecordSet.h"

#include "base/Dialogy.h"
#include "base/Formats.h"

#include <QDate>
#include <QTimer>
#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace {

using Row = RecordValues;

// Keys read per idle step: a few milliseconds of work, so the window stays responsive.
constexpr int kKeyChunk = 8192;
// The idle reading starts well after the first screen has been painted, also
// on a busy machine; a move that needs keys not yet read reads them at once.
constexpr int kKeyLoaderDelayMs = 1000;
// While a long read holds the connection the idle reading waits, looking
// again this often.
constexpr int kKeyLoaderPausedMs = 50;

Row readRow(const RowView& view) {
    Row r;
    for (int i = 0; i < kFieldCount; ++i) {
        const Field f = static_cast<Field>(i);
        const CellView& c = view[size_t(i)];
        if (c.null)
            continue;
        if (f == Field::Id || f == Field::Celkem) {
            r[size_t(i)] = QVariant(qlonglong(c.number));
        } else if (isDateField(f)) {
            // A time of day, when another tool wrote one, is ignored.
            const QDate d = formats::dateFromDb(QString::fromUtf8(c.text, c.size));
            if (d.isValid())
                r[size_t(i)] = d;
        } else if (c.size > 0) {
            r[size_t(i)] = QString::fromUtf8(c.text, c.size);
        }
    }
    return r;
}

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

struct RecordSet::Impl {
    Database& db;
    explicit Impl(Database& database) : db(database) {}

    // Keys in grid order. Dense: Ids base .. base + count - 1 without a gap,
    // nothing held. Otherwise v holds the first `v.size()` keys and more are
    // read on demand; count is the whole book.
    bool dense = true;
    qint64 base = 0;
    int count = 0;
    std::vector<qint64> v;
    // The last keys of a book with gaps, read at the opening, so that its end
    // is at hand before the keys are read up to it: positions
    // count - tail.size() + 1 .. count. Dropped when the reading reaches the
    // end of the book (or finds the count was not the book's).
    std::vector<qint64> tail;
    QTimer keyLoader;
    int generation = 0; // counts the openings, so a late start finds its own

    // Position of the current record (from 1); 0 in an empty book.
    int pos = 0;
    // Where an insertion started, to come back on cancel.
    int posBeforeInsert = 0;
    Row buffer;
    Row original;

    struct Page {
        int index = -1;
        quint64 used = 0;
        std::vector<Row> rows;
    };
    mutable std::vector<Page> pages;
    mutable quint64 clock = 0;

    QString table;

    bool complete() const { return dense || int(v.size()) >= count; }

    // The first position the tail holds; past the end when there is no tail.
    int tailStart() const { return count - int(tail.size()) + 1; }

    void materialize() {
        if (!dense)
            return;
        v.resize(size_t(count));
        for (int i = 0; i < count; ++i)
            v[size_t(i)] = base + i;
        dense = false;
    }

    // Reads keys until at least n are known (or the book ends).
    void loadKeys(int n) {
        if (dense)
            return;
        while (int(v.size()) < n) {
            const qint64 after = v.empty() ? std::numeric_limits<qint64>::min() : v.back();
            const int limit = std::max(kKeyChunk, n - int(v.size()));
            const int got = db.readKeys(table, after, limit, v);
            if (got < limit) {
                // The book ended: what was read is the book.
                count = int(v.size());
                break;
            }
        }
        if (int(v.size()) >= count)
            tail.clear();
    }

    qint64 key(int position) const { // from 1
        if (dense)
            return base + position - 1;
        if (position > int(v.size()) && position >= tailStart() && position <= count)
            return tail[size_t(position - tailStart())];
        const_cast<Impl*>(this)->loadKeys(position);
        return position <= int(v.size()) ? v[size_t(position - 1)] : 0;
    }

    int positionOf(qint64 id) const {
        if (dense)
            return (id >= base && id < base + count) ? int(id - base) + 1 : 0;
        const_cast<Impl*>(this)->loadKeys(count);
        auto it = std::lower_bound(v.begin(), v.end(), id);
        return (it != v.end() && *it == id) ? int(it - v.begin()) + 1 : 0;
    }

    void dropPages() const { pages.clear(); }

    const Row* row(int position) const {
        if (position < 1 || position > count)
            return nullptr;
        const int index = (position - 1) / kPageSize;
        Page* page = nullptr;
        for (Page& p : pages)
            if (p.index == index) {
                page = &p;
                break;
            }
        if (!page) {
            if (int(pages.size()) < kMaxPages) {
                pages.emplace_back();
                page = &pages.back();
            } else {
                page = &*std::min_element(pages.begin(), pages.end(),
                                          [](const Page& a, const Page& b) { return a.used < b.used; });
            }
            fill(*page, index);
        }
        page->used = ++clock;
        const size_t k = size_t(position - 1 - index * kPageSize);
        return k < page->rows.size() ? &page->rows[k] : nullptr;
    }

    // A page by key range: the rows whose Ids lie between the page's first
    // and last key, matched to the positions by Id.
    void fill(Page& page, int index) const {
        page.index = index;
        page.rows.clear();
        const int from = index * kPageSize + 1;
        const int to = std::min(count, from + kPageSize - 1);
        const qint64 firstKey = key(from);
        const qint64 lastKey = key(to);
        page.rows.resize(size_t(to - from + 1));
        int p = from;
        try {
            db.readRows(table, firstKey, lastKey, [&](const RowView& view) {
                const qint64 id = view[size_t(Field::Id)].number;
                while (p <= to && key(p) < id)
                    ++p; // a key gone from the table meanwhile stays an empty row
                if (p > to)
                    return false;
                if (key(p) == id)
                    page.rows[size_t(p - from)] = readRow(view);
                return true;
            });
        } catch (...) {
            page.index = -1;
            throw;
        }
    }
};

RecordSet::RecordSet(Database& db, QObject* parent) : QObject(parent), db_(db), d_(new Impl(db)) {
    d_->keyLoader.setInterval(0);
    connect(&d_->keyLoader, &QTimer::timeout, this, [this] {
        if (!isOpen() || d_->complete()) {
            d_->keyLoader.stop();
            return;
        }
        // A long read that lets the event loop run holds the connection: the
        // keys must not change under it, so the reading waits for its end.
        if (db_.isHeld()) {
            d_->keyLoader.setInterval(kKeyLoaderPausedMs);
            return;
        }
        d_->keyLoader.setInterval(0);
        const int before = d_->count;
        try {
            d_->loadKeys(int(d_->v.size()) + kKeyChunk);
        } catch (const DbError& e) {
            // Reported once; a move that needs the keys reads them and reports again.
            d_->keyLoader.stop();
            dialogy::ErrorBox(e.message(), e.details());
            return;
        }
        if (d_->complete())
            d_->keyLoader.stop();
        if (d_->count != before) {
            // Another program changed the book since it was counted: the grid
            // and the counter learn the true count.
            emit rowsReset();
            emitDataChanged();
        }
    });
}

RecordSet::~RecordSet() {
    delete d_;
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
    Impl& d = *d_;
    d.table = table;
    table_ = table;
    d.dropPages();
    d.v.clear();
    d.v.shrink_to_fit();
    d.tail.clear();
    d.dense = true;
    d.base = 0;
    d.count = 0;

    const qint64 n = db_.bookCount(table);
    if (n > 0) {
        const IdRange ids = db_.idRange(table);
        const qint64 first = ids.first;
        const qint64 lastId = ids.last;
        d.count = int(n);
        if (lastId - first + 1 == n) {
            d.base = first;
        } else {
            d.dense = false;
            d.v.reserve(size_t(n));
            d.loadKeys(kPageSize);
            // The end of the book at once too: "last" right after opening
            // must not wait for every key before it.
            if (!d.complete()) {
                const int tailSize = int(std::min<qint64>(n - qint64(d.v.size()), 2 * kPageSize));
                if (db_.readLastKeys(table, tailSize, d.tail) < tailSize || d.tail.front() <= d.v.back())
                    d.tail.clear(); // the book changed meanwhile: its keys are read in order
            }
            const int generation = ++d.generation;
            QTimer::singleShot(kKeyLoaderDelayMs, this, [this, generation] {
                if (generation == d_->generation && isOpen() && !d_->complete())
                    d_->keyLoader.start();
            });
        }
    }
    d.pos = d.count > 0 ? 1 : 0;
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
    Impl& d = *d_;
    const bool pending = state_ == DataSetState::Edit || state_ == DataSetState::Insert;
    // While inserting, pos is still the record the insertion started from.
    const qint64 current = d.count > 0 && d.pos > 0 ? d.key(d.pos) : 0;
    const int oldPos = d.pos;
    d.keyLoader.stop();
    d.dropPages();
    d.v.clear();
    d.tail.clear();
    d.dense = true;
    d.base = 0;
    d.count = 0;
    const qint64 n = db_.bookCount(table_);
    if (n > 0) {
        const IdRange ids = db_.idRange(table_);
        d.count = int(n);
        if (ids.last - ids.first + 1 == n) {
            d.base = ids.first;
        } else {
            d.dense = false;
            d.v.reserve(size_t(n));
            // Every key at once: the current record's new position needs them.
            d.loadKeys(d.count);
        }
    }
    int pos = current ? d.positionOf(current) : 0;
    if (pos == 0)
        pos = std::clamp(oldPos, d.count > 0 ? 1 : 0, d.count);
    d.pos = pos;
    if (state_ == DataSetState::Insert)
        d.posBeforeInsert = pos;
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
    d_->keyLoader.stop();
    d_->dropPages();
    d_->v.clear();
    d_->v.shrink_to_fit();
    d_->tail.clear();
    d_->dense = true;
    d_->count = 0;
    d_->pos = 0;
    d_->buffer = Row();
    modified_ = false;
    setState(DataSetState::Inactive);
    emit rowsReset();
}

int RecordSet::recNo() const {
    if (state_ == DataSetState::Insert)
        return d_->count + 1;
    return d_->pos;
}

int RecordSet::recordCount() const {
    return d_->count + (state_ == DataSetState::Insert ? 1 : 0);
}

int RecordSet::cachedPages() const {
    return int(d_->pages.size());
}

bool RecordSet::keysComplete() const {
    return d_->complete();
}

void RecordSet::loadCurrent() {
    const Row* r = d_->row(d_->pos);
    d_->buffer = r ? *r : Row();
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
    if (d_->count == 0) {
        d_->pos = 0;
    } else {
        d_->pos = std::clamp(position, 1, d_->count);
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
    moveToPosition(d_->pos - 1);
    return true;
}

bool RecordSet::next() {
    if (!settle())
        return false;
    moveToPosition(d_->pos + 1);
    return true;
}

bool RecordSet::last() {
    if (!settle())
        return false;
    moveToPosition(d_->count);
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
        return d_->original[size_t(f)];
    case DataSetState::Browse:
        return value(f);
    default:
        return QVariant();
    }
}

qint64 RecordSet::bookmark() const {
    if (state_ == DataSetState::Insert || d_->pos < 1)
        return 0;
    return d_->key(d_->pos);
}

int RecordSet::recNoOf(qint64 id) const {
    return isOpen() ? d_->positionOf(id) : 0;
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
    d_->posBeforeInsert = d_->pos;
    d_->buffer = Row();
    d_->original = Row();
    modified_ = false;
    setState(DataSetState::Insert);
    emit rowInserted(d_->count + 1);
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
    if (d_->count == 0)
        return append();
    d_->original = d_->buffer;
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
    Impl& d = *d_;
    if (state_ == DataSetState::Insert) {
        // Appending needs every key in place: the new Id goes after the last.
        d.loadKeys(d.count);
        const QVariant typed = d.buffer[size_t(Field::Cislo)];
        const qint64 id = numberAtStore ? db_.insertNumbered(table_, d.buffer, numberAtStore)
                                        : db_.insertRecord(table_, d.buffer);
        d.buffer[size_t(Field::Id)] = qlonglong(id);
        if (d.buffer[size_t(Field::Cislo)] != typed && !disabled_)
            emit fieldChanged(Field::Cislo);
        if (d.dense && (d.count == 0 || id == d.base + d.count)) {
            if (d.count == 0)
                d.base = id;
        } else {
            d.materialize();
            d.v.push_back(id);
        }
        ++d.count;
        d.pos = d.count;
    } else {
        // The record's own Id: another workstation's change may have moved its position.
        db_.updateRecord(table_, d.buffer[size_t(Field::Id)].toLongLong(), d.buffer, &d.original);
    }
    d.dropPages();
    modified_ = false;
    setState(DataSetState::Browse);
    emit rowUpdated(d.pos);
    emitDataChanged();
    if (afterPost)
        afterPost(*this);
    return true;
}

void RecordSet::cancel() {
    if (state_ == DataSetState::Insert) {
        const int pendingRow = d_->count + 1;
        emit rowAboutToBeRemoved(pendingRow);
        d_->pos = d_->posBeforeInsert;
        modified_ = false;
        loadCurrent();
        setState(DataSetState::Browse);
        emit rowRemoved(pendingRow);
        emitDataChanged();
    } else if (state_ == DataSetState::Edit) {
        // The book's version, which another workstation may have changed meanwhile.
        d_->dropPages();
        loadCurrent();
        modified_ = false;
        setState(DataSetState::Browse);
        emit rowUpdated(d_->pos);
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
    Impl& d = *d_;
    const QVariant id = d.buffer[size_t(Field::Id)];
    d.dropPages();
    const Row* r = d.row(d.pos);
    if (!r || (*r)[size_t(Field::Id)] != id)
        return both;
    const Row stored = *r;
    Row merged = stored;
    for (int i = 0; i < kFieldCount; ++i) {
        const size_t f = size_t(i);
        if (Field(i) == Field::Id || sameValue(d.buffer[f], d.original[f]))
            continue;
        merged[f] = d.buffer[f];
        if (!sameValue(stored[f], d.original[f]) && !sameValue(stored[f], d.buffer[f]))
            both.append(Field(i));
    }
    d.original = stored;
    d.buffer = merged;
    modified_ = true;
    emit rowUpdated(d.pos);
    emitDataChanged();
    return both;
}

void RecordSet::remove() {
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (!isOpen() || d_->count == 0)
        return;
    // Every key in place before anything changes, so nothing can fail half-way.
    d_->loadKeys(d_->count);
    removeAt(d_->pos);
}

bool RecordSet::removeRecord(qint64 id) {
    if (!isOpen() || id <= 0 || recNoOf(id) == 0)
        return false;
    if (!settle())
        return false;
    Impl& d = *d_;
    d.loadKeys(d.count);
    const int p = d.positionOf(id);
    if (p == 0)
        return false;
    if (p != d.pos)
        moveToPosition(p);
    return removeAt(p);
}

bool RecordSet::removeAt(int removed) {
    Impl& d = *d_;
    // Gone already (another workstation deleted it before this set heard of
    // it): its key goes all the same, and the caller is told.
    const bool deleted = db_.deleteRecord(table_, d.key(removed));
    emit rowAboutToBeRemoved(removed);
    if (d.dense && removed == d.count) {
        // The last of a gapless run: still gapless.
    } else if (d.dense && removed == 1) {
        ++d.base;
    } else {
        d.materialize();
        d.v.erase(d.v.begin() + (removed - 1));
    }
    --d.count;
    if (d.count == 0)
        d.base = 0;
    d.dropPages();
    d.pos = std::min(removed, d.count);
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
    return d_->buffer[size_t(f)];
}

void RecordSet::setValue(Field f, const QVariant& v) {
    if (state_ == DataSetState::Browse)
        edit();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    d_->buffer[size_t(f)] = normalized(f, v);
    modified_ = true;
    emit rowUpdated(recNo());
    if (!disabled_)
        emit fieldChanged(f);
    emitDataChanged();
}

QVariant RecordSet::valueAt(int position, Field f) const {
    if (!isOpen())
        return QVariant();
    if ((state_ == DataSetState::Insert && position == d_->count + 1) ||
        (state_ == DataSetState::Edit && position == d_->pos))
        return d_->buffer[size_t(f)];
    const Row* r = d_->row(position);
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
