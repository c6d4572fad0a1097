#pragma once
// E-invoices: the Czech ISDOC (6.0.x) and the European standard's two
// syntaxes, UBL 2.1 (Invoice and CreditNote) and UN/CEFACT CII
// (CrossIndustryInvoice). This part reads the XML of one invoice; the
// packages that carry it (an ISDOCX zip, a PDF with the XML attached) are
// opened by einvoice/EInvoiceFile.h.
//
// The reader keeps of an invoice what a book's record holds: the two parties,
// the invoice's own number and text, the variable symbol, the amount payable
// and the dates of issue and of due. Everything else in the file is passed
// over. It knows no database and no window: any bytes can be handed to it,
// and it answers with an invoice or with the reason it refuses the file.

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace einvoice {

enum class Syntax { Isdoc, Ubl, Cii };
enum class Package { Xml, Isdocx, Pdf };

struct Party {
    QString name;
    // Its identifiers as the file writes them: IČ, DIČ (CZ12345678), others.
    QStringList ids;
    bool operator==(const Party&) const = default;
};

struct Invoice {
    Syntax syntax = Syntax::Isdoc;
    Package package = Package::Xml;
    // ISDOC's version attribute, UBL's UBLVersionID; empty when none.
    QString version;
    bool creditNote = false;
    QString number; // the invoice's own number, given by its seller
    QString text;   // its note, or the first line's item when it has none
    Party seller;
    Party buyer;
    QString variableSymbol; // digits only, at most 10; empty when the file has none
    // The amount payable in ten-thousandths of CZK, rounded to whole hellers;
    // a credit note's is negative.
    qint64 amount = 0;
    bool amountRounded = false; // the file wrote more than two decimals
    QString amountText;         // the amount payable as the file writes it
    QDate issued;
    QDate due;             // the date of issue when the file names none
    bool dueGiven = false; // whether the file names one
    // SHA-256 of the file's bytes, hexadecimal (the whole file, its package included).
    QString digest;
    bool operator==(const Invoice&) const = default;
};

enum class Problem {
    NotEInvoice, // no e-invoice of a syntax the program knows
    Damaged,     // the XML, the zip or the PDF is broken
    Version,     // an e-invoice of a version the program does not read
    Missing,     // a required element is missing
    BadAmount,   // the amount payable is not a number
    AmountRange, // the amount payable is beyond what a record holds
    BadDate,     // a date is not a date
    Currency,    // another currency than CZK, and no total in CZK
    TooLarge,    // the file is larger than any e-invoice
    Unreadable,  // the file cannot be opened
};

struct Refusal {
    Problem problem = Problem::NotEInvoice;
    // Missing, BadAmount, BadDate: what the element holds in Czech words
    // ("datum vystavení"); Version: the version; Currency: the currency;
    // Damaged, Unreadable: why; TooLarge: the size.
    QString detail;
    QString value; // BadAmount, BadDate: the value as written (shortened)
    bool operator==(const Refusal&) const = default;
};

// The refusal in Czech, naming the file.
QString refusalText(const QString& fileName, const Refusal& refusal);

struct Outcome {
    std::optional<Invoice> invoice;
    Refusal refusal; // when there is no invoice
    bool operator==(const Outcome&) const = default;
};

// Reads the XML of one invoice as its bytes arrive, piece by piece; the
// outcome does not depend on how the bytes were cut. A file whose root is
// not an e-invoice is refused at once, and the rest of it is not looked at.
class XmlReader {
public:
    XmlReader();
    ~XmlReader();
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    void addData(QByteArrayView bytes);
    // Whether the outcome is known already (a refusal of the root), so that
    // no more bytes need to be read.
    bool decided() const;
    // The outcome after the last bytes.
    Outcome finish();

private:
    struct State;
    std::unique_ptr<State> d_;
};

// The whole XML at once.
Outcome readXml(QByteArrayView bytes);

// An amount as XML writes a decimal ("-1234.5", "+0.50", "12"): in
// ten-thousandths, rounded to hellers half away from zero (*rounded tells
// when digits were dropped); nullopt when it is not a decimal number or lies
// beyond formats::kMaxAmount (*tooLarge tells which).
std::optional<qint64> parseDecimal(QStringView text, bool* rounded = nullptr, bool* tooLarge = nullptr);
// An amount in ten-thousandths as XML writes it, with two decimals: "-1234.50".
QString decimalText(qint64 amount);

// Whether one of the party's identifiers is the company's IČ: its digits, or
// a DIČ (the country's two letters before them); blanks do not count. An
// empty IČ names nobody.
bool namesCompany(const Party& party, const QString& ic);

} // namespace einvoice
