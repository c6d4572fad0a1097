#include "base/AtomicFile.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <cstdio>

#ifdef Q_OS_WIN
#include <filesystem>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int kTempLetters = 6;
const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

QString randomLetters() {
    QString s;
    for (int i = 0; i < kTempLetters; ++i)
        s += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return s;
}

// Read by the book's copies on their own thread too.
std::atomic<DiskSync*> replacedSync{nullptr};

} // namespace

int renameOver(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdWString()),
                            std::filesystem::path(to.toStdWString()), ec);
    return ec ? (ec.value() ? ec.value() : EIO) : 0;
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return 0;
    return errno ? errno : EIO;
#endif
}

bool DiskSync::syncFile(int fd) {
#ifdef Q_OS_WIN
    return _commit(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

// Makes the rename itself durable. A failure here changes nothing for the
// user: the new file is in place either way.
void DiskSync::syncFolder(const QString& folder) {
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

DiskSync& DiskSync::current() {
    static DiskSync system;
    DiskSync* replaced = replacedSync.load();
    return replaced ? *replaced : system;
}

void DiskSync::setCurrent(DiskSync* sync) {
    replacedSync = sync;
}

void syncFolder(const QString& folder) {
    DiskSync::current().syncFolder(folder);
}

AtomicFile::AtomicFile(QString target) : target_(QFileInfo(target).absoluteFilePath()) {}

AtomicFile::~AtomicFile() {
    if (!committed_)
        cancel();
}

int AtomicFile::giveName(int fd) {
#ifdef O_TMPFILE
    const QByteArray source = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = target_ + u'.' + randomLetters();
        if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, QFile::encodeName(name).constData(),
                     AT_SYMLINK_FOLLOW) == 0) {
            temp_ = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno ? errno : EIO;
    }
    return EEXIST;
#else
    Q_UNUSED(fd);
    return EBADF;
#endif
}

bool AtomicFile::fail(int error) {
    error_ = error ? error : EIO;
    deviceError_ = qt_error_string(error_);
    cancel();
    return false;
}

int AtomicFile::targetRefusal() const {
    // The rename below needs only the folder's permission: a file the user may
    // not write would get new content and a new owner. It is left as it is,
    // refused as a file in a folder that may not be written is.
#ifdef Q_OS_WIN
    const QFileInfo info(target_);
    return info.isFile() && !info.isWritable() ? EACCES : 0;
#else
    const QByteArray path = QFile::encodeName(target_);
    struct stat st;
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    // Asked as the user the program runs as, without opening the file.
    if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0)
        return 0;
    return errno == EACCES || errno == EPERM || errno == EROFS ? errno : 0;
#endif
}

bool AtomicFile::open() {
    error_ = 0;
    folderTakesNoFiles_ = false;
    committed_ = false;
    temp_.clear();
    if (const int refused = targetRefusal()) {
        error_ = refused;
        deviceError_ = qt_error_string(error_);
        return false;
    }
#ifdef O_TMPFILE
    // A file without a name in the target's folder: whatever happens before
    // commit() (a kill included) leaves nothing behind. File systems without
    // such files get a named temporary file instead.
    const QByteArray folder = QFile::encodeName(QFileInfo(target_).absolutePath());
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        struct stat earlier;
        if (::stat(QFile::encodeName(target_).constData(), &earlier) == 0)
            ::fchmod(fd, earlier.st_mode & 07777);
        if (file_.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
            return true;
        ::close(fd);
        error_ = EIO;
        deviceError_ = file_.errorString();
        return false;
    }
    if (const int error = errno; error != EOPNOTSUPP && error != EISDIR && error != EINVAL)
        return openRefused(error, qt_error_string(error));
#endif
    // A name already taken (by another writer) is tried again with new letters.
    for (int attempt = 0; attempt < 100; ++attempt) {
        file_.setFileName(target_ + u'.' + randomLetters());
        errno = 0;
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            temp_ = file_.fileName();
            // The new file keeps the access rights of the one it replaces.
            if (QFile::exists(target_))
                file_.setPermissions(QFile::permissions(target_));
            return true;
        }
        if (const int error = errno; error != EEXIST)
            return openRefused(error, file_.errorString());
    }
    error_ = EEXIST;
    deviceError_ = qt_error_string(error_);
    return false;
}

bool AtomicFile::openRefused(int error, const QString& words) {
    error_ = error ? error : EIO;
    deviceError_ = words;
    // A folder that is there but takes no new file (a system folder such as
    // /proc) answers as if it were missing: it is not called missing.
    folderTakesNoFiles_ = error_ == ENOENT && QFileInfo(QFileInfo(target_).absolutePath()).isDir();
    return false;
}

bool AtomicFile::write(const QByteArray& bytes) {
    errno = 0;
    if (file_.write(bytes) != bytes.size())
        return fail(errno);
    return true;
}

bool AtomicFile::commit() {
    if (!file_.isOpen())
        return fail(EBADF);
    errno = 0;
    if (!file_.flush())
        return fail(errno);
    errno = 0;
    if (!DiskSync::current().syncFile(file_.handle()))
        return fail(errno);
    if (temp_.isEmpty()) {
        // The nameless file gets a temporary name beside the target only now,
        // whole and on the disk, for the one rename below.
        if (const int error = giveName(file_.handle()))
            return fail(error);
    }
    file_.unsetError();
    errno = 0;
    file_.close();
    if (file_.error() != QFileDevice::NoError)
        return fail(errno);
    if (const int error = renameOver(temp_, target_))
        return fail(error);
    committed_ = true;
    syncFolder(QFileInfo(target_).absolutePath());
    return true;
}

void AtomicFile::cancel() {
    if (file_.isOpen())
        file_.close();
    if (!temp_.isEmpty() && !committed_)
        QFile::remove(temp_);
    temp_.clear();
}

QString AtomicFile::errorText() const {
    if (folderTakesNoFiles_)
        return QStringLiteral("do této složky nelze ukládat soubory");
    return describe(error_, deviceError_);
}

QString AtomicFile::describe(int error, const QString& fallback) {
    switch (error) {
    case ENOSPC:
        return QStringLiteral("na disku není dost místa");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("byla překročena kvóta disku");
#endif
    case EFBIG:
        return QStringLiteral("soubor je pro tento disk příliš velký");
    case EROFS:
        return QStringLiteral("disk je jen pro čtení");
    case EIO:
        return QStringLiteral("chyba disku");
    case EACCES:
    case EPERM:
        return QStringLiteral("k zápisu nemáte oprávnění");
    case ENOENT:
        return QStringLiteral("složka neexistuje");
    case EISDIR:
        return QStringLiteral("na místě souboru je složka");
    default:
        return fallback;
    }
}

bool AtomicFile::isTempNameOf(const QString& fileName, const QString& targetName) {
    if (fileName.size() != targetName.size() + 1 + kTempLetters || !fileName.startsWith(targetName) ||
        fileName[targetName.size()] != u'.')
        return false;
    for (qsizetype i = targetName.size() + 1; i < fileName.size(); ++i) {
        const char16_t c = fileName[i].unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* reason) {
    AtomicFile file(path);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    if (reason)
        *reason = file.errorText();
    return false;
}
