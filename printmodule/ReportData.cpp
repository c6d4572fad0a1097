#include "printmodule/ReportData.h"

#include "printmodule/ReportError.h"

namespace pm01 {

const QStringList& ReportData::names() {
    static const QStringList n{
        QStringLiteral("NazevSubjektu"), QStringLiteral("OdpovednaOsoba"),
        QStringLiteral("Ulice"),         QStringLiteral("PSC"),
        QStringLiteral("Mesto"),         QStringLiteral("IC"),
        QStringLiteral("DIC"),           QStringLiteral("Tel"),
        QStringLiteral("Email"),         QStringLiteral("WWW"),
        QStringLiteral("Mena"),          QStringLiteral("Nadpis"),
        QStringLiteral("TypProstredi"),  QStringLiteral("Datum1"),
        QStringLiteral("Datum2"),        QStringLiteral("Datum3"),
    };
    return n;
}

ReportData ReportData::parse(const QString& text) {
    ReportData data;
    const QStringList& expected = names();
    const QStringList items = text.split(u'|');
    // Where each expected name stands among the items, searched in order, so
    // that a value holding "|" (or a missing pair) does not shift the rest.
    QList<qsizetype> at(expected.size(), -1);
    qsizetype from = 0;
    for (qsizetype k = 0; k < expected.size(); ++k) {
        for (qsizetype i = from; i < items.size(); ++i) {
            if (items[i] == expected[k]) {
                at[k] = i;
                from = i + 2; // the value follows, even one that looks like a name
                break;
            }
        }
    }
    for (qsizetype k = 0; k < expected.size(); ++k) {
        if (at[k] < 0)
            continue;
        const qsizetype first = at[k] + 1;
        qsizetype end = items.size();
        for (qsizetype n = k + 1; n < expected.size(); ++n)
            if (at[n] >= 0) {
                end = at[n];
                break;
            }
        if (first < end)
            data.values_.insert(expected[k], items.mid(first, end - first).join(u'|'));
    }
    return data;
}

int ReportData::book() const {
    const QString t = value(QStringLiteral("TypProstredi")).trimmed();
    if (t == u"0")
        return 0;
    if (t == u"1")
        return 1;
    return -1;
}

ReportPeriod ReportPeriod::parse(const QString& text) {
    ReportPeriod period;
    if (text.isEmpty())
        return period;
    const QStringList items = text.split(u'|');
    Field field = Field::Datum1;
    if (items.size() == 4 && items[0] == u"Obdobi" && fieldByName(items[1], &field) && isDateField(field)) {
        period.field = field;
        period.from = QDate::fromString(items[2], Qt::ISODate);
        period.to = QDate::fromString(items[3], Qt::ISODate);
    }
    if (!period.isSet() || period.from > period.to)
        throw ReportError(QStringLiteral("Období sestavy \"%1\" tiskový modul nezná.").arg(text));
    return period;
}

} // namespace pm01
