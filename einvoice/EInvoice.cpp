#include "einvoice/EInvoice.h"

#include "base/Formats.h"
#include "base/TextRoutines.h"

#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>

namespace einvoice {

namespace {

const QString kIsdocNs = QStringLiteral("http://isdoc.cz/namespace/2013");
const QString kIsdocOldNs = QStringLiteral("http://isdoc.cz/namespace/invoice");
// UBL's namespaces are OASIS URNs that differ only in their last part
// ("Invoice-2", "CommonBasicComponents-2"). The start that a document's root
// element declares before its part ("urn:oasis:names:…:ubl:schema:xsd:"), or
// empty when ns is not UBL's namespace of that part.
QString ublStart(const QString& ns, QStringView part) {
    static const QRegularExpression form(QStringLiteral("^urn:oasis:names:[a-z]+:ubl:schema:xsd:$"));
    if (!ns.endsWith(part))
        return {};
    const QString start = ns.chopped(part.size());
    return form.match(start).hasMatch() ? start : QString();
}

const QString kCiiNs = QStringLiteral("urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100");
const QString kCiiRamNs =
    QStringLiteral("urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100");
const QString kCiiUdtNs = QStringLiteral("urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100");
// The first German profile of CII, before the European standard.
const QString kCiiOldNs = QStringLiteral("urn:ferd:CrossIndustryDocument:invoice:1p0");

// What the reader keeps of a file.
enum Key {
    Number,
    Issued,
    Due,
    Type,
    Note,
    LineText,
    Currency,
    PayableCurrency,
    SellerName,
    SellerTradeName,
    SellerId,
    BuyerName,
    BuyerTradeName,
    BuyerId,
    Payable,
    Symbol,
    Version,
    kKeys
};

struct Path {
    const char16_t* path; // local names below the root, "/" between them
    Key key;
};

// ISDOC: one namespace for every element.
const Path kIsdocPaths[] = {
    {u"ID", Number},
    {u"IssueDate", Issued},
    {u"DocumentType", Type},
    {u"Note", Note},
    {u"LocalCurrencyCode", Currency},
    {u"AccountingSupplierParty/Party/PartyName/Name", SellerName},
    {u"AccountingSupplierParty/Party/PartyIdentification/ID", SellerId},
    {u"AccountingSupplierParty/Party/PartyTaxScheme/CompanyID", SellerId},
    {u"AccountingCustomerParty/Party/PartyName/Name", BuyerName},
    {u"AccountingCustomerParty/Party/PartyIdentification/ID", BuyerId},
    {u"AccountingCustomerParty/Party/PartyTaxScheme/CompanyID", BuyerId},
    {u"LegalMonetaryTotal/PayableAmount", Payable},
    {u"PaymentMeans/Payment/Details/PaymentDueDate", Due},
    {u"PaymentMeans/Payment/Details/VariableSymbol", Symbol},
    {u"InvoiceLines/InvoiceLine/Item/Description", LineText},
};

// UBL 2.1, as the European standard uses it; an Invoice and a CreditNote
// differ in their type code's and lines' names and where the due date is.
const Path kUblPaths[] = {
    {u"UBLVersionID", Version},
    {u"ID", Number},
    {u"IssueDate", Issued},
    {u"DueDate", Due},
    {u"PaymentMeans/PaymentDueDate", Due},
    {u"InvoiceTypeCode", Type},
    {u"CreditNoteTypeCode", Type},
    {u"Note", Note},
    {u"DocumentCurrencyCode", Currency},
    {u"AccountingSupplierParty/Party/PartyLegalEntity/RegistrationName", SellerName},
    {u"AccountingSupplierParty/Party/PartyName/Name", SellerTradeName},
    {u"AccountingSupplierParty/Party/PartyLegalEntity/CompanyID", SellerId},
    {u"AccountingSupplierParty/Party/PartyIdentification/ID", SellerId},
    {u"AccountingSupplierParty/Party/PartyTaxScheme/CompanyID", SellerId},
    {u"AccountingCustomerParty/Party/PartyLegalEntity/RegistrationName", BuyerName},
    {u"AccountingCustomerParty/Party/PartyName/Name", BuyerTradeName},
    {u"AccountingCustomerParty/Party/PartyLegalEntity/CompanyID", BuyerId},
    {u"AccountingCustomerParty/Party/PartyIdentification/ID", BuyerId},
    {u"AccountingCustomerParty/Party/PartyTaxScheme/CompanyID", BuyerId},
    {u"LegalMonetaryTotal/PayableAmount", Payable},
    {u"PaymentMeans/PaymentID", Symbol},
    {u"InvoiceLine/Item/Name", LineText},
    {u"CreditNoteLine/Item/Name", LineText},
};

// CII (D16B), as the European standard uses it.
const Path kCiiPaths[] = {
    {u"ExchangedDocument/ID", Number},
    {u"ExchangedDocument/TypeCode", Type},
    {u"ExchangedDocument/IssueDateTime/DateTimeString", Issued},
    {u"ExchangedDocument/IncludedNote/Content", Note},
    {u"SupplyChainTradeTransaction/ApplicableHeaderTradeAgreement/SellerTradeParty/Name", SellerName},
    {u"SupplyChainTradeTransaction/ApplicableHeaderTradeAgreement/SellerTradeParty/ID", SellerId},
    {u"SupplyChainTradeTransaction/ApplicableHeaderTradeAgreement/SellerTradeParty/"
     u"SpecifiedLegalOrganization/ID",
     SellerId},
    {u"SupplyChainTradeTransaction/ApplicableHeaderTradeAgreement/SellerTradeParty/SpecifiedTaxRegistration/"
     u"ID",
     SellerId},
    {u"SupplyChainTradeTransaction/ApplicableHeaderTradeAgreement/BuyerTradeParty/Name", BuyerName},
    {u"SupplyChainTradeTransaction/ApplicableHeaderTradeAgreement/BuyerTradeParty/ID", BuyerId},
    {u"SupplyChainTradeTransaction/ApplicableHeaderTradeAgreement/BuyerTradeParty/SpecifiedLegalOrganization/"
     u"ID",
     BuyerId},
    {u"SupplyChainTradeTransaction/ApplicableHeaderTradeAgreement/BuyerTradeParty/SpecifiedTaxRegistration/"
     u"ID",
     BuyerId},
    {u"SupplyChainTradeTransaction/ApplicableHeaderTradeSettlement/PaymentReference", Symbol},
    {u"SupplyChainTradeTransaction/ApplicableHeaderTradeSettlement/InvoiceCurrencyCode", Currency},
    {u"SupplyChainTradeTransaction/ApplicableHeaderTradeSettlement/SpecifiedTradePaymentTerms/"
     u"DueDateDateTime/"
     u"DateTimeString",
     Due},
    {u"SupplyChainTradeTransaction/ApplicableHeaderTradeSettlement/"
     u"SpecifiedTradeSettlementHeaderMonetarySummation/DuePayableAmount",
     Payable},
    {u"SupplyChainTradeTransaction/IncludedSupplyChainTradeLineItem/SpecifiedTradeProduct/Name", LineText},
};

// The European standard's document type codes of a credit note (UNTDID 1001).
bool isCreditNoteCode(const QString& code) {
    static const QStringList codes = {QStringLiteral("81"),  QStringLiteral("83"),  QStringLiteral("261"),
                                      QStringLiteral("262"), QStringLiteral("296"), QStringLiteral("308"),
                                      QStringLiteral("381"), QStringLiteral("396"), QStringLiteral("420"),
                                      QStringLiteral("458"), QStringLiteral("532")};
    return codes.contains(code);
}

// A text as a record keeps it: one line, no control characters, no blanks around.
QString oneLine(const QString& text) {
    return blankControls(text).simplified();
}

QString shortened(const QString& value) {
    constexpr int kShown = 40;
    return value.size() <= kShown ? value : value.left(kShown - 1) + QChar(0x2026);
}

// xs:date (2025-01-31, a time zone after it allowed) or CII's form 102 (20250131).
QDate parseDate(const QString& text) {
    if (text.size() == 8) {
        for (const QChar c : text)
            if (!c.isDigit() || c.unicode() > '9')
                return {};
        return QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    }
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return {};
    const QString day = text.left(10);
    const QString zone = text.mid(10);
    if (!zone.isEmpty() && zone != u"Z" &&
        !(zone.size() == 6 && (zone[0] == u'+' || zone[0] == u'-') && zone[3] == u':'))
        return {};
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!day[i].isDigit() || day[i].unicode() > '9')
            return {};
    return QDate::fromString(day, Qt::ISODate);
}

} // namespace

