#include "db/EngineCopy.h"

#include "base/AtomicFile.h"
#include "base/BookProfile.h"
#include "base/Formats.h"
#include "db/PgEngine.h"
#include "db/SqliteEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <filesystem>

namespace enginecopy {
namespace {

// Rows copied between two looks at Storno.
constexpr qint64 kProgressStep = 256;

Figures figuresOf(Engine& engine, const QString& table) {
    Figures f;
    f.count = engine.bookCount(table);
    f.total = engine.bookTotal(table);
    f.ids = engine.idRange(table);
    return f;
}

// The book as the user knows it.
QString bookName(const QString& table) {
    for (const BookProfile& book : bookProfiles())
        if (book.table.compare(table, Qt::CaseInsensitive) == 0)
            return book.label;
    return table;
}

QString describe(const Figures& f) {
    const QLocale locale;
    QString text = QStringLiteral("počet záznamů %1, součet částek %2")
                       .arg(locale.toString(f.count),
                            f.total ? formats::amountDisplay(*f.total) : formats::totalOutOfRangeText());
    if (!f.ids.empty)
        text += QStringLiteral(", pořadová čísla %1 až %2")
                    .arg(locale.toString(f.ids.first), locale.toString(f.ids.last));
    return text;
}

bool holdsTable(const QStringList& tables, const QString& table) {
    return tables.contains(table, Qt::CaseInsensitive);
}

} // namespace

Outcome copyBooks(Engine& source, Engine& target, const QStringList& tables, const QString& sourceName,
                  const QString& targetName, const Progress& progress) {
    const QStringList present = source.userTables();
    QList<Figures> before;
    qint64 all = 0;
    for (const QString& table : tables) {
        before.append(holdsTable(present, table) ? figuresOf(source, table) : Figures());
        all += before.last().count;
    }

    std::unique_ptr<BookLoader> loader = target.loadBooks(tables);
    for (const QString& table : tables)
        if (!target.idRange(table).empty) {
            QString where = targetName;
            where[0] = where[0].toUpper();
            throw MoveError(
                QStringLiteral("%1 už obsahuje záznamy v knize „%2“. Knihu lze zkopírovat jen tam, "
                               "kde žádné záznamy nejsou; nic nebylo změněno.")
                    .arg(where, bookName(table)));
        }

    // The figures of the rows as they were read, checked against both sides.
    QList<Figures> read;
    qint64 done = 0;
    for (const QString& table : tables) {
        Figures r;
        if (holdsTable(present, table)) {
            std::unique_ptr<BookCursor> rows = source.readBook(table);
            qint64 total = 0;
            bool inRange = true;
            while (rows->next()) {
                const RowView& row = rows->row();
                loader->append(table, row);
                const qint64 id = row[size_t(Field::Id)].number;
                if (r.ids.empty)
                    r.ids.first = id;
                r.ids.last = id;
                r.ids.empty = false;
                ++r.count;
                inRange =
                    inRange && !__builtin_add_overflow(total, row[size_t(Field::Celkem)].number, &total);
                if (++done % kProgressStep == 0 && progress && !progress(done, all))
                    return {true, {}};
            }
            r.total = inRange && total >= -formats::kMaxTotal && total <= formats::kMaxTotal
                          ? std::optional<qint64>(total)
                          : std::nullopt;
        }
        read.append(r);
    }
    loader->finish();
    if (progress && !progress(done, all))
        return {true, {}};

    Outcome outcome;
    QStringList differences;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const Figures after = figuresOf(target, tables[i]);
        // The source once more: a server's book another workstation changed
        // meanwhile is no longer the one copied.
        const Figures now = holdsTable(present, tables[i]) ? figuresOf(source, tables[i]) : Figures();
        if (!(before[i] == read[i] && read[i] == after && now == before[i]))
            differences.append(
                QStringLiteral("%1: %2 – %3; %4 – %5.")
                    .arg(bookName(tables[i]), sourceName, describe(now), targetName, describe(after)));
        outcome.books.append({tables[i], after});
    }
    if (!differences.isEmpty())
        throw MoveError(QStringLiteral("Kopie knihy nesouhlasí se zdrojem, proto nebylo nic uloženo a %1 "
                                       "zůstává beze změny.\n\n")
                            .arg(targetName) +
                        differences.join(u'\n'));
    loader->commit();
    return outcome;
}

