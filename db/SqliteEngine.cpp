#include "db/SqliteEngine.h"

#include "SqliteErrors.h" // the file engine's own header
#include "base/Formats.h"
#include "base/TextRoutines.h"
#include "base/Utf8.h"
#include "db/LikePattern.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <sqlite3.h>

namespace sql {

QString numberKey() {
    // The characters of isNumberBlank: space, tab, line feed, carriage return, no-break space.
    return QStringLiteral("trim(Cislo, char(32, 9, 10, 13, 160)) COLLATE NOCASE");
}

} // namespace sql

// ---- Errors ----

namespace sqlite_errors {

DbError fromCode(int rc, const QString& message) {
    using Kind = DbError::Kind;
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbError(Kind::Busy, message);
    case SQLITE_FULL:
        return DbError(Kind::Full, message);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return DbError(Kind::ReadOnly, message);
    case SQLITE_IOERR:
        return DbError(Kind::DiskIo, message);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DbError(Kind::Corrupt, message);
    case SQLITE_CANTOPEN:
        return DbError(Kind::CantOpen, message);
    case SQLITE_NOMEM:
        return DbError(Kind::NoMemory, message);
    case SQLITE_TOOBIG:
        return DbError(Kind::TooBig, message);
    case SQLITE_CONSTRAINT: {
        // The rule that failed, from the message of the table's CHECK or NOT NULL.
        static const QRegularExpression length(QStringLiteral("length\\((\\w+)\\)\\s*<=\\s*(\\d+)"));
        static const QRegularExpression notNull(
            QStringLiteral("NOT NULL constraint failed: (?:\\w+\\.)?(\\w+)"));
        if (const auto m = length.match(message); m.hasMatch())
            return DbError(Kind::TooLong, message, m.captured(1), m.captured(2).toInt());
        if (const auto m = notNull.match(message); m.hasMatch())
            return DbError(Kind::Required, message, m.captured(1));
        if (message.contains(QLatin1String("Celkem")))
            return DbError(Kind::BadAmount, message);
        return DbError(Kind::Constraint, message);
    }
    default:
        return DbError(Kind::Other, message);
    }
}

void throwError(sqlite3* db, int rc) {
    throw fromCode(rc, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)));
}

} // namespace sqlite_errors

namespace sqlite_connection {

void configure(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // A store is on the disk when it returns, also through a power cut: the
    // commit waits for the journal, the file and, after the journal's removal
    // that marks the commit, for the folder. FULL leaves that removal in the
    // system's cache, and a power cut just after the store brings the journal
    // back, which then undoes the stored record at the next opening.
    sqlite3_exec(db, "PRAGMA synchronous = EXTRA", nullptr, nullptr, nullptr);
}

} // namespace sqlite_connection

namespace {

constexpr const char* kTotalsTable = "SouhrnKnih";
constexpr const char* kUnpaidTable = "SouhrnNeuhrazenych";

QString totalsTable() {
    return sql::identifier(QLatin1String(kTotalsTable));
}

QString unpaidTable() {
    return sql::identifier(QLatin1String(kUnpaidTable));
}

// Whether the row (NEW., OLD. or the table's own) is an unpaid invoice: its
// payment date holds no valid date (base/Payment.h). 1 or 0, never NULL.
QString unpaid(const char* row = "") {
    return sql::unpaid(sql::Dialect::Sqlite, QLatin1String(row));
}

using sql::literal;

// Every column of a book, in field order, so that each has its known kind.
const QString& columnList() {
    static const QString list = [] {
        QStringList names;
        for (int i = 0; i < kFieldCount; ++i)
            names.append(sql::identifier(fieldName(static_cast<Field>(i))));
        return names.join(QStringLiteral(", "));
    }();
    return list;
}

using sqlite_errors::throwError;

quint32 be32(const unsigned char* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// Cheap checks on the file header that SQLite itself does not make at open:
// an empty file (which SQLite would take for a new database) and a file cut
// short of the size its header declares.
bool headerLooksSound(const QString& path, QString* why) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = f.errorString();
        return false;
    }
    const qint64 size = f.size();
    const QByteArray h = f.read(100);
    if (h.size() < 100 || !h.startsWith(QByteArrayLiteral("SQLite format 3\0"))) {
        *why = QStringLiteral("file is not a database");
        return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(h.constData());
    quint32 pageSize = (quint32(p[16]) << 8) | p[17];
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = be32(p + 28);
    const bool countValid = pages != 0 && be32(p + 24) == be32(p + 92);
    // A store cut off while it wrote (a crash, a power cut) may leave the
    // first page telling of pages not yet written, beside the journal that
    // undoes it when the book is next opened: the file is then whole again.
    const bool journalBeside = QFileInfo(path + QStringLiteral("-journal")).size() > 0;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 ||
        (countValid && !journalBeside && size < qint64(pageSize) * pages)) {
        *why = QStringLiteral("database disk image is malformed");
        return false;
    }
    return true;
}

// What the summary row holds for a total outside the program's range
// (formats::kMaxTotal): no true total within the range can be mistaken for it.
constexpr qint64 kOutOfRange = std::numeric_limits<qint64>::max();

// The summary's next total: sum when the old total and sum are whole numbers
// within the range, else the out-of-range mark, which then stays until the
// total is summed again. An integer sum that leaves 64 bits turns into a
// real in SQLite; typeof() keeps any such from reaching the row.
QString guardedTotal(const QString& sum) {
    const QString limit = QString::number(formats::kMaxTotal);
    return QStringLiteral(
               "CASE WHEN Celkem BETWEEN -%1 AND %1 AND typeof(%2) = 'integer' AND %2 BETWEEN -%1 AND %1 "
               "THEN %2 ELSE %3 END")
        .arg(limit, sum, QString::number(kOutOfRange));
}

