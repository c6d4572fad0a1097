#pragma once
// The period of an overview: the days from and to (both included) of one of
// the book's three dates, and the quick choices of the period dialog. Today
// is handed in, never read from the clock here.

#include <QDate>
#include <QString>

struct DateRange {
    QDate from;
    QDate to;
    bool operator==(const DateRange& o) const { return from == o.from && to == o.to; }
};

enum class QuickPeriod { ThisMonth, LastMonth, ThisQuarter, LastQuarter, ThisYear, LastYear };
constexpr int kQuickPeriodCount = 6;

// "Tento měsíc", "Minulý měsíc", "Toto čtvrtletí", "Minulé čtvrtletí", "Tento rok", "Minulý rok".
QString quickPeriodCaption(QuickPeriod which);
// The whole month, quarter or year that holds today, or the one before it.
DateRange quickPeriod(QuickPeriod which, const QDate& today);

// What the period dialog asks: which of the book's three dates (1 to 3)
// decides, the days from and to, and which overview (1 basic, 2 extended,
// 3 unpaid invoices).
struct PeriodChoice {
    int dateField = 1;
    DateRange range;
    int report = 1;
};
