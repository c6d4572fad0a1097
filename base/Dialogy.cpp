#include "base/Dialogy.h"

#include "version.h"

#include <QCoreApplication>

namespace dialogy {
namespace {

// Until the program installs the desktop's boxes (and in a program without
// windows), a box is written to the error output and answered by its default.
class PlainPresenter : public MessagePresenter {
public:
    Button present(const MessageRequest& r) override {
        if (r.details.isEmpty())
            qWarning("%s: %s", qPrintable(r.caption), qPrintable(r.text));
        else
            qWarning("%s: %s (%s)", qPrintable(r.caption), qPrintable(r.text), qPrintable(r.details));
        return r.defaultButton;
    }
};

PlainPresenter plainPresenter;
MessagePresenter* desktop = &plainPresenter;
MessagePresenter* current = desktop;

bool noShell(const QString&, const QString&) {
    return false;
}

ShellHandler desktopShell = noShell;
ShellHandler shellHandler = noShell;

QString resolve(const QString& caption) {
    return caption.isEmpty() ? applicationTitle() : caption;
}

Button show(const QString& caption, const QString& text, Icon icon, QList<Button> buttons, Button def,
            Button esc, const QString& details = QString()) {
    return current->present(
        MessageRequest{resolve(caption), text, icon, std::move(buttons), def, esc, details});
}

} // namespace

void installDesktop(MessagePresenter* presenter, ShellHandler shell) {
    const bool replaced = current == desktop;
    desktop = presenter ? presenter : &plainPresenter;
    if (replaced)
        current = desktop;
    desktopShell = shell ? std::move(shell) : ShellHandler(noShell);
    shellHandler = desktopShell;
}

MessagePresenter* setMessagePresenter(MessagePresenter* presenter) {
    MessagePresenter* old = current == desktop ? nullptr : current;
    current = presenter ? presenter : desktop;
    return old;
}

ShellHandler setShellHandler(ShellHandler handler) {
    ShellHandler old = shellHandler;
    shellHandler = handler ? std::move(handler) : desktopShell;
    return old;
}

QString applicationTitle() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Ordovan") : name;
}

void ErrorBox(const QString& text, const QString& details) {
    show(QString(), text, Icon::Error, {Ok}, Ok, Ok, details);
}

} // namespace dialogy

using namespace dialogy;

void InfoBox(const QString& text, const QString& details) {
    show(QString(), text, Icon::Information, {Ok}, Ok, Ok, details);
}

void InfoBoxCaption(const QString& caption, const QString& text) {
    show(caption, text, Icon::Information, {Ok}, Ok, Ok);
}

void WarningBox(const QString& caption, const QString& text, const QString& details) {
    show(caption, text, Icon::Warning, {Ok}, Ok, Ok, details);
}

int AskBox(const QString& caption, const QString& text, unsigned kind, const QString& details) {
    switch (kind) {
    case 1:
        return show(caption, text, Icon::Question, {Yes, No}, No, None, details);
    case 2:
        return show(caption, text, Icon::Warning, {Yes, No}, No, None, details);
    case 3:
        return show(caption, text, Icon::Question, {Yes, No, Cancel}, No, Cancel, details);
    case 4:
        return show(caption, text, Icon::Warning, {Yes, No, Cancel}, No, Cancel, details);
    default:
        return 0;
    }
}

bool ShellOpen(const QString& fileName, const QString& parameters) {
    auto quoted = [](const QString& s) { return s.isEmpty() ? s : u'"' + s + u'"'; };
    return shellHandler(quoted(fileName), quoted(parameters));
}

void PushRecentText(QStringList& list, const QString& text, int limit) {
    qsizetype k = -1;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].compare(text, Qt::CaseInsensitive) == 0) {
            k = i;
            break;
        }
    if (k < 0 && list.size() < limit) {
        list.insert(0, text);
        return;
    }
    const qsizetype last = list.size() - 1;
    for (qsizetype i = last; i >= 1; --i)
        if (k < 0 || i <= k)
            list[i] = list[i - 1];
    if (!list.isEmpty())
        list[0] = text;
}

QString ExeVersionText() {
    return QStringLiteral(ORDOVAN_VERSION_TEXT);
}
