#pragma once
// The one place that owns how amounts and dates look: in the grid, in the
// editing boxes, in the total, in a copied record, and in the plain-text forms
// that search and export use. "System" separators come from the default QLocale.
//
// Amounts are exact: qint64 in ten-thousandths of the currency unit (1 CZK = 10000).

#include <QDate>
#include <QString>
#include <optional>

namespace formats {

constexpr qint64 kAmountScale = 10000;

// "#,##0.00": grouped, at least one integer digit, two decimals (1 234,50).
QString amountDisplay(qint64 amount);
// "0.00": no grouping, two decimals (1234,50).
QString amountEdit(qint64 amount);
// Reads an amount typed by the user (either separator form of the locale,
// grouping blanks allowed); nullopt when it is not a number. More than four
// decimals are rounded half away from zero.
std::optional<qint64> parseAmount(const QString& text);
// "#,###.00 ": no integer digit when the integer part is 0 (",50 "), ends in a blank.
QString amountHashFormat(qint64 amount);
// The status-line total: "0,00 " + mena for zero, else amountHashFormat + mena.
QString totalText(qint64 total, const QString& mena);
// Shortest decimal form with the system's decimal separator: 1250, 1250,5.
QString amountPlain(qint64 amount);

// "d.m.yyyy": 5.3.2024.
QString dateDisplay(const QDate& d);
// The system's short date form with a four-digit year (Czech: 05.03.2024).
QString dateShort(const QDate& d);
// Stored form: ISO YYYY-MM-DD.
QString dateToDb(const QDate& d);
QDate dateFromDb(const QString& s);

} // namespace formats
