#include "editing/DBEdit.h"

#include "base/Clock.h"
#include "base/ErrorReport.h"
#include "base/Formats.h"
#include "base/TextRoutines.h"
#include "db/RecordSet.h"

#include <QApplication>
#include <QFocusEvent>
#include <QValidator>

namespace {

// Refuses an edit that brings in a control character (a pasted TAB or line
// break above all): a text column holds one line of text.
class NoControlsValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        return hasControlCharacter(input) ? Invalid : Acceptable;
    }
};

} // namespace

DBEdit::DBEdit(const char* name, QWidget* parent) : QLineEdit(parent) {
    setObjectName(QLatin1String(name));
    setValidator(new NoControlsValidator(this));
    connect(this, &QLineEdit::inputRejected, this, [] { QApplication::beep(); });
    // Starting to edit can start a new record, whose defaults are read from the book.
    connect(this, &QLineEdit::textEdited, this, [this] { dialogy::reportErrors([this] { userEdited(); }); });
}

void DBEdit::bind(RecordSet* dataSet, Field field, std::function<QDate()> today) {
    dataSet_ = dataSet;
    today_ = std::move(today);
    field_ = field;
    if (field == Field::Celkem)
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(dataSet, &RecordSet::dataChanged, this, &DBEdit::follow);
    connect(dataSet, &RecordSet::fieldChanged, this, [this](Field f) {
        if (f == field_)
            refresh();
    });
    refresh();
}

QString DBEdit::fieldText() const {
    if (!dataSet_ || !dataSet_->isOpen())
        return QString();
    const QVariant v = dataSet_->value(field_);
    if (!v.isValid() || v.isNull())
        return QString();
    if (field_ == Field::Celkem)
        return hasFocus() ? formats::amountEdit(v.toLongLong()) : formats::amountDisplay(v.toLongLong());
    if (isDateField(field_))
        return formats::dateDisplay(v.toDate());
    // Control characters (stored by another program) show as blanks; the
    // field keeps them until the user changes the text.
    return blankControls(v.toString());
}

void DBEdit::refresh() {
    // The record was made editable by this box's own typing: keep the text.
    if (keepText_)
        return;
    modified_ = false;
    const QString shown = fieldText();
    // The same text again would only move the cursor away from where the user is.
    if (shown == text())
        return;
    setText(shown);
    setCursorPosition(0);
}

void DBEdit::follow() {
    // What is typed here and has not reached the field yet belongs to the
    // pending record: a move, a store or a cancel ends that record first, and
    // a refresh after another workstation's change leaves it alone.
    if (modified_ && dataSet_ &&
        (dataSet_->state() == DataSetState::Edit || dataSet_->state() == DataSetState::Insert))
        return;
    refresh();
}

void DBEdit::userEdited() {
    if (dataSet_ && dataSet_->state() == DataSetState::Browse) {
        keepText_ = true;
        try {
            dataSet_->edit();
        } catch (...) {
            keepText_ = false;
            throw;
        }
        keepText_ = false;
    }
    modified_ = true;
}

bool DBEdit::commit() {
    if (!modified_ || !dataSet_)
        return true;
    QVariant value;
    const QString t = text();
    if (field_ == Field::Celkem) {
        // An erased amount is no value; the checks before storing ask for one.
        if (!t.trimmed().isEmpty()) {
            const std::optional<qint64> amount = formats::parseAmount(t);
            if (!amount)
                return false;
            value = qlonglong(*amount);
        }
    } else if (isDateField(field_)) {
        // A typed date; an emptied box is no date (the checks before storing
        // ask for the required ones).
        if (!t.trimmed().isEmpty()) {
            const std::optional<QDate> date = formats::parseTypedDate(t, today_ ? today_() : Clock().today());
            if (!date)
                return false;
            value = *date;
        }
    } else if (!t.isEmpty()) {
        value = t;
    }
    modified_ = false;
    dataSet_->setValue(field_, value);
    // An unchanged value sends no change; the box shows the field all the same.
    refresh();
    return true;
}

void DBEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The amount is edited without grouping.
    if (field_ == Field::Celkem && !modified_) {
        setText(fieldText());
        selectAll();
    }
}

void DBEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Another window taking the focus (a message, a list) is no leaving.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    emit leaving(this);
    if (field_ == Field::Celkem && !modified_)
        setText(fieldText());
}
