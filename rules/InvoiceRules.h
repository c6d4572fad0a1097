#pragma once
// The invoice rules that ask the user before a record is stored. Each is a
// plain function of the book and the record: it returns the question to ask,
// or nothing, and leaves asking and answering to its caller (Yes stores, No,
// the default, keeps the record pending).

#include <QString>
#include <optional>

class Database;
class RecordSet;

namespace invoice_rules {

struct Question {
    QString caption;
    QString text;
};

// The same invoice typed twice: another record of the book with the same
// partner (blanks around it and letter case aside), the same variable symbol
// and the same amount. Nothing to ask without a variable symbol, or when an
// edited record keeps the three it was stored with. Answered from an index.
std::optional<Question> samePaymentQuestion(Database& db, const RecordSet& record, const QString& currency);

} // namespace invoice_rules
