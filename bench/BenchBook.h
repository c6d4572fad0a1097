#pragma once
// The made-up book the export and search benchmarks run on: invoice numbers
// in order, parties and specifications with Czech letters, a third date on two
// records in three, a note on one in five. The same seed gives the same book.

#include "db/Database.h"

#include <QDate>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

// numberedParties appends a number to each party, so that the column is not a
// handful of repeated values.
inline void makeBenchBook(const QString& path, int records, const QStringList& parties,
                          bool numberedParties) {
    QFile::remove(path);
    if (!Database::writeEmptyDatabase(path))
        qFatal("cannot create %s", qPrintable(path));
    Database db;
    db.open(path);
    db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    db.createBookTable(QStringLiteral("FDosle"));
    const QStringList items{QStringLiteral("Kancelářský papír A4, 50 balení"),
                            QStringLiteral("Oprava střechy a okapů"),
                            QStringLiteral("Účetní služby za měsíc"),
                            QStringLiteral("Nákup materiálu pro výrobu"), QStringLiteral("Doprava zboží")};
    QRandomGenerator rnd(42);
    db.exec(QStringLiteral("BEGIN"));
    CachedStatement lease = db.cached(QStringLiteral("INSERT INTO FDosle (Cislo, Dodavatel_odberatel, "
                                                     "Specifikace, VariabilniSymbol, Celkem, Datum1, Datum2, "
                                                     "Datum3, Poznamka) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    Statement& st = *lease;
    const QDate start(2010, 1, 1);
    for (int i = 0; i < records; ++i) {
        const QDate d1 = start.addDays(i / 200);
        st.bind(0, QStringLiteral("FD_%1").arg(2010000 + i));
        QString party = parties[rnd.bounded(parties.size())];
        if (numberedParties)
            party += QStringLiteral(" %1").arg(rnd.bounded(10000));
        st.bind(1, party);
        st.bind(2, items[rnd.bounded(items.size())]);
        st.bind(3, QString::number(rnd.bounded(1000000000)));
        st.bind(4, qint64(rnd.bounded(100000000)) * 100);
        st.bind(5, d1.toString(Qt::ISODate));
        st.bind(6, d1.addDays(14).toString(Qt::ISODate));
        if (i % 3)
            st.bind(7, d1.addDays(10).toString(Qt::ISODate));
        else
            st.bindNull(7);
        if (i % 5 == 0)
            st.bind(8, QStringLiteral("Zaplaceno převodem"));
        else
            st.bindNull(8);
        st.run();
        st.reset();
    }
    db.exec(QStringLiteral("COMMIT"));
}
