#pragma once
// A power cut, simulated. A Disk watches one folder (and the folders below
// it) and keeps, for every file there, what the disk itself holds for sure
// (what was synced) and what only the system's cache holds (written, not yet
// synced). At any moment cut() tells what the folder holds after the power
// goes then and comes back: each file the bytes it had at its last sync, plus
// an arbitrary part of the writes since, each of them whole, missing or torn
// at sector boundaries; each name in the folder the file it named at the
// folder's last sync or the one it names now (a rename, a new file or a
// removal that no sync made durable may be undone).
//
// It learns of the writes in two ways:
//  - the book's engine: a file system layer of SQLite (registerDefault()),
//    wrapping the system's own, sees every write, truncation, sync and
//    removal of the files it opens in the folder. It writes through to the
//    real files (the program reads back what it wrote, as from the system's
//    cache) but never syncs them: durability is what this model says.
//  - the program's own files: the sync seam of base/AtomicFile (DiskSync)
//    tells of each file sync and folder sync; what changed in a file since
//    its last sync is found by comparing, sector by sector.
//
// Before each write, truncation, sync and removal the watcher's onEvent runs:
// the test takes its cuts there.

#include "base/AtomicFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace powercut {

constexpr qint64 kSector = 512;

// A file's content as a cut leaves the folder: path below the folder -> bytes.
using Files = std::map<QString, QByteArray>;

class Disk {
public:
    // What happened, for a test that wants to tell the moments apart.
    enum class Event { Write, Truncate, Sync, Remove, Create, FileSync, FolderSync, Returned };

    // The disk holds every file now in root as it is: synced.
    void watch(const QString& root) {
        root_ = QDir(root).absolutePath();
        inodes_.clear();
        durable_.clear();
        for (auto& [name, inode] : scan()) {
            inode->durable = inode->seen;
            durable_[name] = inode;
        }
        watching_ = true;
    }
    void stop() {
        watching_ = false;
        inodes_.clear();
        durable_.clear();
        root_.clear();
    }
    bool watches(const QString& path) const {
        return watching_ && (path == root_ || path.startsWith(root_ + u'/'));
    }

    // Runs before each event in the watched folder.
    std::function<void(Event)> onEvent;
    // Whether files outside the watched folder are synced for real (a test's
    // throwaway copies need not be).
    bool realSyncsOutside = true;

    // The folder as a power cut at this moment leaves it.
    Files cut(QRandomGenerator& random) {
        const std::map<QString, InodeP> now = scan();
        std::set<QString> names;
        for (const auto& entry : now)
            names.insert(entry.first);
        for (const auto& entry : durable_)
            names.insert(entry.first);
        std::map<Inode*, QByteArray> contents;
        Files files;
        for (const QString& name : names) {
            const auto d = durable_.find(name);
            const auto n = now.find(name);
            const InodeP was = d == durable_.end() ? nullptr : d->second;
            const InodeP is = n == now.end() ? nullptr : n->second;
            const InodeP chosen = was == is ? was : (random.bounded(2) ? was : is);
            if (!chosen)
                continue;
            auto c = contents.find(chosen.get());
            if (c == contents.end())
                c = contents.emplace(chosen.get(), afterCut(*chosen, random)).first;
            files[name] = c->second;
        }
        return files;
    }

    // Writes a cut's files into an empty folder.
    static bool materialize(const Files& files, const QString& folder) {
        for (const auto& [name, bytes] : files) {
            const QString path = folder + u'/' + name;
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                return false;
        }
        return true;
    }

    // ---- The book's engine (the file system layer below) ----

    struct Inode;
    using InodeP = std::shared_ptr<Inode>;

