#pragma once
// The settings record: one instance, held by the main window for the whole run.

#include <QString>

struct TINI {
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
    QString Mena = QStringLiteral("CZK");
    qint32 TypProstredi = 0;
    QString PopiskaD1_FD = QStringLiteral("Datum vystavení");
    QString PopiskaD2_FD = QStringLiteral("Datum splatnosti");
    QString PopiskaD3_FD = QStringLiteral("Datum úhrady");
    QString PopiskaD1_FO = QStringLiteral("Datum vystavení");
    QString PopiskaD2_FO = QStringLiteral("Datum splatnosti");
    QString PopiskaD3_FO = QStringLiteral("Datum úhrady");
    bool AutoCislo_FD = false;
    QString Prefix_FD = QStringLiteral("FD_");
    bool AutoCislo_FO = false;
    QString Prefix_FO = QStringLiteral("FO_");
    bool UkladatFrm = false;
    bool UkladatTabulkuDB = false;
};
