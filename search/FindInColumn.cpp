#include "search/FindInColumn.h"

#include "base/Formats.h"
#include "base/Utf8.h"
#include "db/Database.h"
#include "db/RecordSet.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>
#include <algorithm>
#include <array>
#include <cstring>

namespace search {

namespace {

// Code points below this are folded from a table; the rest (rare in a Czech
// book) through QString.
constexpr char32_t kTableEnd = 0x250;

struct FoldTable {
    std::array<char, 128> ascii{};
    // UTF-8 of the lower-case form of each code point 0x80..kTableEnd; empty
    // when the form is not a single code point (the slow path handles it).
    std::array<std::string, kTableEnd> wide;

    FoldTable() {
        for (int c = 0; c < 128; ++c)
            ascii[c] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        for (char32_t cp = 0x80; cp < kTableEnd; ++cp) {
            const QString lower = QString(QChar(char16_t(cp))).toLower();
            if (lower.size() == 1)
                wide[cp] = lower.toStdString();
        }
    }
};

const FoldTable& foldTable() {
    static const FoldTable table;
    return table;
}

} // namespace

void foldCase(const char* s, qsizetype n, std::string& out) {
    const FoldTable& t = foldTable();
    const std::size_t start = out.size();
    // A lower-case form is at most half as long again as its letter.
    out.resize(start + std::size_t(n) + std::size_t(n) / 2 + 4);
    char* w = out.data() + start;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    const auto* end = p + n;
    while (p < end) {
        if (*p < 0x80) {
            *w++ = t.ascii[*p++];
            continue;
        }
        const auto* after = p;
        const char32_t cp = utf8::next(after, end);
        if (cp != utf8::kBroken && cp < kTableEnd && !t.wide[cp].empty()) {
            const std::string& lower = t.wide[cp];
            std::memcpy(w, lower.data(), lower.size());
            w += lower.size();
            p = after;
            continue;
        }
        // Anything else (a broken byte too): the whole value the slow way.
        out.resize(start);
        out += utf8::toString(s, n).toLower().toStdString();
        return;
    }
    out.resize(std::size_t(w - out.data()));
}

ColumnMatcher::ColumnMatcher(Field field, const QString& text, bool wholeValue)
    : field_(field), whole_(wholeValue), needle_(text.toLower().toStdString()),
      decimalPoint_(QLocale().decimalPoint().toUtf8()) {
    asciiNeedle_ = !needle_.empty() && std::all_of(needle_.begin(), needle_.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    });
    needleHasKI_ = needle_.find_first_of("ki") != std::string::npos;
}

ColumnSearch ColumnMatcher::search() const {
    return {QString::fromStdString(needle_), whole_, QString::fromUtf8(decimalPoint_)};
}

bool ColumnMatcher::matchesFolded(const std::string& folded) const {
    if (folded.empty())
        return false; // an empty value never matches
    if (whole_)
        return folded == needle_;
    return memmem(folded.data(), folded.size(), needle_.data(), needle_.size()) != nullptr;
}

bool ColumnMatcher::matchesText(const char* utf8, qsizetype length) {
    if (!utf8 || length == 0)
        return false;
    if (isDateField(field_)) {
        std::string key(utf8, std::size_t(length));
        if (auto it = dateCache_.find(key); it != dateCache_.end())
            return it->second;
        if (dateCache_.size() > 100000)
            dateCache_.clear();
        const QByteArray form = formats::dateTimePlain(utf8::toString(utf8, length)).toUtf8();
        buffer_.clear();
        foldCase(form.constData(), form.size(), buffer_);
        const bool result = matchesFolded(buffer_);
        dateCache_.emplace(std::move(key), result);
        return result;
    }
    if (asciiNeedle_ && !(needleHasKI_ && foldsIntoAscii(utf8, length)))
        return matchesAscii(utf8, length);
    buffer_.clear();
    foldCase(utf8, length, buffer_);
    return matchesFolded(buffer_);
}

// Only two characters outside ASCII have a lower-case form with ASCII letters
// in it: the Kelvin sign (k) and the capital I with dot above (i and a dot).
bool ColumnMatcher::foldsIntoAscii(const char* s, qsizetype n) {
    for (const char* p = s; (p = static_cast<const char*>(std::memchr(p, 0xC4, std::size_t(s + n - p))));) {
        if (++p < s + n && static_cast<unsigned char>(*p) == 0xB0)
            return true;
    }
    return memmem(s, std::size_t(n), "\xE2\x84\xAA", 3) != nullptr;
}

