#include "app/DataFolder.h"

#include "base/AtomicFile.h"
#include "db/Database.h"

#include <QDateTime>
#include <QDir>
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
    const QDateTime now = QDateTime::currentDateTimeUtc();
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
