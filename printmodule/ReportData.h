#pragma once
// The report data text the program hands over: sixteen name and value pairs
// joined by "|". Values are not escaped, so a value holding "|" splits into
// more items; the parser finds the names in their known order and gives a
// value everything up to the next name, so such a value comes through whole.
// Missing names give empty values; surplus items after the last name join
// its value.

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

} // namespace pm01
