#pragma once
// The report data text the program hands over: sixteen name and value pairs
// joined by "|". Values are not escaped, so a value holding "|" splits into
// more items; the parser finds the names in their known order and gives a
// value everything up to the next name, so such a value comes through whole.
// Missing names give empty values; surplus items after the last name join
// its value.

#include "base/Fields.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

namespace pm01 {

class ReportData {
public:
    // The sixteen names, in the order the program sends them.
    static const QStringList& names();

    static ReportData parse(const QString& text);

    QString value(const QString& name) const { return values_.value(name); }
    void set(const QString& name, const QString& value) { values_.insert(name, value); }
    // 0 received book, 1 issued book, -1 when the text names no book.
    int book() const;

private:
    QHash<QString, QString> values_;
};

// The period a report is limited to, from the fourth text the program hands
// over: "Obdobi|Datum1|2026-01-01|2026-03-31", the date column and its first
// and last day, both included. An empty text is the whole book.
struct ReportPeriod {
    Field field = Field::Datum1;
    QDate from;
    QDate to;
    bool isSet() const { return from.isValid() && to.isValid(); }

    // Throws ReportError for a text that is not a period.
    static ReportPeriod parse(const QString& text);
};

} // namespace pm01
