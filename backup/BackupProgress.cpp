#include "backup/BackupProgress.h"

#include "base/Dialogy.h"
#include "dialogs/PlainText.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

namespace backups {

namespace {

// What the thread and the window share.
struct Shared {
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    QString result; // written by the thread before finished
    QString error;
    QString details;
};

} // namespace

QString runWithProgress(QWidget* parent, const QString& label, bool cancellable,
                        const std::function<QString(const bookcopy::Progress&)>& work) {
    auto shared = std::make_shared<Shared>();
    std::unique_ptr<QThread> thread(QThread::create([shared, work] {
        try {
            shared->result = work([shared](qint64 done, qint64 total) {
                shared->done = done;
                shared->total = total;
                return !shared->cancelled.load();
            });
        } catch (const AppError& e) {
            shared->error = e.message();
            shared->details = e.details();
        } catch (const std::exception& e) {
            shared->error = QString::fromLocal8Bit(e.what());
        }
        shared->finished = true;
    }));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // A short wait without a window: most copies are done by then.
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    if (!shared->finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!shared->finished) {
        QProgressDialog dialog(QString(), cancellable ? QStringLiteral("Storno") : QString(), 0, 0, parent);
        dialogy::plainLabels(&dialog);
        dialog.setLabelText(label);
        dialog.setObjectName(QStringLiteral("ZalohaPrubeh"));
        dialog.setWindowTitle(dialogy::applicationTitle());
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setMinimumDuration(0);
        dialog.setAutoClose(false);
        dialog.setAutoReset(false);
        if (!cancellable)
            dialog.setCancelButton(nullptr);
        QObject::connect(&dialog, &QProgressDialog::canceled, [shared] { shared->cancelled = true; });
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
            const qint64 total = shared->total;
            if (total > 0) {
                dialog.setMaximum(1000);
                dialog.setValue(int(shared->done * 1000 / total));
            }
        });
        tick.start(100);
        dialog.show();
        if (!shared->finished)
            loop.exec();
    }
    thread->wait();
    QApplication::restoreOverrideCursor();
    if (!shared->error.isEmpty())
        throw BackupError(shared->error, shared->details);
    return shared->result;
}

bool copyBeforeChange(QWidget* parent, const QString& bookPath, const QDateTime& now,
                      const QString& abandoned) {
    try {
        const QString copy =
            runWithProgress(parent, QStringLiteral("Zálohování knihy faktur ..."), true,
                            [&](const bookcopy::Progress& p) { return makeCopy(bookPath, now, p); });
        if (copy.isEmpty())
            InfoBoxCaption(QStringLiteral("Záloha knihy"),
                           QStringLiteral("Zálohování knihy bylo přerušeno. ") + abandoned);
        return !copy.isEmpty();
    } catch (const BackupError& e) {
        WarningBox(QStringLiteral("Záloha knihy"), e.message() + QStringLiteral("\r\n\r\n") + abandoned,
                   e.details());
        return false;
    }
}

} // namespace backups
