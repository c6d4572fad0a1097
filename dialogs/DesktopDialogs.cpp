#include "dialogs/DesktopDialogs.h"

#include "base/Dialogy.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace dialogy {
namespace {

// The details under the box's own button, named in Czech whatever
// translation of the toolkit is loaded: "Podrobnosti" while they are hidden.
void showDetailsOnRequest(QMessageBox& box, const QString& details,
                          const QHash<QAbstractButton*, Button>& ours) {
    box.setDetailedText(details);
    for (QAbstractButton* button : box.findChildren<QAbstractButton*>()) {
        if (ours.contains(button))
            continue;
        button->setObjectName(QStringLiteral("Tl_Podrobnosti"));
        button->setText(QStringLiteral("Podrobnosti"));
        // The box puts its own label back on each click: ours follows once the click is handled.
        QObject::connect(
            button, &QAbstractButton::clicked, button,
            [button, shown = false]() mutable {
                shown = !shown;
                button->setText(shown ? QStringLiteral("Skrýt podrobnosti") : QStringLiteral("Podrobnosti"));
            },
            Qt::QueuedConnection);
    }
}

class QtPresenter : public MessagePresenter {
public:
    Button present(const MessageRequest& r) override {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(r.caption);
        // The text may carry a number, a name or a path from the book or the
        // user: shown as it is, never read as markup.
        box.setTextFormat(Qt::PlainText);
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
        // Ano and Ne carry their letters: Alt+A and Alt+N, or A and N alone,
        // since the box presses the button whose letter is typed.
        QHash<QAbstractButton*, Button> ids;
        for (Button b : r.buttons) {
            QPushButton* pb = nullptr;
            switch (b) {
            case Ok:
                pb = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
                break;
            case Yes:
                pb = box.addButton(QStringLiteral("&Ano"), QMessageBox::YesRole);
                break;
            case No:
                pb = box.addButton(QStringLiteral("&Ne"), QMessageBox::NoRole);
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
        if (!r.details.isEmpty())
            showDetailsOnRequest(box, r.details, ids);
        box.exec();
        Button pressed = ids.value(box.clickedButton(), None);
        if (pressed == None)
            pressed = r.escapeButton != None ? r.escapeButton : r.defaultButton;
        return pressed;
    }
};

bool defaultShell(const QString& file, const QString&) {
    // The quotes belong to the shell's command line; an address is opened without them.
    QString target = file;
    if (target.size() >= 2 && target.front() == u'"' && target.back() == u'"')
        target = target.mid(1, target.size() - 2);
    if (target.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromUserInput(target));
}

} // namespace

void installDesktopDialogs() {
    static QtPresenter presenter;
    installDesktop(&presenter, defaultShell);
}

} // namespace dialogy
