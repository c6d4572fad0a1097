#pragma once
// The open book: the connection, the current book's record set, the settings
// record and the clock, for the whole run. Opening the books (the file beside
// the program or the server the settings name) is one call; the invoice rules
// that the record set's handlers follow are the session's, and they answer
// with verdicts that the window shows. Nothing here shows a window.

#include "base/BookProfile.h"
#include "base/Clock.h"
#include "db/Database.h"
#include "session/Verdict.h"
#include "settings/BookSettings.h"
#include "settings/TINI.h"

#include <QString>
#include <functional>
#include <memory>

class RecordSet;
struct EInvoiceEntry;

class BookSession {
public:
    // dataDir (ending with the separator) holds the book file and the settings file.
    explicit BookSession(QString dataDir);
    ~BookSession();
    BookSession(const BookSession&) = delete;
    BookSession& operator=(const BookSession&) = delete;

    Database& connection() { return connection_; }
    RecordSet& records() { return *records_; }
    TINI& settings() { return ini_; }
    const TINI& settings() const { return ini_; }
    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }

    QString iniPath() const;
    // The book file: the data folder's, or the one opened for reading only.
    QString databasePath() const;
    // The book beside a program whose folder cannot be written, opened for
    // reading only instead of the data folder's (before open()).
    void useBookReadOnly(const QString& path);
    bool readOnly() const { return readOnly_; }
    // The book the settings' TypProstredi chooses, its table and its settings.
    const BookProfile& currentBook() const;
    QString bookTable() const { return currentBook().table; }
    settings::BookSettings currentBookSettings() const;

    // ---- Opening ----
    struct OpenCallbacks {
        // The server asks for a password: the prompt names the server and the
        // user; false when none was given.
        std::function<bool(const QString& prompt, QString& password)> password;
        // The server cannot be reached; the question says why, the details
        // are the server's own words. True: work with the book file this
        // time (the settings stay as they are).
        std::function<bool(const QString& question, const QString& details)> useFileInstead;
        // Runs a step that takes a while, with a window that says what goes on.
        std::function<void(const QString& text, const std::function<void()>& work)> withProgress;
    };
    struct OpenOutcome {
        bool opened = false;
        // Why not: the warning's caption and text; no text when the user
        // chose to stop.
        QString caption;
        QString text;
    };
    // Opens the books the settings name, refuses a book table another
    // program made without a column this one needs, makes the missing book
    // tables and brings those of an earlier version up to this one.
    OpenOutcome open(const OpenCallbacks& callbacks);
    // Opens the book file again after it was replaced (a restore). Throws AppError.
    void reopenFile(const OpenCallbacks& callbacks);

    // ---- The invoice rules of the record set ----
    // Before a new record: the book's next number when it numbers itself,
    // known before the record is. A refusal when it no longer fits, before
    // anything is typed into the record.
    Verdict beforeNewRecord();
    // A new record's defaults: the amount 0, the dates of issue and of due
    // today, and the number beforeNewRecord chose.
    void fillNewRecord();
    // Before a record is stored: the required values, the room in the book,
    // the question about a number another record has and the one about the
    // same invoice typed twice. On a server an automatic number the user
    // kept is taken at the store instead, under the book's lock, so that two
    // workstations never store the same one.
    StoreVerdicts checkStore();
    // The values of an e-invoice in the record being inserted (after
    // fillNewRecord): the partner, the text, the variable symbol, the amount
    // and the two dates. The number stays the book's.
    void fillFromEInvoice(const EInvoiceEntry& entry);
    // The numeric part of the current book's next invoice number.
    QString NextInvoiceNumber();

    // The server the settings name, with the password given in this run.
    ServerAddress serverAddress() const;
    // The password given in this run; the settings window's copy between
    // file and server asks for it and keeps it here.
    QString& serverPassword() { return serverPassword_; }

private:
    enum class ServerOpening { Opened, UseFile, Stop };
    ServerOpening openServer(const OpenCallbacks& callbacks);
    void completeBookTable(const QString& table, const OpenCallbacks& callbacks);

    QString dataDir_;
    QString bookPath_; // the book opened for reading only; the data folder's when empty
    bool readOnly_ = false;
    TINI ini_;
    Clock clock_;
    Database connection_;
    std::unique_ptr<RecordSet> records_;
    QString serverPassword_; // as typed in this run; never written anywhere
    QString autoNumber_;     // the automatic number the record being inserted was given
};
