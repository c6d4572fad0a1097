#include "dialogs/InputDialogs.h"

#include "base/Dialogy.h"
#include "dialogs/ScreenFit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {

// The common frame: white, fixed size, centred, a grey band with Ok and Storno at the bottom.
std::unique_ptr<QDialog> makeDialog(const QString& caption, QSize client) {
    auto dlg = std::make_unique<QDialog>(QApplication::activeWindow());
    dlg->setWindowTitle(caption.isEmpty() ? dialogy::applicationTitle() : caption);
    dlg->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    dlg->setFixedSize(client);
    QPalette pal = dlg->palette();
    pal.setColor(QPalette::Window, Qt::white);
    dlg->setPalette(pal);
    dlg->setAutoFillBackground(true);
    screenfit::centreOnScreen(dlg.get());
    return dlg;
}

void addButtons(QDialog* dlg, int okLeft, int stornoLeft, bool okEnabled) {
    const int w = dlg->width();
    const int h = dlg->height();
    auto* shape = new QFrame(dlg);
    shape->setObjectName(QStringLiteral("Shape1"));
    shape->setFrameShape(QFrame::NoFrame);
    QPalette pal = shape->palette();
    pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    shape->setPalette(pal);
    shape->setAutoFillBackground(true);
    shape->setGeometry(0, h - 41, w, 41);

    auto* ok = new QPushButton(QStringLiteral("Ok"), dlg);
    ok->setObjectName(QStringLiteral("Tl_Ok"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    ok->setEnabled(okEnabled);
    auto* storno = new QPushButton(QStringLiteral("Storno"), dlg);
    storno->setObjectName(QStringLiteral("Tl_Storno"));
    storno->setAutoDefault(false);
    // The designed places were made for narrower buttons: keep them where
    // the buttons fit, else move them apart so that they never touch and
    // Storno stays inside the window.
    constexpr int kGap = 8;
    const QSize okSize = ok->sizeHint();
    const QSize stornoSize = storno->sizeHint();
    stornoLeft = std::min(stornoLeft, w - kGap - stornoSize.width());
    okLeft = std::min(okLeft, stornoLeft - kGap - okSize.width());
    ok->setGeometry(okLeft, h - okSize.height() - 7, okSize.width(), okSize.height());
    storno->setGeometry(stornoLeft, h - stornoSize.height() - 7, stornoSize.width(), stornoSize.height());
    QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    QObject::connect(storno, &QPushButton::clicked, dlg, &QDialog::reject);
}

// Runs a handler on the events the dialogs need, without a class per dialog.
class EventHook : public QObject {
public:
    using Handler = std::function<bool(QObject*, QEvent*)>;
    EventHook(QObject* parent, Handler h) : QObject(parent), handler_(std::move(h)) {}
    bool eventFilter(QObject* watched, QEvent* event) override { return handler_(watched, event); }

private:
    Handler handler_;
};

// The number box: text the filter would let through stays in the box while
// the user types, even when it is no whole number in the range (a third digit
// beyond the maximum, "12.5", a lone "-"); it is then simply not a value, and
// the box keeps its last valid one. Anything else, pasted or dropped, is refused.
class NumberBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

    QValidator::State validate(QString& text, int& pos) const override {
        for (QChar c : text)
            if (!(c == u'-' || c == u'.' || (c >= u'0' && c <= u'9')))
                return QValidator::Invalid;
        const QValidator::State state = QSpinBox::validate(text, pos);
        return state == QValidator::Invalid ? QValidator::Intermediate : state;
    }

    void fixup(QString& text) const override { text = textFromValue(value()); }
};

void hookMouseClicks(QWidget* dialog, QWidget* root) {
    auto* hook = new EventHook(root, [dialog](QObject* watched, QEvent* e) {
        if (e->type() == QEvent::MouseButtonRelease)
            EnableOkButton(dialog, watched);
        return false;
    });
    root->installEventFilter(hook);
    for (QWidget* child : root->findChildren<QWidget*>())
        child->installEventFilter(hook);
}

} // namespace

void EnableOkButton(QWidget* dialog, QObject*) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>(QStringLiteral("Tl_Ok")))
        b->setEnabled(true);
}

void NumberKeyFilter(QWidget*, QObject*, QChar& key) {
    if (key == u'\b' || key == u'-' || key == u'.' || (key >= u'0' && key <= u'9'))
        return;
    key = QChar();
    QApplication::beep();
}

