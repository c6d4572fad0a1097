#pragma once
// Copies of the book and their putting back as the user waits for them: the
// work runs on a thread of its own while the windows go on painting, and a
// progress window comes once it has taken a moment.

#include "backup/BookBackups.h"

class QWidget;

namespace backups {

// Runs work on a thread of its own and waits for it; the user's input waits
// too. After a moment a progress window with label shows, with a bar when work
// reports its progress and with Storno when cancellable (then the progress
// callback returns false after Storno). Returns what work returned; a
// BackupError it threw is thrown again here.
QString runWithProgress(QWidget* parent, const QString& label, bool cancellable,
                        const std::function<QString(const bookcopy::Progress&)>& work);

// A copy of the book at bookPath before a change of the whole book (an import,
// a restore), named after now: true when it is made. Otherwise one message
// says why, ending with abandoned (the sentence that says the change is not
// made), and the change must not go ahead; Storno in the progress window also
// gives false and the same sentence.
bool copyBeforeChange(QWidget* parent, const QString& bookPath, const QDateTime& now,
                      const QString& abandoned);

} // namespace backups
