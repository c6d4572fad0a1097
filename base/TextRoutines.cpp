#include "base/TextRoutines.h"

#include "base/Fields.h"

#include <QDir>

#include <algorithm>

QString PadText(const QString& text, int width, int mode) {
    if (width < text.size())
        return text.left(qMax(width, 0));
    const int k = width - int(text.size());
    switch (mode) {
    case 0:
        return text + RepeatChar(u'0', k);
    case 1:
        return RepeatChar(u'0', k / 2) + text + RepeatChar(u'0', k - k / 2);
    case 2:
        return RepeatChar(u'0', k) + text;
    default:
        return text;
    }
}

QString RepeatChar(QChar ch, int count) {
    return count > 0 ? QString(count, ch) : QString();
}

QString DigitsOnly(const QString& text) {
    QString digits;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    return digits;
}

QString TodayStamp(const QDate& today) {
    return QString::number(today.year()) + PadText(QString::number(today.month()), 2, 2) +
           PadText(QString::number(today.day()), 2, 2);
}

QString incrementDecimal(const QString& digits) {
    qsizetype start = 0;
    while (start < digits.size() - 1 && digits[start] == u'0')
        ++start;
    QString n = digits.mid(start);
    if (n.isEmpty())
        return QStringLiteral("1");
    // Add one from the right, carrying through nines.
    qsizetype i = n.size() - 1;
    while (i >= 0 && n[i] == u'9') {
        n[i] = u'0';
        --i;
    }
    if (i < 0)
        n.prepend(u'1');
    else
        n[i] = QChar(n[i].unicode() + 1);
    return n;
}

QString nextNumberAfter(const QString& highest, const QDate& today) {
    const QString fallback = TodayStamp(today).left(4) + QStringLiteral("000");
    QString digits = DigitsOnly(highest.isEmpty() ? fallback : highest);
    if (digits.isEmpty())
        digits = fallback;
    // The digits are read as a decimal of any length: a hand-typed number
    // beyond the 32-bit range gets its successor, not a wrapped value.
    return incrementDecimal(digits);
}

int longestNumberPrefix() {
    return fieldMaxLength(Field::Cislo) - kAutomaticNumberDigits;
}

bool isNumberBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\u00A0';
}

QString trimNumberBlanks(const QString& number) {
    qsizetype first = 0;
    qsizetype end = number.size();
    while (first < end && isNumberBlank(number[first]))
        ++first;
    while (end > first && isNumberBlank(number[end - 1]))
        --end;
    return number.mid(first, end - first);
}

bool sameInvoiceNumber(const QString& a, const QString& b) {
    return trimNumberBlanks(a).toCaseFolded() == trimNumberBlanks(b).toCaseFolded();
}

bool samePartner(const QString& a, const QString& b) {
    return sameInvoiceNumber(a, b);
}

QString pathFromHome(const QString& path) {
    const QString clean = QDir::cleanPath(path);
#ifndef Q_OS_WIN
    const QString home = QDir::homePath() + u'/';
    if (home.size() > 1 && clean.startsWith(home))
        return QStringLiteral("~/") + clean.mid(home.size());
#endif
    return QDir::toNativeSeparators(clean);
}

bool isControlCharacter(QChar c) {
    const char16_t u = c.unicode();
    if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
        return true;
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

bool hasControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(), isControlCharacter);
}

QString blankControls(QString text) {
    for (QChar& c : text)
        if (isControlCharacter(c))
            c = u' ';
    return text;
}