// What a book table has had since the duplicate-number check and the unpaid
// figures; a table of an earlier version gets it when the program next starts.
// The unpaid invoices' index and triggers are made anew, and their running
// sum summed again, so that a book made when another rule said which
// invoices are paid keeps to this version's rule.
QString laterObjects(const QString& t) {
    const QString table = sql::identifier(t);
    const auto named = [&t](const char* suffix) { return sql::identifier(t + QLatin1String(suffix)); };
    const QString summary = unpaidTable();
    const QString key = literal(t);
    // The number as the duplicate check compares it.
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3);\n")
               .arg(named("_CisloKlic"), table, sql::numberKey()) +
           // The variable symbol and the amount, for the same invoice typed twice.
           QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (VariabilniSymbol, Celkem) WHERE "
                          "VariabilniSymbol <> '';\n")
               .arg(named("_Platba"), table) +
           // The due dates of the unpaid invoices, with their amounts: the ones
           // not yet due are read from it without touching the table.
           QStringLiteral("DROP INDEX IF EXISTS %1;\nCREATE INDEX %1 ON %2 (Datum2, Celkem) WHERE %3;\n")
               .arg(named("_Neuhrazene"), table, unpaid()) +
           // The running count and sum of the unpaid invoices, kept by triggers
           // as SouhrnKnih keeps the total.
           QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (TableName TEXT PRIMARY KEY COLLATE NOCASE, "
                          "Celkem INTEGER NOT NULL, Pocet INTEGER NOT NULL);\n")
               .arg(summary) +
           QStringLiteral(
               "DROP TRIGGER IF EXISTS %1;\nDROP TRIGGER IF EXISTS %2;\nDROP TRIGGER IF EXISTS %3;\n")
               .arg(named("_neuhrazeno_ins"), named("_neuhrazeno_upd"), named("_neuhrazeno_del")) +
           // Summed by halves and guarded like the book's total: a book another
           // program filled with huge amounts gets the out-of-range mark, never
           // an error or a real.
           QStringLiteral("INSERT OR REPLACE INTO %1 SELECT %2, CASE WHEN huge = 0 AND typeof(s) = 'integer' "
                          "AND s BETWEEN -%5 AND %5 THEN s ELSE %6 END, n FROM (SELECT "
                          "coalesce(sum(CAST(Celkem AS INTEGER) / 4294967296), 0) * 4294967296 + "
                          "coalesce(sum(CAST(Celkem AS INTEGER) % 4294967296), 0) AS s, "
                          "coalesce(sum(CASE WHEN typeof(Celkem) = 'real' THEN abs(Celkem) >= "
                          "9223372036854775807.0 ELSE 0 END), 0) AS huge, count(*) AS n FROM %3 WHERE %4);\n")
               .arg(summary, key, table, unpaid(), QString::number(formats::kMaxTotal),
                    QString::number(kOutOfRange)) +
           QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN %3 BEGIN "
                          "UPDATE %4 SET Celkem = %6, Pocet = Pocet + 1 "
                          "WHERE TableName = %5; END;\n")
               .arg(named("_neuhrazeno_ins"), table, unpaid("NEW."), summary, key,
                    guardedTotal(QStringLiteral("Celkem + CAST(NEW.Celkem AS INTEGER)"))) +
           QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF Celkem, Datum3 ON %2 WHEN %3 OR %4 BEGIN "
                          "UPDATE %5 SET Celkem = %7, Pocet = Pocet - %3 + %4 "
                          "WHERE TableName = %6; END;\n")
               .arg(named("_neuhrazeno_upd"), table, unpaid("OLD."), unpaid("NEW."), summary, key,
                    guardedTotal(
                        QStringLiteral("Celkem - CASE WHEN %1 THEN CAST(OLD.Celkem AS INTEGER) ELSE 0 "
                                       "END + CASE WHEN %2 THEN CAST(NEW.Celkem AS INTEGER) ELSE 0 END")
                            .arg(unpaid("OLD."), unpaid("NEW.")))) +
           QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 WHEN %3 BEGIN "
                          "UPDATE %4 SET Celkem = %6, Pocet = Pocet - 1 "
                          "WHERE TableName = %5; END;\n")
               .arg(named("_neuhrazeno_del"), table, unpaid("OLD."), summary, key,
                    guardedTotal(QStringLiteral("Celkem - CAST(OLD.Celkem AS INTEGER)")));
}

// The columns that sum Celkem of the selected rows without the sum ever
// leaving 64 bits: the high and the low 32 bits of each amount summed apart,
// and the count of amounts stored as reals beyond 64 bits. Each amount counts
// as the number it reads as (CAST), as the grid shows it. fromHalves() makes
// the total of them.
QString halvesColumns() {
    return QStringLiteral("coalesce(sum(CAST(Celkem AS INTEGER) / 4294967296), 0), "
                          "coalesce(sum(CAST(Celkem AS INTEGER) % 4294967296), 0), "
                          "coalesce(sum(CASE WHEN typeof(Celkem) = 'real' THEN abs(Celkem) >= "
                          "9223372036854775807.0 ELSE 0 END), 0)");
}

// The total of halvesColumns(); nothing when it lies outside the program's
// range. With fewer than 2^24 rows the low halves add up to less than 2^56,
// so a high half that overflows alone means a total beyond the range anyway.
std::optional<qint64> fromHalves(qint64 high, qint64 low, qint64 hugeReals) {
    qint64 total = 0;
    if (hugeReals == 0 && !__builtin_mul_overflow(high, qint64(1) << 32, &total) &&
        !__builtin_add_overflow(total, low, &total) && total >= -formats::kMaxTotal &&
        total <= formats::kMaxTotal)
        return total;
    return std::nullopt;
}

// The three triggers that keep a book's summary row current. An amount counts
// as the number it reads as (CAST), as in sumBook().
QString summaryTriggers(const QString& t) {
    const QString table = sql::identifier(t);
    const auto named = [&t](const char* suffix) { return sql::identifier(t + QLatin1String(suffix)); };
    const QString totals = totalsTable();
    const QString key = literal(t);
    return QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN "
                          "UPDATE %3 SET Celkem = %5, Pocet = Pocet + 1 WHERE TableName = %4; END;\n")
               .arg(named("_souhrn_ins"), table, totals, key,
                    guardedTotal(QStringLiteral("Celkem + CAST(NEW.Celkem AS INTEGER)"))) +
           QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF Celkem ON %2 BEGIN "
                          "UPDATE %3 SET Celkem = %5 WHERE TableName = %4; END;\n")
               .arg(named("_souhrn_upd"), table, totals, key,
                    guardedTotal(QStringLiteral(
                        "Celkem - CAST(OLD.Celkem AS INTEGER) + CAST(NEW.Celkem AS INTEGER)"))) +
           QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN "
                          "UPDATE %3 SET Celkem = %5, Pocet = Pocet - 1 WHERE TableName = %4; END;\n")
               .arg(named("_souhrn_del"), table, totals, key,
                    guardedTotal(QStringLiteral("Celkem - CAST(OLD.Celkem AS INTEGER)")));
}

