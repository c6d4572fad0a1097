#include "base/Formats.h"

#include <QLocale>
#include <QStringList>
#include <QTime>
#include <charconv>
#include <cstring>

namespace formats {

QString bookFullText(qint64 adding) {
    const QString limit = QLocale().toString(kMaxRecords);
    return adding == 1
               ? QStringLiteral("Kniha je plná: může obsahovat nejvýše %1 záznamů.").arg(limit)
               : QStringLiteral("Kniha může obsahovat nejvýše %1 záznamů; tolik záznamů se do ní nevejde.")
                     .arg(limit);
}
namespace {

// |amount| in hundredths, rounded half away from zero, and its sign.
struct Cents {
    bool negative;
    quint64 hundredths;
};

Cents toCents(qint64 amount) {
    const bool negative = amount < 0;
    const quint64 abs = negative ? quint64(0) - quint64(amount) : quint64(amount);
    return {negative, (abs + 50) / 100};
}

QString grouped(quint64 integer, const QString& separator) {
    QString digits = QString::number(integer);
    for (qsizetype pos = digits.size() - 3; pos > 0; pos -= 3)
        digits.insert(pos, separator);
    return digits;
}

QString twoDecimals(quint64 hundredths) {
    return QStringLiteral("%1").arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

QString amountDisplay(qint64 amount) {
    return amountDisplay(amount, QLocale());
}

QString amountDisplay(qint64 amount, const QLocale& loc) {
    const Cents c = toCents(amount);
    const bool zero = c.hundredths == 0;
    return QString((c.negative && !zero) ? QStringLiteral("-") : QString()) +
           grouped(c.hundredths / 100, loc.groupSeparator()) + loc.decimalPoint() + twoDecimals(c.hundredths);
}

QString amountEdit(qint64 amount) {
    const QLocale loc;
    const Cents c = toCents(amount);
    const bool zero = c.hundredths == 0;
    return QString((c.negative && !zero) ? QStringLiteral("-") : QString()) +
           QString::number(c.hundredths / 100) + loc.decimalPoint() + twoDecimals(c.hundredths);
}

QString totalText(qint64 total, const QString& mena) {
    return amountDisplay(total) + u' ' + mena;
}

QString totalOutOfRangeText() {
    return QStringLiteral("součet přesahuje rozsah programu");
}

AmountReading readAmount(std::string_view text, AmountForm form) {
    using Status = AmountReading::Status;
    AmountReading r;
    quint64 whole = 0, hundredths = 0;
    int significant = 0, decimals = 0;
    qsizetype digits = 0;
    bool negative = false, signSeen = false, separator = false, roundUp = false;
    const char* p = text.data();
    const char* const end = p + text.size();
    for (; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= '0' && c <= '9') {
            ++digits;
            if (!separator) {
                if (significant > 0 || c != '0')
                    ++significant;
                if (significant <= 18)
                    whole = whole * 10 + quint64(c - '0');
            } else if (decimals < 2) {
                hundredths = hundredths * 10 + quint64(c - '0');
                ++decimals;
            } else {
                // The third decimal decides, in one step from the text, so
                // that 0,0049 stays 0,00; the ones after it only tell whether
                // anything was dropped.
                if (decimals == 2) {
                    roundUp = c >= '5';
                    decimals = 3;
                }
                r.rounded = r.rounded || c != '0';
            }
        } else if (c == ',' || c == '.' || c == static_cast<unsigned char>(form.decimalPoint)) {
            if (separator)
                return r;
            separator = true;
        } else if ((c == '-' || (form.typed && c == '+')) && !signSeen && digits == 0 && !separator) {
            signSeen = true;
            negative = c == '-';
        } else if (form.typed && c == ' ') {
        } else if (form.typed && c == 0xC2 && end - p >= 2 && static_cast<unsigned char>(p[1]) == 0xA0) {
            ++p; // a no-break space
        } else if (form.typed && c == 0xE2 && end - p >= 3 && static_cast<unsigned char>(p[1]) == 0x80 &&
                   static_cast<unsigned char>(p[2]) == 0xAF) {
            p += 2; // a narrow no-break space
        } else {
            return r;
        }
    }
    if (digits == 0)
        return r;
    // Leading zeros aside, more integer digits than the largest amount has
    // cannot be a valid amount, however they round; the range is checked on
    // the rounded value, so that what is accepted also reads back:
    // 99999999,995 rounds beyond the largest amount.
    for (int d = decimals; d < 2; ++d)
        hundredths *= 10;
    const quint64 value = whole * quint64(kAmountScale) + (hundredths + (roundUp ? 1 : 0)) * quint64(kHeller);
    if (significant > 8 || value > quint64(kMaxAmount)) {
        r.status = Status::TooLarge;
        return r;
    }
    r.status = Status::Ok;
    r.value = negative ? -qint64(value) : qint64(value);
    return r;
}

namespace {

// A typed amount read in the locale: its decimal point, and its group
// separator where it is not a blank or one of the decimal separators.
AmountReading readTyped(const QString& input) {
    const QLocale loc;
    QString t = input.trimmed();
    const QString group = loc.groupSeparator();
    if (!group.isEmpty() && group != loc.decimalPoint() && !group.front().isSpace() &&
        group != QStringLiteral(",") && group != QStringLiteral("."))
        t.remove(group);
    const QString point = loc.decimalPoint();
    AmountForm form;
    form.typed = true;
    form.decimalPoint = point.size() == 1 && point[0].unicode() < 0x80 ? char(point[0].unicode()) : ',';
    const QByteArray utf8 = t.toUtf8();
    return readAmount(std::string_view(utf8.constData(), size_t(utf8.size())), form);
}

} // namespace

std::optional<qint64> parseAmount(const QString& input) {
    const AmountReading r = readTyped(input);
    return r.status == AmountReading::Status::Ok ? std::optional<qint64>(r.value) : std::nullopt;
}

bool amountTooLarge(const QString& input) {
    return readTyped(input).status == AmountReading::Status::TooLarge;
}

QString dateDisplay(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("d.M.yyyy")) : QString();
}

QString dateShort(const QDate& d) {
    if (!d.isValid())
        return QString();
    const QLocale loc;
    QString fmt = loc.dateFormat(QLocale::ShortFormat);
    // A two-digit year would lose the century in every copied and exported date.
    if (!fmt.contains(QStringLiteral("yyyy")))
        fmt.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return loc.toString(d, fmt);
}

QString dateToDb(const QDate& d) {
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

QDate dateFromDb(const QString& s) {
    // YYYY-MM-DD and nothing else in the first ten characters, then the end
    // or a time of day after a blank or a "T". The statements that decide
    // whether an invoice is paid read the text the same way (sql::validDate).
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-' || (s.size() > 10 && s[10] != u' ' && s[10] != u'T'))
        return QDate();
    int numbers[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int part = 0; part < 3; ++part)
        for (int i = starts[part]; i < starts[part] + lengths[part]; ++i) {
            const char16_t c = s[i].unicode();
            if (c < u'0' || c > u'9')
                return QDate();
            numbers[part] = numbers[part] * 10 + (c - u'0');
        }
    // QDate knows no year 0 and checks the day against the month.
    return numbers[0] >= 1 ? QDate(numbers[0], numbers[1], numbers[2]) : QDate();
}

QString amountPlain(qint64 amount) {
    const QByteArray point = QLocale().decimalPoint().toUtf8();
    char text[64];
    char* end = writeAmountPlain(text, amount, point.constData(), point.size());
    return QString::fromUtf8(text, end - text);
}

char* writeAmountPlain(char* out, qint64 amount, const char* decimalPoint, qsizetype decimalPointLength) {
    const bool negative = amount < 0;
    const quint64 abs = negative ? quint64(0) - quint64(amount) : quint64(amount);
    if (negative)
        *out++ = '-';
    out = std::to_chars(out, out + 24, abs / quint64(kAmountScale)).ptr;
    quint64 fraction = abs % quint64(kAmountScale);
    if (fraction == 0)
        return out;
    char digits[4];
    for (int i = 3; i >= 0; --i) {
        digits[i] = char('0' + fraction % 10);
        fraction /= 10;
    }
    int n = 4;
    while (digits[n - 1] == '0')
        --n;
    std::memcpy(out, decimalPoint, size_t(decimalPointLength));
    out += decimalPointLength;
    std::memcpy(out, digits, size_t(n));
    return out + n;
}

QString dateTimePlain(const QString& stored) {
    const QDate date = dateFromDb(stored);
    if (!date.isValid())
        return stored;
    QString text = dateShort(date);
    if (stored.size() > 10) {
        // Seconds when they are there, else minutes; what follows them (a time
        // zone, fractions of a second) does not change the time of day shown.
        const QString time = stored.mid(11);
        QTime t = QTime::fromString(time.left(8), QStringLiteral("HH:mm:ss"));
        if (!t.isValid())
            t = QTime::fromString(time.left(5), QStringLiteral("HH:mm"));
        if (t.isValid() && t != QTime(0, 0)) {
            const QLocale loc;
            // The long time form without the time zone, which a stored date does not carry.
            QString fmt = loc.timeFormat(QLocale::LongFormat);
            fmt.remove(u't');
            text += u' ' + loc.toString(t, fmt.trimmed());
        }
    }
    return text;
}

QString amountCopy(qint64 amount, const QString& mena) {
    return totalText(amount, mena);
}

QString dateCopy(const QDate& d) {
    return dateShort(d);
}

QString dateReport(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString dateReport(const QString& stored) {
    const QDate date = dateFromDb(stored);
    return date.isValid() ? dateReport(date) : stored;
}

std::optional<QDate> parseTypedDate(const QString& text, const QDate& today) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QStringList parts = t.split(u'.');
    // "15.3." ends in an empty part; "15." and "15" are the same.
    if (parts.size() > 1 && parts.back().isEmpty())
        parts.removeLast();
    if (parts.size() > 3)
        return std::nullopt;
    int numbers[3] = {0, today.month(), today.year()};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& p = parts[i];
        const qsizetype maxDigits = i == 2 ? 4 : 2;
        if (p.isEmpty() || p.size() > maxDigits)
            return std::nullopt;
        for (QChar c : p)
            if (c < u'0' || c > u'9')
                return std::nullopt;
        numbers[i] = p.toInt();
    }
    if (parts.size() == 3 && parts[2].size() != 4)
        return std::nullopt;
    const QDate d(numbers[2], numbers[1], numbers[0]);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace formats
