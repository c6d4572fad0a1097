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

namespace {

// The amount of a typed text with no bound on its size; tooLarge is set when
// it is a number beyond kMaxAmount.
std::optional<qint64> readAmount(const QString& input, bool* tooLarge) {
    *tooLarge = false;
    const QLocale loc;
    QString t = input.trimmed();
    // Grouping blanks (the Czech group separator is a no-break space) are allowed.
    t.remove(u' ');
    t.remove(QChar(0x00A0));
    t.remove(QChar(0x202F));
    const QString group = loc.groupSeparator();
    if (!group.isEmpty() && group != loc.decimalPoint() && !group.front().isSpace() &&
        group != QStringLiteral(",") && group != QStringLiteral("."))
        t.remove(group);
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (t.front() == u'-' || t.front() == u'+') {
        negative = t.front() == u'-';
        t.remove(0, 1);
    }
    // Either the locale's decimal separator or the other common one, once.
    qsizetype sep = -1;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar ch = t[i];
        if (ch == u',' || ch == u'.' || QString(ch) == loc.decimalPoint()) {
            if (sep >= 0)
                return std::nullopt;
            sep = i;
        } else if (ch < u'0' || ch > u'9') {
            return std::nullopt;
        }
    }
    const QString intPart = sep < 0 ? t : t.left(sep);
    QString fracPart = sep < 0 ? QString() : t.mid(sep + 1);
    if (intPart.isEmpty() && fracPart.isEmpty())
        return std::nullopt;
    // Leading zeros aside, more integer digits than the largest amount has
    // cannot be a valid amount, however they round.
    qsizetype digits = intPart.size();
    for (qsizetype i = 0; i < intPart.size() - 1 && intPart[i] == u'0'; ++i)
        --digits;
    if (digits > 8) {
        *tooLarge = true;
        return std::nullopt;
    }
    quint64 value = intPart.isEmpty() ? 0 : intPart.toULongLong() * kAmountScale;
    // The book is kept in hellers: the third decimal decides, in one step
    // from the text as typed, so that 0,0049 stays 0,00.
    bool roundUp = false;
    if (fracPart.size() > 2) {
        roundUp = fracPart[2] >= u'5';
        fracPart.truncate(2);
    }
    while (fracPart.size() < 2)
        fracPart += u'0';
    value += (fracPart.toULongLong() + (roundUp ? 1 : 0)) * kHeller;
    // The range is checked on the rounded value, so that what is accepted
    // also reads back: 99999999,995 rounds beyond the largest amount.
    if (value > quint64(kMaxAmount)) {
        *tooLarge = true;
        return std::nullopt;
    }
    return negative ? -qint64(value) : qint64(value);
}

} // namespace

std::optional<qint64> parseAmount(const QString& input) {
    bool tooLarge = false;
    return readAmount(input, &tooLarge);
}

bool amountTooLarge(const QString& input) {
    bool tooLarge = false;
    readAmount(input, &tooLarge);
    return tooLarge;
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