QString bookTableDefinition(const QString& t) {
    const QString table = sql::identifier(t);
    const auto named = [&t](const char* suffix) { return sql::identifier(t + QLatin1String(suffix)); };
    const QString totals = totalsTable();
    const QString key = literal(t);
    // Lengths and required columns are enforced by the database itself;
    // Celkem holds ten-thousandths of the currency unit, dates ISO text.
    return QStringLiteral("CREATE TABLE ") + table +
           QStringLiteral(
               " ( "
               "Id INTEGER PRIMARY KEY AUTOINCREMENT, "
               "Cislo TEXT NOT NULL CHECK (length(Cislo) <= 20), "
               "Dodavatel_odberatel TEXT CHECK (length(Dodavatel_odberatel) <= 50), "
               "Specifikace TEXT CHECK (length(Specifikace) <= 100), "
               "VariabilniSymbol TEXT CHECK (length(VariabilniSymbol) <= 10), "
               "Celkem INTEGER NOT NULL DEFAULT 0 CHECK (typeof(Celkem) = 'integer' AND Celkem BETWEEN -") +
           QString::number(formats::kMaxAmount) + QStringLiteral(" AND ") +
           QString::number(formats::kMaxAmount) +
           QStringLiteral("), "
                          "Datum1 TEXT NOT NULL, "
                          "Datum2 TEXT NOT NULL, "
                          "Datum3 TEXT, "
                          "Poznamka TEXT CHECK (length(Poznamka) <= 100) );\n") +
           QStringLiteral("CREATE INDEX %1 ON %2 (Cislo);\n").arg(named("_Cislo"), table) +
           // The value picker lists a text column's different values a page at a
           // time, in the order of these indexes; empty texts are never listed.
           QStringLiteral("CREATE INDEX %1 ON %2 (Dodavatel_odberatel) WHERE Dodavatel_odberatel <> '';\n")
               .arg(named("_Dodavatel_odberatel"), table) +
           QStringLiteral("CREATE INDEX %1 ON %2 (Specifikace) WHERE Specifikace <> '';\n")
               .arg(named("_Specifikace"), table) +
           QStringLiteral("CREATE INDEX %1 ON %2 (Poznamka) WHERE Poznamka <> '';\n")
               .arg(named("_Poznamka"), table) +
           QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (TableName TEXT PRIMARY KEY COLLATE NOCASE, "
                          "Celkem INTEGER NOT NULL, Pocet INTEGER NOT NULL);\n")
               .arg(totals) +
           QStringLiteral("INSERT OR REPLACE INTO %1 VALUES (%2, 0, 0);\n").arg(totals, key) +
           summaryTriggers(t) + laterObjects(t);
}

// The columns that hold numbers; the others are read as text.
constexpr bool isNumberColumn(int i) {
    return i == int(Field::Id) || i == int(Field::Celkem);
}

// The current row of a statement that selects columnList().
inline void readRow(sqlite3_stmt* h, RowView& row) {
    for (int i = 0; i < kFieldCount; ++i) {
        CellView& c = row[size_t(i)];
        if (isNumberColumn(i)) {
            c.null = sqlite3_column_type(h, i) == SQLITE_NULL;
            c.number = c.null ? 0 : sqlite3_column_int64(h, i);
        } else {
            // No value gives no text at all; an empty text is an empty string.
            c.text = reinterpret_cast<const char*>(sqlite3_column_text(h, i));
            c.size = c.text ? sqlite3_column_bytes(h, i) : 0;
            c.null = c.text == nullptr;
        }
    }
}

void bindValue(Statement& st, int index, Field f, const QVariant& v) {
    if (!v.isValid()) {
        st.bindNull(index);
    } else if (f == Field::Celkem || f == Field::Id) {
        st.bind(index, qint64(v.toLongLong()));
    } else if (isDateField(f)) {
        st.bind(index, formats::dateToDb(v.toDate()));
    } else {
        st.bind(index, v.toString());
    }
}

// ---- LIKE with Czech letter case ----

void deletePattern(void* p) {
    delete static_cast<LikePattern*>(p);
}

// like(pattern, value [, escape]) implements "value LIKE pattern [ESCAPE escape]".
void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return; // NULL
    char32_t escape = 0;
    if (argc == 3) {
        const auto* e = sqlite3_value_text(argv[2]);
        const auto* end = e + sqlite3_value_bytes(argv[2]);
        escape = e < end ? utf8::next(e, end) : 0;
        if (escape == 0 || escape == utf8::kBroken || e != end) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = LikePattern::fold(escape);
    }
    // The compiled pattern is kept with the statement while the pattern stays
    // the same, so a scan compiles it once and folds each value once.
    auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<LikePattern> fresh;
    if (!pattern || pattern->escape() != escape) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        fresh = std::make_unique<LikePattern>(LikePattern::fromUtf8(p, sqlite3_value_bytes(argv[0]), escape));
        pattern = fresh.get();
    }
    const auto* v = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const bool matched = pattern->matches(v, sqlite3_value_bytes(argv[1]));
    if (fresh)
        sqlite3_set_auxdata(ctx, 0, fresh.release(), deletePattern); // SQLite may drop it at any time
    sqlite3_result_int(ctx, matched ? 1 : 0);
}

// Makes LIKE on the connection fold Czech letters too, not only ASCII ones.
void registerLike(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    for (int argc : {2, 3}) {
        const int rc = sqlite3_create_function_v2(db, "like", argc, flags, nullptr, likeFunction, nullptr,
                                                  nullptr, nullptr);
        if (rc != SQLITE_OK)
            throwError(db, rc);
    }
}

// ---- Cursors ----

class FileBookCursor final : public BookCursor {
public:
    FileBookCursor(sqlite3* db, const QString& sql) : st_(db, sql) {}
    bool next() override {
        if (!st_.step())
            return false;
        readRow(st_.handle(), row_);
        return true;
    }

private:
    Statement st_;
};

class FileValueCursor final : public ValueCursor {
public:
    FileValueCursor(sqlite3* db, const QString& sql) : st_(db, sql) { value_.null = false; }
    bool next() override {
        if (!st_.step())
            return false;
        value_.text = st_.rawText(0, &value_.size);
        return true;
    }

private:
    Statement st_;
};

// What the scan's SQL function sees of its scan: bound to the statement as a pointer.
struct ScanState {
    ColumnPredicate* predicate = nullptr;
    bool amount = false;
    std::exception_ptr error;
};

constexpr const char* kScanPointerType = "ordovan_scan_state";

