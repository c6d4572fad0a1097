#pragma once
// Every field of the settings record with two values of its own: distinct
// from each other, from every other field's values and from the field's
// default. A field that the file's reader or writer or the settings window
// leaves out, or mixes up with another, then shows as a value that did not
// come back. The list is written here from the file's keys, on purpose apart
// from the program's own list of fields.

#include "settings/TINI.h"

#include <QList>
#include <QString>

namespace settingsample {

struct Field {
    const char* key;     // the key in the settings file; the control is Ed_<key>, ChBox_<key> or RB_<key>
    const char* section; // Nastaveni, Konfig or Databaze
    QString TINI::*text; // one of text, flag is set
    bool TINI::*flag;
    QString values[2]; // of a text field, within the settings window's input limit
    bool flags[2];     // of a flag: each of them true in one of the two sets
};

inline const QList<Field>& fields() {
    auto text = [](const char* key, const char* section, QString TINI::*member, const char* a,
                   const char* b) {
        return Field{key,           section, member, nullptr, {QString::fromUtf8(a), QString::fromUtf8(b)},
                     {false, false}};
    };
    auto flag = [](const char* key, const char* section, bool TINI::*member, bool a) {
        return Field{key, section, nullptr, member, {}, {a, !a}};
    };
    static const QList<Field> list{
        text("NazevSubjektu", "Nastaveni", &TINI::NazevSubjektu, "Pekárna Říha", "Účetní Žák"),
        text("OdpovednaOsoba", "Nastaveni", &TINI::OdpovednaOsoba, "Jana Nováková", "Petr Čech"),
        text("Ulice", "Nastaveni", &TINI::Ulice, "Dlouhá 5", "Krátká 17"),
        text("PSC", "Nastaveni", &TINI::PSC, "110 00", "602 00"),
        text("Mesto", "Nastaveni", &TINI::Mesto, "Plzeň", "Ústí"),
        text("IC", "Nastaveni", &TINI::IC, "12345678", "87654321"),
        text("DIC", "Nastaveni", &TINI::DIC, "CZ12345678", "CZ87654321"),
        text("Tel", "Nastaveni", &TINI::Tel, "+420 777 111", "603 222 333"),
        text("Email", "Nastaveni", &TINI::Email, "jana@example.cz", "petr@example.cz"),
        text("WWW", "Nastaveni", &TINI::WWW, "www.pekarna.cz", "www.zak.cz"),
        text("Mena", "Nastaveni", &TINI::Mena, "EUR", "Kč"),
        text("PopiskaD1_FD", "Nastaveni", &TINI::PopiskaD1_FD, "Přijato", "Doručeno"),
        text("PopiskaD2_FD", "Nastaveni", &TINI::PopiskaD2_FD, "Splatno", "Lhůta"),
        text("PopiskaD3_FD", "Nastaveni", &TINI::PopiskaD3_FD, "Zaplaceno", "Uhrazeno dne"),
        text("PopiskaD1_FO", "Nastaveni", &TINI::PopiskaD1_FO, "Vystaveno", "Odesláno"),
        text("PopiskaD2_FO", "Nastaveni", &TINI::PopiskaD2_FO, "Splatnost", "Termín"),
        text("PopiskaD3_FO", "Nastaveni", &TINI::PopiskaD3_FO, "Přijata platba", "Platba"),
        flag("AutoCislo_FD", "Nastaveni", &TINI::AutoCislo_FD, true),
        text("Prefix_FD", "Nastaveni", &TINI::Prefix_FD, "DO-", "D24/"),
        flag("AutoCislo_FO", "Nastaveni", &TINI::AutoCislo_FO, false),
        text("Prefix_FO", "Nastaveni", &TINI::Prefix_FO, "OD-", "O24/"),
        flag("UkladatFrm", "Konfig", &TINI::UkladatFrm, true),
        flag("UkladatTabulkuDB", "Konfig", &TINI::UkladatTabulkuDB, false),
        flag("PouzitServer", "Databaze", &TINI::PouzitServer, false),
        text("Server", "Databaze", &TINI::Server, "db.kancelar.cz", "10.0.0.7"),
        text("Port", "Databaze", &TINI::Port, "5433", "6543"),
        text("Databaze", "Databaze", &TINI::Databaze, "faktury", "ucetnictvi"),
        text("Uzivatel", "Databaze", &TINI::Uzivatel, "jana", "petr"),
    };
    return list;
}

// The field's value in a record, as text ("1"/"0" for a flag).
inline QString valueIn(const TINI& ini, const Field& f) {
    return f.text ? ini.*(f.text) : QString(ini.*(f.flag) ? "1" : "0");
}

// The field's value of the given set (0 or 1), as text.
inline QString valueOf(const Field& f, int set) {
    return f.text ? f.values[set] : QString(f.flags[set] ? "1" : "0");
}

// A record holding the given set in every field; TypProstredi is the set's number.
inline TINI record(int set) {
    TINI ini;
    for (const Field& f : fields()) {
        if (f.text)
            ini.*(f.text) = f.values[set];
        else
            ini.*(f.flag) = f.flags[set];
    }
    ini.TypProstredi = set == 0 ? 1 : 0;
    return ini;
}

} // namespace settingsample
