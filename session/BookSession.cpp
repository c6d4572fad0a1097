#include "session/BookSession.h"

#include "base/AppError.h"
#include "base/TextRoutines.h"
#include "db/DbError.h"
#include "db/RecordSet.h"
#include "session/EInvoiceEntry.h"
#include "session/InvoiceRules.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>

BookSession::BookSession(QString dataDir)
    : dataDir_(std::move(dataDir)), records_(std::make_unique<RecordSet>(connection_)) {}

BookSession::~BookSession() {
    records_->close();
}

QString BookSession::iniPath() const {
    return settings::iniPath(dataDir_);
}

QString BookSession::databasePath() const {
    if (!bookPath_.isEmpty())
        return bookPath_;
    return dataDir_ + QStringLiteral("Ordovan.mdb");
}

void BookSession::useBookReadOnly(const QString& path) {
    bookPath_ = path;
    readOnly_ = true;
}

const BookProfile& BookSession::currentBook() const {
    return bookOrReceived(ini_.TypProstredi);
}

settings::BookSettings BookSession::currentBookSettings() const {
    return settings::bookSettings(ini_, currentBook());
}

// ---- Opening ----

ServerAddress BookSession::serverAddress() const {
    ServerAddress a;
    a.host = ini_.Server;
    bool ok = false;
    const int port = ini_.Port.toInt(&ok);
    a.port = ok && port > 0 && port <= 65535 ? port : 5432;
    a.database = ini_.Databaze;
    a.user = ini_.Uzivatel;
    a.password = serverPassword_;
    return a;
}

BookSession::ServerOpening BookSession::openServer(const OpenCallbacks& callbacks) {
    ServerAddress a = serverAddress();
    for (;;) {
        try {
            connection_.openServer(a);
            // Kept for this run only, for opening the books again.
            serverPassword_ = a.password;
            return ServerOpening::Opened;
        } catch (const DbError& e) {
            if (e.kind() == DbError::Kind::NeedsPassword && callbacks.password) {
                QString password;
                if (callbacks.password(
                        QStringLiteral("Databázový server %1 žádá heslo uživatele %2.")
                            .arg(a.describe(), a.user.isEmpty() ? QStringLiteral("(výchozí)") : a.user),
                        password)) {
                    a.password = password;
                    continue;
                }
            }
            // The Czech sentence and the question; the server's reason in the details.
            const QString question = QString(e.message()).replace(u'\n', QStringLiteral("\r\n")) +
                                     QStringLiteral("\r\n\r\nSpustit program s knihou faktur v souboru „%1“? "
                                                    "Nastavení serveru zůstane beze změny.")
                                         .arg(QDir::toNativeSeparators(databasePath()));
            return callbacks.useFileInstead && callbacks.useFileInstead(question, e.details())
                       ? ServerOpening::UseFile
                       : ServerOpening::Stop;
        }
    }
}

BookSession::OpenOutcome BookSession::open(const OpenCallbacks& callbacks) {
    const auto failed = [](const QString& caption, const QString& text) {
        OpenOutcome o;
        o.caption = caption;
        o.text = text;
        return o;
    };
    // The books on a server when the settings say so; when it cannot be
    // reached the user may start with the book file instead, and the
    // settings stay as they are for the next start.
    bool onServer = false;
    if (ini_.PouzitServer) {
        switch (openServer(callbacks)) {
        case ServerOpening::Opened:
            onServer = true;
            break;
        case ServerOpening::UseFile:
            break;
        case ServerOpening::Stop:
            return OpenOutcome();
        }
    }
    if (!onServer) {
        const QString dbPath = databasePath();
        if (!QFileInfo(dbPath).isFile()) {
            if (!Database::writeEmptyDatabase(dbPath) || !QFileInfo(dbPath).isFile())
                return failed(QString(), QStringLiteral("Nebyl nalezen soubor databáze \"") + dbPath +
                                             QStringLiteral("\" a pokus o jeho nové založení selhal.") +
                                             QStringLiteral("\r\n") +
                                             QStringLiteral("Aplikace bude ukončena."));
        }
        try {
            connection_.open(dbPath, readOnly_);
        } catch (const DbError& e) {
            // A book that another program holds for longer than the connection
            // waits is no failure of the file: the user may try again later.
            return failed(QString(),
                          e.kind() == DbError::Kind::Busy
                              ? DbError::userText(DbError::Kind::Busy) +
                                    QStringLiteral(" Aplikace bude ukončena.")
                              : QStringLiteral("Selhalo připojení k databázi. Aplikace bude ukončena."));
        }
    }
    // A table another program made without a column this one needs, or with
    // one of a type that does not hold its values, is refused before anything
    // in the book changes.
    for (const BookProfile& book : bookProfiles()) {
        if (!connection_.bookTableExists(book.table))
            continue;
        const QList<ColumnFault> faults = connection_.bookColumnFaults(book.table);
        if (!faults.isEmpty())
            return failed(QStringLiteral("Upozornění"), Database::columnFaultsText(book.table, faults) +
                                                            QStringLiteral(" Aplikace bude ukončena."));
    }
    for (const BookProfile& book : bookProfiles()) {
        const QString& table = book.table;
        if (!connection_.bookTableExists(table) && !connection_.createBookTable(table))
            return failed(
                QStringLiteral("Upozornění"),
                QStringLiteral("Databáze neobsahuje tabulku \"") + table +
                    QStringLiteral("\" a pokus o založení této tabulky se nezdařil. Aplikace bude ukončena. "
                                   "Kontaktujte autora programu."));
        completeBookTable(table, callbacks);
    }
    OpenOutcome opened;
    opened.opened = true;
    return opened;
}

