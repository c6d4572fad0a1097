#pragma once
// A file written whole or not at all: the bytes go to a temporary file beside
// the target, which takes the target's place by one rename only after every
// write, the flush and the sync to the disk have succeeded. Until then, and
// after any failure, the earlier file stays as it was and the temporary file
// is removed. Where the file system allows it the temporary file has no name
// until the sync, so even a killed program leaves nothing beside the target;
// it is then linked as "<name>.XXXXXX" (six random letters and digits) for the
// rename, the same name a file system without nameless files uses throughout.
//
// Writes are unbuffered, so a full disk shows at the write that meets it; the
// sync before the rename catches what a file system reports only then.

#include <QFile>
#include <QString>

class AtomicFile {
public:
    explicit AtomicFile(QString target);
    // Removes the temporary file unless commit() put it in place.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file. False when the folder refuses it, or the
    // target is a file the user may not write (error() says why).
    bool open();
    // The temporary file, open for writing; check every write's result.
    QIODevice& device() { return file_; }
    // Writes all of bytes; false (error() says why) when the device took less.
    bool write(const QByteArray& bytes);
    // Syncs the temporary file, closes it and renames it over the target.
    // False (error() says why) when any step fails; the target is then untouched.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancel();

    const QString& target() const { return target_; }
    const QString& tempPath() const { return temp_; }
    // The system's error number of the failure (0 when none was given) and
    // the failure in words, in Czech where the cause is a common one.
    int error() const { return error_; }
    QString errorText() const;

    // The same words for any system error number; fallback when it is no common one.
    static QString describe(int error, const QString& fallback);
    // Whether a file name has the shape of a temporary file of target's name.
    static bool isTempNameOf(const QString& fileName, const QString& targetName);

private:
    bool fail(int error);
    // The error number when the target exists and may not be written; 0 otherwise.
    int targetRefusal() const;
    // open() found no room for the temporary file: error and its words kept.
    bool openRefused(int error, const QString& words);
    // Links the nameless temporary file as "<target>.XXXXXX"; errno on failure.
    int giveName(int fd);

    QString target_;
    QString temp_;
    QFile file_;
    int error_ = 0;
    QString deviceError_;
    bool committed_ = false;
    bool folderTakesNoFiles_ = false;
};

// Writes bytes to path through an AtomicFile. False on failure, with the
// error's words in *reason when given.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

// Puts the file from in the place of to in one step, replacing a file there;
// 0, or the system's error number (errno or its kin) on failure.
int renameOver(const QString& from, const QString& to);

// Makes a rename into folder durable (a power cut after it keeps the new
// file). A failure changes nothing for the user: the file is in place either way.
void syncFolder(const QString& folder);

// What makes written bytes durable: the sync of a file's bytes to the disk,
// and the sync of a folder that makes a rename in it last. AtomicFile and the
// book's copies call it through current(), which is the system's own unless
// something else was set (a test that counts the calls).
class DiskSync {
public:
    virtual ~DiskSync() = default;
    // True when the system confirmed that the file's bytes are on the disk.
    virtual bool syncFile(int fd);
    virtual void syncFolder(const QString& folder);

    static DiskSync& current();
    // Null puts the system's own back.
    static void setCurrent(DiskSync* sync);
};
