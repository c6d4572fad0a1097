#include "db/Database.h"

#include "base/Formats.h"
#include "db/PgEngine.h"
#include "db/SqliteEngine.h"

ConnectionHold::ConnectionHold(Database& db) : db_(&db) {
    ++db.holds_;
}

ConnectionHold::~ConnectionHold() {
    if (db_)
        --db_->holds_;
}

Database::Database() : busyTimeoutMs_(SqliteEngine::kBusyTimeoutMs) {}

Database::~Database() {
    close();
}

bool Database::writeEmptyDatabase(const QString& path) {
    return SqliteEngine::writeEmptyDatabase(path);
}

bool Database::isEmptyDatabaseTempName(const QString& fileName, const QString& databaseName) {
    return SqliteEngine::isEmptyDatabaseTempName(fileName, databaseName);
}

void Database::open(const QString& path, bool readOnly) {
    close();
    auto engine = std::make_unique<SqliteEngine>(
        path, readOnly ? SqliteEngine::Access::ReadOnly : SqliteEngine::Access::ReadWrite, busyTimeoutMs_);
    file_ = engine.get();
    engine_ = std::move(engine);
}

void Database::openServer(const ServerAddress& address) {
    close();
    engine_ = std::make_unique<PgEngine>(address);
}

void Database::close() {
    file_ = nullptr;
    engine_.reset();
}

Engine& Database::engine() const {
    if (!engine_)
        throw DbError::refusal(DbError::Kind::NotOpen);
    return *engine_;
}

SqliteEngine& Database::fileEngine() const {
    engine();
    if (!file_)
        throw DbError::refusal(DbError::Kind::NotOpen, QStringLiteral("Databáze není souborová."));
    return *file_;
}

void Database::refuseWhileHeld() const {
    if (holds_ > 0)
        throw DbError::refusal(DbError::Kind::Held);
}

QStringList Database::userTables() {
    return engine().userTables();
}

bool Database::bookTableExists(const QString& name) {
    return userTables().contains(name, Qt::CaseInsensitive);
}

bool Database::createBookTable(const QString& name) {
    if (holds_ > 0)
        return false;
    return engine().createBookTable(name);
}

bool Database::completeBookTable(const QString& name) {
    if (holds_ > 0)
        return false;
    return engine().completeBookTable(name);
}

QList<ColumnFault> Database::bookColumnFaults(const QString& name) {
    return engine().bookColumnFaults(name);
}

QString Database::columnFaultsText(const QString& name, const QList<ColumnFault>& faults) {
    QStringList missing;
    QStringList parts;
    for (const ColumnFault& f : faults) {
        if (f.missing) {
            missing.append(fieldName(f.field));
            continue;
        }
        const bool number = f.field == Field::Id || f.field == Field::Celkem;
        const QString wanted = number ? QStringLiteral("celého čísla") : QStringLiteral("textu");
        parts.append(
            f.foundType.isEmpty()
                ? QStringLiteral("sloupec %1 nemá určený typ, má být typu %2")
                      .arg(fieldName(f.field), number ? QStringLiteral("celé číslo") : QStringLiteral("text"))
                : QStringLiteral("sloupec %1 má typ „%2“ místo %3")
                      .arg(fieldName(f.field), f.foundType, wanted));
    }
    if (!missing.isEmpty()) {
        const QString last = missing.takeLast();
        parts.prepend(missing.isEmpty()
                          ? QStringLiteral("chybí sloupec ") + last
                          : QStringLiteral("chybí sloupce ") + missing.join(QStringLiteral(", ")) +
                                QStringLiteral(" a ") + last);
    }
    return QStringLiteral("Tabulku \"%1\" nelze otevřít: %2. Kniha zůstala beze změny.")
        .arg(name, parts.join(QStringLiteral("; ")));
}

UnpaidFigures Database::unpaidFigures(const QString& table, const QDate& today) {
    return engine().unpaidFigures(table, today);
}

qint64 Database::findNumber(const QString& table, const QString& number, qint64 except) {
    return engine().findNumber(table, number, except);
}

qint64 Database::findPayment(const QString& table, const QString& partner, const QString& variableSymbol,
                             qint64 amount, qint64 except) {
    return engine().findPayment(table, partner, variableSymbol, amount, except);
}

std::optional<qint64> Database::bookTotal(const QString& table) {
    return engine().bookTotal(table);
}

qint64 Database::bookCount(const QString& table) {
    return engine().bookCount(table);
}

QString Database::highestNumber(const QString& table) {
    return engine().highestNumber(table);
}

IdRange Database::idRange(const QString& table) {
    return engine().idRange(table);
}

int Database::readKeys(const QString& table, qint64 after, int limit, std::vector<qint64>& keys) {
    return engine().readKeys(table, after, limit, keys);
}

int Database::readLastKeys(const QString& table, int limit, std::vector<qint64>& keys) {
    return engine().readLastKeys(table, limit, keys);
}

void Database::readRows(const QString& table, qint64 first, qint64 last,
                        const std::function<bool(const RowView&)>& row) {
    engine().readRows(table, first, last, row);
}

qint64 Database::insertRecord(const QString& table, const RecordValues& values) {
    refuseWhileHeld();
    if (!formats::fitsInBook(engine().bookCount(table), 1))
        throw DbError::refusal(DbError::Kind::BookFull);
    return engine().insertRecord(table, values);
}

qint64 Database::insertNumbered(const QString& table, RecordValues& values,
                                const std::function<QString(const QString& highest)>& number) {
    refuseWhileHeld();
    if (!formats::fitsInBook(engine().bookCount(table), 1))
        throw DbError::refusal(DbError::Kind::BookFull);
    return engine().insertNumbered(table, values, number);
}

void Database::watchChanges(std::function<void(const QString& table)> changed) {
    engine().watchChanges(std::move(changed));
}

void Database::updateRecord(const QString& table, qint64 id, const RecordValues& values,
                            const RecordValues* original) {
    refuseWhileHeld();
    engine().updateRecord(table, id, values, original);
}

bool Database::deleteRecord(const QString& table, qint64 id) {
    refuseWhileHeld();
    return engine().deleteRecord(table, id);
}

HeldCursor<BookCursor> Database::readBook(const QString& table) {
    return HeldCursor<BookCursor>(*this, engine().readBook(table));
}

HeldCursor<BookAppender> Database::appendRows(const QString& table) {
    refuseWhileHeld();
    return HeldCursor<BookAppender>(*this, engine().appendRows(table));
}

HeldCursor<ScanCursor> Database::scanColumn(const QString& table, Field field, qint64 after,
                                            ColumnPredicate& predicate) {
    return HeldCursor<ScanCursor>(*this, engine().scanColumn(table, field, after, predicate));
}

std::unique_ptr<ValueCursor> Database::distinctValues(const QString& table, const QString& column) {
    return engine().distinctValues(table, column);
}

QStringList Database::valuePage(const QString& table, const QString& column, const QString& first,
                                const QString& last, const QString& likePattern, int limit) {
    return engine().valuePage(table, column, first, last, likePattern, limit);
}

void Database::exec(const QString& statements) {
    refuseWhileHeld();
    engine().exec(statements);
}

sqlite3* Database::handle() const {
    return file_ ? file_->handle() : nullptr;
}

pg_conn* Database::serverHandle() {
    if (!isServer())
        return nullptr;
    refuseWhileHeld();
    return static_cast<PgEngine&>(engine()).readyHandle();
}

CachedStatement Database::cached(const QString& sql) {
    return fileEngine().cached(sql);
}
