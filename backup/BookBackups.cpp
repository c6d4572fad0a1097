#include "backup/BookBackups.h"

#include "base/BookProfile.h"
#include "base/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace backups {
namespace {

const QString kStem = QStringLiteral("Ordovan_");
const QString kExtension = QStringLiteral(".mdb");

// Whether another process holds one of the engine's locks on the database
// file at path: a copy being written holds its write lock from the first
// slice to the last. Never asked of a file this process writes: closing a
// descriptor of a file drops every lock the process holds on it.
bool engineLockHeld(const QString& path) {
#ifdef F_OFD_GETLK
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000000; // the engine's lock bytes: pending, reserved and the shared range
    lock.l_len = 512;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
#else
    Q_UNUSED(path);
    return false;
#endif
}

} // namespace

void removeLeftovers(const QString& folder) {
    // ".Ordovan_2026-12-18_08-00-00.mdb.<32 hex digits>.tmp", and its journal.
    static const QRegularExpression name(
        QStringLiteral("^\\.Ordovan_[0-9_-]+\\.mdb\\.[0-9a-f]{32}\\.tmp(-journal)?$"));
    // A file's age is told by the system's clock, which stamped it, not the program's day.
    const QDateTime now = Clock::systemNow();
    const QFileInfoList found = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& f : found) {
        const QRegularExpressionMatch m = name.match(f.fileName());
        if (!m.hasMatch() || f.isSymLink())
            continue;
        const bool journal = m.hasCaptured(1);
        const QString copy = journal ? f.absoluteFilePath().chopped(8) : f.absoluteFilePath();
        // A copy this program writes now is known; one that another
        // instance writes holds its lock, and a moment after its last slice
        // it is renamed into place. Where locks cannot be asked, an hour
        // tells.
#ifdef F_OFD_GETLK
        const qint64 spare = 10;
#else
        const qint64 spare = 3600;
#endif
        const QFileInfo main(copy);
        const QDateTime touched = main.exists() ? main.lastModified() : f.lastModified();
        if (touched.secsTo(now) < spare || bookcopy::writingTemporary(copy) ||
            (main.exists() && engineLockHeld(copy)))
            continue;
        QFile::remove(f.absoluteFilePath());
    }
}

QString folderOf(const QString& bookPath) {
    return QFileInfo(bookPath).absolutePath() + QStringLiteral("/Zalohy/");
}

QString copyFileName(const QDateTime& made) {
    return kStem + made.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + kExtension;
}

QDateTime madeAt(const QString& fileName) {
    static const QRegularExpression name(
        QStringLiteral("^Ordovan_(\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2})(?:_\\d+)?\\.mdb$"));
    const QRegularExpressionMatch m = name.match(fileName);
    if (!m.hasMatch())
        return {};
    return QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

QList<Copy> listCopies(const QString& folder) {
    QList<Copy> copies;
    const QFileInfoList files =
        QDir(folder).entryInfoList({kStem + QStringLiteral("*") + kExtension}, QDir::Files, QDir::Name);
    for (const QFileInfo& f : files) {
        const QDateTime made = madeAt(f.fileName());
        if (made.isValid())
            copies.append({f.absoluteFilePath(), made});
    }
    std::stable_sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        return a.made != b.made ? a.made > b.made : a.path > b.path;
    });
    return copies;
}

QList<Copy> copiesToRemove(const QList<Copy>& copies, const QDate& today) {
    const QDate firstKeptDay = today.addDays(-(kKeptDays - 1));
    // The newest copy of each day: the list may come in any order.
    QMap<QDate, int> newestOfDay;
    for (int i = 0; i < copies.size(); ++i) {
        const QDate day = copies[i].made.date();
        auto it = newestOfDay.find(day);
        if (it == newestOfDay.end() || copies[*it].made < copies[i].made)
            newestOfDay[day] = i;
    }
    QSet<int> kept;
    int days = 0;
    for (auto it = newestOfDay.end(); it != newestOfDay.begin() && days < kKeptDailyCopies; ++days) {
        --it;
        kept.insert(*it);
    }
    QList<Copy> removed;
    for (int i = 0; i < copies.size(); ++i)
        if (!kept.contains(i) && copies[i].made.date() < firstKeptDay)
            removed.append(copies[i]);
    return removed;
}

