#pragma once
// Copies of a whole book file, made and put back with the engine's online
// backup on connections of their own: a copy is consistent even while the
// program keeps the book open, and never a byte copy of a live file.
//
// These calls open their own connections, so they may run on a thread other
// than the one that owns the program's connection.

#include "db/DbError.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace bookcopy {

// Called after each slice of the copy with the pages done and the pages in
// all; returning false stops the copy.
using Progress = std::function<bool(qint64 done, qint64 total)>;

enum class Result { Written, Cancelled };

// What copyBook does with a file already at target.
enum class Existing { Refuse, Replace };

// Copies the database file at source to target, which must not exist yet
// unless existing says to replace it. The copy is written to a temporary file
// beside target and renamed into place (over an earlier file in one step) once
// it is complete and on disk; on Cancelled or an exception nothing is left
// behind, an earlier file at target is as it was and source is only read.
// Throws DbError.
Result copyBook(const QString& source, const QString& target, const Progress& progress = {},
                Existing existing = Existing::Refuse);

// Whether the database file at path holds each of the named books with every
// column a book has, each of a kind that keeps its values (the check made
// before a book is opened). Throws DbError when the file cannot be read as a
// database (an empty file, another kind of file, a damaged one).
bool holdsBooks(const QString& path, const QStringList& tables);

// Whether this process is writing the temporary file at path now: a copy
// that copyBook makes on another thread.
bool writingTemporary(const QString& path);

// Replaces the contents of the database file at live with those of the copy, in
// one transaction of the engine: a failure or a crash leaves live as it was.
// The copy must pass the engine's whole integrity check first (every page,
// every index against its table), else DbError of the kind Corrupt. No connection to live may
// be open in the program meanwhile. Throws DbError.
void restoreBook(const QString& copy, const QString& live);

// The record count and the total (ten-thousandths) of one book of a file.
struct BookFigures {
    qint64 count = 0;
    qint64 total = 0;
};

// The figures of the named books of a database file, read without changing
// it; nullopt for a book the file does not hold. Throws DbError when the file
// cannot be read as a database.
QList<std::optional<BookFigures>> bookFigures(const QString& path, const QStringList& tables);

// Why a copy could not be made or put back, as the end of a Czech sentence
// ("na disku není dost místa"); the engine's own words stay in the error's details.
QString failureReason(const DbError& e);

} // namespace bookcopy
