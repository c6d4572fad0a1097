#include "printmodule/ReportSource.h"

#include "printmodule/ReportError.h"

#include <cmath>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <vector>

namespace pm01 {

namespace {

// The engine's own words go behind the message box's "Podrobnosti" button.
ReportError cannotRead(const QString& engineMessage) {
    return ReportError(QStringLiteral("Data sestavy nelze načíst z databáze."), engineMessage);
}

// A line break typed into a field would break the table's lines.
QString oneLine(const char* p, int size) {
    if (!p)
        return QString();
    QString s = QString::fromUtf8(p, size);
    for (QChar& c : s)
        if (c.unicode() < 0x20)
            c = u' ';
    return s;
}

// ---- The book file ----

class FileRows final : public ReportRows {
public:
    FileRows(sqlite3* db, const QString& sql, const QList<QByteArray>& parameters) : db_(db) {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt_, nullptr) != SQLITE_OK) {
            const QString msg = message();
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            throw cannotRead(msg);
        }
        for (int i = 0; i < parameters.size(); ++i)
            sqlite3_bind_text(stmt_, i + 1, parameters[i].constData(), int(parameters[i].size()),
                              SQLITE_TRANSIENT);
    }
    ~FileRows() override { sqlite3_finalize(stmt_); }
    FileRows(const FileRows&) = delete;
    FileRows& operator=(const FileRows&) = delete;

    bool next() override {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw cannotRead(message());
    }
    qint64 number(int column) const override { return sqlite3_column_int64(stmt_, column); }
    double real(int column) const override { return sqlite3_column_double(stmt_, column); }
    bool beyond64(int column) const override {
        return sqlite3_column_type(stmt_, column) == SQLITE_FLOAT &&
               std::abs(sqlite3_column_double(stmt_, column)) >= 0x1p63;
    }
    QString text(int column) const override {
        return oneLine(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column)),
                       sqlite3_column_bytes(stmt_, column));
    }

private:
    QString message() const { return QString::fromUtf8(sqlite3_errmsg(db_)); }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class FileSource final : public ReportSource {
public:
    explicit FileSource(sqlite3* db) : db_(db) {}
    sql::Dialect dialect() const override { return sql::Dialect::Sqlite; }
    QString parameter(int n) const override { return QStringLiteral("?%1").arg(n); }
    QString realSum(const QString& column) const override { return QStringLiteral("total(%1)").arg(column); }
    std::unique_ptr<ReportRows> rows(const QString& sql, const QList<QByteArray>& parameters) override {
        return std::make_unique<FileRows>(db_, sql, parameters);
    }
    // A deferred transaction: the first statement takes the reader's lock
    // and keeps it to the end, so every statement between sees one state of
    // the file. Inside a transaction the program began, the report reads in it.
    void beginSnapshot() override {
        if (depth_++ > 0 || !sqlite3_get_autocommit(db_))
            return;
        if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
            --depth_;
            throw cannotRead(QString::fromUtf8(sqlite3_errmsg(db_)));
        }
        began_ = true;
    }
    void endSnapshot() override {
        if (depth_ == 0 || --depth_ > 0 || !began_)
            return;
        began_ = false;
        // Only read: ending it cannot lose anything.
        if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    qint64 changeStamp() override {
        FileRows version(db_, QStringLiteral("PRAGMA data_version"), {});
        return version.next() ? version.number(0) : 0;
    }

private:
    sqlite3* db_;
    int depth_ = 0;
    bool began_ = false;
};

// ---- The server ----

// The server's own words of a failure; without any, the connection was lost.
QString serverMessage(const char* text) {
    QString m = QString::fromUtf8(text).trimmed();
    if (m.isEmpty())
        m = QStringLiteral("spojení s databázovým serverem se přerušilo");
    return m;
}

