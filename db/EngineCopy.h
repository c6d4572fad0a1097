#pragma once
// Copies both books between the book file and a PostgreSQL database, each
// record under its own Id, in one transaction of the target. The source is
// only read. Before the transaction is kept, the copy is checked: each
// book's count, total and first and last Id on the target must equal those
// of the source and of the rows read; else nothing is kept.
//
// These calls open connections of their own; the program's connection may
// stay open meanwhile, as long as nothing writes through it.

#include "base/AppError.h"
#include "db/Engine.h"
#include "db/ServerAddress.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace enginecopy {

// Called every few hundred rows with the rows copied and the rows in all;
// returning false stops the copy and keeps nothing.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// The figures of one book.
struct Figures {
    qint64 count = 0;
    std::optional<qint64> total = 0; // none: beyond the program's range
    IdRange ids;
    bool operator==(const Figures& o) const {
        return count == o.count && total == o.total && ids.empty == o.ids.empty &&
               (ids.empty || (ids.first == o.ids.first && ids.last == o.ids.last));
    }
};

// A book as it was copied.
struct BookFigures {
    QString table;
    Figures figures;
};

struct Outcome {
    bool cancelled = false;
    QList<BookFigures> books; // empty when cancelled
};

// A move the program refuses or a check that failed, in Czech; the target
// is as it was.
class MoveError : public AppError {
public:
    using AppError::AppError;
};

// Copies the books (tables) of source into target. The target must hold no
// row of them (MoveError otherwise); books it lacks are made. Throws
// MoveError or DbError; the target then keeps nothing of the copy.
Outcome copyBooks(Engine& source, Engine& target, const QStringList& tables, const QString& sourceName,
                  const QString& targetName, const Progress& progress = {});

// The book file at file to the server's database. Throws DbError
// (CantConnect, NeedsPassword, ...) or MoveError.
Outcome fileToServer(const QString& file, const ServerAddress& server, const QStringList& tables,
                     const Progress& progress = {});

// The server's books to the file at file, which is written beside it under
// a temporary name and takes the place of file only once the check has
// passed. An existing file is replaced only when it is a book file whose
// books hold no record (MoveError otherwise).
Outcome serverToFile(const ServerAddress& server, const QString& file, const QStringList& tables,
                     const Progress& progress = {});

// The copied books' figures, a line each: "Došlé faktury: počet záznamů 3, ...".
QString summary(const Outcome& outcome);

// What a file holds, for a copy of the books to be written there.
enum class FileState {
    Missing,         // no file of that name
    EmptyBook,       // a database with no table but the books (and their sums), all without a record
    BookWithRecords, // a book file with records
    Other,           // something else: another database, another file, a folder
};
FileState fileState(const QString& file, const QStringList& tables);

} // namespace enginecopy
