#include "app/DataFolder.h"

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
