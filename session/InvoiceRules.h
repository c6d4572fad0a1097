#pragma once
// The invoice rules: what a new record starts with and what must hold before
// a record is stored, whichever way it comes in (the editing window, the main
// window's moves, an import). Each rule returns a verdict and shows nothing.

#include "base/Fields.h"
#include "session/Verdict.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>

class Database;
class RecordSet;

namespace rules {

// The values of a record, by field; an invalid QVariant is no value.
using FieldValue = std::function<QVariant(Field)>;

// The three values every stored record has: a number, an amount and the
// dates of issue and of due. The first one missing decides.
Verdict requiredFields(const FieldValue& value);

// Whether `adding` more records fit into a book of `count` (the limit keeps
// the total inside its range): one more record, or the rows of an import.
Verdict bookRoom(qint64 count, qint64 adding = 1);

// Whether an automatic number (prefix included) fits the number column. One
// that does not would be cut there, and a cut number sorts below the highest
// one, so every new invoice would get it again: the numbering has ended.
Verdict automaticNumber(const QString& number);

// The next invoice number of a book after its highest one, with the prefix,
// into *number; a refusal when it would not fit into its column.
Verdict nextInvoiceNumber(const QString& prefix, const QString& highest, const QDate& today, QString* number);

// What the user is asked before a record is stored with a number that
// another record of the book has (letter case and the blanks around it
// aside). `except` is the record's own Id (0 for a new one); `position`
// tells where a record stands in the grid (0 when not known), for the question.
Verdict duplicateNumber(Database& db, const QString& table, const QString& number, qint64 except,
                        const std::function<int(qint64 id)>& position,
                        const std::function<QString(int position)>& numberAt);

// The same invoice typed twice: another record of the book with the same
// partner (blanks around it and letter case aside), the same variable symbol
// and the same amount. Nothing to ask without a variable symbol, or when an
// edited record keeps the three it was stored with. Answered from an index.
Verdict samePayment(Database& db, const RecordSet& record, const QString& currency);

} // namespace rules
