#include "settings/Settings.h"

#include "settings/IniFile.h"
#include "settings/SettingsFields.h"

#include "base/Win1250.h"

#include <algorithm>

namespace settings {

QString iniPath(const QString& programDir) {
    return programDir + QStringLiteral("Ordovan.ini");
}

TINI readTINI(const QString& path) {
    const IniFile f(path);
    TINI t;
    for (const SettingsField& field : settingsFields()) {
        if (field.text)
            t.*field.text = f.readString(field.section, field.key, t.*field.text);
        else if (field.integer)
            t.*field.integer = f.readInteger(field.section, field.key, t.*field.integer);
        else
            t.*field.boolean = f.readBool(field.section, field.key, t.*field.boolean);
    }
    return t;
}

QString unreadWarning(const QString& path) {
    const IniFile f(path);
    return f.notAFile()   ? IniFile::notAFileMessage(path)
           : f.tooLarge() ? IniFile::tooLargeMessage(path)
                          : QString();
}

QRect readWindowGeometry(const QString& path, const QRect& designed) {
    const IniFile f(path);
    // A file edited by hand may hold any number: a place or a size beyond
    // what a window system can take (its coordinates end at 32767) is
    // bounded, and no size is the designed one. The window is then brought
    // onto the screen as it is.
    constexpr int kFar = 32767;
    const auto place = [&](const char* key) {
        return std::clamp(f.readInteger(kHlavniFrm, key, 0), -kFar, kFar);
    };
    const auto size = [&](const char* key, int def) {
        const int v = f.readInteger(kHlavniFrm, key, def);
        return v < 1 ? def : std::min(v, kFar);
    };
    return QRect(place("Zleva"), place("Zhora"), size("Sirka", designed.width()),
                 size("Vyska", designed.height()));
}

QList<int> readColumnWidths(const QString& path, const QStringList& fieldNames) {
    const IniFile f(path);
    QList<int> widths;
    if (f.keys(kTabulkaDB).isEmpty())
        return widths;
    for (const QString& name : fieldNames)
        widths.append(f.readInteger(kTabulkaDB, name, 0));
    return widths;
}

void writeWindowState(const QString& path, const std::optional<QRect>& geometry,
                      const QList<QPair<QString, int>>& columnWidths) {
    if (!geometry && columnWidths.isEmpty())
        return;
    IniFile f(path);
    if (geometry) {
        f.writeInteger(kHlavniFrm, "Zleva", geometry->left());
        f.writeInteger(kHlavniFrm, "Zhora", geometry->top());
        f.writeInteger(kHlavniFrm, "Sirka", geometry->width());
        f.writeInteger(kHlavniFrm, "Vyska", geometry->height());
    }
    for (const auto& [name, width] : columnWidths)
        f.writeInteger(kTabulkaDB, name, width);
    f.save();
}

void writeTypProstredi(const QString& path, int typProstredi) {
    IniFile f(path);
    f.writeInteger(kNastaveni, "TypProstredi", typProstredi);
    f.save();
}

namespace {

// The form in which a text reads back as itself: the reader trims blanks and
// removes one enclosing pair of quotes, so such a text goes out inside one
// more pair of quotes. A text longer than a value holds is cut first, so the
// quotes are kept round what is kept.
QString storedText(const QString& whole) {
    const QString text = whole.left(IniFile::kMaxValueLength);
    const bool edges = text != text.trimmed();
    const bool quoted =
        text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front();
    return edges || quoted ? u'"' + text + u'"' : text;
}

} // namespace

void writeTINI(const QString& path, const TINI& t) {
    IniFile f(path);
    // Every field the settings window shows, in the list's order.
    for (const SettingsField& field : settingsFields()) {
        if (!field.inWindow)
            continue;
        if (field.text)
            f.writeString(field.section, field.key, storedText(t.*field.text));
        else if (field.integer)
            f.writeInteger(field.section, field.key, t.*field.integer);
        else
            f.writeBool(field.section, field.key, t.*field.boolean);
    }
    f.save();
}

namespace {

// A text the file cannot give back unchanged: a character outside the code
// page, a line break, or more than a value holds.
bool storableHistoryText(const QString& text) {
    for (QChar c : text)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            return false;
    return win1250::canEncode(text) && text.size() <= IniFile::kMaxValueLength;
}

} // namespace

QStringList readHistory(const QString& path) {
    const IniFile f(path);
    QStringList history;
    for (int n = 1; n <= kHistorySize; ++n) {
        QString v = f.readString(kSeznam, QStringLiteral("Polozka%1").arg(n), kEmptySlot);
        // A text the next save would leave out (a NUL that another program
        // wrote) is not offered either: the history holds what it keeps.
        if (v != kEmptySlot && !v.isEmpty() && storableHistoryText(v))
            history.append(v);
    }
    return history;
}

void writeHistory(const QString& path, const QStringList& history) {
    if (history.isEmpty())
        return;
    QStringList stored;
    for (const QString& text : history)
        if (storableHistoryText(text))
            stored.append(storedText(text));
    IniFile f(path);
    for (int n = 1; n <= kHistorySize; ++n)
        f.writeString(kSeznam, QStringLiteral("Polozka%1").arg(n),
                      n <= stored.size() ? stored[n - 1] : kEmptySlot);
    f.save();
}

} // namespace settings
