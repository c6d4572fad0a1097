#pragma once
// The server engine: the books in a PostgreSQL database, reached through
// libpq. It keeps the file engine's tables, columns, lengths and rules: the
// amounts are bigint ten-thousandths, the dates ISO text, the texts compared
// byte by byte ("C" collation) as the file engine compares them. The running
// total, count and unpaid figures are kept by the server's own triggers, the
// search's comparison runs inside the server (ICU lower case), and the long
// reads run as server cursors on a second connection of their own, so the
// grid goes on reading while a search or an export is under way.
//
// Statement text is written here; names enter it only through sql::identifier,
// values only as bound parameters.

#include "db/Engine.h"
#include "db/ServerAddress.h"

#include <QByteArray>
#include <QHash>
#include <QTimer>
#include <functional>
#include <memory>

struct pg_conn;
struct pg_result;

namespace pg {

// A result of libpq, cleared when it goes.
class Result {
public:
    Result() = default;
    explicit Result(pg_result* r) : r_(r) {}
    Result(Result&& other) noexcept : r_(std::exchange(other.r_, nullptr)) {}
    Result& operator=(Result&& other) noexcept;
    ~Result();
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    int rows() const;
    bool isNull(int row, int column) const;
    const char* raw(int row, int column, int* length) const;
    QString text(int row, int column) const;
    qint64 int64(int row, int column) const;

private:
    pg_result* r_ = nullptr;
};

// Bound values of one statement, as text.
class Params {
public:
    Params& add(const QString& text);
    Params& add(qint64 value);
    // UTF-8 text as it is.
    Params& add(const char* utf8, int length);
    Params& addNull();
    int size() const { return int(values_.size()); }
    const char* const* values() const { return pointers_.data(); }

private:
    std::vector<QByteArray> values_;
    std::vector<const char*> pointers_;
    std::vector<bool> null_;
};

// One connection: statements prepared once per text and kept.
class Connection {
public:
    // Connects; DbError of kind CantConnect or NeedsPassword naming the server.
    explicit Connection(const ServerAddress& address);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement with its values (prepared once, kept); throws DbError.
    Result run(const QString& sql, const Params& params = Params());
    // Runs statement text without values (several statements allowed).
    Result exec(const QString& statements);
    // Runs one statement with its values (not prepared), calling waiting
    // about every 50 ms while the server works on it, so that a window can
    // be painted during a long scan. Whatever waiting throws cancels the
    // statement and goes on to the caller.
    Result runWaiting(const QByteArray& sql, const Params& params, const std::function<void()>& waiting);
    // The result of a statement sent without waiting (PQsendQuery…), calling
    // waiting, when given, as runWaiting() does; throws DbError.
    Result receive(const std::function<void()>* waiting = nullptr);
    // Stops a statement sent without waiting and reads away what it sent.
    void abandon() noexcept;
    // Runs statements as one transaction: all of them or none.
    void execInTransaction(const QString& statements);
    // The result of a statement run by hand; throws DbError when it failed.
    Result take(pg_result* r);
    pg_conn* handle() const { return conn_; }
    // Called after the connection was made again (see run()).
    std::function<void()> reconnected;

private:
    // A connection the server dropped (a restart, the network) is made again
    // before the next statement; DbError::Kind::Disconnected while it cannot be.
    void ensureConnected();

    pg_conn* conn_ = nullptr;
    QString server_;
    QHash<QString, QByteArray> prepared_;
};

} // namespace pg

class PgEngine final : public Engine {
public:
    // Connects to the server's database; throws DbError (CantConnect,
    // NeedsPassword) with the server named.
    explicit PgEngine(const ServerAddress& address);
    ~PgEngine() override;
    PgEngine(const PgEngine&) = delete;
    PgEngine& operator=(const PgEngine&) = delete;

    const ServerAddress& address() const { return address_; }
    pg_conn* handle() const { return main_->handle(); }
    // The main connection after a statement on it succeeded: a dropped one
    // is made again first. Throws DbError.
    pg_conn* readyHandle();
    pg::Connection& connection() const { return *main_; }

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
    void watchChanges(std::function<void(const QString& table)> changed) override;

    // The long reads' connection and its read transaction, shared by the
    // cursors that live at one time (see PgEngine.cpp).
    class Reader;

private:
    bool hasSummary(const QString& table);
    // Whether the book's triggers and its index of unpaid invoices keep to
    // this version's rule of when an invoice is paid.
    bool unpaidRuleIsCurrent(const QString& table);
    Reader& reader();

    ServerAddress address_;
    std::unique_ptr<pg::Connection> main_;
    std::unique_ptr<Reader> reader_;
    QHash<QString, bool> hasSummary_;
    std::function<void(const QString&)> changed_;
    std::unique_ptr<QTimer> listener_;
};
