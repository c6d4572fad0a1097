#include "sql/SqlText.h"

namespace sql {

QString identifier(const QString& name) {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString literal(const QString& text) {
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

QString validDate(Dialect dialect, const QString& c) {
    // The shape first, in each engine's own pattern language; only a text of
    // that shape is taken apart into numbers (the server would refuse to
    // read "ab" as a number, and a CASE is the order it keeps).
    const QString shape = dialect == Dialect::Sqlite
                              ? QStringLiteral("(%1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' OR "
                                               "%1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9][ T]*')")
                                    .arg(c)
                              : QStringLiteral("%1 ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}([ T]|$)'").arg(c);
    const QString year = QStringLiteral("CAST(substr(%1, 1, 4) AS integer)").arg(c);
    const QString month = QStringLiteral("CAST(substr(%1, 6, 2) AS integer)").arg(c);
    const QString day = QStringLiteral("CAST(substr(%1, 9, 2) AS integer)").arg(c);
    // The days of the month in the Gregorian calendar, as QDate counts them.
    const QString daysInMonth =
        QStringLiteral("CASE %1 WHEN 2 THEN CASE WHEN %2 % 4 = 0 AND (%2 % 100 <> 0 OR %2 % 400 = 0) "
                       "THEN 29 ELSE 28 END WHEN 4 THEN 30 WHEN 6 THEN 30 WHEN 9 THEN 30 WHEN 11 THEN 30 "
                       "ELSE 31 END")
            .arg(month, year);
    return QStringLiteral("(CASE WHEN %1 THEN %2 >= 1 AND %3 BETWEEN 1 AND 12 AND %4 BETWEEN 1 AND (%5) "
                          "ELSE FALSE END)")
        .arg(shape, year, month, day, daysInMonth);
}

QString unpaid(Dialect dialect, const QString& row) {
    return QStringLiteral("(NOT %1)").arg(validDate(dialect, row + identifier(QStringLiteral("Datum3"))));
}

} // namespace sql
