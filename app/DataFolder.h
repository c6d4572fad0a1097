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

// The book beside a program whose folder cannot be written (a portable copy on
// a locked share, a folder the user may only read). It is the user's book, so
// it is never passed over for another one: the user is told and chooses.
struct BookChoice {
    enum class Kind {
        DataFolder, // no such book: the book of the data folder, as usual
        Copy,       // a copy in the data folder, made now or earlier; the original stays as it is
        ReadOnly,   // the book beside the program, opened for reading only
        Stop,       // the user ends the program (or no copy could be made: message shown)
    };
    Kind kind = Kind::DataFolder;
    QString bookPath; // the book file to open (empty with Stop)
};

// With dataDir the user's data folder (ending with the separator): when a
// book lies beside the program and the program folder cannot be written,
// asks whether to work on a copy in the data folder (copied with the online
// backup; a copy already there is kept, never overwritten), to open the book
// beside the program for reading only, or to end. Either way the settings
// file beside the program comes along when the data folder has none yet.
BookChoice chooseBook(const QString& programDir, const QString& dataDir);
