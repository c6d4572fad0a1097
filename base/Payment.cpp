#include "base/Payment.h"

#include "base/Formats.h"

#include <QLocale>

bool isUnpaid(const QDate& paid) {
    return !paid.isValid();
}

bool isOverdue(const QDate& due, const QDate& paid, const QDate& today) {
    return isUnpaid(paid) && due.isValid() && due < today;
}

qint64 daysOverdue(const QDate& due, const QDate& today) {
    return due.isValid() && due < today ? due.daysTo(today) : 0;
}

QString unpaidStatusText(const UnpaidFigures& f, const QString& mena) {
    const QLocale locale;
    const auto figure = [&](qint64 count, const std::optional<qint64>& sum) {
        return locale.toString(count) + QStringLiteral(" / ") +
               (sum ? formats::totalText(*sum, mena) : formats::totalOutOfRangeText());
    };
    return QStringLiteral("Neuhrazeno: ") + figure(f.unpaidCount, f.unpaidSum) +
           QStringLiteral(" · Po splatnosti: ") + figure(f.overdueCount, f.overdueSum);
}

QString daysText(qint64 days) {
    const qint64 n = days < 0 ? -days : days;
    const char16_t* word = n == 1 ? u"den" : (n >= 2 && n <= 4) ? u"dny" : u"dní";
    return QLocale().toString(days) + u' ' + QString::fromUtf16(word);
}
