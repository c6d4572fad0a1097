// The record set's key index and page cache on a book held in memory: what
// they read, when, and what they make of a book that changes under them.

#include "db/BookSource.h"
#include "db/KeyIndex.h"
#include "db/PageCache.h"

#include <QtTest>
#include <algorithm>
#include <deque>
#include <optional>

namespace {

// A book in memory. Its Ids can change between any two calls, as another
// program changes a book file; count can be made to disagree with them (a
// running count that another program left behind). It counts its reads and
// fails on demand.
struct FakeBook : BookSource {
    std::vector<qint64> ids;
    std::optional<qint64> staleCount;
    bool failing = false;
    int keyReads = 0;
    int lastKeyReads = 0;
    int rowReads = 0;
    // Runs before every read of keys (another program at work).
    std::function<void()> beforeKeyRead;

    explicit FakeBook(std::vector<qint64> book = {}) : ids(std::move(book)) {}

    void fail() const {
        if (failing)
            throw DbError(DbError::Kind::DiskIo, QStringLiteral("disk I/O error"));
    }
    qint64 count() override {
        fail();
        return staleCount ? *staleCount : qint64(ids.size());
    }
    IdRange idRange() override {
        fail();
        if (ids.empty())
            return {};
        return {ids.front(), ids.back(), false};
    }
    int readKeys(qint64 after, int limit, std::vector<qint64>& keys) override {
        if (beforeKeyRead)
            beforeKeyRead();
        fail();
        ++keyReads;
        int got = 0;
        for (auto it = std::upper_bound(ids.begin(), ids.end(), after); it != ids.end() && got < limit;
             ++it, ++got)
            keys.push_back(*it);
        return got;
    }
    int readLastKeys(int limit, std::vector<qint64>& keys) override {
        fail();
        ++lastKeyReads;
        const int got = std::min(limit, int(ids.size()));
        keys.insert(keys.end(), ids.end() - got, ids.end());
        return got;
    }
    void readRows(qint64 first, qint64 last, const std::function<bool(const RowView&)>& row) override {
        fail();
        ++rowReads;
        for (qint64 id : ids) {
            if (id < first || id > last)
                continue;
            const QByteArray number = "R" + QByteArray::number(id);
            const QByteArray date = "2024-03-05 10:00";
            RowView view;
            view[size_t(Field::Id)] = {false, id, nullptr, 0};
            view[size_t(Field::Cislo)] = {false, 0, number.constData(), int(number.size())};
            view[size_t(Field::Celkem)] = {false, id * 100, nullptr, 0};
            view[size_t(Field::Datum1)] = {false, 0, date.constData(), int(date.size())};
            view[size_t(Field::Poznamka)] = {false, 0, "", 0}; // an empty text is no value
            if (!row(view))
                break;
        }
    }
};

std::vector<qint64> run(qint64 first, qint64 last) {
    std::vector<qint64> v;
    for (qint64 id = first; id <= last; ++id)
        v.push_back(id);
    return v;
}

// Ids 1..n without those divisible by 3.
std::vector<qint64> gapped(qint64 n) {
    std::vector<qint64> v;
    for (qint64 id = 1; id <= n; ++id)
        if (id % 3 != 0)
            v.push_back(id);
    return v;
}

// Every position gives its key and every key its position; nothing else is in.
void checkAgrees(const KeyIndex& keys, const std::vector<qint64>& book) {
    QCOMPARE(keys.count(), int(book.size()));
    for (int p = 1; p <= int(book.size()); ++p) {
        QCOMPARE(keys.key(p), book[size_t(p - 1)]);
        QCOMPARE(keys.positionOf(book[size_t(p - 1)]), p);
    }
    QCOMPARE(keys.key(0), 0);
    QCOMPARE(keys.key(int(book.size()) + 1), 0);
    const qint64 below = book.empty() ? 1 : book.front() - 1;
    const qint64 above = book.empty() ? 2 : book.back() + 1;
    QCOMPARE(keys.positionOf(below), 0);
    QCOMPARE(keys.positionOf(above), 0);
}

} // namespace

