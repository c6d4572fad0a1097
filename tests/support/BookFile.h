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
    if (db.isServer()) {
        // A server book takes records through the engine's own store.
        RecordValues v;
        const auto text = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        const auto date = [](const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); };
        v[size_t(Field::Cislo)] = text(r.cislo);
        v[size_t(Field::Dodavatel_odberatel)] = text(r.dodavatel);
        v[size_t(Field::Specifikace)] = text(r.specifikace);
        v[size_t(Field::VariabilniSymbol)] = text(r.vs);
        v[size_t(Field::Celkem)] = qlonglong(r.celkem);
        v[size_t(Field::Datum1)] = date(r.datum1);
        v[size_t(Field::Datum2)] = date(r.datum2);
        v[size_t(Field::Datum3)] = date(r.datum3);
        v[size_t(Field::Poznamka)] = text(r.poznamka);
        db.insertRecord(table, v);
        return;
    }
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
    if (db.isServer()) {
        // The same records made by the server in one statement: a large book
        // is not sent a row at a time.
        QString p = prefix;
        p.replace(u'\'', QStringLiteral("''"));
        db.exec(QStringLiteral("INSERT INTO \"%1\" (\"Cislo\", \"Celkem\", \"Datum1\", \"Datum2\") "
                               "SELECT '%2' || g, g * 10000::bigint, '2024-03-05', '2024-03-19' "
                               "FROM generate_series(1, %3) g ORDER BY g")
                    .arg(table, p)
                    .arg(n));
        return;
    }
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
