#include "rules/InvoiceRules.h"

#include "base/BookProfile.h"
#include "base/Formats.h"
#include "base/TextRoutines.h"
#include "db/Database.h"
#include "db/RecordSet.h"

namespace invoice_rules {

std::optional<Question> samePaymentQuestion(Database& db, const RecordSet& record, const QString& currency) {
    const QString partner = record.value(Field::Dodavatel_odberatel).toString();
    const QString symbol = record.value(Field::VariabilniSymbol).toString().trimmed();
    const QVariant amount = record.value(Field::Celkem);
    if (symbol.isEmpty() || !amount.isValid())
        return std::nullopt;
    const bool editing = record.state() == DataSetState::Edit;
    if (editing && samePartner(record.storedValue(Field::Dodavatel_odberatel).toString(), partner) &&
        record.storedValue(Field::VariabilniSymbol).toString().trimmed() == symbol &&
        record.storedValue(Field::Celkem) == amount)
        return std::nullopt;
    const qint64 other =
        db.findPayment(record.table(), partner, symbol, amount.toLongLong(), editing ? record.bookmark() : 0);
    if (other == 0)
        return std::nullopt;
    const int position = record.recNoOf(other);
    const QString received = bookProfiles()[0].table;
    const QString whose = trimNumberBlanks(partner).isEmpty() ? QString()
                          : record.table().compare(received, Qt::CaseInsensitive) == 0
                              ? QStringLiteral(" od „%1“").arg(trimNumberBlanks(partner))
                              : QStringLiteral(" pro „%1“").arg(trimNumberBlanks(partner));
    return Question{
        QStringLiteral("Upozornění"),
        QStringLiteral("Faktura%1 s variabilním symbolem %2 na %3 %4 už v knize je (záznam č. %5). "
                       "Uložit přesto?")
            .arg(whose, symbol, formats::amountDisplay(amount.toLongLong()), currency,
                 QString::number(position > 0 ? position : other))};
}

} // namespace invoice_rules
