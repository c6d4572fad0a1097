// An e-invoice chosen in "Soubor → Načíst e-fakturu…" until the editing
// window shows it painted, on a book of 100,000 records that numbers itself:
// an ISDOC file and a PDF that carries its CII. The anchors, in the same run:
// the XML read alone, and the empty editing window of "Nový záznam" from the
// same command's press to its paint. Each figure is the median of its runs.
//
// Usage: bench_einvoice [records]
// Needs a display (Xvfb is fine) or QT_QPA_PLATFORM=offscreen.

#include "BenchBook.h"
#include "app/Hlavni.h"
#include "base/Dialogy.h"
#include "db/RecordSet.h"
#include "editing/Editace_f.h"
#include "einvoice/EInvoice.h"
#include "einvoice/EInvoiceFile.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// Written from the format's description, as the suite's fixtures are.
const QByteArray kIsdoc = R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="http://isdoc.cz/namespace/2013" version="6.0.2">
  <DocumentType>1</DocumentType><ID>FV-2025-0117</ID><IssueDate>2025-03-04</IssueDate>
  <Note>Pronájem serveru, březen 2025</Note><LocalCurrencyCode>CZK</LocalCurrencyCode>
  <AccountingSupplierParty><Party><PartyIdentification><ID>12345678</ID></PartyIdentification>
    <PartyName><Name>Datacentrum Jih s.r.o.</Name></PartyName></Party></AccountingSupplierParty>
  <AccountingCustomerParty><Party><PartyIdentification><ID>87654321</ID></PartyIdentification>
    <PartyName><Name>Truhlářství Novák</Name></PartyName></Party></AccountingCustomerParty>
  <LegalMonetaryTotal><PayableAmount>12100.00</PayableAmount></LegalMonetaryTotal>
  <PaymentMeans><Payment><Details><PaymentDueDate>2025-03-18</PaymentDueDate>
    <VariableSymbol>2025117</VariableSymbol></Details></Payment></PaymentMeans>
</Invoice>
)";

const QByteArray kCii = R"(<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
    xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"
    xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100">
  <rsm:ExchangedDocument><ram:ID>2025-CII-9</ram:ID><ram:TypeCode>380</ram:TypeCode>
    <ram:IssueDateTime><udt:DateTimeString format="102">20250715</udt:DateTimeString></ram:IssueDateTime>
  </rsm:ExchangedDocument>
  <rsm:SupplyChainTradeTransaction>
    <ram:ApplicableHeaderTradeAgreement><ram:SellerTradeParty><ram:Name>Kancelářská technika v.o.s.</ram:Name>
    </ram:SellerTradeParty></ram:ApplicableHeaderTradeAgreement>
    <ram:ApplicableHeaderTradeSettlement><ram:PaymentReference>777</ram:PaymentReference>
      <ram:InvoiceCurrencyCode>CZK</ram:InvoiceCurrencyCode>
      <ram:SpecifiedTradeSettlementHeaderMonetarySummation><ram:DuePayableAmount>1500.55</ram:DuePayableAmount>
      </ram:SpecifiedTradeSettlementHeaderMonetarySummation></ram:ApplicableHeaderTradeSettlement>
  </rsm:SupplyChainTradeTransaction>
</rsm:CrossIndustryInvoice>
)";

