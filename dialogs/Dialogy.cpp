#include "dialogs/Dialogy.h"

#include "version.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace dialogy {
namespace {

class QtPresenter : public MessagePresenter {
public:
    Button present(const MessageRequest& r) override {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(r.caption);
        box.setText(r.text);
        switch (r.icon) {
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case Icon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        }
        QHash<QAbstractButton*, Button> ids;
        for (Button b : r.buttons) {
            QPushButton* pb = nullptr;
            switch (b) {
            case Ok:
                pb = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
                break;
            case Yes:
                pb = box.addButton(QStringLiteral("Ano"), QMessageBox::YesRole);
                break;
            case No:
                pb = box.addButton(QStringLiteral("Ne"), QMessageBox::NoRole);
                break;
            case Cancel:
                pb = box.addButton(QStringLiteral("Storno"), QMessageBox::RejectRole);
                break;
            case None:
                break;
            }
            if (!pb)
                continue;
            ids.insert(pb, b);
            if (b == r.defaultButton)
                box.setDefaultButton(pb);
            if (b == r.escapeButton)
                box.setEscapeButton(pb);
        }
        box.exec();
        Button pressed = ids.value(box.clickedButton(), None);
        if (pressed == None)
            pressed = r.escapeButton != None ? r.escapeButton : r.defaultButton;
        return pressed;
    }
};

QtPresenter qtPresenter;
MessagePresenter* current = &qtPresenter;

bool defaultShell(const QString& file, const QString&) {
    // The quotes belong to the shell's command line; an address is opened without them.
    QString target = file;
    if (target.size() >= 2 && target.front() == u'"' && target.back() == u'"')
        target = target.mid(1, target.size() - 2);
    if (target.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromUserInput(target));
}

ShellHandler shellHandler = defaultShell;

QString resolve(const QString& caption) {
    return caption.isEmpty() ? applicationTitle() : caption;
}

Button show(const QString& caption, const QString& text, Icon icon, QList<Button> buttons, Button def,
            Button esc) {
    return current->present(MessageRequest{resolve(caption), text, icon, std::move(buttons), def, esc});
}

} // namespace

MessagePresenter* setMessagePresenter(MessagePresenter* presenter) {
    MessagePresenter* old = current == &qtPresenter ? nullptr : current;
    current = presenter ? presenter : &qtPresenter;
    return old;
}

ShellHandler setShellHandler(ShellHandler handler) {
    ShellHandler old = shellHandler;
    shellHandler = handler ? std::move(handler) : ShellHandler(defaultShell);
    return old;
}

QString applicationTitle() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Ordovan") : name;
}

void ErrorBox(const QString& text) {
    show(QString(), text, Icon::Error, {Ok}, Ok, Ok);
}

} // namespace dialogy

using namespace dialogy;

void InfoBox(const QString& text) {
    show(QString(), text, Icon::Information, {Ok}, Ok, Ok);
}

void InfoBoxCaption(const QString& caption, const QString& text) {
    show(caption, text, Icon::Information, {Ok}, Ok, Ok);
}

void WarningBox(const QString& caption, const QString& text) {
    show(caption, text, Icon::Warning, {Ok}, Ok, Ok);
}

int AskBox(const QString& caption, const QString& text, unsigned kind) {
    switch (kind) {
    case 1:
        return show(caption, text, Icon::Question, {Yes, No}, No, None);
    case 2:
        return show(caption, text, Icon::Warning, {Yes, No}, No, None);
    case 3:
        return show(caption, text, Icon::Question, {Yes, No, Cancel}, No, Cancel);
    case 4:
        return show(caption, text, Icon::Warning, {Yes, No, Cancel}, No, Cancel);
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
    return QStringLiteral("%1.%2").arg(ORDOVAN_VERSION_MAJOR).arg(ORDOVAN_VERSION_MINOR);
}
