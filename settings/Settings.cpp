#include "settings/Settings.h"

#include "settings/IniFile.h"

#include "base/Win1250.h"

namespace settings {

QString iniPath(const QString& programDir) {
    return programDir + QStringLiteral("Ordovan.ini");
}

TINI readTINI(const QString& path) {
    const IniFile f(path);
    TINI t;
    const QString& s = kNastaveni;
    t.NazevSubjektu = f.readString(s, "NazevSubjektu", t.NazevSubjektu);
    t.OdpovednaOsoba = f.readString(s, "OdpovednaOsoba", t.OdpovednaOsoba);
    t.Ulice = f.readString(s, "Ulice", t.Ulice);
    t.PSC = f.readString(s, "PSC", t.PSC);
    t.Mesto = f.readString(s, "Mesto", t.Mesto);
    t.IC = f.readString(s, "IC", t.IC);
    t.DIC = f.readString(s, "DIC", t.DIC);
    t.Tel = f.readString(s, "Tel", t.Tel);
    t.Email = f.readString(s, "Email", t.Email);
    t.WWW = f.readString(s, "WWW", t.WWW);
    t.Mena = f.readString(s, "Mena", t.Mena);
    t.TypProstredi = f.readInteger(s, "TypProstredi", t.TypProstredi);
    t.PopiskaD1_FD = f.readString(s, "PopiskaD1_FD", t.PopiskaD1_FD);
    t.PopiskaD2_FD = f.readString(s, "PopiskaD2_FD", t.PopiskaD2_FD);
    t.PopiskaD3_FD = f.readString(s, "PopiskaD3_FD", t.PopiskaD3_FD);
    t.PopiskaD1_FO = f.readString(s, "PopiskaD1_FO", t.PopiskaD1_FO);
    t.PopiskaD2_FO = f.readString(s, "PopiskaD2_FO", t.PopiskaD2_FO);
    t.PopiskaD3_FO = f.readString(s, "PopiskaD3_FO", t.PopiskaD3_FO);
    t.AutoCislo_FD = f.readBool(s, "AutoCislo_FD", t.AutoCislo_FD);
    t.Prefix_FD = f.readString(s, "Prefix_FD", t.Prefix_FD);
    t.AutoCislo_FO = f.readBool(s, "AutoCislo_FO", t.AutoCislo_FO);
    t.Prefix_FO = f.readString(s, "Prefix_FO", t.Prefix_FO);
    t.UkladatFrm = f.readBool(kKonfig, "UkladatFrm", t.UkladatFrm);
    t.UkladatTabulkuDB = f.readBool(kKonfig, "UkladatTabulkuDB", t.UkladatTabulkuDB);
    return t;
}

QRect readWindowGeometry(const QString& path, const QRect& designed) {
    const IniFile f(path);
    return QRect(f.readInteger(kHlavniFrm, "Zleva", 0), f.readInteger(kHlavniFrm, "Zhora", 0),
                 f.readInteger(kHlavniFrm, "Sirka", designed.width()),
                 f.readInteger(kHlavniFrm, "Vyska", designed.height()));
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

void writeTINI(const QString& path, const TINI& t) {
    IniFile f(path);
    const QString& s = kNastaveni;
    f.writeString(s, "NazevSubjektu", t.NazevSubjektu);
    f.writeString(s, "OdpovednaOsoba", t.OdpovednaOsoba);
    f.writeString(s, "Ulice", t.Ulice);
    f.writeString(s, "PSC", t.PSC);
    f.writeString(s, "Mesto", t.Mesto);
    f.writeString(s, "IC", t.IC);
    f.writeString(s, "DIC", t.DIC);
    f.writeString(s, "Tel", t.Tel);
    f.writeString(s, "Email", t.Email);
    f.writeString(s, "WWW", t.WWW);
    f.writeString(s, "Mena", t.Mena);
    f.writeString(s, "PopiskaD1_FD", t.PopiskaD1_FD);
    f.writeString(s, "PopiskaD2_FD", t.PopiskaD2_FD);
    f.writeString(s, "PopiskaD3_FD", t.PopiskaD3_FD);
    f.writeString(s, "PopiskaD1_FO", t.PopiskaD1_FO);
    f.writeString(s, "PopiskaD2_FO", t.PopiskaD2_FO);
    f.writeString(s, "PopiskaD3_FO", t.PopiskaD3_FO);
    f.writeBool(s, "AutoCislo_FD", t.AutoCislo_FD);
    f.writeString(s, "Prefix_FD", t.Prefix_FD);
    f.writeBool(s, "AutoCislo_FO", t.AutoCislo_FO);
    f.writeString(s, "Prefix_FO", t.Prefix_FO);
    f.writeBool(kKonfig, "UkladatFrm", t.UkladatFrm);
    f.writeBool(kKonfig, "UkladatTabulkuDB", t.UkladatTabulkuDB);
    f.save();
}

QStringList readHistory(const QString& path) {
    const IniFile f(path);
    QStringList history;
    for (int n = 1; n <= kHistorySize; ++n) {
        QString v = f.readString(kSeznam, QStringLiteral("Polozka%1").arg(n), kEmptySlot);
        if (v != kEmptySlot && !v.isEmpty())
            history.append(v);
    }
    return history;
}

namespace {

// The form in which a history text reads back as itself: the reader trims
// blanks and removes one enclosing pair of quotes, so such a text goes out
// inside one more pair of quotes.
QString storedHistoryText(const QString& text) {
    const bool edges = text != text.trimmed();
    const bool quoted =
        text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front();
    return edges || quoted ? u'"' + text + u'"' : text;
}

// A text the file cannot give back unchanged: a character outside the code
// page, a line break, or more than a value holds.
bool storableHistoryText(const QString& text) {
    for (QChar c : text)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            return false;
    return win1250::canEncode(text) && storedHistoryText(text).size() <= IniFile::kMaxValueLength;
}

} // namespace

void writeHistory(const QString& path, const QStringList& history) {
    if (history.isEmpty())
        return;
    QStringList stored;
    for (const QString& text : history)
        if (storableHistoryText(text))
            stored.append(storedHistoryText(text));
    IniFile f(path);
    for (int n = 1; n <= kHistorySize; ++n)
        f.writeString(kSeznam, QStringLiteral("Polozka%1").arg(n),
                      n <= stored.size() ? stored[n - 1] : kEmptySlot);
    f.save();
}

} // namespace settings