    InodeP engineOpened(const QString& path, bool created) {
        if (!watches(path))
            return nullptr;
        if (created)
            event(Event::Create);
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return nullptr;
        InodeP& inode = inodes_[st.st_ino];
        if (!inode || inode->gone)
            inode = std::make_shared<Inode>();
        if (!inode->byEngine) {
            // Written past the engine before: what it holds now is where its
            // pending writes start from.
            inode->byEngine = true;
            inode->current = readPath(path);
        }
        return inode;
    }
    void engineWrote(Inode& inode, qint64 offset, const void* data, int size) {
        event(Event::Write);
        Op op{offset, QByteArray(static_cast<const char*>(data), size), false};
        apply(inode.current, op);
        inode.pending.push_back(std::move(op));
    }
    void engineTruncated(Inode& inode, qint64 size) {
        event(Event::Truncate);
        Op op{size, {}, true};
        apply(inode.current, op);
        inode.pending.push_back(std::move(op));
    }
    void engineSynced(Inode& inode, const QString& path, bool folderToo) {
        event(Event::Sync);
        inode.durable = inode.current;
        inode.pending.clear();
        if (folderToo)
            folderSynced(QFileInfo(path).absolutePath());
    }
    void engineRemoving(const QString& path) {
        if (!watches(path))
            return;
        event(Event::Remove);
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            if (auto it = inodes_.find(st.st_ino); it != inodes_.end()) {
                it->second->gone = true;
                inodes_.erase(it);
            }
        }
    }

    // ---- The program's own files (the sync seam) ----

    void fileSyncing(int fd) {
        const QString path = QFile::decodeName(fdPath(fd));
        if (!watches(QFileInfo(path).absolutePath()))
            return;
        event(Event::FileSync);
        struct stat st;
        if (::fstat(fd, &st) != 0)
            return;
        InodeP& inode = inodes_[st.st_ino];
        if (!inode || inode->gone)
            inode = std::make_shared<Inode>();
        QFile f(QStringLiteral("/proc/self/fd/%1").arg(fd));
        inode->seen = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        inode->durable = inode->seen;
        inode->known = true;
    }
    void folderSyncing(const QString& folder) {
        if (!watches(QDir(folder).absolutePath()))
            return;
        event(Event::FolderSync);
        folderSynced(QDir(folder).absolutePath());
    }

    struct Op {
        qint64 offset; // the new size of a truncation
        QByteArray data;
        bool truncate;
    };
    struct Inode {
        QByteArray durable;      // on the disk for sure
        bool byEngine = false;   // written by the engine: pending and current are exact
        std::vector<Op> pending; // the engine's writes since its last sync
        QByteArray current;      // the engine's file as it reads now
        QByteArray seen;         // any other file as last read from the folder
        bool known = false;      // seen holds its content
        bool named = false;      // had a name once
        bool gone = false;       // its last name was removed
    };

