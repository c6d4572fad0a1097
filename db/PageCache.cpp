#include "db/PageCache.h"

#include "base/Formats.h"
#include "db/BookSource.h"
#include "db/KeyIndex.h"

#include <QDate>
#include <algorithm>

namespace {

RecordValues readRow(const RowView& view) {
    RecordValues r;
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

} // namespace

PageCache::PageCache(BookSource& source, const KeyIndex& keys, int pageSize, int maxPages)
    : source_(source), keys_(keys), pageSize_(std::max(1, pageSize)), maxPages_(std::max(1, maxPages)) {}

void PageCache::clear() {
    pages_.clear();
}

const RecordValues* PageCache::row(int position) const {
    if (position < 1 || position > keys_.count())
        return nullptr;
    const int index = (position - 1) / pageSize_;
    Page* page = nullptr;
    for (Page& p : pages_)
        if (p.index == index) {
            page = &p;
            break;
        }
    if (!page) {
        // Read first: a page that cannot be read takes no place.
        Page fresh;
        fill(fresh, index);
        if (int(pages_.size()) < maxPages_) {
            pages_.push_back(std::move(fresh));
            page = &pages_.back();
        } else {
            page = &*std::min_element(pages_.begin(), pages_.end(),
                                      [](const Page& a, const Page& b) { return a.used < b.used; });
            *page = std::move(fresh);
        }
    }
    page->used = ++clock_;
    const size_t k = size_t(position - 1 - index * pageSize_);
    return k < page->rows.size() ? &page->rows[k] : nullptr;
}

void PageCache::fill(Page& page, int index) const {
    page.index = index;
    const int from = index * pageSize_ + 1;
    const int to = std::min(keys_.count(), from + pageSize_ - 1);
    const qint64 firstKey = keys_.key(from);
    const qint64 lastKey = keys_.key(to);
    page.rows.resize(size_t(std::max(0, to - from + 1)));
    int p = from;
    source_.readRows(firstKey, lastKey, [&](const RowView& view) {
        const qint64 id = view[size_t(Field::Id)].number;
        while (p <= to && keys_.key(p) < id)
            ++p; // a key gone from the book meanwhile stays an empty row
        if (p > to)
            return false;
        if (keys_.key(p) == id)
            page.rows[size_t(p - from)] = readRow(view);
        return true;
    });
}
