#include "base/ReportPeriod.h"

namespace {

DateRange months(const QDate& first, int count) {
    return {first, first.addMonths(count).addDays(-1)};
}

} // namespace

QString quickPeriodCaption(QuickPeriod which) {
    switch (which) {
    case QuickPeriod::ThisMonth:
        return QStringLiteral("Tento měsíc");
    case QuickPeriod::LastMonth:
        return QStringLiteral("Minulý měsíc");
    case QuickPeriod::ThisQuarter:
        return QStringLiteral("Toto čtvrtletí");
    case QuickPeriod::LastQuarter:
        return QStringLiteral("Minulé čtvrtletí");
    case QuickPeriod::ThisYear:
        return QStringLiteral("Tento rok");
    case QuickPeriod::LastYear:
        return QStringLiteral("Minulý rok");
    }
    return QString();
}

DateRange quickPeriod(QuickPeriod which, const QDate& today) {
    const QDate month(today.year(), today.month(), 1);
    const QDate quarter(today.year(), (today.month() - 1) / 3 * 3 + 1, 1);
    const QDate year(today.year(), 1, 1);
    switch (which) {
    case QuickPeriod::ThisMonth:
        return months(month, 1);
    case QuickPeriod::LastMonth:
        return months(month.addMonths(-1), 1);
    case QuickPeriod::ThisQuarter:
        return months(quarter, 3);
    case QuickPeriod::LastQuarter:
        return months(quarter.addMonths(-3), 3);
    case QuickPeriod::ThisYear:
        return months(year, 12);
    case QuickPeriod::LastYear:
        return months(year.addYears(-1), 12);
    }
    return {};
}
