#pragma once
// Where the book and the settings file live. A program folder that can be
// written (a copy in the user's own folder, the build folder) keeps them
// beside the program; an installed program's folder cannot be written, and
// then they live in the user's data folder.

#include <QString>

// Whether a file can be created in the folder: tried for real (a temporary
// file is made and removed), since permission bits tell nothing to root and
// nothing about a read-only file system.
bool folderIsWritable(const QString& folder);

// The folder for Ordovan.mdb and Ordovan.ini, ending with the separator:
// programDir itself when it can be written, otherwise the user's data folder
// (QStandardPaths::AppDataLocation), created when missing. Needs the
// application's name set.
QString dataFolderFor(const QString& programDir);

// Removes what an interrupted run left in the data folder: temporary files of
// a settings save ("Ordovan.ini.XXXXXX") and of a new book
// (".Ordovan.mdb.<uuid>.tmp"). Only those names, only plain files directly in
// the folder, and only when older than maxAgeSeconds: a younger one may be
// another running copy's save in progress. Returns how many were removed.
int removeStaleTempFiles(const QString& dataDir, qint64 maxAgeSeconds = 10 * 60);
