#include "export/ExportProgress.h"

#include "base/AppError.h"
#include "base/Dialogy.h"
#include "dialogs/PlainText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

namespace export1 {

struct ProgressWindow::Impl {
    QPointer<QWidget> parent;
    QString text;
    QElapsedTimer clock;
    QProgressDialog* dialog = nullptr;
};

ProgressWindow::ProgressWindow(QWidget* parent, const QString& text) : d_(new Impl) {
    d_->parent = parent;
    d_->text = text;
    d_->clock.start();
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

ProgressWindow::~ProgressWindow() {
    delete d_->dialog;
    QApplication::restoreOverrideCursor();
    delete d_;
}

Progress ProgressWindow::callback() {
    return [d = d_](qint64 done, qint64 total) {
        // Scaled, since the progress bar counts in int.
        const int value = total > 0 ? int(done * 1000 / total) : 0;
        if (!d->dialog && d->clock.elapsed() > 400) {
            d->dialog = new QProgressDialog(QString(), QStringLiteral("Storno"), 0, 1000, d->parent);
            // The text names the file the user chose: shown as it is.
            dialogy::plainLabels(d->dialog);
            d->dialog->setLabelText(d->text);
            d->dialog->setWindowTitle(dialogy::applicationTitle());
            d->dialog->setWindowModality(Qt::ApplicationModal);
            d->dialog->setMinimumDuration(0);
            d->dialog->setAutoClose(false);
            d->dialog->setAutoReset(false);
            d->dialog->setValue(value);
            d->dialog->show();
        }
        if (d->dialog) {
            // A modal progress dialog lets the windows repaint and takes the click on Storno.
            d->dialog->setValue(value);
            return !d->dialog->wasCanceled();
        }
        // Keep the windows painted; the user's input waits until the export ends.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    };
}

} // namespace export1

void ExportDelimited(Database& db, const QString& table, bool header, bool trailingSeparator, QChar separator,
                     const QString& fileName, QWidget* parent) {
    export1::ProgressWindow progress(parent);
    export1::writeDelimitedFile(db, table, fileName, {header, trailingSeparator, separator},
                                progress.callback());
}

void ExportXml(Database& db, const QString& table, const QString& fileName, const QString& rootName,
               QWidget* parent) {
    QString error;
    QString details;
    try {
        export1::ProgressWindow progress(parent);
        export1::writeXmlFile(db, table, fileName, rootName, progress.callback());
        return;
    } catch (const AppError& e) {
        error = e.message();
        details = e.details();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    InfoBox(QStringLiteral("XML dokument se nepodařilo vytvořit: \r\n") + error, details);
}