// An ASCII search text against a value without those two: letters outside
// ASCII stay outside it when lowered, so folding ASCII letters alone decides.
bool ColumnMatcher::matchesAscii(const char* s, qsizetype n) const {
    const auto& fold = foldTable().ascii;
    const auto lower = [&fold](char c) {
        const unsigned char b = static_cast<unsigned char>(c);
        return b < 0x80 ? fold[b] : c;
    };
    const qsizetype m = qsizetype(needle_.size());
    const char* needle = needle_.data();
    if (whole_) {
        if (n != m)
            return false;
        for (qsizetype i = 0; i < n; ++i)
            if (lower(s[i]) != needle[i])
                return false;
        return true;
    }
    for (qsizetype i = 0; i + m <= n; ++i) {
        if (lower(s[i]) != needle[0])
            continue;
        qsizetype k = 1;
        while (k < m && lower(s[i + k]) == needle[k])
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

bool ColumnMatcher::matchesAmount(qint64 amount) {
    char text[64];
    const char* end =
        formats::writeAmountPlain(text, amount, decimalPoint_.constData(), decimalPoint_.size());
    // Digits, sign and separator: a locale's separator may still be a letter-like character.
    buffer_.clear();
    foldCase(text, end - text, buffer_);
    return matchesFolded(buffer_);
}

namespace {

// The matcher as the engine asks it, row by row; now and then it lets the
// window paint (idle), so a long scan keeps the program alive.
class ScanPredicate final : public ColumnPredicate {
public:
    ScanPredicate(ColumnMatcher& matcher, const std::function<void()>& idle)
        : matcher_(matcher), idle_(idle ? &idle : nullptr) {
        clock_.start();
    }

    std::optional<ColumnSearch> search() const override { return matcher_.search(); }

    void waiting() override {
        if (idle_ && clock_.elapsed() > 50) {
            (*idle_)();
            clock_.restart();
        }
    }

    bool matches(const CellView& value) override {
        if (idle_ && (++rows_ & 0xFFF) == 0 && clock_.elapsed() > 50) {
            (*idle_)();
            clock_.restart();
        }
        if (value.null)
            return false;
        if (!value.text)
            return matcher_.matchesAmount(value.number);
        return matcher_.matchesText(value.text, value.size);
    }

private:
    ColumnMatcher& matcher_;
    const std::function<void()>* idle_;
    unsigned rows_ = 0;
    QElapsedTimer clock_;
};

} // namespace

qint64 scanColumn(Database& db, const QString& table, Field field, const QString& text, bool wholeValue,
                  qint64 afterId, const std::function<bool(qint64)>& accept,
                  const std::function<void()>& idle) {
    ColumnMatcher matcher(field, text, wholeValue);
    ScanPredicate predicate(matcher, idle);
    // The scan holds the connection while it runs, idle calls included.
    HeldCursor<ScanCursor> scan = db.scanColumn(table, field, afterId, predicate);
    while (scan->next()) {
        const qint64 id = scan->id();
        if (!accept || accept(id))
            return id;
    }
    return 0;
}

} // namespace search

namespace {

// Detaches the record set's controls and shows the hourglass for a scan;
// both come back however the scan ends.
class ScanGuard {
public:
    explicit ScanGuard(RecordSet& records) : records_(records) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        records_.disableControls();
    }
    ~ScanGuard() {
        records_.enableControls();
        QGuiApplication::restoreOverrideCursor();
    }
    ScanGuard(const ScanGuard&) = delete;
    ScanGuard& operator=(const ScanGuard&) = delete;

private:
    RecordSet& records_;
};

} // namespace

bool FindInColumn(RecordSet& records, const QString& fieldName, const QString& text, bool wholeValue,
                  bool fromCurrent) {
    Field field;
    if (!records.isOpen() || !fieldByName(fieldName, &field))
        return false;
    ScanGuard guard(records);
    // A pending record is settled first, as any move does.
    if (!records.settle())
        return false;
    if (records.isEmpty())
        return false;
    // Keys are whole numbers in the set's order: the current one's predecessor
    // lets the scan begin with the current record.
    const qint64 current = records.bookmark();
    const qint64 found = search::scanColumn(
        records.database(), records.table(), field, text, wholeValue, fromCurrent ? current - 1 : current,
        // A row another program added after the book was opened is not in the set.
        [&records](qint64 id) { return records.recNoOf(id) != 0; },
        [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    if (found != 0 && records.gotoBookmark(found))
        return true;
    records.last();
    return false;
}