void BookSession::reopenFile(const OpenCallbacks& callbacks) {
    connection_.open(databasePath(), readOnly_);
    // The copy may be of an earlier version: the same steps as at start.
    for (const BookProfile& book : bookProfiles()) {
        if (!connection_.bookTableExists(book.table))
            connection_.createBookTable(book.table);
        completeBookTable(book.table, callbacks);
    }
}

void BookSession::completeBookTable(const QString& table, const OpenCallbacks& callbacks) {
    // A book of an earlier version gets the indexes and running sums of this
    // one, once; a file that cannot take them (read only) works on without
    // them. On a large book that takes a while, so a window says what goes on
    // (the connection is used by nothing else meanwhile). The server's
    // connection also looks for other workstations' changes on this thread,
    // so it is not lent to another one.
    if (connection_.isServer() || !callbacks.withProgress) {
        connection_.completeBookTable(table);
        return;
    }
    callbacks.withProgress(QStringLiteral("Úprava knihy faktur pro tuto verzi programu ..."),
                           [&] { connection_.completeBookTable(table); });
}

// ---- The invoice rules ----

QString BookSession::NextInvoiceNumber() {
    // The table is the one the book selector names.
    return nextNumberAfter(connection_.highestNumber(bookTable()), clock_.today());
}

Verdict BookSession::beforeNewRecord() {
    autoNumber_.clear();
    const settings::BookSettings book = currentBookSettings();
    if (!book.autoNumber)
        return Verdict::goOn();
    return rules::nextInvoiceNumber(book.prefix, connection_.highestNumber(bookTable()), clock_.today(),
                                    &autoNumber_);
}

void BookSession::fillNewRecord() {
    RecordSet& rs = *records_;
    const QDate today = clock_.today();
    rs.setValue(Field::Celkem, qlonglong(0));
    rs.setValue(Field::Datum1, today);
    rs.setValue(Field::Datum2, today);
    if (!autoNumber_.isEmpty())
        rs.setValue(Field::Cislo, autoNumber_);
}

void BookSession::fillFromEInvoice(const EInvoiceEntry& entry) {
    RecordSet& rs = *records_;
    rs.setValue(Field::Dodavatel_odberatel, entry.partner);
    rs.setValue(Field::Specifikace, entry.specifikace);
    if (!entry.variableSymbol.isEmpty())
        rs.setValue(Field::VariabilniSymbol, entry.variableSymbol);
    rs.setValue(Field::Celkem, qlonglong(entry.amount));
    rs.setValue(Field::Datum1, entry.issued);
    rs.setValue(Field::Datum2, entry.due);
}

StoreVerdicts BookSession::checkStore() {
    RecordSet& rs = *records_;
    StoreVerdicts verdicts;
    rs.numberAtStore = nullptr;
    verdicts.refusal = rules::requiredFields([&rs](Field f) { return rs.value(f); });
    if (!verdicts.refusal.goesOn())
        return verdicts;
    if (rs.state() == DataSetState::Insert) {
        verdicts.refusal = rules::bookRoom(connection_.bookCount(bookTable()));
        if (!verdicts.refusal.goesOn())
            return verdicts;
    }
    const QString cislo = rs.value(Field::Cislo).toString();
    const auto askedTwice = [&] {
        // The same invoice typed twice is asked about as a number in use is.
        const Verdict same = rules::samePayment(connection_, rs, ini_.Mena);
        if (!same.goesOn())
            verdicts.questions.append(same);
        return verdicts;
    };
    // On a server an automatic number the user kept is taken at the store,
    // under the book's lock: another workstation may have stored the same
    // one meanwhile, and the store then takes the next free one.
    if (connection_.isServer() && rs.state() == DataSetState::Insert && !autoNumber_.isEmpty() &&
        cislo == autoNumber_) {
        const QString prefix = currentBookSettings().prefix;
        const Clock* clock = &clock_;
        rs.numberAtStore = [prefix, clock](const QString& highest) {
            QString number;
            const Verdict fits = rules::nextInvoiceNumber(prefix, highest, clock->today(), &number);
            if (!fits.goesOn())
                throw AppError(fits.text);
            return number;
        };
        return askedTwice();
    }
    // A record that keeps its number is not asked about again.
    if (!(rs.state() == DataSetState::Edit &&
          sameInvoiceNumber(rs.storedValue(Field::Cislo).toString(), cislo))) {
        const Verdict duplicate = rules::duplicateNumber(
            connection_, bookTable(), cislo, rs.state() == DataSetState::Edit ? rs.bookmark() : 0,
            [&rs](qint64 id) { return rs.recNoOf(id); },
            [&rs](int position) { return rs.valueAt(position, Field::Cislo).toString(); });
        if (!duplicate.goesOn())
            verdicts.questions.append(duplicate);
    }
    return askedTwice();
}
