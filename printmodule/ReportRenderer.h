#pragma once
// Lays a report out on paged devices (the print preview, a printer, a PDF
// file): A4, the business details at the head of the first page, a running
// head on the others, column captions on every page, page numbers and the
// date of printing in the foot, and the grand total after the last record.
//
// The records are read from the book through the connection it is given
// (the book file's or the server's, see ReportSource.h),
// one forward scan per pass (a pass to count the pages, one to draw them),
// so memory does not grow with the book. Statements are finalised before a
// call returns: the connection stays open and usable.

#include "printmodule/ReportData.h"
#include "printmodule/ReportTemplate.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QLocale>
#include <QPageLayout>
#include <memory>

class QPagedPaintDevice;
class QPainter;
struct sqlite3;

namespace pm01 {

class ReportSource;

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
    // Writes the report as a PDF file. Throws ReportError.
    int renderToPdf(const QString& path, int resolution = 300) const;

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
