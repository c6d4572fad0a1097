#pragma once
// The book's copies in the folder Zalohy beside it: their names, which of them
// are kept, making a copy (on a thread of its own when the window must go on)
// and putting one back.
//
// A copy is named after the moment it was made, Ordovan_YYYY-MM-DD_HH-MM-SS.mdb
// (local time; _2, _3 ... after it when that name is taken). Files of other
// names in the folder are never touched.
//
// Which copies are kept, with today the date the rule is given:
//  - every copy dated in the last seven days, today and the six days before it
//    (and any dated after today: a clock set back loses nothing);
//  - the newest copy of each of the ten latest days that have a copy.
// Every other copy is removed, and only after a new copy has been written.

#include "base/AppError.h"
#include "db/BookCopy.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

class QThread;

namespace backups {

constexpr int kKeptDays = 7;
constexpr int kKeptDailyCopies = 10;

// A copy that could not be made or put back; the message is the user's.
class BackupError : public AppError {
public:
    using AppError::AppError;
};

struct Copy {
    QString path;
    QDateTime made;
};

// The folder of the copies of the book at bookPath, ending with the separator.
QString folderOf(const QString& bookPath);
// The name of a copy made at that moment, and the moment a copy's name tells
// (invalid for a name that is not a copy's).
QString copyFileName(const QDateTime& made);
QDateTime madeAt(const QString& fileName);

// Removes what a copy cut off by a kill or a power cut left in folder: its
// hidden temporary file and that file's journal. A copy that is being written
// (by this program or another instance) holds the engine's lock and is spared,
// as is one touched in the last seconds.
void removeLeftovers(const QString& folder);

// The copies in folder, the newest first.
QList<Copy> listCopies(const QString& folder);
// Which of copies the keeping rule removes on the date today.
QList<Copy> copiesToRemove(const QList<Copy>& copies, const QDate& today);
// Whether the day today still lacks a copy.
bool dailyCopyDue(const QList<Copy>& copies, const QDate& today);

// Makes a copy of the book at bookPath named after now, then removes the copies
// the keeping rule no longer keeps. Returns the copy's path, or an empty text
// when progress stopped it. The book is only read. Throws BackupError.
QString makeCopy(const QString& bookPath, const QDateTime& now, const bookcopy::Progress& progress = {});

// Writes a copy of the book at bookPath to target, a file the user chose
// anywhere (a USB stick): made with the engine's online backup, so it is
// whole even while the program works on the book, and put in place only once
// it is complete (an earlier file there is replaced then, not before). The
// book itself is never a target. Returns false when progress stopped it,
// leaving nothing behind. Throws BackupError.
bool saveCopyAs(const QString& bookPath, const QString& target, const bookcopy::Progress& progress = {});

// Whether two paths name the same file (after links); false when either is missing.
bool sameFile(const QString& a, const QString& b);

// Puts the copy back as the book at bookPath, in one transaction: a failure
// leaves the book as it was. A copy that does not hold both books whole, or
// fails the engine's integrity check, is refused. No connection to the book may be open. Throws
// BackupError.
void restoreCopy(const QString& copyPath, const QString& bookPath);

// makeCopy on a thread of its own, so that the window goes on meanwhile. The
// signals come on the thread that made the job.
class BackupJob : public QObject {
    Q_OBJECT
public:
    BackupJob(QString bookPath, QDateTime now, QObject* parent = nullptr);
    // Stops the copy (nothing is left of it) and waits for the thread.
    ~BackupJob() override;

    void start();
    // Asks the copy to stop; finished follows with an empty path.
    void cancel() { cancelled_ = true; }
    bool isRunning() const;

signals:
    // Pages done and pages in all.
    void progress(qint64 done, qint64 total);
    // path: the new copy (empty when cancelled); error: the user's message when it failed,
    // details: what stands behind it (the engine's words).
    void finished(const QString& path, const QString& error, const QString& details);

private:
    QString bookPath_;
    QDateTime now_;
    std::atomic<bool> cancelled_{false};
    QThread* thread_ = nullptr;
};

} // namespace backups
