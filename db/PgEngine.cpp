#include "db/PgEngine.h"

#include "base/Formats.h"
#include "base/TextRoutines.h"
#include "sql/SqlText.h"

#include <QDate>
#include <charconv>
#include <cstring>
#include <exception>
#include <libpq-fe.h>
#include <optional>
#include <poll.h>

// ---- Errors ----

namespace {

QString trimmedMessage(const char* message) {
    return QString::fromUtf8(message).trimmed();
}

// The server's failure sorted into the program's kinds: SQLSTATE first, then
// the rule's name for a refused record (the checks are named "<column>_delka"
// and "Celkem_rozsah" in bookTableDefinition()).
DbError errorOf(PGconn* conn, const PGresult* r) {
    using Kind = DbError::Kind;
    // The server's own sentence, without its severity in front.
    const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString message = trimmedMessage(primary ? primary
                                           : r     ? PQresultErrorMessage(r)
                                                   : PQerrorMessage(conn));
    if (PQstatus(conn) != CONNECTION_OK)
        return DbError(Kind::Disconnected, message);
    const QByteArray state = r ? QByteArray(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QByteArray();
    const auto field = [r](int code) { return QString::fromUtf8(r ? PQresultErrorField(r, code) : nullptr); };
    if (state == "23502")
        return DbError(Kind::Required, message, field(PG_DIAG_COLUMN_NAME));
    if (state == "23514") {
        const QString rule = field(PG_DIAG_CONSTRAINT_NAME);
        Field f;
        if (rule.endsWith(QLatin1String("_delka")) && fieldByName(rule.chopped(6), &f))
            return DbError(Kind::TooLong, message, fieldName(f), fieldMaxLength(f));
        if (rule == QLatin1String("Celkem_rozsah"))
            return DbError(Kind::BadAmount, message);
        return DbError(Kind::Constraint, message);
    }
    if (state.startsWith("23"))
        return DbError(Kind::Constraint, message);
    if (state == "22003" || state == "22P02")
        return DbError(Kind::BadAmount, message);
    if (state == "22001" || state == "54000")
        return DbError(Kind::TooBig, message);
    if (state == "40001" || state == "40P01" || state == "55P03" || state == "55006")
        return DbError::onServer(Kind::Busy, message);
    if (state == "53100")
        return DbError::onServer(Kind::Full, message);
    if (state == "53200")
        return DbError::onServer(Kind::NoMemory, message);
    if (state == "25006" || state == "42501")
        return DbError::onServer(Kind::ReadOnly, message);
    if (state.startsWith("08") || state.startsWith("57P"))
        return DbError(Kind::Disconnected, message);
    if (state == "XX001" || state == "XX002")
        return DbError::onServer(Kind::Corrupt, message);
    return DbError(Kind::Other, message);
}

qint64 parseInt64(const char* text, int length) {
    qint64 v = 0;
    std::from_chars(text, text + length, v);
    return v;
}

} // namespace

namespace pg {

Result& Result::operator=(Result&& other) noexcept {
    if (this != &other) {
        PQclear(r_);
        r_ = std::exchange(other.r_, nullptr);
    }
    return *this;
}

Result::~Result() {
    PQclear(r_);
}

int Result::rows() const {
    return r_ ? PQntuples(r_) : 0;
}

bool Result::isNull(int row, int column) const {
    return PQgetisnull(r_, row, column) != 0;
}

const char* Result::raw(int row, int column, int* length) const {
    *length = PQgetlength(r_, row, column);
    return PQgetvalue(r_, row, column);
}

QString Result::text(int row, int column) const {
    if (isNull(row, column))
        return QString();
    return QString::fromUtf8(PQgetvalue(r_, row, column), PQgetlength(r_, row, column));
}

qint64 Result::int64(int row, int column) const {
    return parseInt64(PQgetvalue(r_, row, column), PQgetlength(r_, row, column));
}

// A QByteArray keeps its bytes where they are when the vector moves it, so
// the pointers taken stay valid as values are added.
Params& Params::add(const QString& text) {
    values_.push_back(text.toUtf8());
    null_.push_back(false);
    pointers_.push_back(values_.back().constData());
    return *this;
}

Params& Params::add(const char* utf8, int length) {
    values_.emplace_back(utf8, length);
    null_.push_back(false);
    pointers_.push_back(values_.back().constData());
    return *this;
}

Params& Params::add(qint64 value) {
    return add(QString::number(value));
}

Params& Params::addNull() {
    values_.emplace_back();
    null_.push_back(true);
    pointers_.push_back(nullptr);
    return *this;
}

Connection::Connection(const ServerAddress& address) : server_(address.describe()) {
    const QByteArray host = address.host.toUtf8();
    const QByteArray port = QByteArray::number(address.port);
    const QByteArray database = address.database.toUtf8();
    const QByteArray user = address.user.toUtf8();
    const QByteArray password = address.password.toUtf8();
    std::vector<const char*> keys;
    std::vector<const char*> values;
    const auto set = [&](const char* key, const QByteArray& value) {
        if (!value.isEmpty()) {
            keys.push_back(key);
            values.push_back(value.constData());
        }
    };
    set("host", host);
    set("port", port);
    set("dbname", database);
    set("user", user);
    set("password", password);
    set("application_name", QByteArrayLiteral("Ordovan"));
    set("client_encoding", QByteArrayLiteral("UTF8"));
    // A server that does not answer is given up on after this many seconds.
    set("connect_timeout", QByteArrayLiteral("10"));
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(keys.data(), values.data(), 0);
    if (PQstatus(conn_) != CONNECTION_OK) {
        const bool needsPassword = PQconnectionNeedsPassword(conn_) != 0;
        const QString message = trimmedMessage(PQerrorMessage(conn_));
        PQfinish(conn_);
        conn_ = nullptr;
        throw DbError(needsPassword ? DbError::Kind::NeedsPassword : DbError::Kind::CantConnect, message,
                      server_);
    }
    // Notices (a table that already exists, ...) are not the user's business.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
}

Connection::~Connection() {
    PQfinish(conn_);
}

Result Connection::take(PGresult* r) {
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return Result(r);
    const DbError error = errorOf(conn_, r);
    PQclear(r);
    // A statement prepared on a connection that was lost is gone with it.
    if (error.kind() == DbError::Kind::Disconnected)
        prepared_.clear();
    throw error;
}

void Connection::ensureConnected() {
    if (PQstatus(conn_) == CONNECTION_OK)
        return;
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK)
        throw DbError(DbError::Kind::Disconnected, trimmedMessage(PQerrorMessage(conn_)));
    // The server forgot this connection's statements with it.
    prepared_.clear();
    if (reconnected)
        reconnected();
}

Result Connection::run(const QString& sql, const Params& params) {
    ensureConnected();
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
        const QByteArray name = "s" + QByteArray::number(prepared_.size() + 1);
        take(PQprepare(conn_, name.constData(), sql.toUtf8().constData(), 0, nullptr));
        it = prepared_.insert(sql, name);
    }
    return take(PQexecPrepared(conn_, it->constData(), params.size(), params.values(), nullptr, nullptr, 0));
}

