#pragma once
// The export as the program runs it: the writers of Export1 with the progress
// the user sees.

#include "export/Export1.h"

#include <QString>

class QWidget;

namespace export1 {

// The progress the program shows: busy cursor at once, a progress bar with
// "Storno" once the work has taken a moment. Lives for one export (or one
// other long piece of work, whose text it shows).
class ProgressWindow {
public:
    explicit ProgressWindow(QWidget* parent, const QString& text = QStringLiteral("Export záznamů ..."));
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;
    Progress callback();

private:
    struct Impl;
    Impl* d_;
};

} // namespace export1

// Writes every record of the book table into a delimited text file in
// Windows-1250. Errors reach the general error report (ExportError, DbError).
void ExportDelimited(Database& db, const QString& table, bool header, bool trailingSeparator, QChar separator,
                     const QString& fileName, QWidget* parent = nullptr);

// Writes every record of the book table as an XML document. Reports its own
// failures ("XML dokument se nepodařilo vytvořit: ...") and throws nothing.
void ExportXml(Database& db, const QString& table, const QString& fileName, const QString& rootName,
               QWidget* parent = nullptr);
