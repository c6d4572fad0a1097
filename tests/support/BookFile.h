#pragma once
// A database file with both book tables, filled with simple records.

#include "db/Database.h"

#include <QDate>
#include <QString>

struct BookRecord {
    QString cislo;
    qint64 celkem = 0; // ten-thousandths
    QDate datum1 = QDate(2024, 3, 5);
    QDate datum2 = QDate(2024, 3, 19);
    QDate datum3; // none by default
    QString dodavatel;
    QString specifikace;
    QString vs;
    QString poznamka;
};

// Creates path with FDosle and FOdeslane (when missing) and returns an open connection.
inline void makeBookFile(Database& db, const QString& path) {
    Database::writeEmptyDatabase(path);
    db.open(path);
    for (const QString& t : {QStringLiteral("FDosle"), QStringLiteral("FOdeslane")})
        if (!db.bookTableExists(t))
            db.createBookTable(t);
}

inline void insertRecord(Database& db, const QString& table, const BookRecord& r) {
    Statement& st = db.cached(QStringLiteral("INSERT INTO %1 (Cislo, Dodavatel_odberatel, Specifikace, "
                                             "VariabilniSymbol, Celkem, Datum1, Datum2, Datum3, Poznamka) "
                                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                  .arg(table));
    auto text = [&](int i, const QString& s) {
        if (s.isEmpty())
            st.bindNull(i);
        else
            st.bind(i, s);
    };
    auto date = [&](int i, const QDate& d) {
        if (d.isValid())
            st.bind(i, d.toString(Qt::ISODate));
        else
            st.bindNull(i);
    };
    text(0, r.cislo);
    text(1, r.dodavatel);
    text(2, r.specifikace);
    text(3, r.vs);
    st.bind(4, r.celkem);
    date(5, r.datum1);
    date(6, r.datum2);
    date(7, r.datum3);
    text(8, r.poznamka);
    st.run();
}

// n records numbered "<prefix>1" .. "<prefix>n", amount i units each, in one transaction.
inline void insertNumbered(Database& db, const QString& table, int n,
                           const QString& prefix = QStringLiteral("F")) {
    db.exec(QStringLiteral("BEGIN"));
    for (int i = 1; i <= n; ++i) {
        BookRecord r;
        r.cislo = prefix + QString::number(i);
        r.celkem = qint64(i) * 10000;
        insertRecord(db, table, r);
    }
    db.exec(QStringLiteral("COMMIT"));
}
