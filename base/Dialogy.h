#pragma once
// Message boxes, the shell helper and small text routines used by every window.
//
// Every box goes through one presenter. The program installs the desktop's
// boxes at start (dialogs/DesktopDialogs.h); a test installs its own to read
// the boxes and answer the questions.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace dialogy {

// Button identifiers, with the values the callers compare against.
enum Button : int { None = 0, Ok = 1, Cancel = 2, Yes = 6, No = 7 };
enum class Icon { Information, Warning, Question, Error };

struct MessageRequest {
    QString caption; // already resolved: never empty
    QString text;
    Icon icon = Icon::Information;
    QList<Button> buttons;
    Button defaultButton = Ok;
    Button escapeButton = None; // what Esc or the close button answers; None: the box ignores them
    // What stands behind the text (a database engine's own words): kept out of
    // the text, shown by the box only on its "Podrobnosti" button.
    QString details;
};

class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    virtual Button present(const MessageRequest& request) = 0;
};

// The desktop's presenter and shell (not owned), what setMessagePresenter(nullptr)
// and setShellHandler({}) come back to.
using ShellHandler = std::function<bool(const QString& file, const QString& parameters)>;
void installDesktop(MessagePresenter* presenter, ShellHandler shell);

// Installs a presenter (not owned) and returns the previous one; nullptr restores the desktop's.
MessagePresenter* setMessagePresenter(MessagePresenter* presenter);

// The shell's "open": file name (or address) and parameters, both already quoted.
ShellHandler setShellHandler(ShellHandler handler);

// The application title, caption of every box without a caption of its own.
QString applicationTitle();

// The general error report: application title, error icon, the error's text
// and its details (AppError::details) behind the box's "Podrobnosti" button.
void ErrorBox(const QString& text, const QString& details = QString());

} // namespace dialogy

// details: as for ErrorBox, what a box keeps behind its "Podrobnosti" button.
void InfoBox(const QString& text, const QString& details = QString());
void InfoBoxCaption(const QString& caption, const QString& text);
void WarningBox(const QString& caption, const QString& text, const QString& details = QString());
// Kinds 1 to 4 (Yes/No or Yes/No/Cancel, question or warning icon, No the
// default); returns 6, 7 or 2. Any other kind shows nothing and returns 0.
int AskBox(const QString& caption, const QString& text, unsigned kind, const QString& details = QString());
bool ShellOpen(const QString& fileName, const QString& parameters);
// Move-to-front update of a most-recently-used list; the look-up ignores letter case.
void PushRecentText(QStringList& list, const QString& text, int limit);
// The program's version as the project states it (1.0.0) and the day it was
// built (2026-12-18).
QString ExeVersionText();
QString BuildDateText();
