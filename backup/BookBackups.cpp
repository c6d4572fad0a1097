#include "backup/BookBackups.h"

#include "base/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <algorithm>

namespace backups {
namespace {

const QString kStem = QStringLiteral("Ordovan_");
const QString kExtension = QStringLiteral(".mdb");

// Temporary files of copies that a killed program left: older than an hour,
// so that a copy another instance is writing right now is spared. A file's
// age is told by the system's clock, which stamped it, not the program's day.
void removeStaleTemporaries(const QString& folder) {
    const QDateTime limit = Clock::systemNow().addSecs(-3600);
    const QFileInfoList stale = QDir(folder).entryInfoList(
        {QStringLiteral(".") + kStem + QStringLiteral("*.tmp*")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& f : stale)
        if (f.lastModified() < limit)
            QFile::remove(f.absoluteFilePath());
}

} // namespace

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
    removeStaleTemporaries(folder);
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
