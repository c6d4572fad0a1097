#include "import/ImportReader.h"

#include "base/Formats.h"
#include "base/TextRoutines.h"
#include "base/Utf8.h"
#include "base/Win1250.h"
#include "db/Database.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>

namespace importreader {
namespace {

// Lines between two looks at the progress.
constexpr int kProgressEvery = 4096;

constexpr char kBom[] = "\xEF\xBB\xBF";

// Whether the bytes are UTF-8 with at least one letter beyond ASCII. A
// Windows-1250 text with Czech letters is practically never valid UTF-8, and
// a text of ASCII alone reads the same either way.
bool looksUtf8(QByteArrayView data) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    const auto* end = p + data.size();
    bool beyondAscii = false;
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        if (utf8::next(p, end) == utf8::kBroken)
            return false;
        beyondAscii = true;
    }
    return beyondAscii;
}

// Whether a header line (without its line end) names the book's columns in
// order, separated by sep; trailing is set when a separator follows the last.
bool isHeader(QByteArrayView line, char sep, bool* trailing) {
    QList<QByteArrayView> names;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= line.size(); ++i)
        if (i == line.size() || line[i] == sep) {
            names.append(line.sliced(start, i - start));
            start = i + 1;
        }
    *trailing = names.size() == kFieldCount + 1 && names.back().isEmpty();
    if (*trailing)
        names.removeLast();
    if (names.size() != kFieldCount)
        return false;
    for (int i = 0; i < kFieldCount; ++i)
        if (QString::fromLatin1(names[i]).compare(fieldName(Field(i)), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads 1 to max digits at p; -1 when there is none.
int readNumber(const char*& p, const char* end, int max) {
    int value = 0, digits = 0;
    while (p < end && digits < max && isDigit(*p)) {
        value = value * 10 + (*p++ - '0');
        ++digits;
    }
    return digits ? value : -1;
}

// "YYYY-MM-DD", with " HH:MM:SS" when the time of day is not midnight.
char* writeIso(char* out, const QDate& d, const QTime& t) {
    const auto two = [&out](int v) {
        *out++ = char('0' + v / 10);
        *out++ = char('0' + v % 10);
    };
    const int y = d.year();
    *out++ = char('0' + y / 1000);
    *out++ = char('0' + y / 100 % 10);
    two(y % 100);
    *out++ = '-';
    two(d.month());
    *out++ = '-';
    two(d.day());
    if (t.isValid() && t != QTime(0, 0)) {
        *out++ = ' ';
        two(t.hour());
        *out++ = ':';
        two(t.minute());
        *out++ = ':';
        two(t.second());
    }
    return out;
}

// The code of the first control character (isControlCharacter) in
// well-formed UTF-8, or -1 when there is none.
int firstControl(const char* text, qsizetype n) {
    const auto* q = reinterpret_cast<const unsigned char*>(text);
    const auto* end = q + n;
    while (q < end) {
        if (*q >= 0x20 && *q < 0x7F) {
            ++q;
            continue;
        }
        const char32_t c = utf8::next(q, end);
        if (c <= 0xFFFF && isControlCharacter(QChar(char16_t(c))))
            return int(c);
    }
    return -1;
}

// The value shown in a refusal: decoded, and shortened when long.
QString shownValue(QByteArrayView bytes, Encoding enc) {
    QString text = enc == Encoding::Utf8 ? QString::fromUtf8(bytes) : win1250::decode(bytes.toByteArray());
    if (text.size() > 40)
        text = text.left(40) + QChar(0x2026);
    return text;
}

} // namespace

ReaderOptions ReaderOptions::system(char separator) {
    ReaderOptions o;
    o.separator = separator;
    o.locale = QLocale();
    o.dateFormat = o.locale.dateFormat(QLocale::ShortFormat);
    // The export widens a two-digit year to four digits (formats::dateShort).
    if (!o.dateFormat.contains(QStringLiteral("yyyy")))
        o.dateFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    o.timeFormat = o.locale.timeFormat(QLocale::LongFormat);
    o.timeFormat.remove(u't');
    o.timeFormat = o.timeFormat.trimmed();
    return o;
}

// ---- Reader ----

Reader::Reader(QByteArrayView data, const ReaderOptions& options) : data_(data), options_(options) {
    if (data_.startsWith(QByteArrayView(kBom, 3))) {
        encoding_ = Encoding::Utf8;
        pos_ = 3;
    } else {
        encoding_ = looksUtf8(data_) ? Encoding::Utf8 : Encoding::Win1250;
    }
    // The line end of the first line is the file's: the export ends every
    // line with CR LF, so a lone LF there belongs to a value.
    const char* begin = data_.data() + pos_;
    const auto* nl = static_cast<const char*>(std::memchr(begin, '\n', size_t(data_.size() - pos_)));
    crlf_ = !nl || (nl > begin && nl[-1] == '\r');

    const QString point = options_.locale.decimalPoint();
    decimalPoint_ = point.size() == 1 && point[0].unicode() < 0x80 ? char(point[0].unicode()) : ',';
    // Day, month and year with full stops (the Czech form and its kin) are
    // read digit by digit; any other form through the locale.
    static const QRegularExpression dotted(QStringLiteral("^d{1,2}\\. ?M{1,2}\\. ?yyyy$"));
    dottedDates_ = dotted.match(options_.dateFormat).hasMatch();

    separator_ = options_.separator;
    if (nl || pos_ < data_.size()) {
        qsizetype end = nl ? nl - data_.data() : data_.size();
        if (nl && crlf_)
            --end;
        const QByteArrayView first = data_.sliced(pos_, end - pos_);
        for (char sep : {'\t', '|'}) {
            if (isHeader(first, sep, &trailingSeparator_)) {
                header_ = true;
                separator_ = sep;
                pos_ = nl ? nl - data_.data() + 1 : data_.size();
                line_ = 1;
                break;
            }
        }
        if (!header_)
            trailingSeparator_ = false;
    }
}

void Reader::refuse(Refusal reason, Field f, int count, QByteArrayView value) {
    accepted_ = false;
    refusal_.line = line_;
    refusal_.reason = reason;
    refusal_.field = f;
    refusal_.count = count;
    refusal_.value = value.isNull() ? QString() : shownValue(value, encoding_);
}

bool Reader::next() {
    const char* base = data_.data();
    const qsizetype size = data_.size();
    while (pos_ < size) {
        const qsizetype start = pos_;
        qsizetype end = size;
        qsizetype from = start;
        for (;;) {
            const auto* nl = static_cast<const char*>(std::memchr(base + from, '\n', size_t(size - from)));
            if (!nl) {
                pos_ = size;
                break;
            }
            const qsizetype at = nl - base;
            if (!crlf_ || (at > start && base[at - 1] == '\r')) {
                end = crlf_ ? at - 1 : at;
                pos_ = at + 1;
                break;
            }
            from = at + 1;
        }
        ++line_;
        if (end == start)
            continue;

        // The values between the separators; one beyond the columns is enough
        // to know the count is wrong, but all are counted for the message.
        const char* line = base + start;
        const qsizetype length = end - start;
        std::array<const char*, kFieldCount + 2> at{};
        std::array<qsizetype, kFieldCount + 2> len{};
        int values = 0;
        qsizetype valueStart = 0;
        for (qsizetype i = 0; i <= length; ++i) {
            if (i < length) {
                const auto* s =
                    static_cast<const char*>(std::memchr(line + i, separator_, size_t(length - i)));
                i = s ? s - line : length;
            }
            if (values < int(at.size())) {
                at[size_t(values)] = line + valueStart;
                len[size_t(values)] = i - valueStart;
            }
            ++values;
            valueStart = i + 1;
        }
        if (trailingSeparator_ && values == kFieldCount + 1 && len[kFieldCount] == 0)
            values = kFieldCount;
        if (values != kFieldCount) {
            refuse(Refusal::FieldCount, Field::Id, values);
            return true;
        }

        // Room for every value as UTF-8 (at most three bytes for one of the
        // code page) and for the dates in ISO form.
        buffer_.resize(size_t(3 * length + 3 * 24));
        char* out = buffer_.data();
        accepted_ = true;
        amountRounded_ = false;
        for (int i = 0; i < kFieldCount && accepted_; ++i)
            accepted_ = readField(Field(i), at[size_t(i)], len[size_t(i)], out);
        return true;
    }
    return false;
}

bool Reader::readField(Field f, const char* p, qsizetype n, char*& out) {
    CellView& cell = row_[size_t(f)];
    cell = CellView();
    switch (f) {
    case Field::Id:
        // The book numbers its own records.
        return true;
    case Field::Celkem:
        break;
    case Field::Datum1:
    case Field::Datum2:
    case Field::Datum3:
        return readDate(f, p, n, out);
    default:
        return readText(f, p, n, out);
    }

    // The amount in its plain form, read as a typed amount is: kept in
    // hellers, and the row counted as rounded when a dropped decimal was
    // not a zero.
    if (n == 0) {
        refuse(Refusal::Missing, f);
        return false;
    }
    formats::AmountForm plain;
    plain.decimalPoint = decimalPoint_;
    const formats::AmountReading amount = formats::readAmount(std::string_view(p, size_t(n)), plain);
    switch (amount.status) {
    case formats::AmountReading::Status::NotANumber:
        refuse(Refusal::BadAmount, f, 0, QByteArrayView(p, n));
        return false;
    case formats::AmountReading::Status::TooLarge:
        refuse(Refusal::AmountRange, f, 0, QByteArrayView(p, n));
        return false;
    case formats::AmountReading::Status::Ok:
        break;
    }
    cell.null = false;
    cell.number = amount.value;
    amountRounded_ = amount.rounded;
    return true;
}

bool Reader::readText(Field f, const char* p, qsizetype n, char*& out) {
    CellView& cell = row_[size_t(f)];
    if (n == 0) {
        // The program stores an empty text as no value.
        if (isRequiredField(f)) {
            refuse(Refusal::Missing, f);
            return false;
        }
        return true;
    }
    const int max = fieldMaxLength(f);
    if (encoding_ == Encoding::Win1250) {
        if (n > max) {
            refuse(Refusal::TooLong, f, int(qMin<qsizetype>(n, INT_MAX)));
            return false;
        }
        char* start = out;
        out = win1250::toUtf8(out, p, n);
        cell.text = start;
        cell.size = int(out - start);
    } else {
        // The length of a column counts characters, not bytes.
        const auto* q = reinterpret_cast<const unsigned char*>(p);
        const auto* end = q + n;
        qsizetype chars = 0;
        while (q < end) {
            if (*q < 0x80) {
                ++q;
            } else if (utf8::next(q, end) == utf8::kBroken) {
                refuse(Refusal::BadText, f);
                return false;
            }
            ++chars;
        }
        if (chars > max) {
            refuse(Refusal::TooLong, f, int(qMin<qsizetype>(chars, INT_MAX)));
            return false;
        }
        // The file's bytes are the stored ones; they live as long as the reader's data.
        cell.text = p;
        cell.size = int(n);
    }
    // What the editing window refuses is refused here too.
    if (const int control = firstControl(cell.text, cell.size); control >= 0) {
        refuse(Refusal::Control, f, control);
        return false;
    }
    cell.null = false;
    return true;
}

bool Reader::readDate(Field f, const char* p, qsizetype n, char*& out) {
    CellView& cell = row_[size_t(f)];
    if (n == 0) {
        if (!isRequiredField(f))
            return true;
        refuse(Refusal::Missing, f);
        return false;
    }
    QDate date;
    QTime time;
    bool read = false;
    if (dottedDates_) {
        // d.M.yyyy (a blank after each full stop allowed), then maybe a blank
        // and the time H:mm:ss (or H:mm).
        const char* q = p;
        const char* end = p + n;
        const auto dot = [&] {
            if (q >= end || *q != '.')
                return false;
            ++q;
            if (q < end && *q == ' ')
                ++q;
            return true;
        };
        const int day = readNumber(q, end, 2);
        const bool dm = day >= 0 && dot();
        const int month = dm ? readNumber(q, end, 2) : -1;
        const bool my = month >= 0 && dot();
        const char* yearStart = q;
        const int year = my ? readNumber(q, end, 4) : -1;
        if (year >= 0 && q - yearStart == 4) {
            date = QDate(year, month, day);
            if (q == end) {
                read = true;
            } else if (*q == ' ') {
                ++q;
                const int h = readNumber(q, end, 2);
                int m = -1, s = 0;
                if (h >= 0 && q < end && *q == ':') {
                    ++q;
                    const char* ms = q;
                    m = readNumber(q, end, 2);
                    if (q - ms != 2)
                        m = -1;
                }
                if (m >= 0 && q < end && *q == ':') {
                    ++q;
                    const char* ss = q;
                    s = readNumber(q, end, 2);
                    if (q - ss != 2)
                        s = -1;
                }
                if (m >= 0 && s >= 0 && q == end) {
                    time = QTime(h, m, s);
                    read = time.isValid();
                }
            }
        }
        if (read && !date.isValid())
            read = false;
    }
    if (!read) {
        // Any other form through the locale, each different text once.
        const QByteArray key(p, n);
        auto it = dates_.constFind(key);
        if (it == dates_.constEnd()) {
            const QString text = shownValue(key, encoding_);
            QByteArray iso;
            QDate d = options_.locale.toDate(text, options_.dateFormat);
            QTime t;
            if (!d.isValid()) {
                const QDateTime dt =
                    options_.locale.toDateTime(text, options_.dateFormat + u' ' + options_.timeFormat);
                d = dt.date();
                t = dt.time();
            }
            if (d.isValid() && d.year() >= 1000 && d.year() <= 9999) {
                char buffer[24];
                iso = QByteArray(buffer, writeIso(buffer, d, t) - buffer);
            }
            if (dates_.size() > 100000)
                dates_.clear();
            it = dates_.insert(key, iso);
        }
        if (it->isEmpty()) {
            refuse(Refusal::BadDate, f, 0, QByteArrayView(p, n));
            return false;
        }
        std::memcpy(out, it->constData(), size_t(it->size()));
        cell.text = out;
        cell.size = int(it->size());
        out += it->size();
        cell.null = false;
        return true;
    }
    if (date.year() < 1000) {
        refuse(Refusal::BadDate, f, 0, QByteArrayView(p, n));
        return false;
    }
    char* start = out;
    out = writeIso(out, date, time);
    cell.text = start;
    cell.size = int(out - start);
    cell.null = false;
    return true;
}

// ---- Reasons ----

QString reasonText(const RefusedLine& r, const QStringList& titles) {
    const int i = int(r.field);
    const QString column = i < titles.size() ? titles[i] : fieldName(r.field);
    switch (r.reason) {
    case Refusal::FieldCount:
        return QStringLiteral("Nesprávný počet hodnot: %1 místo %2").arg(r.count).arg(kFieldCount);
    case Refusal::Missing:
        return QStringLiteral("Chybí povinná hodnota ve sloupci „%1“").arg(column);
    case Refusal::TooLong:
        return QStringLiteral("Text ve sloupci „%1“ je delší než %2 znaků (má %3)")
            .arg(column)
            .arg(fieldMaxLength(r.field))
            .arg(r.count);
    case Refusal::BadAmount:
        return QStringLiteral("Neplatná částka „%1“").arg(r.value);
    case Refusal::AmountRange:
        return QStringLiteral("Částka „%1“ je mimo povolený rozsah (nejvýše %2)")
            .arg(r.value, formats::amountDisplay(formats::kMaxAmount));
    case Refusal::BadDate:
        return QStringLiteral("Neplatné datum „%1“ ve sloupci „%2“").arg(r.value, column);
    case Refusal::BadText:
        return QStringLiteral("Text ve sloupci „%1“ obsahuje neplatné znaky").arg(column);
    case Refusal::Control:
        return QStringLiteral("Text ve sloupci „%1“ obsahuje řídicí znak (kód U+%2)")
            .arg(column, QString::number(r.count, 16).toUpper().rightJustified(4, u'0'));
    }
    return QString();
}

// ---- Survey and store ----

bool Survey::fits() const {
    return formats::fitsInBook(bookCount, accepted);
}

namespace {

// An invoice number as the duplicate question compares it (sameInvoiceNumber):
// surrounding blanks and letter case aside.
size_t numberKey(const char* utf8, int size) {
    return qHash(trimNumberBlanks(QString::fromUtf8(utf8, size)).toCaseFolded(), 0);
}

PreviewRow previewRow(const RowView& row) {
    PreviewRow values;
    for (int i = 1; i < kFieldCount; ++i) {
        const CellView& c = row[size_t(i)];
        if (c.null)
            continue;
        if (Field(i) == Field::Celkem)
            values[size_t(i)] = qlonglong(c.number);
        else
            values[size_t(i)] = QString::fromUtf8(c.text, c.size);
    }
    return values;
}

} // namespace

std::optional<Survey> survey(Database& db, const QString& table, QByteArrayView data,
                             const ReaderOptions& options, const Progress& progress) {
    Reader reader(data, options);
    Survey s;
    s.encoding = reader.encoding();
    s.separator = reader.separator();
    s.header = reader.hasHeader();
    s.bookCount = db.bookCount(table);

    // The numbers the book holds, as keys of the comparison (8 bytes each,
    // whatever the numbers' length). Two different numbers sharing a key
    // would only make the count one higher, and that is as likely as a win
    // in a lottery drawn a billion times.
    std::vector<size_t> known;
    if (s.bookCount > 0) {
        known.reserve(size_t(s.bookCount));
        const auto numbers = db.distinctValues(table, fieldName(Field::Cislo));
        while (numbers->next())
            known.push_back(numberKey(numbers->value().text, numbers->value().size));
        std::sort(known.begin(), known.end());
    }

    int lines = 0;
    while (reader.next()) {
        if (reader.accepted()) {
            ++s.accepted;
            const RowView& row = reader.row();
            if (reader.amountRounded())
                ++s.rounded;
            if (s.firstRows.size() < size_t(kPreviewRows))
                s.firstRows.push_back(previewRow(row));
            const CellView& cislo = row[size_t(Field::Cislo)];
            if (!known.empty() &&
                std::binary_search(known.begin(), known.end(), numberKey(cislo.text, cislo.size)))
                ++s.duplicates;
        } else {
            if (s.refusedCount++ < kRefusedListed)
                s.refused.push_back(reader.refusal());
        }
        if (++lines % kProgressEvery == 0 && progress && !progress(reader.position(), reader.size()))
            return std::nullopt;
    }
    return s;
}

Stored store(Database& db, const QString& table, QByteArrayView data, const ReaderOptions& options,
             const Progress& progress) {
    Reader reader(data, options);
    const qint64 before = db.bookCount(table);
    Stored result;
    HeldCursor<BookAppender> appender = db.appendRows(table);
    int lines = 0;
    while (reader.next()) {
        if (reader.accepted()) {
            // Another workstation may have filled the book since the preview.
            if (!formats::fitsInBook(before, result.count + 1))
                throw ImportError(formats::bookFullText(result.count + 1) +
                                  QStringLiteral(" Kniha zůstala beze změny."));
            const qint64 id = appender->append(reader.row());
            if (result.count++ == 0)
                result.firstId = id;
        }
        if (++lines % kProgressEvery == 0 && progress && !progress(reader.position(), reader.size()))
            return Stored{true, 0, 0};
    }
    appender->commit();
    return result;
}

} // namespace importreader