Q_DECLARE_METATYPE(std::vector<qint64>)

class TestKeyIndex : public QObject {
    Q_OBJECT

private slots:
    // Positions and keys agree for books of every shape, whatever the chunk,
    // and a gapless book reads no key at all.
    void positionsAndKeys_data() {
        QTest::addColumn<std::vector<qint64>>("book");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<bool>("gapless");
        QTest::newRow("empty") << std::vector<qint64>{} << 4 << true;
        QTest::newRow("one record") << std::vector<qint64>{7} << 4 << true;
        QTest::newRow("gapless from 1") << run(1, 50) << 4 << true;
        QTest::newRow("gapless after deletions at the front") << run(500, 540) << 4 << true;
        QTest::newRow("one gap") << std::vector<qint64>{1, 2, 3, 5, 6} << 2 << false;
        QTest::newRow("gaps everywhere, small chunk") << gapped(100) << 3 << false;
        QTest::newRow("gaps everywhere, chunk of one") << gapped(40) << 1 << false;
        QTest::newRow("gaps everywhere, chunk beyond the book") << gapped(40) << 1000 << false;
        QTest::newRow("far apart") << std::vector<qint64>{3, 1000, 1000000, 9000000000} << 2 << false;
    }
    void positionsAndKeys() {
        QFETCH(std::vector<qint64>, book);
        QFETCH(int, chunk);
        QFETCH(bool, gapless);
        FakeBook source(book);
        KeyIndex keys(source, chunk);
        keys.open(chunk, 2 * chunk);
        QCOMPARE(keys.gapless(), gapless);
        checkAgrees(keys, book);
        QVERIFY(keys.complete());
        if (gapless)
            QCOMPARE(source.keyReads + source.lastKeyReads, 0);
        // Read again at once: the same.
        keys.openComplete();
        QVERIFY(keys.complete());
        checkAgrees(keys, book);
    }

    // A book with gaps reads a chunk and its last keys at the opening; the end
    // of the book is at hand without reading up to it, a position in between
    // reads up to it, and the idle steps read a chunk each until every key is
    // known, when the last keys are let go.
    void openingReadsTheHeadAndTheTail() {
        const std::vector<qint64> book = gapped(150); // 100 keys
        FakeBook source(book);
        KeyIndex keys(source, 10);
        keys.open(8, 16);
        QCOMPARE(keys.count(), 100);
        QCOMPARE(keys.keysRead(), 10);
        QCOMPARE(keys.tailKeys(), 16);
        QVERIFY(!keys.complete());
        QCOMPARE(source.keyReads, 1);
        QCOMPARE(source.lastKeyReads, 1);
        for (int p : {100, 92, 85})
            QCOMPARE(keys.key(p), book[size_t(p - 1)]);
        QCOMPARE(keys.key(10), book[9]);
        QCOMPARE(source.keyReads, 1); // none of it read anything more

        QCOMPARE(keys.key(30), book[29]); // reads up to there, at once
        QCOMPARE(source.keyReads, 2);
        QCOMPARE(keys.keysRead(), 30);
        QCOMPARE(keys.tailKeys(), 16);

        int steps = 0;
        while (!keys.complete() && steps < 100) {
            keys.readChunk();
            ++steps;
        }
        QCOMPARE(steps, 7);
        QCOMPARE(source.keyReads, 10); // the last step read once more to find the end
        QCOMPARE(keys.tailKeys(), 0);
        QCOMPARE(keys.keysRead(), 100);
        checkAgrees(keys, book);
    }

