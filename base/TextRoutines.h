#pragma once
// Small text routines of the utility unit: padding, repeating, digit filtering.

#include <QDate>
#include <QString>

// A text of the given width filled with "0": mode 0 at the right, mode 1 on
// both sides (an odd fill puts the extra zero at the right), mode 2 at the
// left. A text longer than width is cut to its first width characters. Any
// other mode leaves the text as it is.
QString PadText(const QString& text, int width, int mode);
// count copies of ch; empty when count is 0 or less.
QString RepeatChar(QChar ch, int count);
// The characters "0" to "9" of text, in their order.
QString DigitsOnly(const QString& text);

// The date as year, two-digit month and two-digit day: 20240305.
QString TodayStamp(const QDate& today);

// A control character: the C0 codes (TAB, LF, CR and the rest of 0x00-0x1F),
// DEL (0x7F), the C1 codes (0x80-0x9F), the line and paragraph separators, and
// the bidirectional embeddings, overrides and isolates (U+202A-U+202E,
// U+2066-U+2069), which make a text show in another order than it is stored
// ("U+202E evil" shows as "live"). The book's texts hold none that the program
// wrote; another program may have.
bool isControlCharacter(QChar c);
bool hasControlCharacter(const QString& text);
// The text with each control character replaced by a blank.
QString blankControls(QString text);

// A decimal digit string plus one, of any length, without leading zeros
// ("0007" gives "8", "2147483647" gives "2147483648"). Empty input gives "1".
QString incrementDecimal(const QString& digits);

// The numeric part of the next invoice number from the highest number of a
// book (empty when the book has none): its digits plus one; the year followed
// by "000" stands in when there is no number or it has no digit.
QString nextNumberAfter(const QString& highest, const QDate& today);
// The digits an automatic number needs at least: the year and three more.
constexpr int kAutomaticNumberDigits = 7;
// The longest prefix of automatic numbers that leaves them room in the number column.
int longestNumberPrefix();

// The blanks that may surround an invoice number without making it another
// one: space, tab, line breaks and the no-break space. The database's key of
// a number trims the same characters (sql::numberKey in db/).
bool isNumberBlank(QChar c);
QString trimNumberBlanks(const QString& number);
// Whether two invoice numbers are the same one: compared without the blanks
// around them and without regard to letter case, Czech letters included.
bool sameInvoiceNumber(const QString& a, const QString& b);
// Whether two partners (suppliers or customers) are the same one, by the same
// rule: blanks around them and letter case do not count.
bool samePartner(const QString& a, const QString& b);

// A path as the user reads it: native separators and, outside Windows, a path
// inside the home folder written from ~ ("~/.local/share/Ordovan/Ordovan.mdb"),
// so that the usual data folder fits a line whole.
QString pathFromHome(const QString& path);