bool dailyCopyDue(const QList<Copy>& copies, const QDate& today) {
    return std::none_of(copies.begin(), copies.end(), [&](const Copy& c) { return c.made.date() == today; });
}

QString makeCopy(const QString& bookPath, const QDateTime& now, const bookcopy::Progress& progress) {
    const QString folder = folderOf(bookPath);
    const QString shown = QDir::toNativeSeparators(QDir::cleanPath(folder));
    auto failed = [&](const QString& why, const QString& details = QString()) {
        return BackupError(
            QStringLiteral("Zálohu knihy se nepodařilo uložit do složky „%1“: %2.").arg(shown, why), details);
    };
    if (!QDir().mkpath(folder))
        throw failed(QStringLiteral("složku nelze založit"));
    removeLeftovers(folder);
    QString target = folder + copyFileName(now);
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = folder + kStem + now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + u'_' +
                 QString::number(n) + kExtension;
    try {
        if (bookcopy::copyBook(bookPath, target, progress) == bookcopy::Result::Cancelled)
            return QString();
    } catch (const DbError& e) {
        throw failed(bookcopy::failureReason(e), e.details());
    }
    for (const Copy& old : copiesToRemove(listCopies(folder), now.date()))
        if (old.path != target)
            QFile::remove(old.path);
    return target;
}

bool sameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

bool saveCopyAs(const QString& bookPath, const QString& target, const bookcopy::Progress& progress) {
    const QString shown = QDir::toNativeSeparators(target);
    auto failed = [&](const QString& why) {
        return BackupError(
            QStringLiteral("Kopii knihy se nepodařilo uložit do souboru „%1“: %2.").arg(shown, why));
    };
    if (sameFile(bookPath, target))
        throw failed(QStringLiteral("je to sama kniha, se kterou program pracuje"));
    if (QFileInfo(target).isDir())
        throw failed(QStringLiteral("je to složka"));
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir())
        throw failed(QStringLiteral("složka neexistuje"));
    try {
        return bookcopy::copyBook(bookPath, target, progress, bookcopy::Existing::Replace) ==
               bookcopy::Result::Written;
    } catch (const DbError& e) {
        throw failed(bookcopy::failureReason(e));
    }
}

void restoreCopy(const QString& copyPath, const QString& bookPath) {
    try {
        // Only a copy of both books takes the book's place: a file of another
        // program with a copy's name would leave the user an empty book.
        QStringList tables;
        for (const BookProfile& book : bookProfiles())
            tables.append(book.table);
        if (!bookcopy::holdsBooks(copyPath, tables))
            throw BackupError(QStringLiteral("Zálohu se nepodařilo obnovit: soubor není kopie knihy faktur. "
                                             "Kniha zůstala beze změny."));
        bookcopy::restoreBook(copyPath, bookPath);
    } catch (const DbError& e) {
        throw BackupError(QStringLiteral("Zálohu se nepodařilo obnovit: %1. Kniha zůstala beze změny.")
                              .arg(bookcopy::failureReason(e)),
                          e.details());
    }
}

// ---- The copy on a thread of its own ----

BackupJob::BackupJob(QString bookPath, QDateTime now, QObject* parent)
    : QObject(parent), bookPath_(std::move(bookPath)), now_(std::move(now)) {}

BackupJob::~BackupJob() {
    if (thread_) {
        cancelled_ = true;
        thread_->wait();
        delete thread_;
    }
}

bool BackupJob::isRunning() const {
    return thread_ && thread_->isRunning();
}

void BackupJob::start() {
    if (thread_)
        return;
    thread_ = QThread::create([this] {
        QString path;
        QString error;
        QString details;
        int lastPercent = -1;
        try {
            path = makeCopy(bookPath_, now_, [this, &lastPercent](qint64 done, qint64 total) {
                const int percent = total > 0 ? int(done * 100 / total) : 0;
                if (percent != lastPercent) {
                    lastPercent = percent;
                    QMetaObject::invokeMethod(
                        this, [this, done, total] { emit progress(done, total); }, Qt::QueuedConnection);
                }
                return !cancelled_.load();
            });
        } catch (const AppError& e) {
            error = e.message();
            details = e.details();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        QMetaObject::invokeMethod(
            this, [this, path, error, details] { emit finished(path, error, details); },
            Qt::QueuedConnection);
    });
    thread_->start();
}

} // namespace backups
