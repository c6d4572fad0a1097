#pragma once
// Whole rows of an open book, a page of positions at a time, for the grid and
// the current record. A page is read by key range (its first to its last
// key) and matched to its positions by Id; a key whose row has gone from the
// book meanwhile stays an empty row. At most maxPages pages are held; the one
// used longest ago makes room.
//
// The pages are filled in by the const lookups: they are a copy of the book,
// not a value of the cache.

#include "db/Engine.h"

#include <vector>

class BookSource;
class KeyIndex;

class PageCache {
public:
    static constexpr int kDefaultPageSize = 128;
    static constexpr int kDefaultMaxPages = 16;

    PageCache(BookSource& source, const KeyIndex& keys, int pageSize = kDefaultPageSize,
              int maxPages = kDefaultMaxPages);

    // The row at a position (from 1), its page read when not held; null
    // beyond the book. Throws DbError; nothing is kept of the page then.
    const RecordValues* row(int position) const;
    // Forgets every page (the book changed).
    void clear();

    int pages() const { return int(pages_.size()); }
    int pageSize() const { return pageSize_; }
    int maxPages() const { return maxPages_; }

private:
    struct Page {
        int index = -1;
        quint64 used = 0;
        std::vector<RecordValues> rows;
    };
    void fill(Page& page, int index) const;

    BookSource& source_;
    const KeyIndex& keys_;
    int pageSize_;
    int maxPages_;
    mutable std::vector<Page> pages_;
    mutable quint64 clock_ = 0;
};