// ---- Amounts ----

std::optional<qint64> parseDecimal(QStringView text, bool* rounded, bool* tooLarge) {
    if (rounded)
        *rounded = false;
    if (tooLarge)
        *tooLarge = false;
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 whole = 0;
    bool large = false;
    int digits = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        if (whole > formats::kMaxAmount)
            large = true;
        else
            whole = whole * 10 + (text[i].unicode() - '0');
        ++i;
        ++digits;
    }
    qint64 fraction = 0; // ten-thousandths
    int decimals = 0;
    bool dropped = false;
    bool roundUp = false;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            const int d = text[i].unicode() - '0';
            if (decimals < 2)
                fraction = fraction * 10 + d;
            else if (decimals == 2)
                roundUp = d >= 5;
            if (decimals >= 2 && d != 0)
                dropped = true;
            ++decimals;
            ++digits;
            ++i;
        }
    }
    if (digits == 0 || i != text.size())
        return std::nullopt;
    for (int d = decimals; d < 2; ++d)
        fraction *= 10;
    qint64 amount = 0;
    if (!large) {
        amount = whole * formats::kAmountScale + fraction * formats::kHeller;
        if (roundUp)
            amount += formats::kHeller;
    }
    if (large || amount > formats::kMaxAmount) {
        if (tooLarge)
            *tooLarge = true;
        return std::nullopt;
    }
    if (rounded)
        *rounded = dropped;
    return negative ? -amount : amount;
}