Result Connection::runWaiting(const QByteArray& sql, const Params& params,
                              const std::function<void()>& waiting) {
    ensureConnected();
    if (!PQsendQueryParams(conn_, sql.constData(), params.size(), nullptr, params.values(), nullptr, nullptr,
                           0))
        return take(nullptr);
    return receive(&waiting);
}

Result Connection::receive(const std::function<void()>* waiting) {
    if (waiting) {
        try {
            while (PQconsumeInput(conn_) && PQisBusy(conn_)) {
                pollfd socket{PQsocket(conn_), POLLIN, 0};
                ::poll(&socket, 1, 50);
                (*waiting)();
            }
        } catch (...) {
            abandon();
            throw;
        }
    }
    // One statement gives one result; a lost connection gives none.
    PGresult* last = nullptr;
    while (PGresult* r = PQgetResult(conn_)) {
        PQclear(last);
        last = r;
    }
    return take(last);
}

void Connection::abandon() noexcept {
    if (PGcancel* cancel = PQgetCancel(conn_)) {
        char error[256];
        PQcancel(cancel, error, sizeof error);
        PQfreeCancel(cancel);
    }
    while (PGresult* r = PQgetResult(conn_))
        PQclear(r);
}

Result Connection::exec(const QString& statements) {
    ensureConnected();
    return take(PQexec(conn_, statements.toUtf8().constData()));
}

void Connection::execInTransaction(const QString& statements) {
    exec(QStringLiteral("BEGIN"));
    try {
        exec(statements);
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        PQclear(PQexec(conn_, "ROLLBACK"));
        throw;
    }
}

} // namespace pg

// ---- Statement text ----

namespace {

using pg::Params;
using pg::Result;

constexpr const char* kTotalsTable = "SouhrnKnih";
constexpr const char* kUnpaidTable = "SouhrnNeuhrazenych";
// Lower case by Unicode's rules, whatever the database's own locale is.
constexpr const char* kFold = "\"und-x-icu\"";

QString name(const char* n) {
    return sql::identifier(QLatin1String(n));
}

QString column(Field f) {
    return sql::identifier(fieldName(f));
}

const QString& columnList() {
    static const QString list = [] {
        QStringList names;
        for (int i = 0; i < kFieldCount; ++i)
            names.append(column(static_cast<Field>(i)));
        return names.join(QStringLiteral(", "));
    }();
    return list;
}

// Whether a row (NEW., OLD. or the table's own) is an unpaid invoice: its
// payment date holds no valid date (base/Payment.h).
QString unpaid(const char* row = "") {
    return sql::unpaid(sql::Dialect::Postgres, QLatin1String(row));
}

QString folded(const QString& expression) {
    return QStringLiteral("lower((%1) COLLATE %2)").arg(expression, QLatin1String(kFold));
}

// The invoice number as the number index holds it: without the blanks of
// isNumberBlank around it, in lower case.
QString numberKey() {
    return folded(QStringLiteral("btrim(\"Cislo\", E' \\t\\n\\r\u00A0')"));
}

// An amount's plain form (formats::amountPlain) written by the server, the
// decimal point given as the parameter point.
QString amountPlain(const QString& point) {
    return QStringLiteral(
               "(CASE WHEN \"Celkem\" < 0 THEN '-' ELSE '' END || (abs(\"Celkem\") / 10000)::text || "
               "CASE WHEN abs(\"Celkem\") % 10000 = 0 THEN '' ELSE %1 || "
               "rtrim(lpad((abs(\"Celkem\") % 10000)::text, 4, '0'), '0') END)")
        .arg(point);
}

// The body of the function the book tables' triggers call, once a
// statement: it adds what the statement changed to the running sums, and
// tells the other workstations that the book has changed. Once a statement,
// not once a row: a row's update of the same summary row again and again in
// one transaction would leave a chain of versions that every next update walks.
QString triggerFunctionBody() {
    const QString totals = name(kTotalsTable);
    const QString open = name(kUnpaidTable);
    const QString sums = QStringLiteral(
        "SELECT coalesce(sum(\"Celkem\"), 0), count(*), coalesce(sum(\"Celkem\") FILTER (WHERE %1), 0), "
        "count(*) FILTER (WHERE %1) INTO s, n, us, un FROM %2;\n");
    return QStringLiteral("\n"
                          "DECLARE s numeric := 0; n bigint := 0; us numeric := 0; un bigint := 0;\n"
                          "  ds numeric := 0; dn bigint := 0; dus numeric := 0; dun bigint := 0;\n"
                          "BEGIN\n"
                          "  IF TG_OP <> 'DELETE' THEN\n    ") +
           sums.arg(unpaid(), QStringLiteral("new_rows")) +
           QStringLiteral("    ds := s; dn := n; dus := us; dun := un;\n"
                          "  END IF;\n"
                          "  IF TG_OP <> 'INSERT' THEN\n    ") +
           sums.arg(unpaid(), QStringLiteral("old_rows")) +
           QStringLiteral("    ds := ds - s; dn := dn - n; dus := dus - us; dun := dun - un;\n"
                          "  END IF;\n"
                          "  IF ds <> 0 OR dn <> 0 THEN\n"
                          "    UPDATE %1 SET \"Celkem\" = \"Celkem\" + ds, \"Pocet\" = \"Pocet\" + dn "
                          "WHERE \"TableName\" = TG_TABLE_NAME;\n"
                          "  END IF;\n"
                          "  IF dus <> 0 OR dun <> 0 THEN\n"
                          "    UPDATE %2 SET \"Celkem\" = \"Celkem\" + dus, \"Pocet\" = \"Pocet\" + dun "
                          "WHERE \"TableName\" = TG_TABLE_NAME;\n"
                          "  END IF;\n"
                          "  PERFORM pg_notify('ordovan', TG_TABLE_NAME);\n"
                          "  RETURN NULL;\n"
                          "END ")
               .arg(totals, open);
}

// The variable symbol and the amount, for the same invoice typed twice.
QString paymentIndex(const QString& t) {
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (\"VariabilniSymbol\", \"Celkem\") WHERE "
                          "\"VariabilniSymbol\" <> '';\n")
        .arg(sql::identifier(t + QStringLiteral("_Platba")), sql::identifier(t));
}

// The running sums' tables and the triggers' function, made or brought to
// this version's rules.
QString triggerFunction() {
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\"TableName\" text PRIMARY KEY, "
                          "\"Celkem\" bigint NOT NULL, \"Pocet\" bigint NOT NULL);\n")
               .arg(name(kTotalsTable)) +
           QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\"TableName\" text PRIMARY KEY, "
                          "\"Celkem\" bigint NOT NULL, \"Pocet\" bigint NOT NULL);\n")
               .arg(name(kUnpaidTable)) +
           QStringLiteral("CREATE OR REPLACE FUNCTION \"ordovan_souhrn\"() RETURNS trigger LANGUAGE plpgsql "
                          "AS $f$%1$f$;\n")
               .arg(triggerFunctionBody());
}

