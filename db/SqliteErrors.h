#pragma once
// The file engine's errors: SQLite's result codes and messages sorted into
// DbError's kinds, and what every one of its connections is set to. Only the
// file engine's own sources include this.

#include "db/DbError.h"

struct sqlite3;

namespace sqlite_errors {

// The error for a result code (primary or extended) and the engine's message.
DbError fromCode(int rc, const QString& message);
// The connection's last error (or the code's own text without a connection).
[[noreturn]] void throwError(sqlite3* db, int rc);

} // namespace sqlite_errors

namespace sqlite_connection {

// Set on every connection before its first statement: a double-quoted name
// that names no column is an error, never taken for a text (which would put
// column names where a book's values belong).
void configure(sqlite3* db);

} // namespace sqlite_connection
