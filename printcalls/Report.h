#pragma once
// The report commands' side of printing: the report data text, and the calls
// into the print module PM01, which is loaded by its full path from the
// program folder at its first use and stays loaded until the program ends.

#include "base/AppError.h"
#include "base/ReportPeriod.h"

#include <QDate>
#include <QString>

class Database;
struct TINI;

// The print module could not be loaded.
class EDLLLoadError : public AppError {
public:
    using AppError::AppError;
};

// The template of a report command by its tag (1 basic, 2 extended overview,
// 3 unpaid invoices), relative to the program folder; empty for another tag.
QString reportTemplateFile(int tag);

// The sixteen name and value pairs handed to the print module, joined by "|".
// Values go in as they are: one holding "|" shifts the pairs after it.
QString ReportDataText(const TINI& ini, const QString& heading);

// The print module's full path. It is always loaded by this path, never by
// bare name through the system's library search; a file that is no longer
// there counts as a module that cannot be loaded, even when an earlier call
// loaded it.
QString printModulePath(const QString& programDir);

// Runs a report through the print module: returns when the module's preview
// has closed. A missing template is reported and nothing is loaded; a module
// that cannot be loaded raises EDLLLoadError; one without the entry point is
// reported. The connection stays open.
// The module is told today's date by the program's clock first (an invalid
// date leaves it to the system's).
void RunReport(const QString& programDir, Database& connection, const QString& templatePath,
               const QString& heading, const QString& dataText, const QString& fourth,
               const QDate& today = QDate());

// The print module's version text into version; on failure a message is shown
// and version is left as it was.
void PrintModuleVersion(const QString& programDir, QString& version);

// The report commands: the template by tag, the data text from the settings
// and the book label (the heading), then RunReport.
void RunBookReport(const QString& programDir, const TINI& ini, const QString& heading, Database& connection,
                   int tag, const QDate& today = QDate());

// The fourth text of a report for a period: the date column and the first
// and last day, "Obdobi|Datum1|2026-01-01|2026-03-31". The module prints
// only the invoices whose date falls on those days or between them.
QString PeriodText(const PeriodChoice& choice);
// The overview the period dialog chose, for its period only.
void RunPeriodReport(const QString& programDir, const TINI& ini, const QString& heading, Database& connection,
                     const PeriodChoice& choice, const QDate& today = QDate());