// The index of the unpaid invoices' due dates, with the rule it was made by
// as its comment: an index of an earlier rule is known by it and made again.
QString unpaidIndex(const QString& t) {
    const QString index = sql::identifier(t + QStringLiteral("_Neuhrazene"));
    return QStringLiteral("CREATE INDEX %1 ON %2 (\"Datum2\", \"Celkem\") WHERE %3;\n")
               .arg(index, sql::identifier(t), unpaid()) +
           QStringLiteral("COMMENT ON INDEX %1 IS %2;\n").arg(index, sql::literal(unpaid()));
}

QString bookTableDefinition(const QString& t) {
    const QString table = sql::identifier(t);
    const auto named = [&t](const char* suffix) { return sql::identifier(t + QLatin1String(suffix)); };
    const auto text = [](Field f, bool required) {
        QString def = column(f) + QStringLiteral(" text COLLATE \"C\"");
        if (required)
            def += QStringLiteral(" NOT NULL");
        if (const int limit = fieldMaxLength(f))
            def += QStringLiteral(" CONSTRAINT %1 CHECK (char_length(%2) <= %3)")
                       .arg(sql::identifier(fieldName(f) + QStringLiteral("_delka")), column(f))
                       .arg(limit);
        return def;
    };
    const QString limit = QString::number(formats::kMaxAmount);
    QStringList columns{QStringLiteral("\"Id\" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"),
                        text(Field::Cislo, true),
                        text(Field::Dodavatel_odberatel, false),
                        text(Field::Specifikace, false),
                        text(Field::VariabilniSymbol, false),
                        QStringLiteral("\"Celkem\" bigint NOT NULL DEFAULT 0 CONSTRAINT \"Celkem_rozsah\" "
                                       "CHECK (\"Celkem\" BETWEEN -%1 AND %1)")
                            .arg(limit),
                        text(Field::Datum1, true),
                        text(Field::Datum2, true),
                        text(Field::Datum3, false),
                        text(Field::Poznamka, false)};
    QString s =
        triggerFunction() +
        QStringLiteral("CREATE TABLE %1 (%2);\n").arg(table, columns.join(QStringLiteral(", "))) +
        QStringLiteral("CREATE INDEX %1 ON %2 (\"Cislo\");\n").arg(named("_Cislo"), table) +
        QStringLiteral("CREATE INDEX %1 ON %2 ((%3));\n").arg(named("_CisloKlic"), table, numberKey()) +
        paymentIndex(t) + unpaidIndex(t);
    // The value picker's pages, in the order of these indexes.
    for (Field f : {Field::Dodavatel_odberatel, Field::Specifikace, Field::Poznamka})
        s += QStringLiteral("CREATE INDEX %1 ON %2 (%3) WHERE %3 <> '';\n")
                 .arg(sql::identifier(t + u'_' + fieldName(f)), table, column(f));
    for (const char* summary : {kTotalsTable, kUnpaidTable})
        s += QStringLiteral("INSERT INTO %1 VALUES (%2, 0, 0) ON CONFLICT (\"TableName\") DO UPDATE SET "
                            "\"Celkem\" = 0, \"Pocet\" = 0;\n")
                 .arg(name(summary), sql::literal(t));
    s += QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 REFERENCING NEW TABLE AS new_rows "
                        "FOR EACH STATEMENT EXECUTE FUNCTION \"ordovan_souhrn\"();\n")
             .arg(named("_souhrn_ins"), table);
    s += QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE ON %2 REFERENCING OLD TABLE AS old_rows NEW TABLE AS "
                        "new_rows FOR EACH STATEMENT EXECUTE FUNCTION \"ordovan_souhrn\"();\n")
             .arg(named("_souhrn_upd"), table);
    s += QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 REFERENCING OLD TABLE AS old_rows "
                        "FOR EACH STATEMENT EXECUTE FUNCTION \"ordovan_souhrn\"();\n")
             .arg(named("_souhrn_del"), table);
    return s;
}

// The row of a result that selects columnList(), as the engine hands it out.
void readRow(const Result& r, int row, RowView& view) {
    for (int i = 0; i < kFieldCount; ++i) {
        CellView& c = view[size_t(i)];
        c.null = r.isNull(row, i);
        if (i == int(Field::Id) || i == int(Field::Celkem)) {
            int length = 0;
            const char* text = c.null ? nullptr : r.raw(row, i, &length);
            c.number = text ? parseInt64(text, length) : 0;
            c.text = nullptr;
            c.size = 0;
        } else if (c.null) {
            c.text = nullptr;
            c.size = 0;
        } else {
            c.text = r.raw(row, i, &c.size);
        }
    }
}

void addValue(Params& p, Field f, const QVariant& v) {
    if (!v.isValid())
        p.addNull();
    else if (f == Field::Celkem || f == Field::Id)
        p.add(qint64(v.toLongLong()));
    else if (isDateField(f))
        p.add(formats::dateToDb(v.toDate()));
    else
        p.add(v.toString());
}

// A text array's literal ({"a","b"}), for a list of values bound as one parameter.
QString arrayLiteral(const QStringList& values) {
    QStringList quoted;
    for (QString v : values) {
        v.replace(u'\\', QStringLiteral("\\\\"));
        v.replace(u'"', QStringLiteral("\\\""));
        quoted.append(u'"' + v + u'"');
    }
    return u'{' + quoted.join(u',') + u'}';
}

} // namespace

// ---- The long reads' connection ----

// A second connection for the cursors: they read in one read-only transaction
// that begins with the first cursor and ends with the last, so a search or an
// export sees the book as it was when it began, and the main connection stays
// free for the grid's reads.
class PgEngine::Reader {
public:
    explicit Reader(const ServerAddress& address) : conn_(address) {}

    // Opens a cursor for the statement; its name.
    QByteArray open(const QString& select, const Params& params,
                    const std::function<void()>* waiting = nullptr) {
        settle();
        if (open_ == 0)
            conn_.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        const QByteArray cursor = "ordovan_c" + QByteArray::number(++serial_);
        const QByteArray text = "DECLARE " + cursor + " NO SCROLL CURSOR FOR " + select.toUtf8();
        ++open_;
        try {
            if (waiting)
                conn_.runWaiting(text, params, *waiting);
            else
                conn_.take(PQexecParams(conn_.handle(), text.constData(), params.size(), nullptr,
                                        params.values(), nullptr, nullptr, 0));
        } catch (...) {
            close(QByteArray());
            throw;
        }
        return cursor;
    }

    Result fetch(const QByteArray& cursor, int rows, const std::function<void()>* waiting = nullptr) {
        if (!pending_.isEmpty() && pending_ == cursor) {
            pending_.clear();
            return conn_.receive(waiting);
        }
        settle();
        if (!early_.isEmpty() && early_ == cursor) {
            early_.clear();
            if (earlyError_)
                std::rethrow_exception(std::exchange(earlyError_, nullptr));
            return std::move(earlyRows_);
        }
        const QByteArray text = fetchText(cursor, rows);
        if (waiting)
            return conn_.runWaiting(text, Params(), *waiting);
        return conn_.take(PQexec(conn_.handle(), text.constData()));
    }

