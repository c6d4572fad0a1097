#pragma once
// The records the crash suite's child stores: each one follows from its round
// and its number, so the parent knows every value a stored record must hold.

#include <QDate>
#include <QString>

namespace crash {

struct Record {
    QString cislo;
    QString dodavatel;
    QString specifikace;
    qint64 celkem = 0;
    QDate datum1;
    QDate datum2;
    QString poznamka;
};

inline Record record(int round, int n) {
    Record r;
    r.cislo = QStringLiteral("K%1-%2").arg(round).arg(n);
    r.dodavatel = QStringLiteral("Dodavatel č. %1 – Žluťoučký kůň").arg(n % 97);
    r.specifikace = QString(40 + n % 60, QChar(u'a' + n % 26));
    r.celkem = (qint64(n) * 7919 % 100000000) * 100 + n % 100;
    r.datum1 = QDate(2026, 1, 1).addDays(n % 365);
    r.datum2 = r.datum1.addDays(14);
    r.poznamka = QStringLiteral("kolo %1, záznam %2").arg(round).arg(n);
    return r;
}

} // namespace crash