    // Another program changes the book between the counting and the reading,
    // or while the reading goes on: once every key is read, the index holds
    // the book as it is then, and the count follows it.
    void bookChangedUnderTheReading_data() {
        QTest::addColumn<std::vector<qint64>>("book");
        QTest::addColumn<qint64>("counted");            // the count the book gives; -1: its true count
        QTest::addColumn<std::vector<qint64>>("later"); // the book from the first read of keys on
        QTest::addColumn<int>("tailAtOpening");
        // Counted 30 at the opening (a running count left behind), read at
        // once: the last keys overlap the first ones and are not trusted.
        QTest::newRow("fewer than counted, last keys overlap") << gapped(37) << qint64(30) << gapped(37) << 0;
        QTest::newRow("far fewer than counted, too few last keys")
            << gapped(18) << qint64(30) << gapped(18) << 0;
        QTest::newRow("deleted ahead of the reading") << gapped(60) << qint64(-1) << gapped(45) << 16;
        // The reading reaches the count at a chunk's end, or reads past it
        // in a chunk: it goes on until it sees the end.
        QTest::newRow("added, the count reached at a chunk's end")
            << gapped(60) << qint64(-1) << gapped(90) << 16;
        QTest::newRow("added, the count passed in a chunk") << gapped(67) << qint64(-1) << gapped(78) << 16;
    }
    void bookChangedUnderTheReading() {
        QFETCH(std::vector<qint64>, book);
        QFETCH(qint64, counted);
        QFETCH(std::vector<qint64>, later);
        QFETCH(int, tailAtOpening);
        FakeBook source(book);
        if (counted >= 0)
            source.staleCount = counted;
        KeyIndex keys(source, 10);
        keys.open(8, 16);
        QCOMPARE(keys.tailKeys(), tailAtOpening);
        source.ids = later;
        source.staleCount.reset();
        while (!keys.complete())
            keys.readChunk();
        checkAgrees(keys, later);
    }

    // Storing after the last record and deleting keep positions and keys
    // agreed; a gapless book stays one as long as its Ids run without a gap.
    void appendAndRemove_data() {
        QTest::addColumn<std::vector<qint64>>("book");
        QTest::addColumn<QString>("steps"); // +Id appends, -Position deletes
        QTest::addColumn<bool>("gaplessAfter");
        QTest::newRow("delete the last") << run(1, 5) << "-5" << true;
        QTest::newRow("delete the first") << run(1, 5) << "-1" << true;
        QTest::newRow("delete in the middle") << run(1, 5) << "-3" << false;
        QTest::newRow("append the next") << run(1, 5) << "+6" << true;
        QTest::newRow("append after a deleted last") << run(1, 5) << "-5 +6" << false;
        QTest::newRow("empty it, append anew") << run(1, 2) << "-1 -1 +9 +10" << true;
        QTest::newRow("with gaps") << gapped(20) << "-4 +21 -1 -13" << false;
    }
    void appendAndRemove() {
        QFETCH(std::vector<qint64>, book);
        QFETCH(QString, steps);
        QFETCH(bool, gaplessAfter);
        FakeBook source(book);
        KeyIndex keys(source, 3);
        keys.open(3, 6);
        keys.readAll();
        for (const QString& step : steps.split(u' ')) {
            const qint64 n = step.mid(1).toLongLong();
            if (step.startsWith(u'+')) {
                keys.append(n);
                book.push_back(n);
            } else {
                keys.removeAt(int(n));
                book.erase(book.begin() + (n - 1));
            }
            checkAgrees(keys, book);
        }
        QCOMPARE(keys.gapless(), gaplessAfter);
    }

    // A failed read throws and leaves what was read; the next one goes on.
    // A failed opening leaves an empty index.
    void aFailedReadLeavesTheIndexUsable() {
        const std::vector<qint64> book = gapped(60);
        FakeBook source(book);
        KeyIndex keys(source, 10);
        keys.open(8, 16);
        source.failing = true;
        QVERIFY_THROWS_EXCEPTION(DbError, keys.readChunk());
        QVERIFY_THROWS_EXCEPTION(DbError, keys.key(20));
        QCOMPARE(keys.keysRead(), 10);
        QCOMPARE(keys.key(40), book[39]); // among the last keys
        source.failing = false;
        checkAgrees(keys, book);

        source.failing = true;
        QVERIFY_THROWS_EXCEPTION(DbError, keys.open(8, 16));
        QCOMPARE(keys.count(), 0);
        QVERIFY(keys.complete());
        QCOMPARE(keys.key(1), 0);
    }

