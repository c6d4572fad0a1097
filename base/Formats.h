#pragma once
// The one place that owns how amounts and dates look: in the grid, in the
// editing boxes, in the total, in a copied record, in the report, and in the
// plain-text forms that search and export use. "System" separators come from
// the default QLocale unless a locale is given.
//
// Amounts are exact: qint64 in ten-thousandths of the currency unit (1 CZK = 10000).

#include <QDate>
#include <QLocale>
#include <QString>
#include <limits>
#include <optional>
#include <string_view>

namespace formats {

constexpr qint64 kAmountScale = 10000;
// One heller, the smallest amount a typed or imported amount is kept in.
constexpr qint64 kHeller = kAmountScale / 100;

// "#,##0.00": grouped, at least one integer digit, two decimals (1 234,50).
// The grid and the report.
QString amountDisplay(qint64 amount);
QString amountDisplay(qint64 amount, const QLocale& locale);
// "0.00": no grouping, two decimals (1234,50).
QString amountEdit(qint64 amount);
// The largest amount a record may hold, either sign: 99 999 999,99. With at
// most kMaxRecords records a book's total stays well inside 64 bits.
constexpr qint64 kMaxAmount = 9999999999 * 100;
constexpr qint64 kMaxRecords = 9000000;
static_assert(kMaxRecords <= std::numeric_limits<qint64>::max() / kMaxAmount);
// The largest total the program shows, either sign. A book written by another
// program can hold a larger one; it is then not shown as a figure at all.
constexpr qint64 kMaxTotal = kMaxRecords * kMaxAmount;
// Whether `adding` more records fit into a book that holds `count`.
constexpr bool fitsInBook(qint64 count, qint64 adding) {
    return count + adding <= kMaxRecords;
}
// What is said when they do not: of one more record, or of several.
QString bookFullText(qint64 adding);
// How an amount may be written. The plain form (the import's and the
// export's): a minus when negative, digits, at most one decimal separator.
// A typed amount may also have a plus and grouping blanks (a space, a
// no-break space) anywhere.
struct AmountForm {
    bool typed = false;
    // Accepted besides ',' and '.'.
    char decimalPoint = ',';
};
// What was read: the amount in ten-thousandths rounded to hellers (the third
// decimal decides, half away from zero); whether a decimal that was not a
// zero was dropped; or why it is no amount (not a number, or beyond
// kMaxAmount after the rounding, more than 8 integer digits included).
struct AmountReading {
    enum class Status { Ok, NotANumber, TooLarge };
    Status status = Status::NotANumber;
    qint64 value = 0;
    bool rounded = false;
};
// The one reader of an amount's text (UTF-8): typed, imported and searched
// amounts all go through it.
AmountReading readAmount(std::string_view text, AmountForm form);

// Reads an amount typed by the user (either separator form of the locale,
// grouping blanks allowed); nullopt when it is not a number. The amount is
// rounded to hellers (two decimals), half away from zero, so that the
// amounts shown add up to the total shown. An amount beyond kMaxAmount
// (after the rounding) is refused too.
std::optional<qint64> parseAmount(const QString& text);
// Whether the text is a number that parseAmount refuses only for its size.
bool amountTooLarge(const QString& text);
// The status-line total: amountDisplay, a blank and the currency mark (0,50 CZK).
QString totalText(qint64 total, const QString& mena);
// In place of a total beyond kMaxTotal: the status line's and the report's words.
QString totalOutOfRangeText();

// "d.m.yyyy": 5.3.2024. The grid and the editing window.
QString dateDisplay(const QDate& d);
// The system's short date form with a four-digit year (Czech: 05.03.2024).
QString dateShort(const QDate& d);
// A date typed by the user: "d.m.yyyy", "d.m." (or "d.m") in today's year,
// "d" in today's month and year; blanks around it are ignored. nullopt for
// any other text and for a day that does not exist (31.2.2026).
std::optional<QDate> parseTypedDate(const QString& text, const QDate& today);
// Stored form: ISO YYYY-MM-DD.
QString dateToDb(const QDate& d);
// The date of a stored text: YYYY-MM-DD naming a day that exists, alone or
// followed by a blank or a "T" and a time of day (which is ignored). Any
// other text, empty or not, is no date (an invalid QDate). The statements
// keep to the same reading (sql::validDate in sql/SqlText.h).
QDate dateFromDb(const QString& s);

// ---- Plain forms: the text of a stored value that search and export use,
// the same for both. Not the grid's display form.

// The amount's shortest decimal form: no grouping, the system's decimal
// separator, up to four decimals without trailing zeros: 1250, 1250,5, -0,0001.
QString amountPlain(qint64 amount);
// The same into out, with the decimal separator given as bytes (in the
// encoding of the file being written), for the scan and the writers that
// make no QString per value. out needs room for 28 bytes besides the
// separator; returns the end of what was written.
char* writeAmountPlain(char* out, qint64 amount, const char* decimalPoint, qsizetype decimalPointLength);

// The stored text of a date column (YYYY-MM-DD, or with a time of day after
// it when another program wrote one: "2024-03-05 14:30:15", a "T" for the
// blank, a time zone or fractions after the seconds are allowed): the short
// date form, then a blank and the time in the long time form without a time
// zone, only when the time of day is not midnight (05.03.2024 14:30:15). The
// time is the one written, whatever zone follows it. A text that is no date
// is its own plain form, so the export keeps it and the search finds it.
QString dateTimePlain(const QString& stored);

// ---- The copied record's forms.

// As the total: amountDisplay, a blank and the currency mark (0,00 CZK).
QString amountCopy(qint64 amount, const QString& mena);
// The short date form alone, without a time of day; empty when there is no date.
QString dateCopy(const QDate& d);

// ---- The report's forms.

// The amount: amountDisplay in the report's locale.
// A date as dd.MM.yyyy (05.03.2024), so that a column of dates lines up.
QString dateReport(const QDate& d);
// A stored date column's text the same way, without a time of day; a text
// that is no date is shown as it stands.
QString dateReport(const QString& stored);

} // namespace formats
