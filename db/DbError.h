#pragma once
// A database error. What the user reads says in Czech what happened and what
// to do; the engine's own message is the error's details, which a message box
// shows only when asked (its "Podrobnosti" button), for support.
//
// The error speaks in kinds that mean the same whatever engine stands behind
// the connection: each engine sorts its own error codes into them (the file
// engine in db/SqliteEngine.cpp), and the Czech text is chosen by the kind.

#include "base/AppError.h"

class DbError : public AppError {
public:
    enum class Kind {
        // The program's own refusals, with its own Czech text.
        NotOpen,        // no book is open
        Held,           // a long read (search, export) holds the connection
        StatementInUse, // a shared statement is still lent out
        BookFull,       // the book holds the most records it may
        // The engine's failures.
        Busy,       // another program holds the book
        Full,       // no room left on the disk
        ReadOnly,   // the book may not be written
        DiskIo,     // reading or writing the file failed
        Corrupt,    // the file is damaged or no book at all
        CantOpen,   // the file cannot be opened
        NoMemory,   // the engine ran out of memory
        TooLong,    // a text longer than its column allows (column, limit)
        Required,   // a required column left empty (column)
        BadAmount,  // an amount that is no number or out of range
        Constraint, // another rule of the book refused the record
        TooBig,     // a value too large for the engine
        // The server's failures.
        CantConnect,   // the server cannot be reached or refused the connection (server)
        NeedsPassword, // the server asks for a password that nothing supplied (server)
        Disconnected,  // the connection to the server was lost
        Deleted,       // the record was deleted at another workstation since it was read
        Changed,       // the record was changed at another workstation since it was read
        Other,         // anything else: a general Czech sentence, the engine's text its details
    };

    // An error of the given kind. column and limit name what a TooLong or
    // Required error is about (the column's name as the book holds it); for
    // the server's kinds column names the server.
    DbError(Kind kind, const QString& engineMessage, const QString& column = QString(), int limit = 0);
    // One of the program's own refusals: the kind's Czech text (or the one
    // given), no engine message.
    static DbError refusal(Kind kind, const QString& czech = QString());
    // An error of a book on a database server: where the file engine's text
    // speaks of the book's file and the disk, the server's says what it
    // means there.
    static DbError onServer(Kind kind, const QString& engineMessage);

    Kind kind() const noexcept { return kind_; }
    const QString& engineMessage() const noexcept { return details(); }

    // The Czech sentence for an error of that kind.
    static QString userText(Kind kind, const QString& column = QString(), int limit = 0);

private:
    struct Composed {};
    DbError(Composed, Kind kind, const QString& message, const QString& engineMessage);

    Kind kind_;
};
