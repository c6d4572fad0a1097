#pragma once
// Lays a report out on paged devices (the print preview, a printer, a PDF
// file): A4, the business details at the head of the first page, a running
// head on the others, column captions on every page, page numbers and the
// date of printing in the foot, and the grand total after the last record.
//
// The records are read from the book through the connection it is given
// (the book file's or the server's, see ReportSource.h),
// one forward scan per pass (a pass to count the pages, one to draw them),
// so memory does not grow with the book. The preview keeps what the counting
// pass found (ReportLayout) and draws a page alone from the row it begins at.
// Statements are finalised before a call returns: the connection stays open
// and usable.

#include "printmodule/ReportData.h"
#include "printmodule/ReportTemplate.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QLocale>
#include <QPageLayout>
#include <memory>

class QImage;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
struct sqlite3;

namespace pm01 {

class ReportSnapshot;
class ReportSource;

// A report laid out once, by the pass that counts the pages: where each page
// starts, so that any page can be drawn alone, in any order, at any size.
class ReportLayout {
public:
    int pageCount() const { return int(starts_.size()); }
    // The resolution the page breaks were measured at, in dots per inch.
    int resolution() const { return resolution_; }
    const QPageLayout& pageLayout() const { return page_; }

    // The state of the pass where a page begins: the rows before it in the
    // report's order, and their total (stripes follow from the row number).
    struct Start {
        qint64 row = 0;
        qint64 total = 0;
        bool totalOverflow = false;
    };

private:
    friend class ReportRenderer;
    QList<Start> starts_;
    qint64 rows_ = 0;
    qint64 stamp_ = 0;
    int resolution_ = 0;
    QPageLayout page_;
    QString widestAmount_, widestNumber_;
};

class ReportRenderer {
public:
    // period limits the report to the invoices whose date falls in it; the
    // day of printing is also the day the days overdue are counted to.
    ReportRenderer(std::shared_ptr<ReportSource> source, ReportTemplate tpl, ReportData data, QDate printedOn,
                   QLocale locale = QLocale(), ReportPeriod period = ReportPeriod());
    // The records from the book file's connection.
    ReportRenderer(sqlite3* db, ReportTemplate tpl, ReportData data, QDate printedOn,
                   QLocale locale = QLocale(), ReportPeriod period = ReportPeriod());

    // Checks that the book the data text names can be read. Throws ReportError.
    void check() const;

    // A4 in the template's orientation with the report's margins.
    QPageLayout pageLayout() const;
    // The report's name, for window titles and the document name.
    QString name() const { return tpl_.name; }
    // The heading above the table, placeholders filled in.
    QString title() const { return resolve(tpl_.title); }
    QString tableName() const;

    // Draws the whole report on device, through painter already begun on it.
    // Returns the number of pages. Throws ReportError.
    int render(QPagedPaintDevice& device, QPainter& painter) const;
    // Begins a painter on device and renders. Throws ReportError.
    int render(QPagedPaintDevice& device) const;
    // The same, for the report that layout was laid out from: throws
    // ReportError when the book file has changed since.
    int render(QPagedPaintDevice& device, const ReportLayout& layout) const;
    // Writes the report as a PDF file. Throws ReportError.
    int renderToPdf(const QString& path, int resolution = kResolution) const;

    // The resolution of the PDF file and of the preview, whose pages are the
    // same (a printer set to it prints them alike too).
    static constexpr int kResolution = 300;

    // Lays the report out at resolution on the template's page, without
    // drawing. Throws ReportError.
    ReportLayout layOut(int resolution = kResolution) const;
    // Draws one page of layout through painter, whose device has the
    // layout's resolution (logicalDpiY) and whose origin is the top left
    // corner of the page's printable area. Throws ReportError, also when
    // another program has stored into the book file since it was laid out.
    void renderPage(const ReportLayout& layout, int page, QPainter& painter) const;
    // One page of layout as an image zoom times the size of the page at the
    // layout's resolution: white paper, the margins included.
    QImage pageImage(const ReportLayout& layout, int page, double zoom) const;
    // Keeps the records a preview shows fixed while it is open, where that
    // holds up no other program (see ReportSource::longSnapshotBlocksWriters):
    // a snapshot for the returned object's life, or none. On the book file
    // renderPage checks that nothing changed instead.
    std::unique_ptr<ReportSnapshot> holdForPreview() const;
    // Throws ReportError when another program stored into the book file since layout.
    void checkUnchanged(const ReportLayout& layout) const;

    // {Name} placeholders replaced by the data text's values.
    QString resolve(const QString& text) const;
    // The line under the heading of a report for a period, "Období: 01.01.2026 –
    // 31.03.2026 (Datum vystavení)"; empty for the whole book.
    QString periodLine() const;

    // The report's forms, from base/Formats.h: "#,##0.00" in the locale's
    // separators, from ten-thousandths; a stored date ("YYYY-MM-DD", a time
    // may follow) as dd.MM.yyyy, other text unchanged.
    static QString formatAmount(qint64 tenThousandths, const QLocale& locale);
    static QString formatDate(const QString& iso);

private:
    class Pass;
    // Stand-ins as wide as the widest values of the book: an amount with as
    // many integer digits as the largest amount or the total (in eights,
    // grouped, signed when any is negative), and an invoice number as long as
    // the longest.
    struct Widest {
        QString amount;
        QString number;
    };
    Widest widestValues() const;
    // The report's statement, in its order: the last column is the key, so
    // that the order is total and a page's rows can be taken from the middle.
    QString selectSql() const;
    // The records the report prints: " FROM <table> WHERE ..." with its
    // parameters (the period's first day and the day after its last) from parameters().
    QString fromWhere() const;
    QList<QByteArray> parameters() const;

    std::shared_ptr<ReportSource> source_;
    ReportTemplate tpl_;
    ReportData data_;
    QDate printedOn_;
    QLocale locale_;
    ReportPeriod period_;
};

} // namespace pm01
