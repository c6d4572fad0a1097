#pragma once
// A report template: our own small text format (see docs/report-templates.md).
// Loading checks everything that can be checked without the data, so a bad
// template is refused with a clear message before anything is laid out.

#include "printmodule/ReportError.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace pm01 {

// The columns of a book table that a report can show, in table order.
enum class Column : int {
    Cislo,
    Dodavatel_odberatel,
    Specifikace,
    VariabilniSymbol,
    Celkem,
    Datum1,
    Datum2,
    Datum3,
    Poznamka,
};
constexpr int kColumnCount = 9;

QString columnName(Column c);
// Matched without regard to letter case.
bool columnByName(const QString& name, Column* out);
bool isDateColumn(Column c);

enum class Align { Left, Right, Center };

struct ColumnSpec {
    Column field = Column::Cislo;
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
    Column totalColumn = Column::Celkem;
    QString totalLabel;

    // Throws ReportError with a Czech message naming the file (and the line).
    static ReportTemplate load(const QString& path);
    static ReportTemplate parse(const QByteArray& bytes, const QString& pathForMessages);
};

// The names a {placeholder} may use: the sixteen names of the report data
// text, "Partner" (Dodavatel or Odběratel by book) and "Nazev" (the report's name).
const QStringList& placeholderNames();

} // namespace pm01