    // Rows come a page at a time by key range and land at their positions;
    // the cache holds at most its pages and lets go of the one used longest ago.
    void pagesByKeyRange() {
        const std::vector<qint64> book = gapped(60); // 40 keys
        FakeBook source(book);
        KeyIndex keys(source, 10);
        keys.open(8, 16);
        PageCache pages(source, keys, 4, 3);
        for (int p = 1; p <= 4; ++p) {
            const RecordValues* r = pages.row(p);
            QVERIFY(r);
            QCOMPARE((*r)[size_t(Field::Id)], QVariant(qlonglong(book[size_t(p - 1)])));
            QCOMPARE((*r)[size_t(Field::Cislo)], QVariant(QString("R%1").arg(book[size_t(p - 1)])));
            QCOMPARE((*r)[size_t(Field::Celkem)], QVariant(qlonglong(book[size_t(p - 1)] * 100)));
            QCOMPARE((*r)[size_t(Field::Datum1)], QVariant(QDate(2024, 3, 5))); // the time of day ignored
            QVERIFY(!(*r)[size_t(Field::Poznamka)].isValid());
            QVERIFY(!(*r)[size_t(Field::Datum2)].isValid());
        }
        QCOMPARE(source.rowReads, 1);
        QVERIFY(!pages.row(0));
        QVERIFY(!pages.row(41));

        pages.row(5); // page 1
        pages.row(9); // page 2
        pages.row(1); // page 0 again, held
        QCOMPARE(source.rowReads, 3);
        pages.row(13); // page 3: page 1 makes room
        QCOMPARE(pages.pages(), 3);
        QCOMPARE(source.rowReads, 4);
        pages.row(2);
        pages.row(10);
        QCOMPARE(source.rowReads, 4);
        QCOMPARE((*pages.row(6))[size_t(Field::Id)], QVariant(qlonglong(book[5])));
        QCOMPARE(source.rowReads, 5);
        // The last page, without reading the keys before it.
        QCOMPARE(keys.keysRead(), 20);
        QCOMPARE((*pages.row(40))[size_t(Field::Id)], QVariant(qlonglong(book[39])));
        QCOMPARE(keys.keysRead(), 20);

        pages.clear();
        QCOMPARE(pages.pages(), 0);
        pages.row(1);
        QCOMPARE(source.rowReads, 7);
    }

    // A record deleted after its key was read is an empty row at its
    // position; the rows around it stay where they are.
    void aRowGoneMeanwhileIsEmpty() {
        FakeBook source({1, 2, 4, 5, 6, 7, 8, 9, 10});
        KeyIndex keys(source, 20);
        keys.open(20, 0);
        source.ids.erase(std::find(source.ids.begin(), source.ids.end(), 5));
        PageCache pages(source, keys, 8, 2);
        QList<qlonglong> ids;
        for (int p = 1; p <= 9; ++p)
            ids.append((*pages.row(p))[size_t(Field::Id)].toLongLong());
        QCOMPARE(ids, (QList<qlonglong>{1, 2, 4, 0, 6, 7, 8, 9, 10}));
    }

    // A page whose reading failed is not kept: the next look reads it.
    void aFailedPageIsReadAgain() {
        FakeBook source(gapped(30));
        KeyIndex keys(source, 30);
        keys.open(30, 0);
        PageCache pages(source, keys, 4, 2);
        source.failing = true;
        QVERIFY_THROWS_EXCEPTION(DbError, pages.row(3));
        source.failing = false;
        QCOMPARE((*pages.row(3))[size_t(Field::Id)], QVariant(qlonglong(4)));
        QCOMPARE(pages.pages(), 1);
    }
};

QTEST_GUILESS_MAIN(TestKeyIndex)
#include "tst_keyindex.moc"