QString summary(const Outcome& outcome) {
    QStringList lines;
    for (const BookFigures& book : outcome.books)
        lines.append(bookName(book.table) + QStringLiteral(": ") + describe(book.figures));
    return lines.join(u'\n');
}

Outcome fileToServer(const QString& file, const ServerAddress& server, const QStringList& tables,
                     const Progress& progress) {
    if (!QFileInfo(file).isFile())
        throw MoveError(
            QStringLiteral("Kniha v souboru „%1“ nebyla nalezena.").arg(QDir::toNativeSeparators(file)));
    SqliteEngine source(file, SqliteEngine::Access::ReadOnly);
    PgEngine target(server);
    return copyBooks(source, target, tables, QStringLiteral("v souboru"),
                     QStringLiteral("databáze na serveru %1").arg(server.describe()), progress);
}

FileState fileState(const QString& file, const QStringList& tables) {
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink())
        return FileState::Missing;
    if (!info.isFile())
        return FileState::Other;
    if (info.size() == 0)
        return FileState::EmptyBook;
    try {
        SqliteEngine engine(file, SqliteEngine::Access::ReadOnly);
        bool records = false;
        for (const QString& table : engine.userTables()) {
            if (holdsTable(tables, table))
                records = records || !engine.idRange(table).empty;
            else if (table.compare(QLatin1String("SouhrnKnih"), Qt::CaseInsensitive) != 0 &&
                     table.compare(QLatin1String("SouhrnNeuhrazenych"), Qt::CaseInsensitive) != 0)
                return FileState::Other;
        }
        return records ? FileState::BookWithRecords : FileState::EmptyBook;
    } catch (const DbError&) {
        return FileState::Other;
    }
}

Outcome serverToFile(const ServerAddress& server, const QString& file, const QStringList& tables,
                     const Progress& progress) {
    const QString shown = QDir::toNativeSeparators(file);
    const auto refuseTarget = [&] {
        switch (fileState(file, tables)) {
        case FileState::Missing:
        case FileState::EmptyBook:
            return;
        case FileState::BookWithRecords:
            throw MoveError(QStringLiteral("Soubor „%1“ už obsahuje knihu se záznamy. Kniha se záznamy se "
                                           "nepřepisuje; zvolte jiný soubor.")
                                .arg(shown));
        case FileState::Other:
            throw MoveError(QStringLiteral("Soubor „%1“ už existuje a není to prázdná kniha faktur. "
                                           "Zvolte jiný soubor.")
                                .arg(shown));
        }
    };
    refuseTarget();
    PgEngine source(server);

    const QFileInfo info(file);
    SqliteEngine::TempFile guard(file);
    const QString& temp = guard.path();
    if (!SqliteEngine::writeEmptyDatabase(temp))
        throw MoveError(QStringLiteral("Do složky „%1“ nelze zapisovat.")
                            .arg(QDir::toNativeSeparators(info.absolutePath())));
    Outcome outcome;
    {
        SqliteEngine target(temp);
        outcome = copyBooks(source, target, tables, QStringLiteral("na serveru %1").arg(server.describe()),
                            QStringLiteral("soubor „%1“").arg(shown), progress);
    }
    if (outcome.cancelled)
        return outcome;
    // A book written into the chosen file meanwhile is not replaced either.
    refuseTarget();
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temp).toStdString()),
                            std::filesystem::path(QFile::encodeName(file).toStdString()), ec);
    if (ec)
        throw MoveError(QStringLiteral("Kopii knihy nelze uložit jako „%1“.").arg(shown),
                        QString::fromLocal8Bit(ec.message()));
    guard.keep();
    syncFolder(info.absolutePath());
    return outcome;
}

} // namespace enginecopy
