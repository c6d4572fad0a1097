#pragma once
// The settings record: one instance, held by the main window for the whole run.
// Its fields are listed once, with their keys in the settings file and their
// defaults, in settings/SettingsFields.cpp; a new record holds the defaults.

#include <QString>

struct TINI {
    TINI();

    QString NazevSubjektu;
    QString OdpovednaOsoba;
    QString Ulice;
    QString PSC;
    QString Mesto;
    QString IC;
    QString DIC;
    QString Tel;
    QString Email;
    QString WWW;
    QString Mena;
    qint32 TypProstredi;
    QString PopiskaD1_FD;
    QString PopiskaD2_FD;
    QString PopiskaD3_FD;
    QString PopiskaD1_FO;
    QString PopiskaD2_FO;
    QString PopiskaD3_FO;
    bool AutoCislo_FD;
    QString Prefix_FD;
    bool AutoCislo_FO;
    QString Prefix_FO;
    bool UkladatFrm;
    bool UkladatTabulkuDB;
    // Where the books are: false (and a file without the section) the file
    // beside the program, true a PostgreSQL server. No password is kept here.
    bool PouzitServer;
    QString Server;
    QString Port;
    QString Databaze;
    QString Uzivatel;
};
