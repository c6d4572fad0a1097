#include "session/InvoiceRules.h"

#include "base/BookProfile.h"
#include "base/Formats.h"
#include "base/TextRoutines.h"
#include "db/Database.h"
#include "db/RecordSet.h"

#include <QLocale>

namespace rules {

Verdict requiredFields(const FieldValue& value) {
    // The first missing one in the fields' order decides.
    for (int i = 0; i < kFieldCount; ++i) {
        const Field f = Field(i);
        if (!isRequiredField(f))
            continue;
        const QVariant v = value(f);
        if (f == Field::Cislo && v.toString().isEmpty())
            return Verdict::refuse(QStringLiteral("Kolonka \"Číslo\" musí být vyplněná!"));
        if (f == Field::Celkem && !v.isValid())
            return Verdict::refuse(QStringLiteral("Musí být zadána částka!"));
        if ((f == Field::Datum1 || f == Field::Datum2) && !v.isValid())
            return Verdict::refuse(QStringLiteral("Musí být zadáno datum!"));
    }
    return Verdict::goOn();
}

Verdict bookRoom(qint64 count, qint64 adding) {
    return formats::fitsInBook(count, adding) ? Verdict::goOn()
                                              : Verdict::refuse(formats::bookFullText(adding));
}

Verdict automaticNumber(const QString& number) {
    if (number.size() <= fieldMaxLength(Field::Cislo))
        return Verdict::goOn();
    // A prefix of thousands of characters written into the settings file by
    // hand would fill the box: the number's start and end are enough.
    constexpr int kShown = 40;
    const QString shown =
        number.size() <= kShown ? number : number.left(kShown - 12) + QChar(0x2026) + number.right(11);
    return Verdict::refuse(
        QStringLiteral("Automatické číslování faktur nemůže pokračovat: další číslo „%1“ by "
                       "mělo %2 znaků, číslo faktury smí mít nejvýše %3 znaků.\n\nZkraťte prefix čísla "
                       "faktury, nebo vypněte automatické číslování v nastavení prostředí a zadávejte "
                       "čísla faktur sami.")
            .arg(shown, QLocale().toString(number.size()))
            .arg(fieldMaxLength(Field::Cislo)));
}

Verdict nextInvoiceNumber(const QString& prefix, const QString& highest, const QDate& today,
                          QString* number) {
    const QString next = prefix + nextNumberAfter(highest, today);
    const Verdict fits = automaticNumber(next);
    if (fits.goesOn() && number)
        *number = next;
    return fits;
}

Verdict duplicateNumber(Database& db, const QString& table, const QString& number, qint64 except,
                        const std::function<int(qint64 id)>& position,
                        const std::function<QString(int position)>& numberAt) {
    const qint64 other = db.findNumber(table, number, except);
    if (other == 0)
        return Verdict::goOn();
    QString existing = number;
    const int at = position ? position(other) : 0;
    if (at > 0 && numberAt)
        existing = numberAt(at);
    return Verdict::ask(QStringLiteral("Upozornění"),
                        QStringLiteral("Faktura s číslem „%1“ už v knize je (záznam č. %2). Uložit přesto?")
                            .arg(existing, QString::number(at > 0 ? at : other)));
}

Verdict samePayment(Database& db, const RecordSet& record, const QString& currency) {
    const QString partner = record.value(Field::Dodavatel_odberatel).toString();
    const QString symbol = record.value(Field::VariabilniSymbol).toString().trimmed();
    const QVariant amount = record.value(Field::Celkem);
    if (symbol.isEmpty() || !amount.isValid())
        return Verdict::goOn();
    const bool editing = record.state() == DataSetState::Edit;
    if (editing && samePartner(record.storedValue(Field::Dodavatel_odberatel).toString(), partner) &&
        record.storedValue(Field::VariabilniSymbol).toString().trimmed() == symbol &&
        record.storedValue(Field::Celkem) == amount)
        return Verdict::goOn();
    const qint64 other =
        db.findPayment(record.table(), partner, symbol, amount.toLongLong(), editing ? record.bookmark() : 0);
    if (other == 0)
        return Verdict::goOn();
    const int position = record.recNoOf(other);
    const QString received = bookProfiles()[0].table;
    const QString whose = trimNumberBlanks(partner).isEmpty() ? QString()
                          : record.table().compare(received, Qt::CaseInsensitive) == 0
                              ? QStringLiteral(" od „%1“").arg(trimNumberBlanks(partner))
                              : QStringLiteral(" pro „%1“").arg(trimNumberBlanks(partner));
    return Verdict::ask(
        QStringLiteral("Upozornění"),
        QStringLiteral("Faktura%1 s variabilním symbolem %2 na %3 %4 už v knize je (záznam č. %5). "
                       "Uložit přesto?")
            .arg(whose, symbol, formats::amountDisplay(amount.toLongLong()), currency,
                 QString::number(position > 0 ? position : other)));
}

} // namespace rules