// ordovan_find(value, state): whether the predicate lets the value through.
// It runs inside the engine's own loop, so a row that does not match never
// leaves it.
void findFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* state = static_cast<ScanState*>(sqlite3_value_pointer(argv[1], kScanPointerType));
    if (!state) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    try {
        CellView v;
        switch (sqlite3_value_type(argv[0])) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER:
            if (state->amount) {
                v.null = false;
                v.number = sqlite3_value_int64(argv[0]);
                break;
            }
            [[fallthrough]];
        default:
            v.text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
            v.size = sqlite3_value_bytes(argv[0]);
            v.null = v.text == nullptr;
        }
        sqlite3_result_int(ctx, state->predicate->matches(v) ? 1 : 0);
    } catch (...) {
        // No exception may cross the engine; it is raised again after the step.
        state->error = std::current_exception();
        sqlite3_result_error(ctx, "scan interrupted", -1);
    }
}

class FileScanCursor final : public ScanCursor {
public:
    FileScanCursor(sqlite3* db, const QString& sql, qint64 after, ColumnPredicate& predicate, bool amount)
        : st_(db, sql) {
        state_.predicate = &predicate;
        state_.amount = amount;
        st_.bind(0, after);
        const int rc = sqlite3_bind_pointer(st_.handle(), 2, &state_, kScanPointerType, nullptr);
        if (rc != SQLITE_OK)
            throwError(db, rc);
    }
    bool next() override {
        try {
            if (!st_.step())
                return false;
        } catch (const DbError&) {
            if (state_.error)
                std::rethrow_exception(std::exchange(state_.error, nullptr));
            throw;
        }
        id_ = st_.int64(0);
        return true;
    }

private:
    ScanState state_; // the statement points at it, so it goes after the statement
    Statement st_;
};

// Rows inserted in one transaction through one prepared statement; the texts
// are bound as the caller's bytes, without a copy.
class RowInsertion {
protected:
    explicit RowInsertion(SqliteEngine& engine) : engine_(engine), db_(engine.handle()) {}
    RowInsertion(const RowInsertion&) = delete;
    RowInsertion& operator=(const RowInsertion&) = delete;
    ~RowInsertion() = default;

    // The statement for table's fields from first on (Id is 0).
    void prepare(const QString& table, int first) {
        QStringList cols;
        QStringList marks;
        for (int i = first; i < kFieldCount; ++i) {
            cols.append(sql::identifier(fieldName(static_cast<Field>(i))));
            marks.append(QStringLiteral("?"));
        }
        st_ = Statement(db_, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(sql::identifier(table), cols.join(QStringLiteral(", ")),
                                      marks.join(QStringLiteral(", "))));
        first_ = first;
    }

    void insert(const RowView& row) {
        if (!open_)
            throw DbError(DbError::Kind::Other,
                          QStringLiteral("cannot insert after the transaction has ended"));
        sqlite3_stmt* h = st_.handle();
        for (int i = first_; i < kFieldCount; ++i) {
            const CellView& c = row[size_t(i)];
            const int slot = i - first_ + 1;
            int rc;
            if (c.null)
                rc = sqlite3_bind_null(h, slot);
            else if (isNumberColumn(i))
                rc = sqlite3_bind_int64(h, slot, c.number);
            else
                rc = sqlite3_bind_text(h, slot, c.text ? c.text : "", c.size, SQLITE_STATIC);
            if (rc != SQLITE_OK)
                throwError(db_, rc);
        }
        const int rc = sqlite3_step(h);
        if (rc != SQLITE_DONE) {
            // Read the message before the reset clears it.
            const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_reset(h);
            throw sqlite_errors::fromCode(rc, msg);
        }
        sqlite3_reset(h);
    }

    void commitRows() {
        if (!open_)
            throw DbError(DbError::Kind::Other,
                          QStringLiteral("cannot commit after the transaction has ended"));
        st_ = Statement();
        engine_.exec(QStringLiteral("COMMIT"));
        open_ = false;
    }

    // Undoes what the transaction did unless it was committed; whether it
    // was undone.
    bool rollBack() {
        st_ = Statement();
        if (!open_)
            return false;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        open_ = false;
        return true;
    }

    SqliteEngine& engine_;
    sqlite3* db_;

private:
    Statement st_;
    int first_ = 0;
    bool open_ = true;
};

// Rows appended to one book under Ids of its own.
class FileBookAppender final : public BookAppender, RowInsertion {
public:
    FileBookAppender(SqliteEngine& engine, const QString& table) : RowInsertion(engine) {
        // Taking the write lock at the start: a book another program is
        // writing is refused before any row, not half-way.
        engine_.exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            prepare(table, 1);
        } catch (...) {
            rollBack();
            throw;
        }
    }
    ~FileBookAppender() override { rollBack(); }

    qint64 append(const RowView& row) override {
        insert(row);
        return sqlite3_last_insert_rowid(db_);
    }

    void commit() override { commitRows(); }
};

// Whole books loaded under their own Ids in the transaction loadBooks()
// began, through one prepared statement per book.
class FileBookLoader final : public BookLoader, RowInsertion {
public:
    FileBookLoader(SqliteEngine& engine, std::function<void()> forget)
        : RowInsertion(engine), forget_(std::move(forget)) {}
    ~FileBookLoader() override {
        // Books made in the transaction are gone with it.
        if (rollBack())
            forget_();
    }

    void append(const QString& table, const RowView& row) override {
        if (table != table_) {
            prepare(table, 0);
            table_ = table;
        }
        insert(row);
    }

    // The book's sequence follows every Id stored (AUTOINCREMENT keeps the
    // highest one), and each row went to the file as it came.
    void finish() override {}

    void commit() override { commitRows(); }

private:
    std::function<void()> forget_;
    QString table_;
};

} // namespace

// ---- Opening ----

