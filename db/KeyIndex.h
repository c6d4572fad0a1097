#pragma once
// The keys (Ids) of an open book in grid order, position by position.
//
// A book whose Ids run without a gap (the usual case: nothing ever deleted) is
// held as its first Id and a count, nothing read at all. Any other book reads
// its keys in chunks from the front: a few at the opening, more on demand (a
// position not yet reached is read when asked for) or a chunk at a time while
// the program is idle (readChunk). Its last keys are read at the opening too,
// so that its end is at hand before the reading gets there.
//
// What has been read is the index's knowledge of the book, not its value:
// the lookups are const and fill it in as they go. The reading ends where the
// book ends (a read that comes back short), not where the count said: when
// another program deleted or added records since the counting, the count
// becomes what the book holds now.

#include <QtGlobal>
#include <vector>

class BookSource;

class KeyIndex {
public:
    // Keys read per step of the reading: a few milliseconds of work.
    static constexpr int kDefaultChunk = 8192;

    explicit KeyIndex(BookSource& source, int chunk = kDefaultChunk);

    // An empty book, nothing held.
    void clear();
    // Counts the book and reads its Id range; a book with gaps reads at least
    // its first head keys and, when that is not all of them, its last
    // tailKeys. Throws DbError; the index is empty then.
    void open(int head, int tailKeys);
    // Counts the book and reads every key at once (after another
    // workstation's change, when positions are needed right away).
    void openComplete();

    int count() const { return count_; }
    bool gapless() const { return gapless_; }
    // Whether every key is known without further reading.
    bool complete() const { return gapless_ || endSeen_; }
    // Keys read from the front so far (the whole count of a gapless book).
    int keysRead() const { return gapless_ ? count_ : int(keys_.size()); }
    // Last keys read at the opening and not yet reached by the reading.
    int tailKeys() const { return int(tail_.size()); }

    // The key at a position (from 1); 0 beyond the book. Reads up to that
    // position when it is neither read nor among the last keys.
    qint64 key(int position) const;
    // The position of a key (from 1); 0 when it is not in the book. Reads
    // every key of a book with gaps.
    int positionOf(qint64 id) const;
    // Reads keys until at least n are known, or the book ends.
    void readUpTo(int n) const;
    void readAll() const { readUpTo(count_); }
    // One step of the idle reading: a chunk more.
    void readChunk() const { readUpTo(keysRead() + chunk_); }

    // A record stored after the last one (every key read first: readAll).
    void append(qint64 id);
    // The record at a position deleted (every key read first: readAll).
    void removeAt(int position);

private:
    // The first position the tail holds; past the end when there is no tail.
    int tailStart() const { return count_ - int(tail_.size()) + 1; }
    // A gapless book becomes a list of its keys.
    void listKeys();
    void reset();
    // Empties the index, then counts the book and reads its Id range: false
    // when that is all there is to know (empty, or gapless), true when the
    // keys of a book with gaps must be read. Throws DbError.
    bool countKeys();

    BookSource& source_;
    int chunk_;
    bool gapless_ = true;
    qint64 base_ = 0; // the first Id of a gapless book
    // Filled in by the reading, also from the const lookups.
    mutable int count_ = 0;
    mutable std::vector<qint64> keys_;
    mutable std::vector<qint64> tail_;
    mutable bool endSeen_ = false; // a read came back short: every key is read
};