    // Asks for the cursor's next rows without waiting for them: the server
    // reads them while the caller works through the rows it has, and the
    // next fetch() of the cursor takes them. A statement for another cursor
    // takes them in first and keeps them for it.
    void prefetch(const QByteArray& cursor, int rows) {
        settle();
        if (PQsendQuery(conn_.handle(), fetchText(cursor, rows).constData()))
            pending_ = cursor;
        // Not sent (a lost connection): the fetch that follows finds out.
    }

    // Reads what has come of the rows read ahead into the connection's
    // buffer, without waiting: the server sends no more than the socket
    // holds until it is read.
    void takeIn() noexcept {
        if (!pending_.isEmpty())
            PQconsumeInput(conn_.handle());
    }

    // Closes a cursor (none: one whose opening failed); the last one ends the transaction.
    void close(const QByteArray& cursor) noexcept {
        if (!pending_.isEmpty() && pending_ == cursor && open_ == 1) {
            // Read ahead for nothing, and the transaction ends with the
            // cursor: the server is stopped rather than waited for.
            pending_.clear();
            conn_.abandon();
        }
        settle();
        if (early_ == cursor) {
            early_.clear();
            earlyRows_ = Result();
            earlyError_ = nullptr;
        }
        if (!cursor.isEmpty())
            PQclear(PQexec(conn_.handle(), ("CLOSE " + cursor).constData()));
        if (--open_ == 0)
            PQclear(PQexec(conn_.handle(), "ROLLBACK"));
    }

    bool usable() const { return PQstatus(conn_.handle()) == CONNECTION_OK; }
    bool idle() const { return open_ == 0; }

private:
    static QByteArray fetchText(const QByteArray& cursor, int rows) {
        return "FETCH FORWARD " + QByteArray::number(rows) + " FROM " + cursor;
    }

    // Rows read ahead are taken in before the connection does anything else,
    // and kept for their cursor (stopping the statement would end the
    // transaction that the other cursors read in).
    void settle() noexcept {
        if (pending_.isEmpty())
            return;
        early_ = std::exchange(pending_, QByteArray());
        try {
            earlyRows_ = conn_.receive();
        } catch (...) {
            earlyError_ = std::current_exception();
        }
    }

    pg::Connection conn_;
    int open_ = 0;
    quint64 serial_ = 0;
    QByteArray pending_;            // the cursor a prefetch was sent for
    QByteArray early_;              // the cursor whose rows came in before it asked
    Result earlyRows_;              // those rows
    std::exception_ptr earlyError_; // or why they did not come
};

namespace {

// A cursor's rows, fetched a batch at a time.
class Batches {
public:
    // waiting, when given, is called while the server works on a batch.
    // ahead asks for each batch while the one before is being read (see
    // Reader::prefetch): for a cursor that is read to its end.
    Batches(PgEngine::Reader& reader, const QString& select, const Params& params, int batch,
            std::function<void()> waiting = {}, bool ahead = false)
        : reader_(reader), batch_(batch), waiting_(std::move(waiting)), ahead_(ahead) {
        cursor_ = reader_.open(select, params, waiting_ ? &waiting_ : nullptr);
    }
    ~Batches() { reader_.close(cursor_); }
    Batches(const Batches&) = delete;
    Batches& operator=(const Batches&) = delete;

    // Moves to the next row; false after the last.
    bool next() {
        if (++row_ < result_.rows()) {
            if (ahead_ && row_ % 128 == 0)
                reader_.takeIn();
            return true;
        }
        if (done_)
            return false;
        result_ = reader_.fetch(cursor_, batch_, waiting_ ? &waiting_ : nullptr);
        row_ = 0;
        done_ = result_.rows() < batch_;
        if (ahead_ && !done_)
            reader_.prefetch(cursor_, batch_);
        return result_.rows() > 0;
    }
    const Result& result() const { return result_; }
    int row() const { return row_; }

private:
    PgEngine::Reader& reader_;
    QByteArray cursor_;
    Result result_;
    int batch_;
    std::function<void()> waiting_;
    bool ahead_;
    int row_ = -1;
    bool done_ = false;
};

class ServerBookCursor final : public BookCursor {
public:
    ServerBookCursor(PgEngine::Reader& reader, const QString& select)
        : rows_(reader, select, Params(), 2000, {}, true) {}
    bool next() override {
        if (!rows_.next())
            return false;
        readRow(rows_.result(), rows_.row(), row_);
        return true;
    }

private:
    Batches rows_;
};

class ServerValueCursor final : public ValueCursor {
public:
    ServerValueCursor(PgEngine::Reader& reader, const QString& select)
        : rows_(reader, select, Params(), 2000) {
        value_.null = false;
    }
    bool next() override {
        if (!rows_.next())
            return false;
        value_.text = rows_.result().raw(rows_.row(), 0, &value_.size);
        return true;
    }

private:
    Batches rows_;
};

// The Ids and values the server let through; each is asked of the predicate
// too, so the answer is the one the file engine gives.
class ServerScanCursor final : public ScanCursor {
public:
    ServerScanCursor(PgEngine::Reader& reader, const QString& select, const Params& params,
                     ColumnPredicate& predicate, bool amount)
        : rows_(reader, select, params, 500, [&predicate] { predicate.waiting(); }), predicate_(predicate),
          amount_(amount) {}
    bool next() override {
        while (rows_.next()) {
            const Result& r = rows_.result();
            CellView v;
            v.null = r.isNull(rows_.row(), 1);
            if (!v.null) {
                int length = 0;
                const char* text = r.raw(rows_.row(), 1, &length);
                if (amount_) {
                    v.number = parseInt64(text, length);
                } else {
                    v.text = text;
                    v.size = length;
                }
            }
            if (predicate_.matches(v)) {
                id_ = r.int64(rows_.row(), 0);
                return true;
            }
        }
        return false;
    }

private:
    Batches rows_;
    ColumnPredicate& predicate_;
    bool amount_;
};

} // namespace

// ---- Appending many rows ----

namespace {

// Rows gathered for one table and sent to the server a few hundred in one
// multi-row INSERT of every column.
class BatchInsert {
public:
    static constexpr int kBatch = 500;

    explicit BatchInsert(pg::Connection& conn) : conn_(conn) {}

    // The rows that follow go to table; those gathered for another go first.
    void setTable(const QString& table) {
        if (table == table_)
            return;
        flush();
        table_ = table;
    }

    // One row, its Id first: id given, or the row's own when id is null.
    void add(const RowView& row, std::optional<qint64> id = std::nullopt) {
        params_.add(id ? *id : row[size_t(Field::Id)].number);
        for (int i = 1; i < kFieldCount; ++i) {
            const CellView& c = row[size_t(i)];
            if (c.null)
                params_.addNull();
            else if (c.text)
                params_.add(c.text, c.size);
            else
                params_.add(c.number);
        }
        if (++pending_ == kBatch)
            flush();
    }

