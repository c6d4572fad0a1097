#pragma once
// Statement text that both engines and the print module write alike: how a
// name and a text enter a statement, and when a stored payment date makes an
// invoice paid. One home, so that the book file, the server and the reports
// never give two answers to one question.

#include <QString>

namespace sql {

// The engine a statement is written for. Only where their languages differ
// (a pattern match) does the text differ.
enum class Dialect { Sqlite, Postgres };

// A table or column name as it stands in a statement: in double quotes, a
// double quote inside it doubled. The one way a name enters statement text.
QString identifier(const QString& name);
// A text as a literal of the statement text, in single quotes with a single
// quote inside it doubled, for the few statements (triggers, a function's
// body) that cannot take a bound parameter.
QString literal(const QString& text);

// Whether the stored text of a date column (a column reference, NEW. or OLD.
// in front where a trigger needs it) holds a valid date, as
// formats::dateFromDb reads it: YYYY-MM-DD, a day that exists, alone or
// followed by a blank or a "T" and a time of day. Never NULL: a missing
// value, an empty text and any other text are no date.
QString validDate(Dialect dialect, const QString& column);
// Whether the row is an unpaid invoice: its payment date (Datum3) holds no
// valid date (base/Payment.h). row is "", "NEW." or "OLD.". Never NULL.
QString unpaid(Dialect dialect, const QString& row = QString());

} // namespace sql
