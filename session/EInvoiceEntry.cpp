#include "session/EInvoiceEntry.h"

#include "base/Fields.h"
#include "base/Formats.h"
#include "db/Database.h"
#include "session/InvoiceRules.h"

#include <QLocale>

namespace rules {

namespace {

// A text cut to what its column holds, its end marked.
QString fitted(const QString& text, Field f) {
    const int most = fieldMaxLength(f);
    return text.size() <= most ? text : text.left(most - 1) + QChar(0x2026);
}

} // namespace

Verdict eInvoiceEntry(const einvoice::Invoice& invoice, const QString& fileName, const QString& companyIc,
                      EInvoiceEntry* entry) {
    EInvoiceEntry e;
    e.fileName = fileName;
    e.number = invoice.number;
    const bool issued = einvoice::namesCompany(invoice.seller, companyIc);
    e.typProstredi = issued ? 1 : 0;
    const QString partner = issued ? invoice.buyer.name : invoice.seller.name;
    if (partner.isEmpty())
        return Verdict::refuse(einvoice::refusalText(
            fileName, {einvoice::Problem::Missing, QStringLiteral("název odběratele"), {}}));
    e.partner = fitted(partner, Field::Dodavatel_odberatel);
    const QString kind = invoice.creditNote ? QStringLiteral("Dobropis") : QStringLiteral("Faktura");
    e.specifikace =
        fitted(invoice.text.isEmpty() ? QStringLiteral("%1 %2").arg(kind, invoice.number)
                                      : QStringLiteral("%1 %2: %3").arg(kind, invoice.number, invoice.text),
               Field::Specifikace);
    e.variableSymbol = fitted(invoice.variableSymbol, Field::VariabilniSymbol);
    e.amount = invoice.amount;
    e.amountRounded = invoice.amountRounded;
    e.issued = invoice.issued;
    e.due = invoice.due;
    e.dueGiven = invoice.dueGiven;
    e.digest = invoice.digest;
    *entry = e;
    return Verdict::goOn();
}

qint64 sameEInvoice(Database& db, const QString& table, const EInvoiceEntry& entry) {
    if (entry.variableSymbol.isEmpty())
        return 0;
    return db.findPayment(table, entry.partner, entry.variableSymbol, entry.amount, 0);
}

Verdict storeEntries(Database& db, const QString& table, const QList<EInvoiceEntry>& entries, bool autoNumber,
                     const QString& prefix, const QDate& today, qint64* firstId) {
    *firstId = 0;
    if (entries.isEmpty())
        return Verdict::goOn();
    const Verdict room = bookRoom(db.bookCount(table), entries.size());
    if (!room.goesOn())
        return room;
    // The numbers first, so that one that does not fit stops the store before any row.
    QStringList numbers;
    QString highest = autoNumber ? db.highestNumber(table) : QString();
    for (const EInvoiceEntry& e : entries) {
        QString number;
        if (autoNumber) {
            const Verdict fits = nextInvoiceNumber(prefix, highest, today, &number);
            if (!fits.goesOn())
                return fits;
            highest = number;
        } else {
            number = fitted(e.number, Field::Cislo);
        }
        numbers.append(number);
    }
    HeldCursor<BookAppender> appender = db.appendRows(table);
    for (int i = 0; i < entries.size(); ++i) {
        const EInvoiceEntry& e = entries[i];
        const QByteArray number = numbers[i].toUtf8();
        const QByteArray partner = e.partner.toUtf8();
        const QByteArray specifikace = e.specifikace.toUtf8();
        const QByteArray symbol = e.variableSymbol.toUtf8();
        const QByteArray issued = formats::dateToDb(e.issued).toUtf8();
        const QByteArray due = formats::dateToDb(e.due).toUtf8();
        RowView row{};
        const auto text = [&row](Field f, const QByteArray& bytes) {
            if (bytes.isEmpty())
                return;
            row[size_t(f)] = CellView{false, 0, bytes.constData(), int(bytes.size())};
        };
        text(Field::Cislo, number);
        text(Field::Dodavatel_odberatel, partner);
        text(Field::Specifikace, specifikace);
        text(Field::VariabilniSymbol, symbol);
        text(Field::Datum1, issued);
        text(Field::Datum2, due);
        row[size_t(Field::Celkem)] = CellView{false, e.amount, nullptr, 0};
        const qint64 id = appender->append(row);
        if (i == 0)
            *firstId = id;
    }
    appender->commit();
    return Verdict::goOn();
}

} // namespace rules