    void flush() {
        if (pending_ == 0)
            return;
        QStringList rows;
        for (int r = 0; r < pending_; ++r) {
            QStringList marks;
            for (int i = 0; i < kFieldCount; ++i)
                marks.append(QStringLiteral("$%1").arg(r * kFieldCount + i + 1));
            rows.append(u'(' + marks.join(QStringLiteral(", ")) + u')');
        }
        conn_.run(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                      .arg(sql::identifier(table_), columnList(), rows.join(QStringLiteral(", "))),
                  params_);
        params_ = Params();
        pending_ = 0;
    }

private:
    pg::Connection& conn_;
    QString table_;
    Params params_;
    int pending_ = 0;
};

// The import's rows in one transaction on the main connection. Their Ids are
// taken from the book's sequence a block at a time, and the rows go to the
// server a few hundred in one statement: one summary update per statement,
// not one per row.
class ServerBookAppender final : public BookAppender {
public:
    ServerBookAppender(pg::Connection& conn, const QString& table)
        : conn_(conn), table_(table), batch_(conn) {
        conn_.exec(QStringLiteral("BEGIN"));
        open_ = true;
        batch_.setTable(table);
    }
    ~ServerBookAppender() override {
        if (open_)
            PQclear(PQexec(conn_.handle(), "ROLLBACK"));
    }

    qint64 append(const RowView& row) override {
        if (ids_.empty()) {
            const Result r = conn_.run(
                QStringLiteral(
                    "SELECT nextval(pg_get_serial_sequence($1::text, 'Id')) FROM generate_series(1, %1)")
                    .arg(BatchInsert::kBatch),
                Params().add(sql::identifier(table_)));
            for (int i = r.rows() - 1; i >= 0; --i)
                ids_.push_back(r.int64(i, 0));
        }
        const qint64 id = ids_.back();
        ids_.pop_back();
        batch_.add(row, id);
        return id;
    }

    void commit() override {
        batch_.flush();
        conn_.exec(QStringLiteral("COMMIT"));
        open_ = false;
    }

private:
    pg::Connection& conn_;
    QString table_;
    BatchInsert batch_;
    std::vector<qint64> ids_;
    bool open_ = false;
};

} // namespace

namespace {

// Whole books loaded under their own Ids in the transaction loadBooks() began
// on the main connection, a few hundred rows in one statement.
class ServerBookLoader final : public BookLoader {
public:
    ServerBookLoader(pg::Connection& conn, std::function<void()> forget)
        : conn_(conn), forget_(std::move(forget)), batch_(conn) {}
    ~ServerBookLoader() override {
        if (open_) {
            PQclear(PQexec(conn_.handle(), "ROLLBACK"));
            // Books made in the transaction are gone with it.
            forget_();
        }
    }

    void append(const QString& table, const RowView& row) override {
        for (int i = 0; i < kFieldCount; ++i) {
            const CellView& c = row[size_t(i)];
            // A text the server cannot hold would reach it cut short at the
            // null character, which no count or sum would show.
            if (c.text && std::memchr(c.text, 0, size_t(c.size)))
                throw DbError::refusal(DbError::Kind::Constraint,
                                       QStringLiteral("Záznam s pořadovým číslem %1 obsahuje v textu nulový "
                                                      "znak, který server nepřijme.")
                                           .arg(row[size_t(Field::Id)].number));
        }
        batch_.setTable(table);
        batch_.add(row);
        qint64& highest = highest_[table];
        highest = std::max(highest, row[size_t(Field::Id)].number);
    }

    void finish() override {
        batch_.flush();
        // Restarting the identity is part of the transaction (a sequence's
        // setval would not be undone with it).
        for (auto it = highest_.cbegin(); it != highest_.cend(); ++it)
            conn_.exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN \"Id\" RESTART WITH %2")
                           .arg(sql::identifier(it.key()))
                           .arg(it.value() + 1));
    }

    void commit() override {
        batch_.flush();
        conn_.exec(QStringLiteral("COMMIT"));
        open_ = false;
    }

private:
    pg::Connection& conn_;
    std::function<void()> forget_;
    BatchInsert batch_;
    QHash<QString, qint64> highest_;
    bool open_ = true;
};

} // namespace

std::unique_ptr<BookAppender> PgEngine::appendRows(const QString& table) {
    return std::make_unique<ServerBookAppender>(*main_, table);
}

std::unique_ptr<BookLoader> PgEngine::loadBooks(const QStringList& tables) {
    const auto forget = [this] { hasSummary_.clear(); };
    main_->exec(QStringLiteral("BEGIN"));
    try {
        // The lock of createBookTable(): a workstation starting on this
        // database meanwhile waits, and then finds the books made.
        main_->exec(QStringLiteral("SELECT pg_advisory_xact_lock(2026121501)"));
        for (const QString& table : tables) {
            const QString t = sql::identifier(table);
            const Result r =
                main_->run(QStringLiteral("SELECT to_regclass($1::text) IS NOT NULL"), Params().add(t));
            if (r.text(0, 0) != QLatin1String("t")) {
                main_->exec(bookTableDefinition(table));
                continue;
            }
            // No other workstation stores into the book until the end.
            main_->exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(t));
            // The running sums of a book that is there already are summed
            // again, so the rows loaded add to the right figures.
            const Result summary =
                main_->run(QStringLiteral("SELECT to_regclass('\"SouhrnKnih\"') IS NOT NULL AND "
                                          "to_regclass('\"SouhrnNeuhrazenych\"') IS NOT NULL"));
            if (summary.text(0, 0) != QLatin1String("t"))
                continue;
            for (const auto& [summaryTable, where] :
                 {std::pair{kTotalsTable, QString()},
                  std::pair{kUnpaidTable, QStringLiteral(" WHERE ") + unpaid()}})
                main_->run(
                    QStringLiteral("INSERT INTO %1 VALUES ($1, (SELECT coalesce(sum(\"Celkem\"), 0) FROM "
                                   "%2%3), (SELECT count(*) FROM %2%3)) ON CONFLICT (\"TableName\") DO "
                                   "UPDATE SET \"Celkem\" = EXCLUDED.\"Celkem\", \"Pocet\" = "
                                   "EXCLUDED.\"Pocet\"")
                        .arg(name(summaryTable), t, where),
                    Params().add(table));
        }
        forget();
        return std::make_unique<ServerBookLoader>(*main_, forget);
    } catch (...) {
        PQclear(PQexec(main_->handle(), "ROLLBACK"));
        forget();
        throw;
    }
}

// ---- Opening ----

PgEngine::PgEngine(const ServerAddress& address)
    : address_(address), main_(std::make_unique<pg::Connection>(address)) {
    main_->reconnected = [this] {
        if (!listener_)
            return;
        main_->exec(QStringLiteral("LISTEN ordovan"));
        // What other workstations did while the connection was down was not
        // told: every book read so far is read again.
        const QStringList tables = hasSummary_.keys();
        QTimer::singleShot(0, listener_.get(), [this, tables] {
            for (const QString& table : tables)
                if (changed_)
                    changed_(table);
        });
    };
}

PgEngine::~PgEngine() = default;

PgEngine::Reader& PgEngine::reader() {
    // A reader whose connection was lost is replaced once no cursor uses it.
    if (reader_ && !reader_->usable() && reader_->idle())
        reader_.reset();
    if (!reader_)
        reader_ = std::make_unique<Reader>(address_);
    return *reader_;
}

