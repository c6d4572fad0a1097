#include "app/FindInColumn.h"

#include "db/Database.h"
#include "db/Formats.h"
#include "db/RecordSet.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLocale>
#include <array>
#include <cstring>
#include <sqlite3.h>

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

// Plain-text date form of the stored text; empty when it is no date.
QString dateForm(const QString& stored) {
    const QDate d = formats::dateFromDb(stored);
    if (!d.isValid())
        return QString();
    QString text = formats::dateShort(d);
    if (stored.size() > 10) {
        QTime t = QTime::fromString(stored.mid(11).left(8), QStringLiteral("HH:mm:ss"));
        if (!t.isValid())
            t = QTime::fromString(stored.mid(11).left(5), QStringLiteral("HH:mm"));
        if (t.isValid() && t != QTime(0, 0)) {
            // The locale's long time form without a time zone.
            QString fmt = QLocale().timeFormat(QLocale::LongFormat);
            fmt.remove(u't');
            text += u' ' + QLocale().toString(t, fmt.trimmed());
        }
    }
    return text;
}

} // namespace

void foldCase(const char* s, qsizetype n, std::string& out) {
    const FoldTable& t = foldTable();
    const std::size_t start = out.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out.push_back(t.ascii[b]);
            ++i;
            continue;
        }
        if ((b & 0xE0) == 0xC0 && i + 1 < n && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            const char32_t cp = (char32_t(b & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
            if (cp >= 0x80 && cp < kTableEnd && !t.wide[cp].empty()) {
                out += t.wide[cp];
                i += 2;
                continue;
            }
        }
        // Anything else: the whole value the slow way.
        out.resize(start);
        out += QString::fromUtf8(s, n).toLower().toStdString();
        return;
    }
}

ColumnMatcher::ColumnMatcher(Field field, const QString& text, bool wholeValue)
    : field_(field), whole_(wholeValue), needle_(text.toLower().toStdString()),
      decimalPoint_(QLocale().decimalPoint().toUtf8()) {}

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
        const QByteArray form = dateForm(QString::fromUtf8(utf8, length)).toUtf8();
        buffer_.clear();
        foldCase(form.constData(), form.size(), buffer_);
        const bool result = matchesFolded(buffer_);
        dateCache_.emplace(std::move(key), result);
        return result;
    }
    buffer_.clear();
    foldCase(utf8, length, buffer_);
    return matchesFolded(buffer_);
}

bool ColumnMatcher::matchesAmount(qint64 amount) {
    // The shortest decimal form, built without a QString per row.
    char digits[32];
    const bool negative = amount < 0;
    quint64 abs = negative ? quint64(0) - quint64(amount) : quint64(amount);
    quint64 whole = abs / quint64(formats::kAmountScale);
    int fraction = int(abs % quint64(formats::kAmountScale));
    int n = 0;
    do {
        digits[n++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole);
    buffer_.clear();
    if (negative)
        buffer_.push_back('-');
    while (n)
        buffer_.push_back(digits[--n]);
    if (fraction) {
        buffer_.append(decimalPoint_.constData(), std::size_t(decimalPoint_.size()));
        char f[4];
        for (int i = 3; i >= 0; --i) {
            f[i] = char('0' + fraction % 10);
            fraction /= 10;
        }
        int len = 4;
        while (f[len - 1] == '0')
            --len;
        buffer_.append(f, std::size_t(len));
    }
    // Digits, sign and separator: a locale's separator may still be a letter-like character.
    std::string folded;
    foldCase(buffer_.data(), qsizetype(buffer_.size()), folded);
    return matchesFolded(folded);
}

QString ColumnMatcher::plainAmount(qint64 amount) {
    return formats::amountPlain(amount);
}

QString ColumnMatcher::plainDate(const QString& stored) {
    return dateForm(stored);
}

qint64 scanColumn(Database& db, const QString& table, Field field, const QString& text, bool wholeValue,
                  qint64 afterId, const std::function<bool(qint64)>& accept,
                  const std::function<void()>& idle) {
    ColumnMatcher matcher(field, text, wholeValue);
    Statement st(db.handle(), QStringLiteral("SELECT Id, ") + fieldName(field) + QStringLiteral(" FROM ") +
                                  table + QStringLiteral(" WHERE Id > ? ORDER BY Id"));
    st.bind(0, afterId);
    sqlite3_stmt* h = st.handle();
    const bool amount = field == Field::Celkem;
    QElapsedTimer clock;
    clock.start();
    for (unsigned rows = 1; st.step(); ++rows) {
        if (idle && (rows & 0xFFF) == 0 && clock.elapsed() > 50) {
            idle();
            clock.restart();
        }
        bool hit;
        if (sqlite3_column_type(h, 1) == SQLITE_NULL) {
            hit = false;
        } else if (amount) {
            hit = matcher.matchesAmount(sqlite3_column_int64(h, 1));
        } else {
            int length = 0;
            const char* utf8 = st.rawText(1, &length);
            hit = matcher.matchesText(utf8, length);
        }
        if (hit) {
            const qint64 id = sqlite3_column_int64(h, 0);
            if (!accept || accept(id))
                return id;
        }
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
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        records_.disableControls();
    }
    ~ScanGuard() {
        records_.enableControls();
        QApplication::restoreOverrideCursor();
    }
    ScanGuard(const ScanGuard&) = delete;
    ScanGuard& operator=(const ScanGuard&) = delete;

private:
    RecordSet& records_;
};

} // namespace

bool FindInColumn(RecordSet& records, const QString& fieldName, const QString& text, bool wholeValue) {
    Field field;
    if (!records.isOpen() || !fieldByName(fieldName, &field))
        return false;
    ScanGuard guard(records);
    // A pending record is settled first, as any move does.
    if (records.state() == DataSetState::Edit || records.state() == DataSetState::Insert) {
        if (records.isModified()) {
            if (!records.post())
                return false;
        } else {
            records.cancel();
        }
    }
    if (records.isEmpty())
        return false;
    const qint64 found = search::scanColumn(
        records.database(), records.table(), field, text, wholeValue, records.bookmark(),
        // A row another program added after the book was opened is not in the set.
        [&records](qint64 id) { return records.recNoOf(id) != 0; },
        [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    if (found != 0 && records.gotoBookmark(found))
        return true;
    records.last();
    return false;
}
