#pragma once
// A report template: our own small text format (see docs/report-templates.md).
// Loading checks everything that can be checked without the data, so a bad
// template is refused with a clear message before anything is laid out.

#include "base/Fields.h"
#include "printmodule/ReportError.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace pm01 {

// The fields of a book table that a report can show: every field but the
// record's key (Id), with base's names, matched without regard to letter case.
bool isReportField(Field f);

enum class Align { Left, Right, Center };

struct ColumnSpec {
    Field field = Field::Cislo;
    // The computed column "DnyPoSplatnosti": the whole days an unpaid invoice
    // is past its due date on the day of printing; empty for the others.
    bool daysOverdue = false;
    QString caption;   // may hold {placeholders}
    double weight = 1; // share of the page width, relative to the other columns
    Align align = Align::Left;
};

struct ReportTemplate {
    QString name;  // the report's name, e.g. "Základní přehled"
    QString title; // the heading above the table; may hold {placeholders}
    bool landscape = false;
    double fontSize = 9;
    QList<ColumnSpec> columns;
    // "Filtr: neuhrazené": only the invoices without a payment date.
    bool unpaidOnly = false;
    // "Razeni: pole": the records in the order of that field, then of entry;
    // Id (the order of entry) by default.
    Field order = Field::Id;
    bool hasTotal = false;
    Field totalColumn = Field::Celkem;
    QString totalLabel;

    // Throws ReportError with a Czech message naming the file (and the line).
    static ReportTemplate load(const QString& path);
    static ReportTemplate parse(const QByteArray& bytes, const QString& pathForMessages);
};

// The names a {placeholder} may use: the sixteen names of the report data
// text, "Partner" (Dodavatel or Odběratel by book), "Nazev" (the report's
// name) and "Rozsah" ("za knihu", or "za období" in a report for a period).
const QStringList& placeholderNames();

} // namespace pm01