pg_conn* PgEngine::readyHandle() {
    main_->run(QStringLiteral("SELECT 1"));
    return main_->handle();
}

void PgEngine::exec(const QString& statements) {
    main_->exec(statements);
}

// ---- Other workstations ----

void PgEngine::watchChanges(std::function<void(const QString& table)> changed) {
    changed_ = std::move(changed);
    if (listener_)
        return;
    // The books' triggers notify "ordovan" with the table's name. libpq
    // collects the notifications with any result; a look four times a second
    // takes what came while the connection was idle.
    main_->exec(QStringLiteral("LISTEN ordovan"));
    listener_ = std::make_unique<QTimer>();
    listener_->setInterval(250);
    QObject::connect(listener_.get(), &QTimer::timeout, [this] {
        PGconn* c = main_->handle();
        if (PQstatus(c) != CONNECTION_OK || PQconsumeInput(c) == 0)
            return;
        QStringList tables;
        while (PGnotify* n = PQnotifies(c)) {
            // This connection's own changes are known already.
            const QString table = QString::fromUtf8(n->extra);
            if (n->be_pid != PQbackendPID(c) && !tables.contains(table))
                tables.append(table);
            PQfreemem(n);
        }
        for (const QString& table : tables)
            if (changed_)
                changed_(table);
    });
    listener_->start();
}

// ---- Schema ----

QStringList PgEngine::userTables() {
    QStringList names;
    const Result r =
        main_->run(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() "
                                  "ORDER BY tablename"));
    for (int i = 0; i < r.rows(); ++i)
        names.append(r.text(i, 0));
    return names;
}

