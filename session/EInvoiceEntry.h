#pragma once
// What an e-invoice becomes in a book: which of the two books takes it, and
// the values of its record. The received book takes it, the issued one when
// the file names the company (the settings' IČ) as the seller; the partner
// is the other party. Into "Specifikace" goes the invoice's own number and
// its text ("Faktura FV-2025-0117: Pronájem serveru"); the note stays the
// user's. The record's own number ("Číslo") is the book's, given as for a
// typed invoice.
//
// Several files are stored together, all or none: storeEntries appends them
// in one transaction after the same rules a typed invoice goes through.

#include "einvoice/EInvoice.h"
#include "session/Verdict.h"

#include <QDate>
#include <QList>
#include <QString>

class Database;

struct EInvoiceEntry {
    QString fileName;     // as the user knows the file (no folder)
    QString number;       // the invoice's own number, given by its seller
    int typProstredi = 0; // the book: 0 received, 1 issued
    QString partner;
    QString specifikace;
    QString variableSymbol;
    qint64 amount = 0;
    QDate issued;
    QDate due;
    bool dueGiven = false;
    bool amountRounded = false;
    QString digest;
};

namespace rules {

// The entry of an invoice read from fileName, for the company with the IČ
// companyIc; a refusal naming the file when the company sells and the file
// names no buyer.
Verdict eInvoiceEntry(const einvoice::Invoice& invoice, const QString& fileName, const QString& companyIc,
                      EInvoiceEntry* entry);

// Another record of the book that holds the same invoice (partner, variable
// symbol and amount, the rule of the question before a store): its Id, 0
// when none.
qint64 sameEInvoice(Database& db, const QString& table, const EInvoiceEntry& entry);

// Stores the entries into the book table, in their order, in one
// transaction: all of them or, on any failure, none (the refusal says why).
// Each gets the book's next automatic number with the prefix when
// autoNumber, else the invoice's own number. *firstId is the first stored
// record's Id. Throws DbError when the book cannot be written.
Verdict storeEntries(Database& db, const QString& table, const QList<EInvoiceEntry>& entries, bool autoNumber,
                     const QString& prefix, const QDate& today, qint64* firstId);

} // namespace rules
