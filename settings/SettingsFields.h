#pragma once
// The fields of the settings record, listed once: the section and key of each
// in the settings file, its member of TINI, its kind and default, and what the
// settings window does with it. The file's reader and writer, the record's
// defaults and the settings window all work from this list, in its order,
// which is the order the window's Ok writes the keys in.

#include "settings/TINI.h"

#include <QList>

namespace settings {

struct SettingsField {
    QString section;
    QString key; // also names the settings window's control: Ed_<key> or ChBox_<key>
    // Exactly one of the three is set: the member and with it the kind.
    QString TINI::*text = nullptr;
    qint32 TINI::*integer = nullptr;
    bool TINI::*boolean = nullptr;
    QString textDefault;
    qint32 numberDefault = 0; // an integer's default; a boolean's as 0 or 1
    bool inWindow = true;     // false: the book switch alone changes it (TypProstredi)
    // The longest input the settings window takes: the field's own limit, or
    // the most the settings file gives back of a value.
    int maxLength = 0;
    bool trimmed = false; // the window takes it without blanks and control characters at its ends
};

const QList<SettingsField>& settingsFields();
// The field of a key of the settings record (letter case counts); nullptr when none.
const SettingsField* settingsField(const QString& key);

} // namespace settings
