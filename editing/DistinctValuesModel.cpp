#include "editing/DistinctValuesModel.h"

#include "dialogs/PlainText.h"

#include <QElapsedTimer>
#include <QTimerEvent>
#include <algorithm>
#include <string>

namespace {

// The first stretch of the count, done before opening returns: a book of the
// usual size is counted whole in it, so its counter is exact at first sight.
constexpr std::chrono::milliseconds kFirstSlice{40};
// Later slices keep the window responsive.
constexpr std::chrono::milliseconds kSlice{12};

} // namespace

DistinctValuesModel::DistinctValuesModel(Database& db, QObject* parent)
    : QAbstractTableModel(parent), db_(db) {}

DistinctValuesModel::~DistinctValuesModel() {
    stopCounting();
}

void DistinctValuesModel::open(const QString& table, const QString& column, const QString& likePattern) {
    beginResetModel();
    clearState();
    table_ = table;
    column_ = column;
    pattern_ = likePattern;
    filter_ = LikePattern(likePattern);
    try {
        counter_ = db_.distinctValues(table_, column_);
        open_ = true;
        counting_ = true;
        if (countFor(kFirstSlice))
            stopCounting();
        else
            timer_ = startTimer(0);
    } catch (...) {
        clearState();
        endResetModel();
        throw;
    }
    endResetModel();
}

void DistinctValuesModel::close() {
    if (!open_ && !counting_)
        return;
    beginResetModel();
    clearState();
    endResetModel();
}

// Back to a closed list that holds nothing.
void DistinctValuesModel::clearState() {
    stopCounting();
    open_ = false;
    rows_ = 0;
    firsts_.clear();
    lasts_.clear();
    firstPage_.clear();
    lastRaw_.clear();
    pages_.clear();
    recent_.clear();
}

void DistinctValuesModel::stopCounting() {
    if (timer_) {
        killTimer(timer_);
        timer_ = 0;
    }
    counting_ = false;
    // Ending the cursor ends its read of the book.
    counter_.reset();
}

bool DistinctValuesModel::countFor(std::chrono::milliseconds budget) {
    QElapsedTimer clock;
    clock.start();
    const bool filtered = !pattern_.isEmpty();
    const int rowsBefore = rows_;
    bool done = false;
    for (int n = 0;; ++n) {
        if ((n & 63) == 63 && clock.elapsed() >= budget.count())
            break;
        if (!counter_->next()) {
            done = true;
            break;
        }
        const int length = counter_->value().size;
        const char* raw = counter_->value().text;
        if (filtered && !filter_.matches(raw, length))
            continue;
        lastRaw_.assign(raw, size_t(length));
        const int inPage = rows_ % kPageSize;
        // Only the bounds of every page are kept, and the whole first page,
        // which every opening shows at once.
        if (inPage == 0 || inPage == kPageSize - 1 || rows_ < kPageSize) {
            const QString value = QString::fromUtf8(raw, length);
            if (inPage == 0)
                firsts_.append(value);
            if (inPage == kPageSize - 1)
                lasts_.append(value);
            if (rows_ < kPageSize)
                firstPage_.append(value);
        }
        ++rows_;
    }
    // A page that was unfinished may be held with fewer rows than it has now.
    if (rows_ > rowsBefore && rowsBefore % kPageSize != 0)
        forget(rowsBefore / kPageSize);
    return done;
}

void DistinctValuesModel::forget(int pageIndex) {
    pages_.erase(pageIndex);
    std::erase(recent_, pageIndex);
}

void DistinctValuesModel::finishCounting() {
    if (counting_)
        advance(std::chrono::hours(1));
}

void DistinctValuesModel::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_)
        advance(kSlice);
    else
        QAbstractTableModel::timerEvent(event);
}

void DistinctValuesModel::advance(std::chrono::milliseconds budget) {
    const int before = rows_;
    bool done = false;
    try {
        done = countFor(budget);
    } catch (const DbError& e) {
        close();
        emit failed(e.message(), e.details());
        return;
    }
    if (rows_ > before) {
        // The rows are counted already; the view is told of them now.
        const int after = rows_;
        rows_ = before;
        beginInsertRows(QModelIndex(), before, after - 1);
        rows_ = after;
        endInsertRows();
    }
    if (done)
        stopCounting();
}

const QStringList* DistinctValuesModel::page(int index) const {
    if (index == 0)
        return &firstPage_;
    auto it = pages_.find(index);
    if (it != pages_.end())
        return &it->second;
    if (!open_ || index < 0 || index >= firsts_.size())
        return nullptr;
    // The page runs from its first to its last value; the last page, maybe
    // still being counted, to the last value counted so far.
    const QString last = index < lasts_.size() ? lasts_.at(index) : QString::fromStdString(lastRaw_);
    QStringList values;
    try {
        values = db_.valuePage(table_, column_, firsts_.at(index), last, pattern_, kPageSize);
    } catch (const DbError& e) {
        // Asked for while painting: report once the paint is over.
        auto* self = const_cast<DistinctValuesModel*>(this);
        QMetaObject::invokeMethod(
            self,
            [self, message = e.message(), details = e.details()] {
                self->close();
                emit self->failed(message, details);
            },
            Qt::QueuedConnection);
        return nullptr;
    }
    if (int(pages_.size()) >= kCachedPages) {
        pages_.erase(recent_.front());
        recent_.pop_front();
    }
    recent_.push_back(index);
    return &pages_.emplace(index, std::move(values)).first->second;
}

QString DistinctValuesModel::valueAt(int row) const {
    if (row < 0 || row >= rows_)
        return QString();
    const QStringList* p = page(row / kPageSize);
    const int i = row % kPageSize;
    return p && i < p->size() ? p->at(i) : QString();
}

int DistinctValuesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DistinctValuesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant DistinctValuesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    return role == Qt::ToolTipRole ? dialogy::plainToolTip(valueAt(index.row())) : valueAt(index.row());
}

QVariant DistinctValuesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section == 0 ? QVariant(column_) : QVariant();
    return section + 1;
}

Qt::ItemFlags DistinctValuesModel::flags(const QModelIndex& index) const {
    // A list of values found in the book: chosen, never typed into.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
