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
    bool hasTotal = false;
    Field totalColumn = Field::Celkem;
    QString totalLabel;

    // Throws ReportError with a Czech message naming the file (and the line).
    static ReportTemplate load(const QString& path);
    static ReportTemplate parse(const QByteArray& bytes, const QString& pathForMessages);
};

// The names a {placeholder} may use: the sixteen names of the report data
// text, "Partner" (Dodavatel or Odběratel by book) and "Nazev" (the report's name).
const QStringList& placeholderNames();

} // namespace pm01