bool PgEngine::createBookTable(const QString& table) {
    try {
        // Two workstations starting on an empty database at once: the second
        // waits for the first and then finds the table made.
        main_->exec(QStringLiteral("BEGIN"));
        try {
            main_->exec(QStringLiteral("SELECT pg_advisory_xact_lock(2026121501)"));
            const Result r = main_->run(QStringLiteral("SELECT to_regclass($1::text) IS NOT NULL"),
                                        Params().add(sql::identifier(table)));
            if (r.text(0, 0) != QLatin1String("t"))
                main_->exec(bookTableDefinition(table));
            main_->exec(QStringLiteral("COMMIT"));
        } catch (...) {
            PQclear(PQexec(main_->handle(), "ROLLBACK"));
            throw;
        }
        hasSummary_.remove(table);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool PgEngine::completeBookTable(const QString& table) {
    // A table this program made has everything but the indexes of later
    // versions, which it gets once; one made by another tool keeps its
    // triggers as they are, and its figures are summed. A book made when an
    // invoice was paid by another rule gets this version's function and
    // index, and its running sum of the unpaid invoices is summed again by
    // this rule.
    hasSummary_.remove(table);
    bool complete = true;
    try {
        main_->exec(paymentIndex(table));
    } catch (const DbError&) {
        // A user who may not add an index (not the table's owner), or
        // another workstation adding it at the same moment: the look-up
        // works without it.
        complete = false;
    }
    try {
        if (!hasSummary(table) || unpaidRuleIsCurrent(table))
            return complete;
        const QString t = sql::identifier(table);
        main_->exec(QStringLiteral("BEGIN"));
        try {
            // Another workstation opening the book meanwhile waits, and then
            // finds it brought up to date; none stores into it until the end.
            main_->exec(QStringLiteral("SELECT pg_advisory_xact_lock(2026121501)"));
            main_->exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(t));
            if (!unpaidRuleIsCurrent(table)) {
                main_->exec(triggerFunction() +
                            QStringLiteral("DROP INDEX IF EXISTS %1;\n")
                                .arg(sql::identifier(table + QStringLiteral("_Neuhrazene"))) +
                            unpaidIndex(table));
                main_->run(
                    QStringLiteral("INSERT INTO %1 VALUES ($1, (SELECT coalesce(sum(\"Celkem\"), 0) "
                                   "FROM %2 WHERE %3), (SELECT count(*) FROM %2 WHERE %3)) ON CONFLICT "
                                   "(\"TableName\") DO UPDATE SET \"Celkem\" = EXCLUDED.\"Celkem\", "
                                   "\"Pocet\" = EXCLUDED.\"Pocet\"")
                        .arg(name(kUnpaidTable), t, unpaid()),
                    Params().add(table));
            }
            main_->exec(QStringLiteral("COMMIT"));
        } catch (...) {
            PQclear(PQexec(main_->handle(), "ROLLBACK"));
            throw;
        }
        return complete;
    } catch (const DbError&) {
        return false;
    }
}

bool PgEngine::unpaidRuleIsCurrent(const QString& table) {
    const Result r = main_->run(
        QStringLiteral(
            "SELECT (SELECT prosrc FROM pg_proc WHERE oid = to_regprocedure('\"ordovan_souhrn\"()')) "
            "= $1::text AND obj_description(to_regclass($2::text), 'pg_class') = $3::text"),
        Params()
            .add(triggerFunctionBody())
            .add(sql::identifier(table + QStringLiteral("_Neuhrazene")))
            .add(unpaid()));
    return r.text(0, 0) == QLatin1String("t");
}

QList<ColumnFault> PgEngine::bookColumnFaults(const QString& table) {
    // Names as the statements quote them; a number column must be a whole
    // number, every other one a text (the dates are ISO text here too).
    const Result r = main_->run(QStringLiteral("SELECT attname, atttypid::regtype::text, "
                                               "format_type(atttypid, atttypmod) FROM pg_attribute WHERE "
                                               "attrelid = to_regclass($1::text) AND attnum > 0 AND NOT "
                                               "attisdropped"),
                                Params().add(sql::identifier(table)));
    QList<ColumnFault> faults;
    for (int i = 0; i < kFieldCount; ++i) {
        const Field f = static_cast<Field>(i);
        ColumnFault fault;
        fault.field = f;
        for (int row = 0; row < r.rows(); ++row) {
            if (r.text(row, 0) != fieldName(f))
                continue;
            const QString type = r.text(row, 1);
            const bool number = f == Field::Id || f == Field::Celkem;
            const bool sound =
                number ? type == QLatin1String("bigint") || type == QLatin1String("integer") ||
                             type == QLatin1String("smallint")
                       : type == QLatin1String("text") || type == QLatin1String("character varying");
            fault.missing = false;
            fault.foundType = sound ? QString() : r.text(row, 2);
            break;
        }
        if (fault.missing || !fault.foundType.isEmpty())
            faults.append(fault);
    }
    return faults;
}

bool PgEngine::hasSummary(const QString& table) {
    auto it = hasSummary_.find(table);
    if (it == hasSummary_.end()) {
        const Result r = main_->run(
            QStringLiteral("SELECT count(*) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                           "WHERE c.oid = to_regclass($1::text) AND t.tgname IN ($2::text || '_ins', "
                           "$2::text || '_upd', $2::text || '_del') "
                           "AND to_regclass('\"SouhrnKnih\"') IS NOT NULL "
                           "AND to_regclass('\"SouhrnNeuhrazenych\"') IS NOT NULL"),
            Params().add(sql::identifier(table)).add(table + QStringLiteral("_souhrn")));
        it = hasSummary_.insert(table, r.int64(0, 0) == 3);
    }
    return *it;
}

// ---- Totals ----

std::optional<qint64> PgEngine::bookTotal(const QString& table) {
    Result r =
        hasSummary(table)
            ? main_->run(QStringLiteral("SELECT \"Celkem\"::numeric FROM %1 WHERE \"TableName\" = $1")
                             .arg(name(kTotalsTable)),
                         Params().add(table))
            : main_->run(
                  QStringLiteral("SELECT coalesce(sum(\"Celkem\"), 0) FROM %1").arg(sql::identifier(table)));
    if (r.rows() == 0)
        return qint64(0);
    bool ok = false;
    const qint64 total = r.text(0, 0).toLongLong(&ok);
    if (!ok || total < -formats::kMaxTotal || total > formats::kMaxTotal)
        return std::nullopt;
    return total;
}

qint64 PgEngine::bookCount(const QString& table) {
    const Result r =
        hasSummary(table)
            ? main_->run(
                  QStringLiteral("SELECT \"Pocet\" FROM %1 WHERE \"TableName\" = $1").arg(name(kTotalsTable)),
                  Params().add(table))
            : main_->run(QStringLiteral("SELECT count(*) FROM %1").arg(sql::identifier(table)));
    return r.rows() > 0 && !r.isNull(0, 0) ? r.int64(0, 0) : 0;
}

UnpaidFigures PgEngine::unpaidFigures(const QString& table, const QDate& today) {
    UnpaidFigures f;
    const QString t = sql::identifier(table);
    {
        const Result r =
            hasSummary(table)
                ? main_->run(QStringLiteral("SELECT \"Pocet\", \"Celkem\" FROM %1 WHERE \"TableName\" = $1")
                                 .arg(name(kUnpaidTable)),
                             Params().add(table))
                : main_->run(QStringLiteral("SELECT count(*), coalesce(sum(\"Celkem\"), 0) FROM %1 WHERE %2")
                                 .arg(t, unpaid()));
        if (r.rows() > 0) {
            f.unpaidCount = r.int64(0, 0);
            f.unpaidSum = r.int64(0, 1);
        }
    }
    // Overdue: the unpaid ones less those not yet due, read from the index of
    // unpaid due dates (a due date with a time of day still falls on its day).
    const Result r = main_->run(
        QStringLiteral(
            "SELECT count(*), coalesce(sum(\"Celkem\"), 0) FROM %1 WHERE %2 AND \"Datum2\" >= $1::text")
            .arg(t, unpaid()),
        Params().add(formats::dateToDb(today)));
    f.overdueCount = f.unpaidCount - r.int64(0, 0);
    // The server's tables take no amount beyond the program's limits, so the
    // sums stay within the range.
    f.overdueSum = *f.unpaidSum - r.int64(0, 1);
    return f;
}

QString PgEngine::highestNumber(const QString& table) {
    const Result r = main_->run(QStringLiteral("SELECT \"Cislo\" FROM %1 ORDER BY \"Cislo\" DESC LIMIT 1")
                                    .arg(sql::identifier(table)));
    return r.rows() > 0 ? r.text(0, 0) : QString();
}

qint64 PgEngine::findNumber(const QString& table, const QString& number, qint64 except) {
    const QString key = trimNumberBlanks(number);
    if (key.isEmpty())
        return 0;
    const Result r =
        main_->run(QStringLiteral("SELECT \"Id\", \"Cislo\" FROM %1 WHERE %2 = lower($1::text COLLATE %3) "
                                  "AND \"Id\" <> $2 ORDER BY \"Id\"")
                       .arg(sql::identifier(table), numberKey(), QLatin1String(kFold)),
                   Params().add(key).add(except));
    // The index folds by the server's rules; the program's own rule decides.
    for (int i = 0; i < r.rows(); ++i)
        if (sameInvoiceNumber(r.text(i, 1), key))
            return r.int64(i, 0);
    return 0;
}

qint64 PgEngine::findPayment(const QString& table, const QString& partner, const QString& variableSymbol,
                             qint64 amount, qint64 except) {
    if (variableSymbol.isEmpty())
        return 0;
    const Result r =
        main_->run(QStringLiteral("SELECT \"Id\", \"Dodavatel_odberatel\" FROM %1 WHERE "
                                  "\"VariabilniSymbol\" = $1::text AND \"VariabilniSymbol\" <> '' "
                                  "AND \"Celkem\" = $2::bigint AND \"Id\" <> $3 ORDER BY \"Id\"")
                       .arg(sql::identifier(table)),
                   Params().add(variableSymbol).add(amount).add(except));
    for (int i = 0; i < r.rows(); ++i)
        if (samePartner(r.text(i, 1), partner))
            return r.int64(i, 0);
    return 0;
}

// ---- Keys and rows ----

IdRange PgEngine::idRange(const QString& table) {
    // Both ends read from the primary key's index.
    const Result r =
        main_->run(QStringLiteral("SELECT min(\"Id\"), max(\"Id\") FROM %1").arg(sql::identifier(table)));
    IdRange range;
    if (r.rows() == 0 || r.isNull(0, 0))
        return range;
    range.first = r.int64(0, 0);
    range.last = r.int64(0, 1);
    range.empty = false;
    return range;
}

int PgEngine::readKeys(const QString& table, qint64 after, int limit, std::vector<qint64>& keys) {
    const Result r =
        main_->run(QStringLiteral("SELECT \"Id\" FROM %1 WHERE \"Id\" > $1 ORDER BY \"Id\" LIMIT $2")
                       .arg(sql::identifier(table)),
                   Params().add(after).add(qint64(limit)));
    for (int i = 0; i < r.rows(); ++i)
        keys.push_back(r.int64(i, 0));
    return r.rows();
}

int PgEngine::readLastKeys(const QString& table, int limit, std::vector<qint64>& keys) {
    const Result r = main_->run(
        QStringLiteral("SELECT \"Id\" FROM %1 ORDER BY \"Id\" DESC LIMIT $1").arg(sql::identifier(table)),
        Params().add(qint64(limit)));
    for (int i = r.rows() - 1; i >= 0; --i)
        keys.push_back(r.int64(i, 0));
    return r.rows();
}

void PgEngine::readRows(const QString& table, qint64 first, qint64 last,
                        const std::function<bool(const RowView&)>& row) {
    const Result r =
        main_->run(QStringLiteral("SELECT %1 FROM %2 WHERE \"Id\" >= $1 AND \"Id\" <= $2 ORDER BY \"Id\"")
                       .arg(columnList(), sql::identifier(table)),
                   Params().add(first).add(last));
    RowView view;
    for (int i = 0; i < r.rows(); ++i) {
        readRow(r, i, view);
        if (!row(view))
            break;
    }
}

qint64 PgEngine::insertRecord(const QString& table, const RecordValues& values) {
    QStringList cols;
    QStringList marks;
    Params p;
    for (int i = 1; i < kFieldCount; ++i) {
        cols.append(column(static_cast<Field>(i)));
        marks.append(QStringLiteral("$%1").arg(i));
        addValue(p, static_cast<Field>(i), values[size_t(i)]);
    }
    const Result r = main_->run(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING \"Id\"")
            .arg(sql::identifier(table), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        p);
    return r.int64(0, 0);
}

qint64 PgEngine::insertNumbered(const QString& table, RecordValues& values,
                                const std::function<QString(const QString& highest)>& number) {
    // The book's own lock for the transaction: the next workstation's look-up
    // waits until this store is committed, and then sees it.
    main_->exec(QStringLiteral("BEGIN"));
    try {
        main_->run(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext($1::text))"),
                   Params().add(QStringLiteral("ordovan-cislo:") + table));
        values[size_t(Field::Cislo)] = number(highestNumber(table));
        const qint64 id = insertRecord(table, values);
        main_->exec(QStringLiteral("COMMIT"));
        return id;
    } catch (...) {
        PQclear(PQexec(main_->handle(), "ROLLBACK"));
        throw;
    }
}

void PgEngine::updateRecord(const QString& table, qint64 id, const RecordValues& values,
                            const RecordValues* original) {
    QStringList sets;
    Params p;
    for (int i = 1; i < kFieldCount; ++i) {
        sets.append(QStringLiteral("%1 = $%2").arg(column(static_cast<Field>(i))).arg(i));
        addValue(p, static_cast<Field>(i), values[size_t(i)]);
    }
    p.add(id);
    QString where = QStringLiteral("\"Id\" = $%1").arg(kFieldCount);
    if (original) {
        // Stored only over the version that was read, each value as the
        // record set reads it: an empty text is no text, a date its day.
        for (int i = 1; i < kFieldCount; ++i) {
            const Field f = static_cast<Field>(i);
            const QString mark = QStringLiteral("$%1").arg(kFieldCount + i);
            if (f == Field::Celkem)
                where += QStringLiteral(" AND %1 IS NOT DISTINCT FROM %2::bigint").arg(column(f), mark);
            else if (isDateField(f))
                where += QStringLiteral(" AND coalesce(left(%1, 10), '') = coalesce(%2::text, '')")
                             .arg(column(f), mark);
            else
                where +=
                    QStringLiteral(" AND coalesce(%1, '') = coalesce(%2::text, '')").arg(column(f), mark);
            addValue(p, f, (*original)[size_t(i)]);
        }
    }
    const Result r = main_->run(QStringLiteral("UPDATE %1 SET %2 WHERE %3 RETURNING \"Id\"")
                                    .arg(sql::identifier(table), sets.join(QStringLiteral(", ")), where),
                                p);
    if (r.rows() > 0)
        return;
    // Another workstation changed or deleted it since it was read: nothing is stored.
    const Result still = main_->run(
        QStringLiteral("SELECT 1 FROM %1 WHERE \"Id\" = $1").arg(sql::identifier(table)), Params().add(id));
    throw DbError::refusal(still.rows() > 0 ? DbError::Kind::Changed : DbError::Kind::Deleted);
}

bool PgEngine::deleteRecord(const QString& table, qint64 id) {
    const Result r = main_->run(
        QStringLiteral("DELETE FROM %1 WHERE \"Id\" = $1 RETURNING \"Id\"").arg(sql::identifier(table)),
        Params().add(id));
    return r.rows() > 0;
}

// ---- Long reads ----

std::unique_ptr<BookCursor> PgEngine::readBook(const QString& table) {
    return std::make_unique<ServerBookCursor>(
        reader(),
        QStringLiteral("SELECT %1 FROM %2 ORDER BY \"Id\"").arg(columnList(), sql::identifier(table)));
}

std::unique_ptr<ScanCursor> PgEngine::scanColumn(const QString& table, Field field, qint64 after,
                                                 ColumnPredicate& predicate) {
    const QString t = sql::identifier(table);
    const QString c = column(field);
    const std::optional<ColumnSearch> search = predicate.search();
    Reader& r = reader();
    Params p;
    p.add(after);
    QString where;
    if (!search) {
        // Nothing to tell the server: every value is read and asked.
    } else if (isDateField(field)) {
        // A date's plain form follows the locale: the different stored dates
        // are few, so they are asked here and the server is handed those that match.
        const Result dates =
            main_->run(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE \"Id\" > $1 AND %1 <> ''").arg(c, t),
                       Params().add(after));
        QStringList matching;
        for (int i = 0; i < dates.rows(); ++i) {
            CellView v;
            v.null = false;
            v.text = dates.raw(i, 0, &v.size);
            if (predicate.matches(v))
                matching.append(dates.text(i, 0));
        }
        p.add(arrayLiteral(matching));
        where = QStringLiteral(" AND %1 = ANY($2::text[])").arg(c);
    } else {
        const QString value = field == Field::Celkem ? amountPlain(QStringLiteral("$3::text")) : c;
        p.add(search->text);
        if (field == Field::Celkem)
            p.add(search->decimalPoint);
        else
            where = QStringLiteral(" AND %1 <> ''").arg(c);
        where += search->wholeValue ? QStringLiteral(" AND %1 = lower($2::text COLLATE %2)")
                                          .arg(folded(value), QLatin1String(kFold))
                                    : QStringLiteral(" AND strpos(%1, lower($2::text COLLATE %2)) > 0")
                                          .arg(folded(value), QLatin1String(kFold));
    }
    return std::make_unique<ServerScanCursor>(
        r, QStringLiteral("SELECT \"Id\", %1 FROM %2 WHERE \"Id\" > $1%3 ORDER BY \"Id\"").arg(c, t, where),
        p, predicate, field == Field::Celkem);
}

