#pragma once
// The two writers of a book: the delimited text file (tab or "|", Windows-1250)
// and the XML document (UTF-8).
//
// Both read the book through one forward-only cursor in Id order, which holds
// the connection while they run, and never hold the book in memory. Both write a
// temporary file beside the target and put it in place only when it is
// complete, so a failure or a cancel leaves an earlier file as it was.

#include "base/AppError.h"

#include <QString>
#include <functional>

class Database;
class QIODevice;

// A file the export could not create, write or put in place.
class ExportError : public AppError {
public:
    using AppError::AppError;
};

namespace export1 {

// Called now and then while writing: done and total are a rough position in
// the book (Id range), good for a progress bar. Returning false stops the export.
using Progress = std::function<bool(qint64 done, qint64 total)>;

enum class Result { Written, Cancelled };

struct DelimitedOptions {
    bool header = true;
    bool trailingSeparator = false;
    QChar separator = u'\t';
};

// The writers proper, on any device. Throw DbError when reading fails and
// ExportError when writing does.
Result writeDelimited(Database& db, const QString& table, QIODevice& out, const DelimitedOptions& options,
                      const Progress& progress = {});
Result writeXml(Database& db, const QString& table, QIODevice& out, const QString& rootName,
                const Progress& progress = {});

// The same into a file: written beside the target and renamed over it only
// when complete. On Cancelled or an exception nothing is left behind.
Result writeDelimitedFile(Database& db, const QString& table, const QString& fileName,
                          const DelimitedOptions& options, const Progress& progress = {});
Result writeXmlFile(Database& db, const QString& table, const QString& fileName, const QString& rootName,
                    const Progress& progress = {});

} // namespace export1