// The rows come one at a time (libpq's single-row mode): the server sends
// them as the report reads them, and none is held beyond the current one.
class ServerRows final : public ReportRows {
public:
    ServerRows(PGconn* conn, const QString& sql, const QList<QByteArray>& parameters) : conn_(conn) {
        if (PQstatus(conn) != CONNECTION_OK)
            throw cannotRead(serverMessage(PQerrorMessage(conn)));
        const QByteArray utf8 = sql.toUtf8();
        std::vector<const char*> values;
        for (const QByteArray& p : parameters)
            values.push_back(p.constData());
        if (!PQsendQueryParams(conn, utf8.constData(), int(values.size()), nullptr, values.data(), nullptr,
                               nullptr, 0))
            throw cannotRead(serverMessage(PQerrorMessage(conn)));
        active_ = true;
        PQsetSingleRowMode(conn);
    }
    ~ServerRows() override {
        PQclear(row_);
        if (!active_)
            return;
        // Left before the last row (a failure while drawing): the server is
        // asked to stop sending and what is still on its way is read away,
        // so the connection is ready for the program's next statement.
        if (PGcancel* cancel = PQgetCancel(conn_)) {
            char error[256];
            PQcancel(cancel, error, sizeof error);
            PQfreeCancel(cancel);
        }
        while (PGresult* r = PQgetResult(conn_))
            PQclear(r);
    }
    ServerRows(const ServerRows&) = delete;
    ServerRows& operator=(const ServerRows&) = delete;

    bool next() override {
        PQclear(row_);
        row_ = nullptr;
        if (!active_)
            return false;
        PGresult* r = PQgetResult(conn_);
        const ExecStatusType status = r ? PQresultStatus(r) : PGRES_COMMAND_OK;
        if (status == PGRES_SINGLE_TUPLE) {
            row_ = r;
            return true;
        }
        const QString failure = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK
                                    ? QString()
                                    : serverMessage(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
        PQclear(r);
        while (PGresult* rest = PQgetResult(conn_))
            PQclear(rest);
        active_ = false;
        if (!failure.isEmpty())
            throw cannotRead(failure);
        return false;
    }
    qint64 number(int column) const override {
        return PQgetisnull(row_, 0, column) ? 0 : std::strtoll(PQgetvalue(row_, 0, column), nullptr, 10);
    }
    double real(int column) const override {
        return PQgetisnull(row_, 0, column) ? 0 : std::strtod(PQgetvalue(row_, 0, column), nullptr);
    }
    // The server keeps amounts as 64-bit integers: none lies beyond them.
    bool beyond64(int) const override { return false; }
    QString text(int column) const override {
        if (PQgetisnull(row_, 0, column))
            return QString();
        return oneLine(PQgetvalue(row_, 0, column), PQgetlength(row_, 0, column));
    }

private:
    PGconn* conn_;
    PGresult* row_ = nullptr;
    bool active_ = false;
};

class ServerSource final : public ReportSource {
public:
    explicit ServerSource(PGconn* conn) : conn_(conn) {}
    sql::Dialect dialect() const override { return sql::Dialect::Postgres; }
    QString parameter(int n) const override { return QStringLiteral("$%1").arg(n); }
    QString realSum(const QString& column) const override {
        return QStringLiteral("sum(%1)::float8").arg(column);
    }
    std::unique_ptr<ReportRows> rows(const QString& sql, const QList<QByteArray>& parameters) override {
        return std::make_unique<ServerRows>(conn_, sql, parameters);
    }
    void beginSnapshot() override {
        // Inside a transaction the program began, the report reads in it.
        if (depth_++ > 0 || PQtransactionStatus(conn_) != PQTRANS_IDLE)
            return;
        try {
            command("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        } catch (...) {
            --depth_;
            throw;
        }
        began_ = true;
    }
    void endSnapshot() override {
        if (depth_ == 0 || --depth_ > 0 || !began_)
            return;
        began_ = false;
        // Only read: a failed transaction is rolled back the same way.
        PQclear(PQexec(conn_, "ROLLBACK"));
    }
    bool longSnapshotBlocksWriters() const override { return false; }

private:
    void command(const char* sql) {
        PGresult* r = PQexec(conn_, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const QString failure =
            ok ? QString() : serverMessage(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
        PQclear(r);
        if (!ok)
            throw cannotRead(failure);
    }

    PGconn* conn_;
    int depth_ = 0;
    bool began_ = false;
};

} // namespace

std::shared_ptr<ReportSource> ReportSource::file(sqlite3* db) {
    return db ? std::make_shared<FileSource>(db) : nullptr;
}

std::shared_ptr<ReportSource> ReportSource::server(pg_conn* connection) {
    return connection ? std::make_shared<ServerSource>(connection) : nullptr;
}

} // namespace pm01
