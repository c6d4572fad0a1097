#pragma once
// The file engine: a book file read and written through SQLite's C API. Every
// statement of the program is written here, in SQLite's dialect; names are
// joined into statements only through sql::identifier, values only as bound
// parameters.

#include "db/Engine.h"
#include "db/Statement.h"
#include "sql/SqlText.h"

struct sqlite3;

namespace sql {
// The key of an invoice number as the number index holds it: without the
// blanks around it (those of isNumberBlank) and compared without regard to
// the letter case of ASCII letters.
QString numberKey();
} // namespace sql

class SqliteEngine final : public Engine {
public:
    // Opens an existing database file. A file that is not a usable database
    // (empty, not SQLite, truncated, damaged) is refused with DbError and left
    // exactly as it was.
    // A lock that another connection holds is waited for this long before a
    // statement gives up with DbError::Kind::Busy (at opening too).
    static constexpr int kBusyTimeoutMs = 3000;

    // Read only: the file is never written through this connection, not even
    // the running sums an earlier version's book lacks.
    enum class Access { ReadWrite, ReadOnly };
    explicit SqliteEngine(const QString& path, Access access = Access::ReadWrite,
                          int busyTimeoutMs = kBusyTimeoutMs);
    ~SqliteEngine() override;
    SqliteEngine(const SqliteEngine&) = delete;
    SqliteEngine& operator=(const SqliteEngine&) = delete;

    // A database file written under a hidden name beside the file it becomes
    // (".<name>.<32 hex digits>.tmp", which isEmptyDatabaseTempName() knows,
    // so a start cleans up one that a kill left behind). Removed with its
    // journal unless kept.
    class TempFile {
    public:
        explicit TempFile(const QString& target);
        ~TempFile();
        TempFile(const TempFile&) = delete;
        TempFile& operator=(const TempFile&) = delete;
        const QString& path() const { return path_; }
        // Renamed into place meanwhile: nothing to remove.
        void keep() { keep_ = true; }
        // Whether this process writes the temporary file at path now.
        static bool inUse(const QString& path);

    private:
        QString path_;
        bool keep_ = false;
    };

    // Creates an empty database file at path (written beside it and renamed
    // into place, so no half-written file is ever left). False on any failure.
    static bool writeEmptyDatabase(const QString& path);
    // ".<name>.<32 hex digits>.tmp", and the same with "-journal".
    static bool isEmptyDatabaseTempName(const QString& fileName, const QString& databaseName);

    sqlite3* handle() const { return db_; }
    // A shared statement, lent for one use (see StatementCache).
    CachedStatement cached(const QString& sql) { return cache_.get(db_, sql); }

    QStringList userTables() override;
    bool createBookTable(const QString& table) override;
    bool completeBookTable(const QString& table) override;
    QList<ColumnFault> bookColumnFaults(const QString& table) override;
    std::optional<qint64> bookTotal(const QString& table) override;
    qint64 bookCount(const QString& table) override;
    UnpaidFigures unpaidFigures(const QString& table, const QDate& today) override;
    QString highestNumber(const QString& table) override;
    qint64 findNumber(const QString& table, const QString& number, qint64 except) override;
    qint64 findPayment(const QString& table, const QString& partner, const QString& variableSymbol,
                       qint64 amount, qint64 except) override;
    IdRange idRange(const QString& table) override;
    int readKeys(const QString& table, qint64 after, int limit, std::vector<qint64>& keys) override;
    int readLastKeys(const QString& table, int limit, std::vector<qint64>& keys) override;
    void readRows(const QString& table, qint64 first, qint64 last,
                  const std::function<bool(const RowView&)>& row) override;
    qint64 insertRecord(const QString& table, const RecordValues& values) override;
    qint64 insertNumbered(const QString& table, RecordValues& values,
                          const std::function<QString(const QString& highest)>& number) override;
    void updateRecord(const QString& table, qint64 id, const RecordValues& values,
                      const RecordValues* original = nullptr) override;
    bool deleteRecord(const QString& table, qint64 id) override;
    std::unique_ptr<BookAppender> appendRows(const QString& table) override;
    std::unique_ptr<BookLoader> loadBooks(const QStringList& tables) override;
    std::unique_ptr<BookCursor> readBook(const QString& table) override;
    std::unique_ptr<ScanCursor> scanColumn(const QString& table, Field field, qint64 after,
                                           ColumnPredicate& predicate) override;
    std::unique_ptr<ValueCursor> distinctValues(const QString& table, const QString& column) override;
    QStringList valuePage(const QString& table, const QString& column, const QString& first,
                          const QString& last, const QString& likePattern, int limit) override;
    void exec(const QString& statements) override;

private:
    // A book table's summary triggers: none (a table of another tool), the
    // earlier ones that let the total turn into a real, or the guarded ones.
    enum class SummaryTriggers { None, Earlier, Guarded };
    struct Summary {
        SummaryTriggers triggers = SummaryTriggers::None;
        bool running = false; // the summary row keeps the total and the count
    };
    // A book's count and its total, when that lies within the program's range.
    struct Summed {
        qint64 count = 0;
        std::optional<qint64> total;
    };
    SummaryTriggers summaryTriggersOf(const QString& table);
    // What keeps the book's total, checked against the table at first use.
    const Summary& summary(const QString& table);
    // The count and total of the rows where the condition holds (all rows
    // when it is empty); the total never leaves 64 bits on the way.
    Summed sumRows(const QString& table, const QString& where);
    Summed sumBook(const QString& table);
    // The two running sums of a book: its total (SouhrnKnih) and that of its
    // unpaid invoices (SouhrnNeuhrazenych).
    enum class Running { Total, Unpaid };
    // Sums the book, or its unpaid invoices, and puts the result into the
    // summary row where it can.
    Summed sumAgain(const QString& table, Running running);
    bool hasRunningUnpaid(const QString& table);
    // Runs the statements as one transaction: all of them or, when one
    // fails, none (the DbError is passed on).
    void execInTransaction(const QString& statements);

    sqlite3* db_ = nullptr;
    StatementCache cache_;
    QHash<QString, Summary> summaries_;
    QHash<QString, bool> hasRunningUnpaid_;
};