QString decimalText(qint64 amount) {
    const qint64 hellers = amount / formats::kHeller;
    const qint64 whole = (hellers < 0 ? -hellers : hellers) / 100;
    const qint64 cents = (hellers < 0 ? -hellers : hellers) % 100;
    return QStringLiteral("%1%2.%3")
        .arg(hellers < 0 ? QStringLiteral("-") : QString())
        .arg(whole)
        .arg(cents, 2, 10, QChar(u'0'));
}

bool namesCompany(const Party& party, const QString& ic) {
    QString own;
    for (const QChar c : ic)
        if (!c.isSpace())
            own += c;
    if (own.isEmpty())
        return false;
    for (const QString& id : party.ids) {
        QString written;
        for (const QChar c : id)
            if (!c.isSpace())
                written += c;
        if (written.compare(own, Qt::CaseInsensitive) == 0)
            return true;
        // A DIČ: the country's two letters before the number.
        if (written.size() == own.size() + 2 && written[0].isLetter() && written[1].isLetter() &&
            written.mid(2).compare(own, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// ---- Refusals ----

QString refusalText(const QString& fileName, const Refusal& refusal) {
    switch (refusal.problem) {
    case Problem::NotEInvoice:
        return QStringLiteral("Soubor „%1“ není e-faktura: program čte faktury ve formátu ISDOC a ISDOCX, "
                              "evropské e-faktury (UBL a CII) a PDF, které takovou e-fakturu nese jako "
                              "přílohu.%2")
            .arg(fileName, refusal.detail.isEmpty() ? QString() : QStringLiteral(" ") + refusal.detail);
    case Problem::Damaged:
        return QStringLiteral("Soubor „%1“ nelze přečíst: %2.").arg(fileName, refusal.detail);
    case Problem::Version:
        return QStringLiteral("Soubor „%1“ je e-faktura ve verzi %2, kterou program nečte. Program čte "
                              "ISDOC 6.0 a evropskou e-fakturu v UBL 2.1 a v CII.")
            .arg(fileName, refusal.detail);
    case Problem::Missing:
        return QStringLiteral("V e-faktuře „%1“ chybí povinný údaj: %2.").arg(fileName, refusal.detail);
    case Problem::BadAmount:
        return QStringLiteral("V e-faktuře „%1“ není %2 číslo: „%3“.")
            .arg(fileName, refusal.detail, refusal.value);
    case Problem::AmountRange:
        return QStringLiteral("V e-faktuře „%1“ je %2 %3, kniha pojme nejvýše %4.")
            .arg(fileName, refusal.detail, refusal.value, formats::amountDisplay(formats::kMaxAmount));
    case Problem::BadDate:
        return QStringLiteral("V e-faktuře „%1“ není %2 platné datum: „%3“.")
            .arg(fileName, refusal.detail, refusal.value);
    case Problem::Currency:
        return QStringLiteral("E-faktura „%1“ je v měně %2 a neuvádí částku k úhradě v korunách (CZK); "
                              "kniha vede částky v korunách.")
            .arg(fileName, refusal.detail);
    case Problem::TooLarge:
        return QStringLiteral("Soubor „%1“ je příliš velký (%2) na to, aby byl e-fakturou.")
            .arg(fileName, refusal.detail);
    case Problem::Unreadable:
        return QStringLiteral("Soubor „%1“ nelze otevřít: %2.").arg(fileName, refusal.detail);
    }
    return {};
}

// ---- The XML reader ----

struct XmlReader::State {
    QXmlStreamReader xml;
    // Bytes not yet handed to the XML reader. It is handed blocks of
    // kBlock bytes at the same offsets however the bytes arrived: it
    // decodes what it is handed before it parses, so an error in the
    // encoding and one in the markup would otherwise be met in another
    // order, and the outcome would depend on the pieces.
    static constexpr qsizetype kBlock = 4096;
    QByteArray pending;
    bool rootSeen = false;
    std::optional<Outcome> decided;
    Syntax syntax = Syntax::Isdoc;
    bool creditNoteRoot = false;
    QStringList own; // the namespaces of the syntax's elements
    QString version;
    // Where the reader stands: the path below the root, each step its local
    // name, or "*" for an element of another namespace (never looked at).
    QStringList path;
    int depth = 0;
    Key current = kKeys; // the element whose text is being gathered
    QString text;
    std::array<QStringList, kKeys> values;
    QString payableCurrency;
    bool payableSeen = false;

    void refuse(Problem problem, const QString& detail = {}) {
        Outcome out;
        out.refusal = {problem, detail, {}};
        decided = out;
    }

    void root() {
        const QString ns = xml.namespaceUri().toString();
        const QString name = xml.name().toString();
        if (name == u"Invoice" && ns == kIsdocNs) {
            syntax = Syntax::Isdoc;
            own = {kIsdocNs};
            version = xml.attributes().value(QStringLiteral("version")).toString().trimmed();
            const bool six = version == u"6.0" || version.startsWith(QStringLiteral("6.0."));
            if (!six)
                refuse(Problem::Version,
                       QStringLiteral("ISDOC %1")
                           .arg(version.isEmpty() ? QStringLiteral("bez čísla verze") : shortened(version)));
        } else if (name == u"Invoice" && ns == kIsdocOldNs) {
            const QString v = xml.attributes().value(QStringLiteral("version")).toString().trimmed();
            refuse(Problem::Version,
                   QStringLiteral("ISDOC %1").arg(v.isEmpty() ? QStringLiteral("5") : shortened(v)));
        } else if (const QString ubl = ublStart(ns, name + QStringLiteral("-2"));
                   (name == u"Invoice" || name == u"CreditNote") && !ubl.isEmpty()) {
            syntax = Syntax::Ubl;
            creditNoteRoot = name == u"CreditNote";
            own = {ns, ubl + QStringLiteral("CommonAggregateComponents-2"),
                   ubl + QStringLiteral("CommonBasicComponents-2")};
        } else if (name == u"CrossIndustryInvoice" && ns == kCiiNs) {
            syntax = Syntax::Cii;
            own = {kCiiNs, kCiiRamNs, kCiiUdtNs};
        } else if (name == u"CrossIndustryDocument" && ns == kCiiOldNs) {
            refuse(Problem::Version, QStringLiteral("CII 1.0 (CrossIndustryDocument)"));
        } else {
            refuse(Problem::NotEInvoice);
        }
    }

    Key keyOf(const QString& at) const {
        const auto look = [&](const auto& table) {
            for (const Path& p : table)
                if (at == QStringView(p.path))
                    return p.key;
            return kKeys;
        };
        switch (syntax) {
        case Syntax::Isdoc:
            return look(kIsdocPaths);
        case Syntax::Ubl:
            return look(kUblPaths);
        case Syntax::Cii:
            return look(kCiiPaths);
        }
        return kKeys;
    }

    void run() {
        while (!decided && !xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (depth++ == 0) {
                    rootSeen = true;
                    root();
                    continue;
                }
                if (depth > 200) {
                    refuse(Problem::Damaged, QStringLiteral("XML je zanořené příliš hluboko"));
                    return;
                }
                const QString ns = xml.namespaceUri().toString();
                path.append(own.contains(ns) ? xml.name().toString() : QStringLiteral("*"));
                current = keyOf(path.join(u'/'));
                text.clear();
                if (current == Payable && !payableSeen)
                    payableCurrency =
                        xml.attributes().value(QStringLiteral("currencyID")).toString().trimmed();
            } else if (token == QXmlStreamReader::Characters) {
                if (current != kKeys && text.size() < 4096)
                    text += xml.text();
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
                if (current != kKeys) {
                    if (current == Payable)
                        payableSeen = true;
                    values[current].append(text.trimmed());
                }
                current = kKeys;
                if (!path.isEmpty())
                    path.removeLast();
            }
        }
    }
};

XmlReader::XmlReader() : d_(std::make_unique<State>()) {}
XmlReader::~XmlReader() = default;

void XmlReader::addData(QByteArrayView bytes) {
    State& s = *d_;
    while (!s.decided && !bytes.isEmpty()) {
        const qsizetype take = std::min(State::kBlock - s.pending.size(), bytes.size());
        s.pending.append(bytes.first(take));
        bytes = bytes.sliced(take);
        if (s.pending.size() == State::kBlock) {
            s.xml.addData(s.pending);
            s.pending.clear();
            s.run();
        }
    }
}

bool XmlReader::decided() const {
    return d_->decided.has_value();
}

Outcome XmlReader::finish() {
    State& s = *d_;
    if (!s.decided) {
        s.xml.addData(s.pending);
        s.pending.clear();
        s.run();
    }
    if (s.decided)
        return *s.decided;
    if (s.xml.hasError() || s.depth != 0) {
        Outcome out;
        // Bytes that never opened an element are no XML at all.
        if (!s.rootSeen)
            out.refusal = {Problem::NotEInvoice, {}, {}};
        else
            out.refusal = {
                Problem::Damaged,
                QStringLiteral("XML není úplné nebo je poškozené (řádek %1)").arg(s.xml.lineNumber()),
                {}};
        return out;
    }
    if (!s.rootSeen) {
        Outcome out;
        out.refusal = {Problem::NotEInvoice, {}, {}};
        return out;
    }

    const auto first = [&s](Key k) { return s.values[k].isEmpty() ? QString() : s.values[k].first(); };
    const auto refuse = [](Problem p, const QString& detail, const QString& value = {}) {
        Outcome out;
        out.refusal = {p, detail, shortened(value)};
        return out;
    };

    Invoice inv;
    inv.syntax = s.syntax;
    inv.version = s.syntax == Syntax::Ubl ? first(Version) : s.version;
    if (s.syntax == Syntax::Ubl && !inv.version.isEmpty() && !inv.version.startsWith(QStringLiteral("2.")))
        return refuse(Problem::Version, QStringLiteral("UBL %1").arg(shortened(inv.version)));

    inv.number = oneLine(first(Number));
    if (inv.number.isEmpty())
        return refuse(Problem::Missing, QStringLiteral("číslo faktury"));
    const QString issued = first(Issued);
    if (issued.isEmpty())
        return refuse(Problem::Missing, QStringLiteral("datum vystavení"));
    inv.issued = parseDate(issued);
    if (!inv.issued.isValid())
        return refuse(Problem::BadDate, QStringLiteral("datum vystavení"), issued);
    inv.seller.name = oneLine(first(SellerName));
    if (inv.seller.name.isEmpty())
        inv.seller.name = oneLine(first(SellerTradeName));
    if (inv.seller.name.isEmpty())
        return refuse(Problem::Missing, QStringLiteral("název dodavatele"));
    inv.buyer.name = oneLine(first(BuyerName));
    if (inv.buyer.name.isEmpty())
        inv.buyer.name = oneLine(first(BuyerTradeName));
    for (const QString& id : s.values[SellerId])
        if (!id.isEmpty())
            inv.seller.ids.append(oneLine(id));
    for (const QString& id : s.values[BuyerId])
        if (!id.isEmpty())
            inv.buyer.ids.append(oneLine(id));

    // The amount payable, in CZK: ISDOC writes it in the local currency,
    // which must then be CZK; the European standard in the invoice's
    // currency, and it has no payable total in any other.
    inv.amountText = first(Payable);
    if (!s.payableSeen)
        return refuse(Problem::Missing, QStringLiteral("částka k úhradě"));
    const QString currency = (s.syntax == Syntax::Isdoc || s.payableCurrency.isEmpty())
                                 ? first(Currency).trimmed()
                                 : s.payableCurrency;
    if (!currency.isEmpty() && currency.compare(QStringLiteral("CZK"), Qt::CaseInsensitive) != 0)
        return refuse(Problem::Currency, shortened(currency));
    if (currency.isEmpty() && s.syntax != Syntax::Isdoc)
        return refuse(Problem::Missing, QStringLiteral("měna faktury"));
    bool tooLarge = false;
    const std::optional<qint64> amount = parseDecimal(inv.amountText, &inv.amountRounded, &tooLarge);
    if (!amount)
        return tooLarge ? refuse(Problem::AmountRange, QStringLiteral("částka k úhradě"), inv.amountText)
                        : refuse(Problem::BadAmount, QStringLiteral("částka k úhradě"), inv.amountText);
    inv.amount = *amount;

    const QString type = first(Type).trimmed();
    if (s.syntax == Syntax::Isdoc)
        inv.creditNote = type == u"2" || type == u"6";
    else
        inv.creditNote = s.creditNoteRoot || isCreditNoteCode(type);
    // A credit note lowers what is owed: its amount is stored below zero,
    // however its file writes the sign.
    if (inv.creditNote && inv.amount > 0)
        inv.amount = -inv.amount;

    // The earliest due date the file names.
    for (const QString& written : s.values[Due]) {
        if (written.isEmpty())
            continue;
        const QDate due = parseDate(written);
        if (!due.isValid())
            return refuse(Problem::BadDate, QStringLiteral("datum splatnosti"), written);
        if (!inv.dueGiven || due < inv.due)
            inv.due = due;
        inv.dueGiven = true;
    }
    if (!inv.dueGiven)
        inv.due = inv.issued;

    // The variable symbol: ISDOC's own; the European standard's payment
    // reference when it is a number of up to ten digits.
    const QString symbol = first(Symbol).trimmed();
    bool digits = !symbol.isEmpty() && symbol.size() <= 10;
    for (const QChar c : symbol)
        digits = digits && c >= u'0' && c <= u'9';
    if (digits)
        inv.variableSymbol = symbol;

    inv.text = oneLine(first(Note));
    if (inv.text.isEmpty())
        inv.text = oneLine(first(LineText));

    Outcome out;
    out.invoice = inv;
    return out;
}

Outcome readXml(QByteArrayView bytes) {
    XmlReader reader;
    reader.addData(bytes);
    return reader.finish();
}

} // namespace einvoice