private:
    void event(Event e) {
        if (onEvent && !inEvent_) {
            inEvent_ = true;
            onEvent(e);
            inEvent_ = false;
        }
    }

    static QByteArray fdPath(int fd) {
        char buf[4096];
        const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), buf,
                                     sizeof buf - 1);
        if (n <= 0)
            return {};
        QByteArray path(buf, int(n));
        // A file without a name reads as "<folder>/#<number> (deleted)".
        if (path.endsWith(" (deleted)"))
            path.chop(10);
        return path;
    }
    static QByteArray readPath(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void apply(QByteArray& content, const Op& op) {
        if (op.truncate) {
            if (op.offset < content.size())
                content.truncate(op.offset);
            else
                content.append(QByteArray(op.offset - content.size(), '\0'));
            return;
        }
        const qint64 end = op.offset + op.data.size();
        if (content.size() < end)
            content.append(QByteArray(end - content.size(), '\0'));
        std::copy(op.data.cbegin(), op.data.cend(), content.begin() + op.offset);
    }

    // The names in the folder now, each with its file; files the engine did
    // not write are read.
    std::map<QString, InodeP> scan() {
        std::map<QString, InodeP> names;
        QDirIterator it(root_, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        std::set<ino_t> present;
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat st;
            if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            present.insert(st.st_ino);
            InodeP& inode = inodes_[st.st_ino];
            if (!inode || inode->gone)
                inode = std::make_shared<Inode>();
            if (!inode->byEngine) {
                inode->seen = readPath(path);
                inode->known = true;
            }
            names[path.mid(root_.size() + 1)] = inode;
        }
        // A file that had a name and has none now was removed or renamed
        // over; its number may come again for another file. A file never
        // named (one written before its name is linked) stays.
        for (auto it = inodes_.begin(); it != inodes_.end();) {
            if (!present.count(it->first) && it->second->named) {
                it->second->gone = true;
                it = inodes_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& entry : names)
            entry.second->named = true;
        return names;
    }

    // The names of folder become durable as the folder holds them now.
    void folderSynced(const QString& folder) {
        const QString prefix = folder == root_ ? QString() : folder.mid(root_.size() + 1) + u'/';
        const auto inFolder = [&prefix](const QString& name) {
            return name.startsWith(prefix) && !name.mid(prefix.size()).contains(u'/');
        };
        for (auto it = durable_.begin(); it != durable_.end();)
            it = inFolder(it->first) ? durable_.erase(it) : std::next(it);
        for (auto& [name, inode] : scan())
            if (inFolder(name))
                durable_[name] = inode;
    }

    // The file's bytes after a cut now.
    static QByteArray afterCut(const Inode& inode, QRandomGenerator& random) {
        QByteArray content = inode.durable;
        if (inode.byEngine) {
            // Each write since the sync: missing, whole, or torn (each of its
            // sectors written or not); each truncation done or not.
            for (const Op& op : inode.pending) {
                const int fate = random.bounded(3);
                if (fate == 0)
                    continue;
                if (op.truncate || fate == 1) {
                    apply(content, op);
                    continue;
                }
                qint64 at = op.offset;
                const qint64 end = op.offset + op.data.size();
                while (at < end) {
                    const qint64 sectorEnd = std::min(end, (at / kSector + 1) * kSector);
                    if (random.bounded(2))
                        apply(content, Op{at, op.data.mid(at - op.offset, sectorEnd - at), false});
                    at = sectorEnd;
                }
            }
            return content;
        }
        // A file written past the engine: its length the synced one or the
        // one now, and each sector the synced bytes or the ones now.
        const QByteArray& now = inode.known ? inode.seen : inode.durable;
        const qint64 size = random.bounded(2) ? now.size() : inode.durable.size();
        QByteArray result(size, '\0');
        for (qint64 at = 0; at < size; at += kSector) {
            const QByteArray& from = random.bounded(2) ? now : inode.durable;
            const qint64 n = std::min<qint64>(kSector, size - at);
            const QByteArray piece = from.mid(at, n);
            std::copy(piece.cbegin(), piece.cend(), result.begin() + at);
        }
        return result;
    }

    QString root_;
    bool watching_ = false;
    bool inEvent_ = false;
    std::map<ino_t, InodeP> inodes_;
    std::map<QString, InodeP> durable_;
};

// ---- The file system layer of SQLite ----

namespace vfs {

inline Disk*& disk() {
    static Disk* d = nullptr;
    return d;
}
inline sqlite3_vfs*& below() {
    static sqlite3_vfs* v = nullptr;
    return v;
}

struct File {
    sqlite3_file base;
    Disk::InodeP inode; // null for a file outside the watched folder
    QString path;
    bool folderAtFirstSync = false;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(this) + offset()); }
    static constexpr int offset() { return int((sizeof(File) + 15) / 16 * 16); }
};

inline File* self(sqlite3_file* f) {
    return reinterpret_cast<File*>(f);
}

