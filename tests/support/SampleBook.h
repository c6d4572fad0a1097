#pragma once
// Invoices for a book, made up but repeatable: the same count gives the same
// records and the same total. Used by the report tests and the benchmark.

#include "db/Database.h"
#include "support/BookFile.h"

#include <QDate>
#include <QString>

namespace sample {

struct BookSummary {
    qint64 total = 0; // ten-thousandths
    int count = 0;
};

inline QString partner(int i) {
    static const char* const names[] = {
        "Pekárna U Dvořáků s.r.o.", "Elektro Šťastný", "Účetní kancelář Říhová",    "Žluťoučký kůň a.s.",
        "Stavebniny Ďáblice",       "Kovo Čermák",     "Ovoce a zelenina Nováková",
    };
    return QString::fromUtf8(names[i % 7]);
}

inline QString specifikace(int i) {
    static const char* const specs[] = {
        "Kancelářské potřeby",
        "Oprava osvětlení ve skladu",
        "Roční účetní uzávěrka a daňové přiznání za předchozí rok včetně přehledů pro pojišťovny a správu",
        "Dodávka materiálu",
        "",
    };
    return QString::fromUtf8(specs[i % 5]);
}

// The amount of the i-th record in ten-thousandths: whole hellers, some large.
inline qint64 amount(int i) {
    return (qint64(i) * 7919 % 250000 + 15) * 100 + (i % 4 == 0 ? 1234567800 : 0);
}

// Appends count records to table in one transaction.
inline BookSummary fill(Database& db, const QString& table, int count, const QString& prefix = "FD_") {
    BookSummary s;
    db.exec(QStringLiteral("BEGIN"));
    Statement st(db.handle(), QStringLiteral("INSERT INTO %1 (Cislo, Dodavatel_odberatel, Specifikace, "
                                             "VariabilniSymbol, Celkem, Datum1, Datum2, Datum3, Poznamka) "
                                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                  .arg(table));
    const QDate start(2024, 1, 1);
    for (int i = 1; i <= count; ++i) {
        st.reset();
        st.bind(0, prefix + QString::number(i).rightJustified(5, u'0'));
        st.bind(1, partner(i));
        st.bind(2, specifikace(i));
        st.bind(3, QString::number(20240000 + i));
        st.bind(4, amount(i));
        st.bind(5, start.addDays(i % 360).toString(Qt::ISODate));
        st.bind(6, start.addDays(i % 360 + 14).toString(Qt::ISODate));
        if (i % 3 == 0)
            st.bindNull(7);
        else
            st.bind(7, start.addDays(i % 360 + 10).toString(Qt::ISODate));
        if (i % 6 == 1)
            st.bind(8, QStringLiteral("Zaplaceno převodem"));
        else
            st.bindNull(8);
        st.run();
        s.total += amount(i);
        ++s.count;
    }
    db.exec(QStringLiteral("COMMIT"));
    return s;
}

// A database file with both book tables.
inline void create(Database& db, const QString& path) {
    makeBookFile(db, path);
}

} // namespace sample