SqliteEngine::SqliteEngine(const QString& path, Access access, int busyTimeoutMs) {
    QString why;
    if (!QFileInfo(path).isFile())
        throw DbError(DbError::Kind::CantOpen, QStringLiteral("unable to open database file"));
    if (!headerLooksSound(path, &why))
        throw DbError(DbError::Kind::Corrupt, why);
    const QByteArray utf8 = path.toUtf8();
    // One thread uses the connection, so the per-call locking of the serialized
    // mode (two mutex operations for every column read) buys nothing.
    int rc = sqlite3_open_v2(utf8.constData(), &db_,
                             (access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                                 SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        const DbError error = sqlite_errors::fromCode(rc, QString::fromUtf8(sqlite3_errmsg(db_)));
        sqlite3_close(db_);
        throw error;
    }
    try {
        sqlite_connection::configure(db_);
        // Before the first statement: another program holding the book for a
        // moment is waited for, from the very first read.
        sqlite3_busy_timeout(db_, busyTimeoutMs);
        // Reading the schema proves the file is a database we can use.
        exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        registerLike(db_);
        // The column scan's comparison. Registered once: redefining a function
        // would expire every prepared statement of the connection.
        rc = sqlite3_create_function_v2(db_, "ordovan_find", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                        findFunction, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throwError(db_, rc);
    } catch (...) {
        sqlite3_close_v2(db_);
        throw;
    }
}

SqliteEngine::~SqliteEngine() {
    cache_.clear();
    sqlite3_close_v2(db_);
}

namespace {

// The temporary files this process writes now, whatever thread writes them.
struct TempFilesInUse {
    QMutex mutex;
    QSet<QString> paths;
};

TempFilesInUse& tempFilesInUse() {
    static TempFilesInUse inUse;
    return inUse;
}

} // namespace

SqliteEngine::TempFile::TempFile(const QString& target) {
    const QFileInfo info(target);
    path_ = info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.' +
            QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    TempFilesInUse& inUse = tempFilesInUse();
    const QMutexLocker lock(&inUse.mutex);
    inUse.paths.insert(path_);
}

SqliteEngine::TempFile::~TempFile() {
    if (!keep_) {
        QFile::remove(path_);
        QFile::remove(path_ + QStringLiteral("-journal"));
    }
    TempFilesInUse& inUse = tempFilesInUse();
    const QMutexLocker lock(&inUse.mutex);
    inUse.paths.remove(path_);
}

bool SqliteEngine::TempFile::inUse(const QString& path) {
    TempFilesInUse& inUse = tempFilesInUse();
    const QMutexLocker lock(&inUse.mutex);
    return inUse.paths.contains(QFileInfo(path).absoluteFilePath());
}

bool SqliteEngine::writeEmptyDatabase(const QString& path) {
    TempFile temp(path);
    sqlite3* db = nullptr;
    const QByteArray tempUtf8 = temp.path().toUtf8();
    int rc = sqlite3_open_v2(tempUtf8.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
        sqlite_connection::configure(db);
    // Writing the header makes it a real database file, not an empty one.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        return false;
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temp.path()).toStdString()),
                            std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
    if (ec)
        return false;
    temp.keep();
    return true;
}

bool SqliteEngine::isEmptyDatabaseTempName(const QString& fileName, const QString& databaseName) {
    QString rest = fileName;
    if (rest.endsWith(QLatin1String("-journal")))
        rest.chop(8);
    const QString head = u'.' + databaseName + u'.';
    const QString tail = QStringLiteral(".tmp");
    constexpr int kUuidDigits = 32; // QUuid::Id128
    if (rest.size() != head.size() + kUuidDigits + tail.size() || !rest.startsWith(head) ||
        !rest.endsWith(tail))
        return false;
    for (qsizetype i = head.size(); i < head.size() + kUuidDigits; ++i) {
        const char16_t c = rest[i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

void SqliteEngine::exec(const QString& statements) {
    char* err = nullptr;
    const QByteArray utf8 = statements.toUtf8();
    int rc = sqlite3_exec(db_, utf8.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw sqlite_errors::fromCode(rc, msg);
    }
}

// ---- Schema ----

void SqliteEngine::execInTransaction(const QString& statements) {
    exec(QStringLiteral("BEGIN"));
    try {
        exec(statements);
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

QStringList SqliteEngine::userTables() {
    QStringList names;
    Statement st(db_, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                     "'sqlite\\_%' ESCAPE '\\'"));
    while (st.step())
        names.append(st.text(0));
    return names;
}

bool SqliteEngine::createBookTable(const QString& table) {
    try {
        execInTransaction(bookTableDefinition(table));
        summaries_.remove(table);
        hasRunningUnpaid_.remove(table);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool SqliteEngine::completeBookTable(const QString& table) {
    try {
        // Summary triggers of an earlier version let the total turn into a
        // real: they are replaced first, on their own, so that nothing else
        // this version adds can keep them.
        if (summaryTriggersOf(table) == SummaryTriggers::Earlier) {
            QString replace;
            for (const char* suffix : {"_souhrn_ins", "_souhrn_upd", "_souhrn_del"})
                replace += QStringLiteral("DROP TRIGGER ") + sql::identifier(table + QLatin1String(suffix)) +
                           QStringLiteral(";\n");
            execInTransaction(replace + summaryTriggers(table));
            // Their total may have left 64 bits on the way and come back as a
            // rounded real, which the row keeps as a wrong whole number: it is
            // summed again once, now.
            summaries_.remove(table);
            if (summary(table).running)
                sumAgain(table, Running::Total);
        }
        // Nothing to do, the usual case, costs two looks at the schema.
        // The unpaid triggers count only in their guarded form (CAST), which
        // never lets the running sum become a real, and the unpaid index and
        // triggers only when made by this version's rule of when an invoice
        // is paid (their statement text holds it).
        bool complete = false;
        {
            // Finished before the index is dropped below: a statement still
            // reading would hold the table.
            Statement st(
                db_,
                QStringLiteral("SELECT count(*) FROM sqlite_master WHERE tbl_name = ?1 COLLATE NOCASE "
                               "AND ((type = 'index' AND name IN (?1 || '_CisloKlic', ?1 || '_Platba')) OR "
                               "(type = 'index' "
                               "AND name = ?1 || '_Neuhrazene' AND instr(sql, ?2) > 0) OR (type = "
                               "'trigger' AND name IN (?1 || '_neuhrazeno_ins', ?1 || '_neuhrazeno_upd', "
                               "?1 || '_neuhrazeno_del') AND instr(sql, 'CAST(') > 0 AND "
                               "(instr(sql, ?3) > 0 OR instr(sql, ?4) > 0)))"));
            st.bind(0, table).bind(1, unpaid()).bind(2, unpaid("NEW.")).bind(3, unpaid("OLD."));
            st.step();
            complete = st.int64(0) == 6;
        }
        if (complete && hasRunningUnpaid(table))
            return true;
        execInTransaction(laterObjects(table));
        hasRunningUnpaid_.remove(table);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

QList<ColumnFault> SqliteEngine::bookColumnFaults(const QString& table) {
    // The kind a column's values take from its declared type (the engine's
    // affinity rules): texts must stay texts ("0012" is no 12), numbers numbers.
    enum class Affinity { Integer, Text, Blob, Real, Numeric };
    const auto affinity = [](const QString& declared) {
        const QString t = declared.toUpper();
        if (t.contains(QLatin1String("INT")))
            return Affinity::Integer;
        if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) ||
            t.contains(QLatin1String("TEXT")))
            return Affinity::Text;
        if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
            return Affinity::Blob;
        if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
            t.contains(QLatin1String("DOUB")))
            return Affinity::Real;
        return Affinity::Numeric;
    };
    QHash<QString, QString> declared;
    Statement st(db_, QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"));
    st.bind(0, table);
    while (st.step())
        declared.insert(st.text(0).toLower(), st.text(1));
    QList<ColumnFault> faults;
    for (int i = 0; i < kFieldCount; ++i) {
        const Field f = static_cast<Field>(i);
        const auto it = declared.constFind(fieldName(f).toLower());
        ColumnFault fault;
        fault.field = f;
        if (it != declared.cend()) {
            // A column without a type keeps each value as it was stored; one
            // that turns number-like texts into numbers is fit for dates only.
            const Affinity a = affinity(*it);
            const bool sound = f == Field::Id       ? a == Affinity::Integer
                               : f == Field::Celkem ? a == Affinity::Integer || a == Affinity::Numeric
                               : isDateField(f)
                                   ? a == Affinity::Text || a == Affinity::Blob || a == Affinity::Numeric
                                   : a == Affinity::Text || a == Affinity::Blob;
            if (sound)
                continue;
            fault.missing = false;
            fault.foundType = *it;
        }
        faults.append(fault);
    }
    return faults;
}

// ---- Totals ----

SqliteEngine::SummaryTriggers SqliteEngine::summaryTriggersOf(const QString& table) {
    Statement st(
        db_, QStringLiteral("SELECT count(*), coalesce(sum(instr(sql, 'CAST(') > 0), 0) FROM sqlite_master "
                            "WHERE type = 'trigger' AND "
                            "name IN (?1 || '_souhrn_ins', ?1 || '_souhrn_upd', ?1 || '_souhrn_del') "
                            "AND tbl_name = ?1 COLLATE NOCASE"));
    st.bind(0, table);
    st.step();
    if (st.int64(0) != 3)
        return SummaryTriggers::None;
    return st.int64(1) == 3 ? SummaryTriggers::Guarded : SummaryTriggers::Earlier;
}

const SqliteEngine::Summary& SqliteEngine::summary(const QString& table) {
    auto it = summaries_.find(table);
    if (it != summaries_.end())
        return *it;
    Summary s;
    // A table made by another tool has no triggers; its total is summed.
    s.triggers = summaryTriggersOf(table);
    if (s.triggers != SummaryTriggers::None) {
        Statement r(db_, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
        r.bind(0, QString::fromLatin1(kTotalsTable));
        s.running = r.step();
    }
    it = summaries_.insert(table, s);
    if (s.running) {
        // Once a session, cheaply: the row's count against the table's (an
        // index answers count(*)) and a whole-number total. Triggers run in
        // the writer's transaction, so only a tool that went round them (or
        // changed the row itself) leaves them apart; then the row is summed
        // again.
        Statement row(db_,
                      QStringLiteral("SELECT Pocet, typeof(Celkem) = 'integer' FROM %1 WHERE TableName = ?")
                          .arg(totalsTable()));
        row.bind(0, table);
        bool sound = row.step() && row.int64(1) == 1;
        if (sound) {
            Statement count(db_, QStringLiteral("SELECT count(*) FROM ") + sql::identifier(table));
            count.step();
            sound = count.int64(0) == row.int64(0);
        }
        if (!sound)
            sumAgain(table, Running::Total);
    }
    return *it;
}

SqliteEngine::Summed SqliteEngine::sumRows(const QString& table, const QString& where) {
    CachedStatement st =
        cached(QStringLiteral("SELECT count(*), ") + halvesColumns() + QStringLiteral(" FROM ") +
               sql::identifier(table) + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    Summed s;
    if (!st->step())
        return s;
    s.count = st->int64(0);
    s.total = fromHalves(st->int64(1), st->int64(2), st->int64(3));
    return s;
}

SqliteEngine::Summed SqliteEngine::sumBook(const QString& table) {
    return sumRows(table, QString());
}

SqliteEngine::Summed SqliteEngine::sumAgain(const QString& table, Running running) {
    // Written back in a transaction of its own, so that nothing changes the
    // book between the sum and the row. The out-of-range mark is written only
    // where guarded triggers keep it (the unpaid invoices' triggers always
    // are); a book that cannot be written (read only, held by another
    // program) is summed again the next time.
    const bool unpaidOnly = running == Running::Unpaid;
    const bool markKept = unpaidOnly || summaries_.value(table).triggers == SummaryTriggers::Guarded;
    bool writing = sqlite3_get_autocommit(db_) != 0;
    if (writing && sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        writing = false;
    Summed s;
    try {
        s = unpaidOnly ? sumRows(table, unpaid()) : sumBook(table);
    } catch (const DbError&) {
        if (writing)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    if (!writing)
        return s;
    int rc = SQLITE_OK;
    if (s.total || markKept) {
        try {
            Statement put(
                db_, QStringLiteral("INSERT OR REPLACE INTO %1 (TableName, Celkem, Pocet) VALUES (?, ?, ?)")
                         .arg(unpaidOnly ? unpaidTable() : totalsTable()));
            put.bind(0, table).bind(1, s.total.value_or(kOutOfRange)).bind(2, s.count);
            put.run();
        } catch (const DbError&) {
            rc = SQLITE_ERROR;
        }
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return s;
}

std::optional<qint64> SqliteEngine::bookTotal(const QString& table) {
    if (!summary(table).running)
        return sumBook(table).total;
    {
        CachedStatement st =
            cached(QStringLiteral("SELECT Celkem, typeof(Celkem) = 'integer' FROM %1 WHERE TableName = ?")
                       .arg(totalsTable()));
        st->bind(0, table);
        if (st->step() && st->int64(1) == 1) {
            const qint64 total = st->int64(0);
            if (total >= -formats::kMaxTotal && total <= formats::kMaxTotal)
                return total;
        }
    }
    // Out of range, or no longer whole: the sum may have come back into the
    // range (the large amounts deleted), so it is summed again.
    return sumAgain(table, Running::Total).total;
}

qint64 SqliteEngine::bookCount(const QString& table) {
    const bool running = summary(table).running;
    CachedStatement st =
        running ? cached(QStringLiteral("SELECT Pocet FROM %1 WHERE TableName = ?").arg(totalsTable()))
                : cached(QStringLiteral("SELECT count(*) FROM ") + sql::identifier(table));
    if (running)
        st->bind(0, table);
    return st->step() && !st->isNull(0) ? st->int64(0) : 0;
}

bool SqliteEngine::hasRunningUnpaid(const QString& table) {
    auto it = hasRunningUnpaid_.find(table);
    if (it == hasRunningUnpaid_.end()) {
        Statement st(db_, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND "
                                         "name IN (?1 || '_neuhrazeno_ins', ?1 || '_neuhrazeno_upd', "
                                         "?1 || '_neuhrazeno_del') AND tbl_name = ?1 COLLATE NOCASE"));
        st.bind(0, table);
        st.step();
        bool running = st.int64(0) == 3;
        if (running) {
            Statement r(db_, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
            r.bind(0, QString::fromLatin1(kUnpaidTable));
            running = r.step();
        }
        if (running) {
            Statement r(db_, QStringLiteral("SELECT 1 FROM %1 WHERE TableName = ?").arg(unpaidTable()));
            r.bind(0, table);
            running = r.step();
        }
        it = hasRunningUnpaid_.insert(table, running);
    }
    return *it;
}

UnpaidFigures SqliteEngine::unpaidFigures(const QString& table, const QDate& today) {
    UnpaidFigures f;
    const QString t = sql::identifier(table);
    // A table without the triggers (made by another tool, or a file that
    // could not take them) is counted instead.
    if (hasRunningUnpaid(table)) {
        bool sound = false;
        {
            CachedStatement st = cached(
                QStringLiteral("SELECT Pocet, Celkem, typeof(Celkem) = 'integer' FROM %1 WHERE TableName = ?")
                    .arg(unpaidTable()));
            st->bind(0, table);
            if (st->step()) {
                f.unpaidCount = st->int64(0);
                const qint64 sum = st->int64(1);
                sound = st->int64(2) == 1 && sum >= -formats::kMaxTotal && sum <= formats::kMaxTotal;
                if (sound)
                    f.unpaidSum = sum;
            }
        }
        // Out of range, or no longer whole: the sum may have come back into
        // the range (the large amounts deleted), so it is summed again.
        if (!sound) {
            const Summed s = sumAgain(table, Running::Unpaid);
            f.unpaidCount = s.count;
            f.unpaidSum = s.total;
        }
    } else {
        const Summed s = sumRows(table, unpaid());
        f.unpaidCount = s.count;
        f.unpaidSum = s.total;
    }
    // Overdue: the unpaid ones less those not yet due, which are few in a real
    // book and read from the index of unpaid due dates. A due date with a
    // time of day still falls on its day: "2026-11-05 10:30" >= "2026-11-05".
    CachedStatement st = cached(QStringLiteral("SELECT count(*), %1 FROM %2 WHERE %3 AND Datum2 >= ?")
                                    .arg(halvesColumns(), t, unpaid()));
    st->bind(0, formats::dateToDb(today));
    if (st->step()) {
        f.overdueCount = f.unpaidCount - st->int64(0);
        const std::optional<qint64> notYetDue = fromHalves(st->int64(1), st->int64(2), st->int64(3));
        qint64 overdue = 0;
        if (f.unpaidSum && notYetDue && !__builtin_sub_overflow(*f.unpaidSum, *notYetDue, &overdue) &&
            overdue >= -formats::kMaxTotal && overdue <= formats::kMaxTotal)
            f.overdueSum = overdue;
        else
            f.overdueSum = std::nullopt;
    }
    return f;
}

QString SqliteEngine::highestNumber(const QString& table) {
    CachedStatement st = cached(
        QStringLiteral("SELECT Cislo FROM %1 ORDER BY Cislo DESC LIMIT 1").arg(sql::identifier(table)));
    return st->step() && !st->isNull(0) ? st->text(0) : QString();
}

namespace {

// The spellings of a number that the number index must be asked for. The
// index folds the case of ASCII letters only, so each other letter with two
// cases doubles them; past eight such letters (no real invoice number has
// them) the rest are looked up as typed.
QStringList numberSpellings(const QString& key) {
    QStringList spellings{key};
    int varied = 0;
    for (qsizetype i = 0; i < key.size() && varied < 8; ++i) {
        const QChar c = key[i];
        if (c.unicode() < 0x80 || c.toLower() == c.toUpper())
            continue;
        ++varied;
        const qsizetype n = spellings.size();
        for (qsizetype k = 0; k < n; ++k) {
            QString lower = spellings[k];
            QString upper = spellings[k];
            lower[i] = c.toLower();
            upper[i] = c.toUpper();
            spellings[k] = lower;
            spellings.append(upper);
        }
    }
    return spellings;
}

} // namespace

qint64 SqliteEngine::findNumber(const QString& table, const QString& number, qint64 except) {
    const QString key = trimNumberBlanks(number);
    if (key.isEmpty())
        return 0;
    CachedStatement st =
        cached(QStringLiteral("SELECT Id, Cislo FROM %1 WHERE %2 = ?1 AND Id <> ?2 ORDER BY Id")
                   .arg(sql::identifier(table), sql::numberKey()));
    qint64 found = 0;
    for (const QString& spelling : numberSpellings(key)) {
        st->bind(0, spelling);
        st->bind(1, except);
        // The rows of one key come in Id order: the first that is really the same number counts.
        while (st->step()) {
            const qint64 id = st->int64(0);
            if (found != 0 && id >= found)
                break;
            if (sameInvoiceNumber(st->text(1), key)) {
                found = id;
                break;
            }
        }
        st->reset();
    }
    return found;
}

qint64 SqliteEngine::findPayment(const QString& table, const QString& partner, const QString& variableSymbol,
                                 qint64 amount, qint64 except) {
    if (variableSymbol.isEmpty())
        return 0;
    // The condition on the empty symbol is the index's own, so the index answers.
    CachedStatement st =
        cached(QStringLiteral("SELECT Id, Dodavatel_odberatel FROM %1 WHERE VariabilniSymbol = "
                              "?1 AND VariabilniSymbol <> '' AND Celkem = ?2 AND Id <> ?3 "
                              "ORDER BY Id")
                   .arg(sql::identifier(table)));
    st->bind(0, variableSymbol);
    st->bind(1, amount);
    st->bind(2, except);
    qint64 found = 0;
    while (st->step()) {
        if (samePartner(st->text(1), partner)) {
            found = st->int64(0);
            break;
        }
    }
    st->reset();
    return found;
}

// ---- Keys and rows ----

IdRange SqliteEngine::idRange(const QString& table) {
    // Two statements, each answered from the end of the key order: min() and
    // max() in one statement would read the whole table.
    const QString t = sql::identifier(table);
    IdRange r;
    {
        CachedStatement lo = cached(QStringLiteral("SELECT Id FROM %1 ORDER BY Id LIMIT 1").arg(t));
        if (!lo->step())
            return r;
        r.first = lo->int64(0);
    }
    CachedStatement hi = cached(QStringLiteral("SELECT Id FROM %1 ORDER BY Id DESC LIMIT 1").arg(t));
    r.last = hi->step() ? hi->int64(0) : r.first;
    r.empty = false;
    return r;
}

int SqliteEngine::readKeys(const QString& table, qint64 after, int limit, std::vector<qint64>& keys) {
    CachedStatement st = cached(
        QStringLiteral("SELECT Id FROM %1 WHERE Id > ? ORDER BY Id LIMIT ?").arg(sql::identifier(table)));
    st->bind(0, after);
    st->bind(1, qint64(limit));
    int got = 0;
    while (st->step()) {
        keys.push_back(st->int64(0));
        ++got;
    }
    return got;
}

int SqliteEngine::readLastKeys(const QString& table, int limit, std::vector<qint64>& keys) {
    CachedStatement st =
        cached(QStringLiteral("SELECT Id FROM %1 ORDER BY Id DESC LIMIT ?").arg(sql::identifier(table)));
    st->bind(0, qint64(limit));
    const size_t start = keys.size();
    while (st->step())
        keys.push_back(st->int64(0));
    std::reverse(keys.begin() + qsizetype(start), keys.end());
    return int(keys.size() - start);
}

void SqliteEngine::readRows(const QString& table, qint64 first, qint64 last,
                            const std::function<bool(const RowView&)>& row) {
    CachedStatement st = cached(QStringLiteral("SELECT %1 FROM %2 WHERE Id >= ? AND Id <= ? ORDER BY Id")
                                    .arg(columnList(), sql::identifier(table)));
    st->bind(0, first);
    st->bind(1, last);
    RowView view;
    while (st->step()) {
        readRow(st->handle(), view);
        if (!row(view))
            break;
    }
}

qint64 SqliteEngine::insertRecord(const QString& table, const RecordValues& values) {
    QStringList cols;
    for (int i = 1; i < kFieldCount; ++i)
        cols.append(sql::identifier(fieldName(static_cast<Field>(i))));
    CachedStatement st = cached(QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                    .arg(sql::identifier(table), cols.join(QStringLiteral(", "))));
    for (int i = 1; i < kFieldCount; ++i)
        bindValue(*st, i - 1, static_cast<Field>(i), values[size_t(i)]);
    st->run();
    return sqlite3_last_insert_rowid(db_);
}

qint64 SqliteEngine::insertNumbered(const QString& table, RecordValues& values,
                                    const std::function<QString(const QString& highest)>& number) {
    // The write lock first: no other program stores between the look-up and the store.
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        values[size_t(Field::Cislo)] = number(highestNumber(table));
        const qint64 id = insertRecord(table, values);
        exec(QStringLiteral("COMMIT"));
        return id;
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void SqliteEngine::updateRecord(const QString& table, qint64 id, const RecordValues& values,
                                const RecordValues*) {
    QStringList sets;
    for (int i = 1; i < kFieldCount; ++i)
        sets.append(sql::identifier(fieldName(static_cast<Field>(i))) + QStringLiteral(" = ?"));
    CachedStatement st = cached(QStringLiteral("UPDATE %1 SET %2 WHERE Id = ?")
                                    .arg(sql::identifier(table), sets.join(QStringLiteral(", "))));
    for (int i = 1; i < kFieldCount; ++i)
        bindValue(*st, i - 1, static_cast<Field>(i), values[size_t(i)]);
    st->bind(kFieldCount - 1, id);
    st->run();
}

bool SqliteEngine::deleteRecord(const QString& table, qint64 id) {
    CachedStatement st = cached(QStringLiteral("DELETE FROM %1 WHERE Id = ?").arg(sql::identifier(table)));
    st->bind(0, id);
    st->run();
    return sqlite3_changes(db_) > 0;
}

std::unique_ptr<BookAppender> SqliteEngine::appendRows(const QString& table) {
    return std::make_unique<FileBookAppender>(*this, table);
}

std::unique_ptr<BookLoader> SqliteEngine::loadBooks(const QStringList& tables) {
    const auto forget = [this] {
        summaries_.clear();
        hasRunningUnpaid_.clear();
    };
    // The write lock from the start: no other program writes the file until
    // the books are loaded or dropped.
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        const QStringList existing = userTables();
        for (const QString& table : tables)
            if (!existing.contains(table, Qt::CaseInsensitive))
                exec(bookTableDefinition(table));
        forget();
        return std::make_unique<FileBookLoader>(*this, forget);
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        forget();
        throw;
    }
}

// ---- Long reads ----

std::unique_ptr<BookCursor> SqliteEngine::readBook(const QString& table) {
    return std::make_unique<FileBookCursor>(
        db_, QStringLiteral("SELECT %1 FROM %2 ORDER BY Id").arg(columnList(), sql::identifier(table)));
}

std::unique_ptr<ScanCursor> SqliteEngine::scanColumn(const QString& table, Field field, qint64 after,
                                                     ColumnPredicate& predicate) {
    return std::make_unique<FileScanCursor>(
        db_,
        QStringLiteral("SELECT Id FROM %1 WHERE Id > ? AND ordovan_find(%2, ?) ORDER BY Id")
            .arg(sql::identifier(table), sql::identifier(fieldName(field))),
        after, predicate, field == Field::Celkem);
}

std::unique_ptr<ValueCursor> SqliteEngine::distinctValues(const QString& table, const QString& column) {
    const QString c = sql::identifier(column);
    const QString t = sql::identifier(table);
    return std::make_unique<FileValueCursor>(
        db_, QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 <> '' ORDER BY %1").arg(c, t));
}

QStringList SqliteEngine::valuePage(const QString& table, const QString& column, const QString& first,
                                    const QString& last, const QString& likePattern, int limit) {
    const QString c = sql::identifier(column);
    QString text = QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 <> '' AND %1 >= ?1 AND %1 <= ?2")
                       .arg(c, sql::identifier(table));
    if (!likePattern.isEmpty())
        text += QStringLiteral(" AND %1 LIKE ?3").arg(c);
    text += QStringLiteral(" ORDER BY %1 LIMIT %2").arg(c, QString::number(limit));
    CachedStatement st = cached(text);
    st->bind(0, first);
    st->bind(1, last);
    if (!likePattern.isEmpty())
        st->bind(2, likePattern);
    QStringList values;
    values.reserve(limit);
    while (st->step())
        values.append(st->text(0));
    return values;
}