inline int xClose(sqlite3_file* f) {
    File* file = self(f);
    const int rc = file->real()->pMethods ? file->real()->pMethods->xClose(file->real()) : SQLITE_OK;
    file->~File();
    return rc;
}
inline int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    return self(f)->real()->pMethods->xRead(self(f)->real(), buf, n, off);
}
inline int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    File* file = self(f);
    if (file->inode && disk()->watches(file->path))
        disk()->engineWrote(*file->inode, off, buf, n);
    return file->real()->pMethods->xWrite(file->real(), buf, n, off);
}
inline int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    File* file = self(f);
    if (file->inode && disk()->watches(file->path))
        disk()->engineTruncated(*file->inode, size);
    return file->real()->pMethods->xTruncate(file->real(), size);
}
inline int xSync(sqlite3_file* f, int flags) {
    File* file = self(f);
    if (file->inode && disk()->watches(file->path)) {
        // Durable by the model's word; the real file is never synced.
        disk()->engineSynced(*file->inode, file->path, file->folderAtFirstSync);
        file->folderAtFirstSync = false;
        return SQLITE_OK;
    }
    if (!disk()->realSyncsOutside)
        return SQLITE_OK;
    return file->real()->pMethods->xSync(file->real(), flags);
}
inline int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return self(f)->real()->pMethods->xFileSize(self(f)->real(), size);
}
inline int xLock(sqlite3_file* f, int lock) {
    return self(f)->real()->pMethods->xLock(self(f)->real(), lock);
}
inline int xUnlock(sqlite3_file* f, int lock) {
    return self(f)->real()->pMethods->xUnlock(self(f)->real(), lock);
}
inline int xCheckReservedLock(sqlite3_file* f, int* out) {
    return self(f)->real()->pMethods->xCheckReservedLock(self(f)->real(), out);
}
inline int xFileControl(sqlite3_file* f, int op, void* arg) {
    return self(f)->real()->pMethods->xFileControl(self(f)->real(), op, arg);
}
inline int xSectorSize(sqlite3_file* f) {
    return self(f)->real()->pMethods->xSectorSize(self(f)->real());
}
inline int xDeviceCharacteristics(sqlite3_file* f) {
    return self(f)->real()->pMethods->xDeviceCharacteristics(self(f)->real());
}
inline int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return self(f)->real()->pMethods->xShmMap(self(f)->real(), page, size, extend, out);
}
inline int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return self(f)->real()->pMethods->xShmLock(self(f)->real(), offset, n, flags);
}
inline void xShmBarrier(sqlite3_file* f) {
    self(f)->real()->pMethods->xShmBarrier(self(f)->real());
}
inline int xShmUnmap(sqlite3_file* f, int deleteFlag) {
    return self(f)->real()->pMethods->xShmUnmap(self(f)->real(), deleteFlag);
}
inline int xFetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
    return self(f)->real()->pMethods->xFetch(self(f)->real(), off, n, out);
}
inline int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
    return self(f)->real()->pMethods->xUnfetch(self(f)->real(), off, p);
}

inline const sqlite3_io_methods* methods() {
    static const sqlite3_io_methods m = {3,
                                         xClose,
                                         xRead,
                                         xWrite,
                                         xTruncate,
                                         xSync,
                                         xFileSize,
                                         xLock,
                                         xUnlock,
                                         xCheckReservedLock,
                                         xFileControl,
                                         xSectorSize,
                                         xDeviceCharacteristics,
                                         xShmMap,
                                         xShmLock,
                                         xShmBarrier,
                                         xShmUnmap,
                                         xFetch,
                                         xUnfetch};
    return &m;
}

