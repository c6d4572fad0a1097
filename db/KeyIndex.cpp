#include "db/KeyIndex.h"

#include "db/BookSource.h"

#include <algorithm>
#include <limits>

KeyIndex::KeyIndex(BookSource& source, int chunk) : source_(source), chunk_(std::max(1, chunk)) {}

void KeyIndex::reset() {
    keys_.clear();
    keys_.shrink_to_fit();
    tail_.clear();
    gapless_ = true;
    endSeen_ = false;
    base_ = 0;
    count_ = 0;
}

void KeyIndex::clear() {
    reset();
}

bool KeyIndex::countKeys() {
    reset();
    const qint64 n = source_.count();
    if (n <= 0)
        return false;
    const IdRange ids = source_.idRange();
    count_ = int(n);
    if (ids.last - ids.first + 1 == n) {
        base_ = ids.first;
        return false;
    }
    gapless_ = false;
    keys_.reserve(size_t(n));
    return true;
}

void KeyIndex::open(int head, int tailKeys) {
    try {
        if (!countKeys())
            return;
        readUpTo(std::max(1, head));
        // The end of the book at once too: "last" right after opening must
        // not wait for every key before it.
        if (!complete() && tailKeys > 0) {
            const int tailSize = int(std::min<qint64>(count_ - qint64(keys_.size()), tailKeys));
            if (source_.readLastKeys(tailSize, tail_) < tailSize || tail_.front() <= keys_.back())
                tail_.clear(); // the book changed meanwhile: its keys are read in order
        }
    } catch (...) {
        reset();
        throw;
    }
}

void KeyIndex::openComplete() {
    try {
        if (countKeys())
            readAll();
    } catch (...) {
        reset();
        throw;
    }
}

void KeyIndex::readUpTo(int n) const {
    if (gapless_)
        return;
    // Up to n, and on past the count until the book's end is seen: another
    // program may have added records since the counting.
    while (!endSeen_ && (int(keys_.size()) < n || int(keys_.size()) >= count_)) {
        const qint64 after = keys_.empty() ? std::numeric_limits<qint64>::min() : keys_.back();
        const int limit = std::max(chunk_, n - int(keys_.size()));
        const int got = source_.readKeys(after, limit, keys_);
        if (got < limit) {
            // The book ended: what was read is the book.
            count_ = int(keys_.size());
            endSeen_ = true;
        }
    }
    if (endSeen_)
        tail_.clear();
}

qint64 KeyIndex::key(int position) const {
    if (position < 1)
        return 0;
    if (gapless_)
        return position <= count_ ? base_ + position - 1 : 0;
    if (position > int(keys_.size()) && position >= tailStart() && position <= count_)
        return tail_[size_t(position - tailStart())];
    readUpTo(position);
    return position <= int(keys_.size()) ? keys_[size_t(position - 1)] : 0;
}

int KeyIndex::positionOf(qint64 id) const {
    if (gapless_)
        return (id >= base_ && id < base_ + count_) ? int(id - base_) + 1 : 0;
    readAll();
    const auto it = std::lower_bound(keys_.begin(), keys_.end(), id);
    return (it != keys_.end() && *it == id) ? int(it - keys_.begin()) + 1 : 0;
}

void KeyIndex::listKeys() {
    if (!gapless_)
        return;
    keys_.resize(size_t(count_));
    for (int i = 0; i < count_; ++i)
        keys_[size_t(i)] = base_ + i;
    gapless_ = false;
    endSeen_ = true;
}

void KeyIndex::append(qint64 id) {
    if (gapless_ && (count_ == 0 || id == base_ + count_)) {
        if (count_ == 0)
            base_ = id;
    } else {
        listKeys();
        keys_.push_back(id);
    }
    ++count_;
}

void KeyIndex::removeAt(int position) {
    if (position < 1 || position > count_)
        return;
    if (gapless_ && position == count_) {
        // The last of a gapless run: still gapless.
    } else if (gapless_ && position == 1) {
        ++base_;
    } else {
        listKeys();
        if (position <= int(keys_.size()))
            keys_.erase(keys_.begin() + (position - 1));
    }
    --count_;
    if (count_ == 0)
        base_ = 0;
}
