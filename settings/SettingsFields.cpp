#include "settings/SettingsFields.h"

#include "settings/IniFile.h"
#include "settings/Settings.h"

namespace settings {
namespace {

SettingsField text(const QString& section, const char* key, QString TINI::*member, const char* def = "",
                   int maxLength = IniFile::kMaxValueLength, bool trimmed = false) {
    SettingsField f;
    f.section = section;
    f.key = QString::fromLatin1(key);
    f.text = member;
    f.textDefault = QString::fromUtf8(def);
    f.maxLength = maxLength;
    f.trimmed = trimmed;
    return f;
}

SettingsField integer(const QString& section, const char* key, qint32 TINI::*member, qint32 def) {
    SettingsField f;
    f.section = section;
    f.key = QString::fromLatin1(key);
    f.integer = member;
    f.numberDefault = def;
    f.inWindow = false;
    return f;
}

SettingsField boolean(const QString& section, const char* key, bool TINI::*member, bool def) {
    SettingsField f;
    f.section = section;
    f.key = QString::fromLatin1(key);
    f.boolean = member;
    f.numberDefault = def ? 1 : 0;
    return f;
}

} // namespace

const QList<SettingsField>& settingsFields() {
    constexpr int kPrefixLength = 5;
    static const QList<SettingsField> fields{
        text(kNastaveni, "NazevSubjektu", &TINI::NazevSubjektu),
        text(kNastaveni, "OdpovednaOsoba", &TINI::OdpovednaOsoba),
        text(kNastaveni, "Ulice", &TINI::Ulice),
        text(kNastaveni, "PSC", &TINI::PSC, "", 6),
        text(kNastaveni, "Mesto", &TINI::Mesto),
        text(kNastaveni, "IC", &TINI::IC, "", 8),
        text(kNastaveni, "DIC", &TINI::DIC, "", 12),
        text(kNastaveni, "Tel", &TINI::Tel),
        text(kNastaveni, "Email", &TINI::Email),
        text(kNastaveni, "WWW", &TINI::WWW),
        text(kNastaveni, "Mena", &TINI::Mena, "CZK", 3),
        integer(kNastaveni, "TypProstredi", &TINI::TypProstredi, 0),
        text(kNastaveni, "PopiskaD1_FD", &TINI::PopiskaD1_FD, "Datum vystavení"),
        text(kNastaveni, "PopiskaD2_FD", &TINI::PopiskaD2_FD, "Datum splatnosti"),
        text(kNastaveni, "PopiskaD3_FD", &TINI::PopiskaD3_FD, "Datum úhrady"),
        text(kNastaveni, "PopiskaD1_FO", &TINI::PopiskaD1_FO, "Datum vystavení"),
        text(kNastaveni, "PopiskaD2_FO", &TINI::PopiskaD2_FO, "Datum splatnosti"),
        text(kNastaveni, "PopiskaD3_FO", &TINI::PopiskaD3_FO, "Datum úhrady"),
        boolean(kNastaveni, "AutoCislo_FD", &TINI::AutoCislo_FD, false),
        text(kNastaveni, "Prefix_FD", &TINI::Prefix_FD, "FD_", kPrefixLength, true),
        boolean(kNastaveni, "AutoCislo_FO", &TINI::AutoCislo_FO, false),
        text(kNastaveni, "Prefix_FO", &TINI::Prefix_FO, "FO_", kPrefixLength, true),
        boolean(kKonfig, "UkladatFrm", &TINI::UkladatFrm, false),
        boolean(kKonfig, "UkladatTabulkuDB", &TINI::UkladatTabulkuDB, false),
        boolean(kDatabaze, "PouzitServer", &TINI::PouzitServer, false),
        text(kDatabaze, "Server", &TINI::Server, "", 255, true),
        text(kDatabaze, "Port", &TINI::Port, "5432", 5, true),
        text(kDatabaze, "Databaze", &TINI::Databaze, "", 63, true),
        text(kDatabaze, "Uzivatel", &TINI::Uzivatel, "", 63, true),
    };
    return fields;
}

const SettingsField* settingsField(const QString& key) {
    for (const SettingsField& f : settingsFields())
        if (f.key == key)
            return &f;
    return nullptr;
}

} // namespace settings

TINI::TINI() {
    for (const settings::SettingsField& f : settings::settingsFields()) {
        if (f.text)
            this->*f.text = f.textDefault;
        else if (f.integer)
            this->*f.integer = f.numberDefault;
        else
            this->*f.boolean = f.numberDefault != 0;
    }
}
