#pragma once
// A full disk, made for real. As root (CI, the development machines), a tmpfs
// of a few hundred kB is mounted on a temporary folder, in a mount namespace
// of the test's own thread so that nothing outlives the test, and fill()
// takes its last free page. Elsewhere the process's file size limit stands
// in (RLIMIT_FSIZE of 1 byte, SIGXFSZ ignored): every write past the first
// byte then fails with EFBIG, as it would on a full disk with ENOSPC.
//
//     FullDisk disk;
//     disk.write("Ordovan.ini", earlier);   // files in place while there is room
//     disk.fill();                          // from now on writes fail
//     ...                                   // the code under test, in disk.folder()
//     disk.release();                       // writes work again

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

class FullDisk {
public:
    FullDisk() {
        if (!dir_.isValid())
            return;
        static const bool ownNamespace =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        tmpfs_ = ownNamespace && ::mount("ordovan-full", QFile::encodeName(dir_.path()).constData(), "tmpfs",
                                         MS_NOSUID | MS_NODEV, "size=512k,mode=0700") == 0;
    }
    ~FullDisk() {
        release();
        if (tmpfs_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // The folder, ending with the separator.
    QString folder() const { return dir_.path() + u'/'; }
    QString file(const QString& name) const { return folder() + name; }
    // The error number a write meets once the disk is full.
    int fullError() const { return tmpfs_ ? ENOSPC : EFBIG; }
    bool isTmpfs() const { return tmpfs_; }

    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(file(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    QByteArray read(const QString& name) const {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The folder's files but the filler, sorted.
    QStringList files() const {
        QStringList names = QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        names.removeAll(kFiller);
        return names;
    }

    // From now on a write fails. False when the disk could not be filled.
    bool fill() {
        if (tmpfs_) {
            QFile filler(file(kFiller));
            if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                return false;
            const QByteArray page(4096, 'x');
            while (filler.write(page) == page.size()) {
            }
            // The last bytes of a page-sized system may still fit in smaller pieces.
            while (filler.write("x", 1) == 1) {
            }
            full_ = true;
            return true;
        }
        if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0)
            return false;
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = 1;
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
            return false;
        full_ = true;
        return true;
    }
    void release() {
        if (!full_)
            return;
        full_ = false;
        if (tmpfs_) {
            QFile::remove(file(kFiller));
        } else {
            ::setrlimit(RLIMIT_FSIZE, &saved_);
            std::signal(SIGXFSZ, previousHandler_);
        }
    }

private:
    static constexpr const char* kFiller = "filler.bin";
    QTemporaryDir dir_;
    bool tmpfs_ = false;
    bool full_ = false;
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
};