bool InputNumberDialog(int& value, int min, int max, const QString& caption, const QString& prompt) {
    auto dlg = makeDialog(caption, QSize(220, 169));
    auto* label = new QLabel(dlg.get());
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("La_Popiska"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(8, 8, 201, 33);
    label->setText(prompt.isEmpty() ? QStringLiteral("Zadejte číslo v rozsahu od ") + QString::number(min) +
                                          QStringLiteral(" do ") + QString::number(max)
                                    : prompt);

    // The spin box is the edit box and its up-down control in one: the
    // edit part carries the name Ed_Cislo, the whole UpDown_Cislo.
    auto* spin = new NumberBox(dlg.get());
    spin->setObjectName(QStringLiteral("UpDown_Cislo"));
    // Typing does not move the value: only a whole number in the range, read
    // when the dialog closes, or the arrows do.
    spin->setKeyboardTracking(false);
    spin->setRange(min, max);
    spin->setSingleStep(1);
    spin->setWrapping(false);
    spin->setValue(value);
    spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    spin->setGeometry(64, 48, 73 + 17, spin->sizeHint().height());
    auto* edit = spin->findChild<QLineEdit*>();
    edit->setObjectName(QStringLiteral("Ed_Cislo"));
    QWidget* dialog = dlg.get();
    edit->installEventFilter(new EventHook(edit, [dialog, edit](QObject*, QEvent* e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // Enter and Esc act on the buttons; keys that type nothing pass. The
        // clipboard shortcuts type nothing either, but they are the filter's to
        // swallow: they would bring text around it.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Escape)
            return false;
        if (k->text().isEmpty() && !k->matches(QKeySequence::Paste) && !k->matches(QKeySequence::Cut) &&
            !k->matches(QKeySequence::SelectAll))
            return false;
        QChar c = k->text().isEmpty() ? QChar(0x16) : k->text().front();
        NumberKeyFilter(dialog, edit, c);
        return c.isNull();
    }));

    addButtons(dlg.get(), 24, 112, true);
    spin->setFocus();
    spin->selectAll();
    if (dlg->exec() != QDialog::Accepted)
        return false;
    spin->interpretText();
    const int chosen = spin->value();
    if (chosen == value)
        return false;
    value = chosen;
    return true;
}

bool PickDateDialog(QDate& date, const QString& caption, const QDate& whenEmpty) {
    // The calendar keeps its natural size; the window grows to hold it.
    auto probe = std::make_unique<QCalendarWidget>();
    const QSize natural = probe->sizeHint();
    probe.reset();
    auto dlg =
        makeDialog(caption, QSize(qMax(210, natural.width() + 16), qMax(241, natural.height() + 8 + 41 + 8)));
    auto* cal = new QCalendarWidget(dlg.get());
    cal->setObjectName(QStringLiteral("MonthCalendar1"));
    cal->setGeometry(8, 8, natural.width(), natural.height());
    cal->setSelectedDate(date.isValid() ? date : whenEmpty);
    addButtons(dlg.get(), 16, 112, false);
    hookMouseClicks(dlg.get(), cal);
    // The calendar's day table takes Enter for itself and does nothing with
    // it: there Enter (the keypad's too) confirms as Ok, once Ok is enabled.
    QWidget* dialog = dlg.get();
    if (auto* days = cal->findChild<QAbstractItemView*>()) {
        days->installEventFilter(new EventHook(days, [dialog](QObject*, QEvent* e) {
            if (e->type() != QEvent::KeyPress)
                return false;
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter)
                return false;
            auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("Tl_Ok"));
            if (ok && ok->isEnabled())
                ok->click();
            return true;
        }));
    }
    cal->setFocus();
    if (dlg->exec() != QDialog::Accepted)
        return false;
    const QDate chosen = cal->selectedDate();
    if (chosen == date)
        return false;
    date = chosen;
    return true;
}

bool ChoiceDialog(const QStringList& items, int& index, const QString& caption, const QString& groupTitle) {
    const int n = int(items.size());
    auto dlg = makeDialog(caption, QSize(370, 24 * n + 67));
    auto* group = new QGroupBox(groupTitle, dlg.get());
    group->setObjectName(QStringLiteral("RadioGroup1"));
    auto* buttons = new QButtonGroup(group);
    // The items below the group's title, however tall the style draws it.
    auto* itemsLayout = new QVBoxLayout(group);
    itemsLayout->setSpacing(0);
    for (int i = 0; i < n; ++i) {
        auto* rb = new QRadioButton(items[i], group);
        rb->setMinimumHeight(std::max(rb->sizeHint().height(), 24 - 2));
        itemsLayout->addWidget(rb);
        buttons->addButton(rb, i);
    }
    const int groupHeight = std::max(24 * n + 9, group->sizeHint().height());
    group->setGeometry(8, 8, 353, groupHeight);
    if (groupHeight > 24 * n + 9) {
        // The window grows with its group and stays centred.
        const QPoint centre = dlg->geometry().center();
        dlg->setFixedSize(370, groupHeight + 58);
        dlg->move(centre - QPoint(dlg->width() / 2, dlg->height() / 2));
    }
    if (QAbstractButton* b = buttons->button(index))
        b->setChecked(true);
    addButtons(dlg.get(), 184, 264, false);
    QWidget* dialog = dlg.get();
    // After the initial selection: a click on the group or an item, or a
    // selection moved with the arrow keys, enables Ok.
    QObject::connect(buttons, &QButtonGroup::idToggled, dialog, [dialog](int, bool on) {
        if (on)
            EnableOkButton(dialog, nullptr);
    });
    hookMouseClicks(dialog, group);
    if (QAbstractButton* b = buttons->checkedButton())
        b->setFocus();
    if (dlg->exec() != QDialog::Accepted)
        return false;
    const int chosen = buttons->checkedId();
    if (chosen == index || chosen < 0)
        return false;
    index = chosen;
    return true;
}

bool PasswordDialog(QString& password, const QString& caption, const QString& prompt) {
    auto dlg = makeDialog(caption, QSize(360, 150));
    auto* label = new QLabel(dlg.get());
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("La_Popiska"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(8, 8, 344, 48);
    label->setText(prompt);
    auto* edit = new QLineEdit(dlg.get());
    edit->setObjectName(QStringLiteral("Ed_Heslo"));
    edit->setEchoMode(QLineEdit::Password);
    edit->setGeometry(8, 64, 344, edit->sizeHint().height());
    addButtons(dlg.get(), 176, 264, true);
    edit->setFocus();
    if (dlg->exec() != QDialog::Accepted)
        return false;
    password = edit->text();
    return true;
}
