// Putting a copy back from Zalohy: any bytes as a copy of the book. The list
// of copies reads it (whether it holds both books, their figures) without a
// fault, and putting it back either refuses it and leaves the book as it was,
// or takes it whole: the book then holds both books with the copy's figures.

#include "backup/BookBackups.h"
#include "base/BookProfile.h"
#include "db/BookCopy.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "fuzz/FuzzCheck.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <unistd.h>

namespace {

QStringList bookTables() {
    QStringList tables;
    for (const BookProfile& book : bookProfiles())
        tables.append(book.table);
    return tables;
}

QString describe(const QList<std::optional<bookcopy::BookFigures>>& figures) {
    QStringList parts;
    for (const auto& f : figures)
        parts << (f ? QStringLiteral("%1/%2").arg(f->count).arg(f->total) : QStringLiteral("none"));
    return parts.join(u' ');
}

bool same(const QList<std::optional<bookcopy::BookFigures>>& a,
          const QList<std::optional<bookcopy::BookFigures>>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].has_value() != b[i].has_value() ||
            (a[i] && (a[i]->count != b[i]->count || a[i]->total != b[i]->total)))
            return false;
    return true;
}

// The book a copy is put back over: both books, a few records, made once.
QByteArray liveBook(const QString& folder) {
    const QString path = folder + QStringLiteral("/ordovan-fuzz-template-%1.mdb").arg(getpid());
    QFile::remove(path);
    if (!Database::writeEmptyDatabase(path))
        std::abort();
    {
        Database db;
        db.open(path);
        for (const QString& table : bookTables()) {
            db.createBookTable(table);
            db.exec(QStringLiteral("INSERT INTO %1 (Cislo, Celkem, Datum1, Datum2) VALUES "
                                   "('F1', 1250000, '2026-01-05', '2026-01-19'), "
                                   "('F2', -5000, '2026-02-01', '2026-02-15')")
                        .arg(table));
        }
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray bytes = f.readAll();
    f.close();
    QFile::remove(path);
    return bytes;
}

bool writeFile(const QString& path, const char* data, std::size_t size) {
    QFile::remove(path + QStringLiteral("-journal"));
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data, qint64(size)) == qint64(size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // In memory where the system has such a folder: two files are written for
    // every input.
    static const QString folder =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static const QString copy = folder + QStringLiteral("/ordovan-fuzz-%1-copy.mdb").arg(getpid());
    static const QString live = folder + QStringLiteral("/ordovan-fuzz-%1-live.mdb").arg(getpid());
    static const QByteArray liveBytes = liveBook(folder);
    static const QStringList tables = bookTables();

    if (!writeFile(copy, reinterpret_cast<const char*>(data), size) ||
        !writeFile(live, liveBytes.constData(), std::size_t(liveBytes.size())))
        return 0;
    const auto before = bookcopy::bookFigures(live, tables);

    // The list of copies: a file that is no database is an error, never a fault.
    bool holds = false;
    QList<std::optional<bookcopy::BookFigures>> copyFigures;
    try {
        holds = bookcopy::holdsBooks(copy, tables);
        copyFigures = bookcopy::bookFigures(copy, tables);
    } catch (const DbError&) {
    }
    if (holds)
        FUZZ_CHECK(copyFigures.size() == tables.size() && copyFigures[0] && copyFigures[1],
                   QStringLiteral("holds both books, figures %1").arg(describe(copyFigures)));

    bool restored = false;
    try {
        backups::restoreCopy(copy, live);
        restored = true;
    } catch (const backups::BackupError& e) {
        FUZZ_CHECK(!e.message().isEmpty(), QStringLiteral("a refusal without a word"));
    }
    const auto after = bookcopy::bookFigures(live, tables);
    FUZZ_CHECK(bookcopy::holdsBooks(live, tables), QStringLiteral("the book no longer holds both books"));
    if (restored) {
        FUZZ_CHECK(holds, QStringLiteral("a file that does not hold both books was put back"));
        FUZZ_CHECK(
            same(after, copyFigures),
            QStringLiteral("put back: %1, the copy had %2").arg(describe(after), describe(copyFigures)));
    } else {
        FUZZ_CHECK(same(after, before), QStringLiteral("refused, yet the book changed: %1 before, %2 after")
                                            .arg(describe(before), describe(after)));
    }
    return 0;
}
