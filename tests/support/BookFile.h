#pragma once
// A database file with both book tables, filled with simple records, and the
// program folder the main window starts in.

#include "db/Database.h"
#include "support/TestFolder.h"

#include <QDate>
#include <QList>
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

// A record with that number and the defaults above.
inline BookRecord recordNumbered(const QString& cislo) {
    BookRecord r;
    r.cislo = cislo;
    return r;
}

// Creates path with FDosle and FOdeslane (when missing) and returns an open connection.
inline void makeBookFile(Database& db, const QString& path) {
    Database::writeEmptyDatabase(path);
    db.open(path);
    for (const QString& t : {QStringLiteral("FDosle"), QStringLiteral("FOdeslane")})
        if (!db.bookTableExists(t))
            db.createBookTable(t);
}

inline void insertRecord(Database& db, const QString& table, const BookRecord& r) {
    CachedStatement lease = db.cached(QStringLiteral("INSERT INTO %1 (Cislo, Dodavatel_odberatel, "
                                                     "Specifikace, VariabilniSymbol, Celkem, Datum1, Datum2, "
                                                     "Datum3, Poznamka) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                          .arg(table));
    Statement& st = *lease;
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

// In one transaction.
inline void insertRecords(Database& db, const QString& table, const QList<BookRecord>& records) {
    db.exec(QStringLiteral("BEGIN"));
    for (const BookRecord& r : records)
        insertRecord(db, table, r);
    db.exec(QStringLiteral("COMMIT"));
}

// n records numbered "<prefix>1" .. "<prefix>n", amount i units each.
inline QList<BookRecord> numberedRecords(int n, const QString& prefix = QStringLiteral("F")) {
    QList<BookRecord> list;
    for (int i = 1; i <= n; ++i) {
        BookRecord r;
        r.cislo = prefix + QString::number(i);
        r.celkem = qint64(i) * 10000;
        list.append(r);
    }
    return list;
}

inline void insertNumbered(Database& db, const QString& table, int n,
                           const QString& prefix = QStringLiteral("F")) {
    insertRecords(db, table, numberedRecords(n, prefix));
}

// A program folder: Ordovan.mdb with the received book (FDosle) holding
// `received` and the issued book (FOdeslane) holding `issued`, and
// Ordovan.ini with `ini` when given (bytes as the file holds them, Windows-1250).
inline void prepareProgramFolder(const TestFolder& dir, const QList<BookRecord>& received,
                                 const QByteArray& ini = {}, const QList<BookRecord>& issued = {}) {
    Database db;
    makeBookFile(db, dir.file(QStringLiteral("Ordovan.mdb")));
    insertRecords(db, QStringLiteral("FDosle"), received);
    insertRecords(db, QStringLiteral("FOdeslane"), issued);
    if (!ini.isEmpty())
        dir.write(QStringLiteral("Ordovan.ini"), ini);
}