inline int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = new (f) File;
    file->base.pMethods = nullptr;
    sqlite3_file* real = file->real();
    real->pMethods = nullptr;
    const int kind = flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL |
                              SQLITE_OPEN_SUPER_JOURNAL);
    const QString path = name ? QFileInfo(QString::fromUtf8(name)).absoluteFilePath() : QString();
    const bool watched = kind != 0 && name && disk()->watches(path);
    const bool existed = watched && QFileInfo::exists(path);
    const int rc = below()->xOpen(below(), name, real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (real->pMethods)
            real->pMethods->xClose(real);
        file->~File();
        f->pMethods = nullptr;
        return rc;
    }
    if (watched) {
        file->path = path;
        file->inode = disk()->engineOpened(path, !existed);
        // The system's layer syncs the folder at the first sync of a journal
        // it opened to create (the journal's name is then durable).
        file->folderAtFirstSync = (flags & SQLITE_OPEN_CREATE) && kind != SQLITE_OPEN_MAIN_DB;
    }
    f->pMethods = methods();
    return SQLITE_OK;
}
inline int xDelete(sqlite3_vfs*, const char* name, int syncFolder) {
    const QString path = QFileInfo(QString::fromUtf8(name)).absoluteFilePath();
    if (!disk()->watches(path))
        return below()->xDelete(below(), name, disk()->realSyncsOutside ? syncFolder : 0);
    disk()->engineRemoving(path);
    const int rc = below()->xDelete(below(), name, 0);
    if (rc == SQLITE_OK && syncFolder)
        disk()->folderSyncing(QFileInfo(path).absolutePath());
    return rc;
}
inline int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return below()->xAccess(below(), name, flags, out);
}
inline int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return below()->xFullPathname(below(), name, n, out);
}
inline void* xDlOpen(sqlite3_vfs*, const char* name) {
    return below()->xDlOpen(below(), name);
}
inline void xDlError(sqlite3_vfs*, int n, char* out) {
    below()->xDlError(below(), n, out);
}
inline void (*xDlSym(sqlite3_vfs*, void* h, const char* sym))(void) {
    return below()->xDlSym(below(), h, sym);
}
inline void xDlClose(sqlite3_vfs*, void* h) {
    below()->xDlClose(below(), h);
}
inline int xRandomness(sqlite3_vfs*, int n, char* out) {
    return below()->xRandomness(below(), n, out);
}
inline int xSleep(sqlite3_vfs*, int us) {
    return below()->xSleep(below(), us);
}
inline int xCurrentTime(sqlite3_vfs*, double* out) {
    return below()->xCurrentTime(below(), out);
}
inline int xGetLastError(sqlite3_vfs*, int n, char* out) {
    return below()->xGetLastError ? below()->xGetLastError(below(), n, out) : 0;
}
inline int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return below()->xCurrentTimeInt64(below(), out);
}

} // namespace vfs

// Wraps the system's layer of SQLite in one that tells disk of every write,
// and makes it the default, so that every connection the program opens from
// now on goes through it. Files outside the watched folder pass straight
// through.
inline bool registerDefault(Disk* disk) {
    static sqlite3_vfs layer;
    vfs::disk() = disk;
    if (vfs::below())
        return true;
    vfs::below() = sqlite3_vfs_find(nullptr);
    if (!vfs::below())
        return false;
    sqlite3_vfs* b = vfs::below();
    layer = sqlite3_vfs{2,
                        vfs::File::offset() + b->szOsFile,
                        b->mxPathname,
                        nullptr,
                        "ordovan-powercut",
                        nullptr,
                        vfs::xOpen,
                        vfs::xDelete,
                        vfs::xAccess,
                        vfs::xFullPathname,
                        vfs::xDlOpen,
                        vfs::xDlError,
                        vfs::xDlSym,
                        vfs::xDlClose,
                        vfs::xRandomness,
                        vfs::xSleep,
                        vfs::xCurrentTime,
                        vfs::xGetLastError,
                        vfs::xCurrentTimeInt64,
                        nullptr,
                        nullptr,
                        nullptr};
    return sqlite3_vfs_register(&layer, 1) == SQLITE_OK;
}

// The seam of AtomicFile and the book's copies: tells disk of each sync.
// The real syncs are left out: durability is the model's word.
class Syncs final : public DiskSync {
public:
    explicit Syncs(Disk& disk) : disk_(disk) {}
    bool syncFile(int fd) override {
        disk_.fileSyncing(fd);
        return true;
    }
    void syncFolder(const QString& folder) override { disk_.folderSyncing(folder); }

private:
    Disk& disk_;
};

} // namespace powercut
