#pragma once
// When an invoice is unpaid and when it is overdue, and how the status line
// says so. An invoice is paid when its third date (the payment date) holds a
// valid date as formats::dateFromDb reads the stored text; anything else, no
// value, an empty text or a text that is no date ("abc", "31.12.2024"), leaves
// it unpaid, as the grid then shows no payment date. It is overdue when it is
// unpaid and its second date (the due date) lies before today. Today is always
// handed in, never read from the clock here, so the rule gives the same
// answer for any day it is asked about. The statements of both engines and of
// the print module keep to the same rule through sql::unpaid (sql/SqlText.h).

#include <QDate>
#include <QString>

#include <optional>

// The unpaid and the overdue invoices of a book: how many and their sum in
// ten-thousandths; no sum when it lies beyond the program's range
// (formats::kMaxTotal), which only amounts written by another program reach.
struct UnpaidFigures {
    qint64 unpaidCount = 0;
    std::optional<qint64> unpaidSum = 0;
    qint64 overdueCount = 0;
    std::optional<qint64> overdueSum = 0;
    bool operator==(const UnpaidFigures& o) const {
        return unpaidCount == o.unpaidCount && unpaidSum == o.unpaidSum && overdueCount == o.overdueCount &&
               overdueSum == o.overdueSum;
    }
};

// An invalid date is a date without a value.
bool isUnpaid(const QDate& paid);
bool isOverdue(const QDate& due, const QDate& paid, const QDate& today);
// Whole days from the due date to today; 0 when not yet past.
qint64 daysOverdue(const QDate& due, const QDate& today);

// The status line's figures: "Neuhrazeno: 14 / 182 300,00 CZK · Po splatnosti: 3 / 41 000,00 CZK";
// a sum out of range is said in words (formats::totalOutOfRangeText).
QString unpaidStatusText(const UnpaidFigures& figures, const QString& mena);
// "1 den", "3 dny", "12 dní": a number of days in Czech.
QString daysText(qint64 days);
