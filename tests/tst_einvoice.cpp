// The e-invoice reader: each syntax and package it claims, from fixtures
// written from the formats' descriptions, and each refusal.

#define ORDOVAN_TEST_ZIP
#include "einvoice/EInvoice.h"
#include "einvoice/EInvoiceFile.h"
#include "support/EInvoiceFiles.h"
#include "support/TestFolder.h"

#include <QtTest>

using namespace einvoice;

namespace {

QByteArray fixture(const QString& name) {
    QFile f(qEnvironmentVariable("ORDOVAN_SOURCE_DIR") + QStringLiteral("/tests/fixtures/einvoice/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// A small ISDOC with the parts a refusal test changes.
QByteArray isdoc(const QByteArray& version, const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Invoice xmlns=\"http://isdoc.cz/namespace/2013\" "
           "version=\"" +
           version + "\">" + body + "</Invoice>";
}

const QByteArray kParties =
    "<AccountingSupplierParty><Party><PartyName><Name>Dodavatel</Name></PartyName></Party>"
    "</AccountingSupplierParty>";

QByteArray ubl(const QByteArray& currency, const QByteArray& amount) {
    return "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
           "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
           "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
           "<cbc:ID>1</cbc:ID><cbc:IssueDate>2025-01-02</cbc:IssueDate><cbc:DocumentCurrencyCode>" +
           currency +
           "</cbc:DocumentCurrencyCode><cbc:TaxCurrencyCode>CZK</cbc:TaxCurrencyCode>"
           "<cac:AccountingSupplierParty><cac:Party><cac:PartyName><cbc:Name>S</cbc:Name></cac:PartyName>"
           "</cac:Party></cac:AccountingSupplierParty>"
           "<cac:TaxTotal><cbc:TaxAmount currencyID=\"CZK\">210.00</cbc:TaxAmount></cac:TaxTotal>"
           "<cac:LegalMonetaryTotal><cbc:PayableAmount currencyID=\"" +
           currency + "\">" + amount + "</cbc:PayableAmount></cac:LegalMonetaryTotal></Invoice>";
}

} // namespace

class TestEInvoice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia)); }

    // Every syntax the reader claims, from its fixture: what a record takes of it.
    void fixtures_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("syntax");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("seller");
        QTest::addColumn<QString>("buyer");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QDate>("issued");
        QTest::addColumn<QDate>("due");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rounded");
        QTest::newRow("ISDOC 6.0.2 invoice")
            << "faktura-6.0.2.isdoc" << int(Syntax::Isdoc) << "FV-2025-0117"
            << "Datacentrum Jih s.r.o."
            << "Truhlářství Novák"
            << "2025117" << qint64(121000000) << QDate(2025, 3, 4) << QDate(2025, 3, 18)
            << "Pronájem serveru, březen 2025" << false;
        // The CZK amount of a foreign-currency invoice, the sign of a credit
        // note, no due date (the issue date), the first line's item for the text.
        QTest::newRow("ISDOC 6.0.1 credit note in EUR")
            << "dobropis-6.0.1.isdoc" << int(Syntax::Isdoc) << "D-88"
            << "Alpská Dřevařská a.s."
            << "Truhlářství Novák"
            << "" << qint64(-25050000) << QDate(2025, 4, 10) << QDate(2025, 4, 10) << "Vrácené řezivo"
            << false;
        // The registration name before the trade name; the extension's ID not taken for the number.
        QTest::newRow("UBL invoice") << "ubl-invoice.xml" << int(Syntax::Ubl) << "INV/2025/0042"
                                     << "Softwarový dům s.r.o."
                                     << "Truhlářství Novák"
                                     << "2025000042" << qint64(50500000) << QDate(2025, 5, 2)
                                     << QDate(2025, 5, 30) << "Licence na rok 2025" << false;
        // A payment reference that is no number gives no variable symbol.
        QTest::newRow("UBL credit note") << "ubl-creditnote.xml" << int(Syntax::Ubl) << "CN-7"
                                         << "Softwarový dům"
                                         << "Truhlářství Novák"
                                         << "" << qint64(-6050000) << QDate(2025, 6, 1) << QDate(2025, 6, 20)
                                         << "Sleva za výpadek" << false;
        QTest::newRow("CII invoice") << "cii-invoice.xml" << int(Syntax::Cii) << "2025-CII-9"
                                     << "Kancelářská technika v.o.s."
                                     << "Truhlářství Novák"
                                     << "0000777" << qint64(15005600) << QDate(2025, 7, 15)
                                     << QDate(2025, 7, 29) << "Servis tiskárny" << true;
    }
    void fixtures() {
        QFETCH(int, syntax);
        QFETCH(QString, number);
        QFETCH(QString, seller);
        QFETCH(QString, buyer);
        QFETCH(QString, symbol);
        QFETCH(qint64, amount);
        QFETCH(QDate, issued);
        QFETCH(QDate, due);
        QFETCH(QString, text);
        QFETCH(bool, rounded);
        QFETCH(QString, file);
        const QByteArray bytes = fixture(file);
        const Outcome out = read(bytes);
        QVERIFY2(out.invoice, qPrintable(refusalText(file, out.refusal)));
        const Invoice& inv = *out.invoice;
        QCOMPARE(int(inv.syntax), syntax);
        QCOMPARE(inv.package, Package::Xml);
        QCOMPARE(inv.number, number);
        QCOMPARE(inv.seller.name, seller);
        QCOMPARE(inv.buyer.name, buyer);
        QCOMPARE(inv.variableSymbol, symbol);
        QCOMPARE(inv.amount, amount);
        QCOMPARE(inv.creditNote, inv.amount < 0);
        QCOMPARE(inv.issued, issued);
        QCOMPARE(inv.due, due);
        QCOMPARE(inv.text, text);
        QCOMPARE(inv.amountRounded, rounded);
        QCOMPARE(inv.digest,
                 QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        // The outcome does not depend on how the bytes arrive: one at a time, or in odd pieces.
        for (const int piece : {1, 7, 1000, 4096}) {
            XmlReader reader;
            for (qsizetype at = 0; at < bytes.size(); at += piece)
                reader.addData(QByteArrayView(bytes).sliced(at, qMin<qsizetype>(piece, bytes.size() - at)));
            Outcome pieces = reader.finish();
            QVERIFY(pieces.invoice);
            pieces.invoice->digest = inv.digest;
            QCOMPARE(pieces, out);
        }
    }

    // Broken XML is refused alike however its bytes arrive. With a NUL in an
    // element's name and a byte that is no UTF-8 further on (found by the
    // fuzz target), the whole file was once "not an e-invoice" (the XML
    // reader decodes what it is handed before it parses) and the same file
    // in pieces "damaged".
    void brokenXmlInPieces() {
        QByteArray bytes = fixture(QStringLiteral("cii-invoice.xml"));
        bytes.insert(bytes.indexOf("ExchangedDocumentContext") + 9, '\0');
        // and, further on, a byte that is no UTF-8
        bytes[bytes.indexOf('>', 1300)] = '\x95';
        const Outcome whole = readXml(bytes);
        QVERIFY(!whole.invoice);
        for (const int piece : {1, 11, 500}) {
            XmlReader reader;
            for (qsizetype at = 0; at < bytes.size(); at += piece)
                reader.addData(QByteArrayView(bytes).sliced(at, qMin<qsizetype>(piece, bytes.size() - at)));
            QCOMPARE(reader.finish(), whole);
        }
    }

    void partiesNameTheCompany() {
        const Outcome out = read(fixture(QStringLiteral("faktura-6.0.2.isdoc")));
        QVERIFY(out.invoice);
        // By the IČ, by the DIČ, blanks aside; an empty IČ names nobody.
        QVERIFY(namesCompany(out.invoice->seller, QStringLiteral("12345678")));
        QVERIFY(namesCompany(out.invoice->seller, QStringLiteral(" 123 456 78")));
        QVERIFY(namesCompany(out.invoice->buyer, QStringLiteral("87654321")));
        QVERIFY(!namesCompany(out.invoice->seller, QStringLiteral("87654321")));
        QVERIFY(!namesCompany(out.invoice->seller, QString()));
        QVERIFY(!namesCompany(Party{QStringLiteral("X"), {QStringLiteral("CZ123456789")}},
                              QStringLiteral("12345678")));
        QVERIFY(namesCompany(Party{QStringLiteral("X"), {QStringLiteral("cz12345678")}},
                             QStringLiteral("12345678")));
    }

    void amounts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("amount"); // -1: refused
        QTest::addColumn<bool>("rounded");
        QTest::newRow("two decimals") << "1234.50" << qint64(12345000) << false;
        QTest::newRow("no decimals") << "12" << qint64(120000) << false;
        QTest::newRow("one decimal") << "0.5" << qint64(5000) << false;
        QTest::newRow("plus sign") << "+7.25" << qint64(72500) << false;
        QTest::newRow("minus sign") << "-7.25" << qint64(-72500) << false;
        QTest::newRow("half a heller up") << "0.005" << qint64(100) << true;
        QTest::newRow("less than half down") << "0.0049" << qint64(0) << true;
        QTest::newRow("negative half away") << "-0.015" << qint64(-200) << true;
        QTest::newRow("zeros after are no rounding") << "3.1000" << qint64(31000) << false;
        QTest::newRow("just a point") << "." << qint64(-1) << false;
        QTest::newRow("point first") << ".5" << qint64(5000) << false;
        QTest::newRow("comma") << "12,50" << qint64(-1) << false;
        QTest::newRow("blank inside") << "1 000" << qint64(-1) << false;
        QTest::newRow("exponent") << "1e3" << qint64(-1) << false;
        QTest::newRow("empty") << "" << qint64(-1) << false;
        QTest::newRow("largest") << "99999999.99" << qint64(999999999900) << false;
        QTest::newRow("beyond") << "100000000.00" << qint64(-1) << false;
        QTest::newRow("rounded beyond") << "99999999.995" << qint64(-1) << false;
        QTest::newRow("many digits") << "123456789012345678901234567890" << qint64(-1) << false;
    }
    void amounts() {
        QFETCH(bool, rounded);
        QFETCH(QString, text);
        QFETCH(qint64, amount);
        bool wasRounded = false;
        const std::optional<qint64> got = parseDecimal(text, &wasRounded);
        QCOMPARE(got.value_or(-1), amount);
        if (got) {
            QCOMPARE(wasRounded, rounded);
            // What is read prints back as the same amount.
            QCOMPARE(parseDecimal(decimalText(*got)), got);
        }
    }

    // Each refusal names the file and says why, in Czech.
    void refusals_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("problem");
        QTest::addColumn<QString>("words");
        const QByteArray dates = "<ID>1</ID><IssueDate>2025-01-02</IssueDate>";
        const QByteArray payable =
            "<LegalMonetaryTotal><PayableAmount>10.00</PayableAmount></LegalMonetaryTotal>";
        QTest::newRow("plain text") << QByteArray("Faktura č. 1\n") << int(Problem::NotEInvoice)
                                    << "není e-faktura";
        QTest::newRow("other XML") << QByteArray("<html><body/></html>") << int(Problem::NotEInvoice)
                                   << "není e-faktura";
        QTest::newRow("ISDOC 5") << QByteArray("<Invoice xmlns=\"http://isdoc.cz/namespace/invoice\" "
                                               "version=\"5.3.1\"/>")
                                 << int(Problem::Version) << "ve verzi ISDOC 5.3.1";
        QTest::newRow("ISDOC 6.1") << isdoc("6.1.0", dates + kParties + payable) << int(Problem::Version)
                                   << "ve verzi ISDOC 6.1.0";
        QTest::newRow("UBL 3")
            << QByteArray("<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
                          "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:"
                          "CommonBasicComponents-2\"><cbc:UBLVersionID>3.0</cbc:UBLVersionID>"
                          "</Invoice>")
            << int(Problem::Version) << "UBL 3.0";
        QTest::newRow("no number") << isdoc("6.0.2", "<IssueDate>2025-01-02</IssueDate>" + kParties + payable)
                                   << int(Problem::Missing) << "chybí povinný údaj: číslo faktury";
        QTest::newRow("no issue date") << isdoc("6.0.2", "<ID>1</ID>" + kParties + payable)
                                       << int(Problem::Missing) << "datum vystavení";
        QTest::newRow("no seller") << isdoc("6.0.2", dates + payable) << int(Problem::Missing)
                                   << "název dodavatele";
        QTest::newRow("no amount") << isdoc("6.0.2", dates + kParties) << int(Problem::Missing)
                                   << "částka k úhradě";
        QTest::newRow("amount in words")
            << isdoc(
                   "6.0.2",
                   dates + kParties +
                       "<LegalMonetaryTotal><PayableAmount>deset korun</PayableAmount></LegalMonetaryTotal>")
            << int(Problem::BadAmount) << "není částka k úhradě číslo: „deset korun“";
        QTest::newRow("empty amount")
            << isdoc("6.0.2", dates + kParties + "<LegalMonetaryTotal><PayableAmount/></LegalMonetaryTotal>")
            << int(Problem::BadAmount) << "není částka k úhradě číslo";
        QTest::newRow("amount too large")
            << isdoc("6.0.2",
                     dates + kParties +
                         "<LegalMonetaryTotal><PayableAmount>1e99</PayableAmount></LegalMonetaryTotal>")
            << int(Problem::BadAmount) << "„1e99“";
        QTest::newRow("no such day") << isdoc("6.0.2", "<ID>1</ID><IssueDate>2025-02-30</IssueDate>" +
                                                           kParties + payable)
                                     << int(Problem::BadDate)
                                     << "není datum vystavení platné datum: „2025-02-30“";
        QTest::newRow("ISDOC in euros")
            << isdoc("6.0.2", dates + "<LocalCurrencyCode>EUR</LocalCurrencyCode>" + kParties + payable)
            << int(Problem::Currency) << "je v měně EUR";
        // The European standard gives only the tax in CZK, not a payable total.
        QTest::newRow("UBL in euros") << ubl("EUR", "100.00") << int(Problem::Currency) << "je v měně EUR";
        QTest::newRow("cut off") << isdoc("6.0.2", dates).left(120) << int(Problem::Damaged)
                                 << "nelze přečíst";
        QTest::newRow("PDF without attachment")
            << testfiles::pdfWithAttachments({}) << int(Problem::NotEInvoice) << "PDF nenese e-fakturu";
        QTest::newRow("broken PDF") << QByteArray("%PDF-1.7\ngarbage") << int(Problem::Damaged)
                                    << "PDF je poškozené";
        QTest::newRow("zip without ISDOC")
            << testfiles::zipOf({{QStringLiteral("faktura.pdf"), QByteArray("%PDF-1.7")}})
            << int(Problem::NotEInvoice) << "neobsahuje soubor ISDOC";
        QTest::newRow("broken zip") << QByteArray("PK\x03\x04garbage", 11) << int(Problem::Damaged)
                                    << "archiv ZIP je poškozený";
    }
    void refusals() {
        QFETCH(int, problem);
        QFETCH(QString, words);
        QFETCH(QByteArray, bytes);
        const Outcome out = read(bytes);
        QVERIFY(!out.invoice);
        QCOMPARE(int(out.refusal.problem), problem);
        const QString text = refusalText(QStringLiteral("doklad.xml"), out.refusal);
        QVERIFY2(text.contains(QStringLiteral("„doklad.xml“")), qPrintable(text));
        QVERIFY2(text.contains(words), qPrintable(text));
    }

    void ublInCzk() {
        const Outcome out = read(ubl("CZK", "100.00"));
        QVERIFY(out.invoice);
        QCOMPARE(out.invoice->amount, qint64(1000000));
        QVERIFY(!out.invoice->dueGiven);
    }

    // An ISDOCX: the ISDOC beside its PDF; with several, the manifest's choice.
    void isdocx() {
        const QByteArray invoice = fixture(QStringLiteral("faktura-6.0.2.isdoc"));
        const QByteArray credit = fixture(QStringLiteral("dobropis-6.0.1.isdoc"));
        const QByteArray one =
            testfiles::zipOf({{QStringLiteral("manifest.xml"), testfiles::isdocxManifest("f.isdoc")},
                              {QStringLiteral("f.isdoc"), invoice},
                              {QStringLiteral("f.pdf"), testfiles::pdfWithAttachments({})}});
        Outcome out = read(one);
        QVERIFY2(out.invoice, qPrintable(refusalText("f.isdocx", out.refusal)));
        QCOMPARE(out.invoice->package, Package::Isdocx);
        QCOMPARE(out.invoice->number, QStringLiteral("FV-2025-0117"));
        QCOMPARE(out.invoice->digest,
                 QString::fromLatin1(QCryptographicHash::hash(one, QCryptographicHash::Sha256).toHex()));

        const QByteArray two =
            testfiles::zipOf({{QStringLiteral("a.isdoc"), invoice},
                              {QStringLiteral("b.isdoc"), credit},
                              {QStringLiteral("manifest.xml"), testfiles::isdocxManifest("b.isdoc")}});
        out = read(two);
        QVERIFY(out.invoice);
        QCOMPARE(out.invoice->number, QStringLiteral("D-88"));
        const QByteArray unnamed =
            testfiles::zipOf({{QStringLiteral("a.isdoc"), invoice}, {QStringLiteral("b.isdoc"), credit}});
        out = read(unnamed);
        QVERIFY(!out.invoice);
        QCOMPARE(out.refusal.problem, Problem::NotEInvoice);
    }

    // A PDF/A-3 invoice with its CII, a PDF with an ISDOC attachment; an
    // attachment that is no e-invoice is passed over.
    void pdfAttachments_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("syntax");
        QTest::newRow("CII") << "factur-x.xml"
                             << "cii-invoice.xml" << int(Syntax::Cii);
        QTest::newRow("ISDOC") << "faktura.isdoc"
                               << "faktura-6.0.2.isdoc" << int(Syntax::Isdoc);
        QTest::newRow("UBL") << "invoice.xml"
                             << "ubl-invoice.xml" << int(Syntax::Ubl);
    }
    void pdfAttachments() {
        QFETCH(QString, source);
        QFETCH(int, syntax);
        QFETCH(QString, name);
        const QByteArray xml = fixture(source);
        const QByteArray pdf = testfiles::pdfWithAttachments(
            {{QStringLiteral("notes.xml"), QByteArray("<notes>nic</notes>")}, {name, xml}});
        const Outcome out = read(pdf);
        QVERIFY2(out.invoice, qPrintable(refusalText(name, out.refusal)));
        QCOMPARE(out.invoice->package, Package::Pdf);
        QCOMPARE(int(out.invoice->syntax), syntax);
        Outcome plain = readXml(xml);
        plain.invoice->package = Package::Pdf;
        plain.invoice->digest = out.invoice->digest;
        QCOMPARE(out, plain);
        // An attached e-invoice of a version the program does not read is named as such.
        const Outcome old = read(testfiles::pdfWithAttachments(
            {{name, QByteArray("<Invoice xmlns=\"http://isdoc.cz/namespace/invoice\" version=\"5.2\"/>")}}));
        QCOMPARE(old.refusal.problem, Problem::Version);
    }

    void files() {
        TestFolder folder;
        const QString big = folder.file(QStringLiteral("big.isdoc"));
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(kMaxFileSize + 1));
        f.close();
        QCOMPARE(readFile(big).refusal.problem, Problem::TooLarge);
        QCOMPARE(readFile(folder.file(QStringLiteral("none.isdoc"))).refusal.problem, Problem::Unreadable);
    }
};

QTEST_GUILESS_MAIN(TestEInvoice)
#include "tst_einvoice.moc"
