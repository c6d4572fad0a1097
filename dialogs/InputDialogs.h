#pragma once
// Three small modal dialogs built in code for each call: a whole number, a
// date from a calendar, one item of a list. Each returns true only when the
// user confirmed with Ok a value different from the one passed in; only then
// is the caller's variable changed.

#include <QDate>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;

// A number within min..max. The whole int range is accepted: the go-to
// command passes record counts far beyond a 16-bit spin control.
bool InputNumberDialog(int& value, int min, int max, const QString& caption, const QString& prompt);
// A date passed in empty (invalid) is no date: the calendar then opens on
// whenEmpty, and any date confirmed with Ok is a change.
bool PickDateDialog(QDate& date, const QString& caption, const QDate& whenEmpty = QDate());
bool ChoiceDialog(const QStringList& items, int& index, const QString& caption, const QString& groupTitle);
// A password, typed unseen; true on Ok (an empty password included). The
// caller keeps it in memory only.
bool PasswordDialog(QString& password, const QString& caption, const QString& prompt);

// Enables every push button named "Tl_Ok" among the dialog's children.
void EnableOkButton(QWidget* dialog, QObject* sender);
// The number box's key filter: lets backspace, "-", "." and digits through;
// anything else is swallowed (key becomes a null character) with a beep.
void NumberKeyFilter(QWidget* dialog, QObject* edit, QChar& key);