// A one-page PDF with the XML attached as an embedded file.
QByteArray pdfWith(const QByteArray& xml) {
    QByteArray pdf = "%PDF-1.7\n";
    QList<qsizetype> at;
    const auto object = [&](const QByteArray& body) {
        at.append(pdf.size());
        pdf += QByteArray::number(at.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object(
        "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(factur-x.xml) 4 0 R] >> >> >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
    object("<< /Type /Filespec /F (factur-x.xml) /EF << /F 5 0 R >> >>");
    object("<< /Type /EmbeddedFile /Length " + QByteArray::number(xml.size()) + " >>\nstream\n" + xml +
           "\nendstream");
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 6\n0000000000 65535 f \n";
    for (const qsizetype o : at)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Counts the message boxes (none is expected: a box in a run would be in the
// time measured) and answers No where it can, so that nothing is stored.
class CountingPresenter : public dialogy::MessagePresenter {
public:
    int boxes = 0;
    dialogy::Button present(const dialogy::MessageRequest& request) override {
        ++boxes;
        return request.buttons.contains(dialogy::No) ? dialogy::No : request.defaultButton;
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// From the command's press until the editing window has painted itself;
// then the window is closed without storing anything.
double untilEditingWindow(QAction* action) {
    QElapsedTimer clock;
    double elapsed = -1;
    PaintWatch watch;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* window = qobject_cast<TEditace*>(QApplication::activeModalWidget());
        if (!window)
            return;
        if (!watch.painted) {
            window->installEventFilter(&watch);
            window->repaint();
            return;
        }
        if (elapsed < 0)
            elapsed = double(clock.nsecsElapsed()) / 1e6;
        window->removeEventFilter(&watch);
        poll.stop();
        // Storno drops the pending record without a question.
        window->Tl_StornoClick();
        if (window->isVisible())
            window->done(QDialog::Rejected);
    });
    poll.start();
    clock.start();
    action->trigger();
    poll.stop();
    return elapsed;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    const int records = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    makeBenchBook(folder + QStringLiteral("Ordovan.mdb"), records,
                  {QStringLiteral("Stavebniny Novák"), QStringLiteral("Účetní kancelář Dvořák")}, true);
    QFile ini(folder + QStringLiteral("Ordovan.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        qFatal("cannot write the settings");
    ini.write("[Nastaveni]\r\nAutoCislo_FD=1\r\nPrefix_FD=FD_\r\n");
    ini.close();
    const QByteArray pdf = pdfWith(kCii);
    for (const auto& [name, bytes] : {std::pair{"faktura.isdoc", kIsdoc}, std::pair{"faktura.pdf", pdf}}) {
        QFile f(folder + QLatin1String(name));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", name);
        f.write(bytes);
    }

    constexpr int kRuns = 21;
    std::vector<double> parse;
    std::vector<double> parsePdf;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        if (!einvoice::readXml(kIsdoc).invoice)
            qFatal("the ISDOC is refused");
        parse.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        if (!einvoice::read(pdf).invoice)
            qFatal("the PDF is refused");
        parsePdf.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    CountingPresenter presenter;
    THlavni w(folder);
    dialogy::setMessagePresenter(&presenter);
    if (!w.started())
        qFatal("the main window did not start");
    w.show();
    QString chosen;
    w.setEInvoiceOpenDialog([&](QWidget*) { return QStringList{chosen}; });
    QAction* load = w.findChild<QAction*>(QStringLiteral("Akce_NacistEFakturu"));
    QAction* fresh = w.findChild<QAction*>(QStringLiteral("Akce_Novy"));
    std::vector<double> empty, isdoc, inPdf;
    for (int i = 0; i < kRuns; ++i) {
        empty.push_back(untilEditingWindow(fresh));
        chosen = folder + QStringLiteral("faktura.isdoc");
        isdoc.push_back(untilEditingWindow(load));
        chosen = folder + QStringLiteral("faktura.pdf");
        inPdf.push_back(untilEditingWindow(load));
    }
    std::printf("book: %d records, median of %d runs\n", records, kRuns);
    std::printf("anchor: ISDOC read alone                         %8.3f ms\n", median(parse));
    std::printf("anchor: PDF with CII read alone                  %8.3f ms\n", median(parsePdf));
    std::printf("anchor: empty editing window (Nový záznam)       %8.3f ms\n", median(empty));
    std::printf("ISDOC chosen -> editing window painted           %8.3f ms\n", median(isdoc));
    std::printf("PDF with CII chosen -> editing window painted    %8.3f ms\n", median(inPdf));
    std::printf("message boxes during the runs: %d\n", presenter.boxes);
    std::printf("limit 100 ms: %s\n", std::max(median(isdoc), median(inPdf)) < 100 ? "met" : "NOT MET");
    return 0;
}
