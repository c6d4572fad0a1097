#include "app/DataFolder.h"

#include "backup/BackupProgress.h"
#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/Dialogy.h"
#include "base/Formats.h"
#include "base/TextRoutines.h"
#include "db/BookCopy.h"
#include "db/Database.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

bool folderIsWritable(const QString& folder) {
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".ordovan-probe-XXXXXX")));
    // The file is removed when the probe goes.
    return probe.open();
}

QString dataFolderFor(const QString& programDir) {
    if (folderIsWritable(programDir))
        return programDir;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        return programDir;
    // A folder that cannot be made shows itself at start-up, where the book
    // cannot be written and the message names its path.
    QDir().mkpath(folder);
    return QDir::cleanPath(folder) + u'/';
}

int removeStaleTempFiles(const QString& dataDir, qint64 maxAgeSeconds) {
    // A file's age is told by the system's clock, which stamped it, not the program's day.
    const QDateTime now = Clock::systemNow();
    int removed = 0;
    const QFileInfoList entries =
        QDir(dataDir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (!AtomicFile::isTempNameOf(name, QStringLiteral("Ordovan.ini")) &&
            !Database::isEmptyDatabaseTempName(name, QStringLiteral("Ordovan.mdb")))
            continue;
        // A link is no file of ours, whatever its name.
        if (entry.isSymLink() || !entry.isFile())
            continue;
        if (entry.lastModified().toUTC().secsTo(now) < maxAgeSeconds)
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

namespace {

const QString kBook = QStringLiteral("Ordovan.mdb");
const QString kSettings = QStringLiteral("Ordovan.ini");

// "9 záznamů, změněna 18.12.2026 10:15" of a book file; only what can be read.
QString bookSummary(const QString& path) {
    QStringList parts;
    try {
        qint64 count = 0;
        for (const auto& figures :
             bookcopy::bookFigures(path, {QStringLiteral("FDosle"), QStringLiteral("FOdeslane")}))
            if (figures)
                count += figures->count;
        const qint64 last = count % 10;
        const bool teen = count % 100 >= 11 && count % 100 <= 14;
        parts.append(QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("záznam")
                                                            : !teen && last >= 2 && last <= 4
                                                                ? QStringLiteral("záznamy")
                                                                : QStringLiteral("záznamů")));
    } catch (const DbError&) {
        // A file that cannot be read still has its date.
    }
    const QDateTime changed = QFileInfo(path).lastModified();
    parts.append(
        QStringLiteral("změněna %1 %2")
            .arg(formats::dateDisplay(changed.date()), changed.time().toString(QStringLiteral("HH:mm"))));
    return parts.join(QStringLiteral(", "));
}

} // namespace

BookChoice chooseBook(const QString& programDir, const QString& dataDir) {
    BookChoice choice;
    const QString dataBook = dataDir + kBook;
    choice.bookPath = dataBook;
    const QString original = programDir + kBook;
    if (QDir(programDir) == QDir(dataDir) || !QFileInfo(original).isFile() || folderIsWritable(programDir))
        return choice;

    const bool copyThere = QFileInfo::exists(dataBook);
    const QString where =
        QStringLiteral("Kniha faktur „%1“ (%2) je ve složce programu, do které nelze zapisovat, "
                       "a změny se do ní proto uložit nedají.")
            .arg(pathFromHome(original), bookSummary(original));
    const QString text =
        copyThere ? where + QStringLiteral("\r\n\r\nV datové složce je už její kopie „%1“ (%2).\r\n\r\n"
                                           "Ano – pracovat s kopií v datové složce,\r\n"
                                           "Ne – otevřít knihu vedle programu jen pro čtení,\r\n"
                                           "Storno – ukončit program.")
                                .arg(pathFromHome(dataBook), bookSummary(dataBook))
                  : where + QStringLiteral(
                                "\r\n\r\nAno – zkopírovat knihu do datové složky „%1“ a pracovat s kopií "
                                "(kniha vedle programu zůstane beze změny),\r\n"
                                "Ne – otevřít knihu vedle programu jen pro čtení,\r\n"
                                "Storno – ukončit program.")
                                .arg(pathFromHome(dataDir));
    // The settings go with the book the first time; settings of the data
    // folder are never replaced.
    const auto bringSettings = [&] {
        const QString settings = programDir + kSettings;
        if (QFileInfo(settings).isFile() && !QFileInfo::exists(dataDir + kSettings))
            QFile::copy(settings, dataDir + kSettings);
    };
    switch (AskBox(QStringLiteral("Kniha faktur vedle programu"), text, 4)) {
    case dialogy::Yes:
        break;
    case dialogy::No:
        bringSettings();
        choice.kind = BookChoice::Kind::ReadOnly;
        choice.bookPath = original;
        return choice;
    default:
        choice.kind = BookChoice::Kind::Stop;
        choice.bookPath.clear();
        return choice;
    }
    choice.kind = BookChoice::Kind::Copy;
    if (copyThere)
        return choice;
    // The work's answer is why the copy failed; empty when it was made.
    const QString error =
        backups::runWithProgress(nullptr, QStringLiteral("Kopírování knihy faktur do datové složky ..."),
                                 false, [&](const bookcopy::Progress& progress) {
                                     try {
                                         bookcopy::copyBook(original, dataBook, progress);
                                         return QString();
                                     } catch (const DbError& e) {
                                         return bookcopy::failureReason(e);
                                     }
                                 });
    if (!error.isEmpty()) {
        WarningBox(QString(), QStringLiteral("Kopii knihy faktur do „%1“ se nepodařilo vytvořit: %2.\r\n"
                                             "Aplikace bude ukončena.")
                                  .arg(pathFromHome(dataBook), error));
        choice.kind = BookChoice::Kind::Stop;
        choice.bookPath.clear();
        return choice;
    }
    bringSettings();
    return choice;
}
