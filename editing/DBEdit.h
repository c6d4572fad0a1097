#pragma once
// An edit box bound to one field of the current record of a record set.
//
// It shows the field's display text (the amount grouped while the box has no
// focus, plain while it has), follows every change of the record, and makes
// the record editable as soon as the user changes its text. The typed text
// reaches the field when the box gives up the focus or when the window stores
// the record (commit()). It takes no control character, typed or pasted.

#include "base/Fields.h"

#include <QDate>
#include <QLineEdit>
#include <functional>

class RecordSet;

class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    DBEdit(const char* name, QWidget* parent);

    // Binds the box to a field of the record set and shows its value.
    // A typed date without a year or a month takes them from `today`.
    void bind(RecordSet* dataSet, Field field, std::function<QDate()> today = {});
    Field field() const { return field_; }
    // The text was changed by the user and has not reached the field yet.
    bool isModified() const { return modified_; }

    // Writes a changed text into the field. False when the text is not a
    // value of the field (an amount that is not a number); nothing changes then.
    bool commit();
    // Shows the field's value again, dropping what was typed.
    void refresh();

signals:
    // The focus moved to another control of the same window.
    void leaving(DBEdit* box);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Follows the record set's data change: the record moved, was stored or
    // dropped, or was read again.
    void follow();
    void userEdited();
    QString fieldText() const;

    RecordSet* dataSet_ = nullptr;
    std::function<QDate()> today_;
    Field field_ = Field::Id;
    bool modified_ = false;
    bool keepText_ = false;
};