std::unique_ptr<ValueCursor> PgEngine::distinctValues(const QString& table, const QString& columnName) {
    const QString c = sql::identifier(columnName);
    return std::make_unique<ServerValueCursor>(
        reader(), QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 <> '' ORDER BY %1")
                      .arg(c, sql::identifier(table)));
}

QStringList PgEngine::valuePage(const QString& table, const QString& columnName, const QString& first,
                                const QString& last, const QString& likePattern, int limit) {
    const QString c = sql::identifier(columnName);
    QString text =
        QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 <> '' AND %1 >= $1::text AND %1 <= $2::text")
            .arg(c, sql::identifier(table));
    Params p;
    p.add(first).add(last);
    if (!likePattern.isEmpty()) {
        // LIKE as the file engine has it: no escape character, letter case folded.
        text += QStringLiteral(" AND %1 LIKE lower($3::text COLLATE %2) ESCAPE ''")
                    .arg(folded(c), QLatin1String(kFold));
        p.add(likePattern);
    }
    text += QStringLiteral(" ORDER BY %1 LIMIT %2").arg(c).arg(limit);
    const Result r = main_->run(text, p);
    QStringList values;
    values.reserve(r.rows());
    for (int i = 0; i < r.rows(); ++i)
        values.append(r.text(i, 0));
    return values;
}
