#include "editing/BookModel.h"

#include "base/Formats.h"
#include "base/Payment.h"

namespace {

struct Column {
    Field field;
    const char16_t* title; // empty for the date columns: their titles are settings
    Qt::Alignment titleAlign;
    Qt::Alignment cellAlign;
    int width;
};

const Column kColumnTable[BookModel::kColumns] = {
    {Field::Cislo, u"Číslo", Qt::AlignHCenter, Qt::AlignHCenter, 70},
    {Field::Dodavatel_odberatel, u"Dodavatel - odběratel", Qt::AlignLeft, Qt::AlignLeft, 130},
    {Field::Specifikace, u"Specifikace", Qt::AlignHCenter, Qt::AlignLeft, 105},
    {Field::VariabilniSymbol, u"VS", Qt::AlignHCenter, Qt::AlignRight, 70},
    {Field::Celkem, u"Celkem", Qt::AlignHCenter, Qt::AlignRight, 70},
    {Field::Datum1, u"", Qt::AlignRight, Qt::AlignRight, 70},
    {Field::Datum2, u"", Qt::AlignRight, Qt::AlignRight, 70},
    {Field::Datum3, u"", Qt::AlignRight, Qt::AlignRight, 70},
    {Field::Poznamka, u"Poznámka", Qt::AlignLeft, Qt::AlignLeft, 100},
};

std::vector<Field> shownFields() {
    std::vector<Field> fields;
    for (const Column& c : kColumnTable)
        fields.push_back(c.field);
    return fields;
}

} // namespace

BookModel::BookModel(RecordSet& records, QObject* parent) : BookRows(records, shownFields(), parent) {}

Field BookModel::fieldOfColumn(int column) {
    return kColumnTable[column].field;
}

int BookModel::columnOfField(Field f) {
    for (int c = 0; c < kColumns; ++c)
        if (kColumnTable[c].field == f)
            return c;
    return -1;
}

int BookModel::designedWidth(int column) {
    return kColumnTable[column].width;
}

Qt::Alignment BookModel::titleAlignment(int column) {
    return kColumnTable[column].titleAlign | Qt::AlignVCenter;
}

Qt::Alignment BookModel::cellAlignment(int column) {
    return kColumnTable[column].cellAlign | Qt::AlignVCenter;
}

void BookModel::setDateCaptions(const QString& d1, const QString& d2, const QString& d3) {
    dateCaptions_ = {d1, d2, d3};
    emit headerDataChanged(Qt::Horizontal, columnOfField(Field::Datum1), columnOfField(Field::Datum3));
}

void BookModel::setToday(const QDate& today) {
    if (today == today_)
        return;
    today_ = today;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1),
                         {kOverdueDaysRole, Qt::ToolTipRole});
}

qint64 BookModel::overdueDays(int row) const {
    if (!today_.isValid())
        return 0;
    const QDate due = records().valueAt(row + 1, Field::Datum2).toDate();
    const QDate paid = records().valueAt(row + 1, Field::Datum3).toDate();
    return isOverdue(due, paid, today_) ? daysOverdue(due, today_) : 0;
}

QString BookModel::title(int column) const {
    switch (kColumnTable[column].field) {
    case Field::Datum1:
        return dateCaptions_[0];
    case Field::Datum2:
        return dateCaptions_[1];
    case Field::Datum3:
        return dateCaptions_[2];
    default:
        return QString::fromUtf16(kColumnTable[column].title);
    }
}

QString BookModel::displayText(Field f, const QVariant& value) {
    if (!value.isValid())
        return QString();
    if (f == Field::Celkem)
        return formats::amountDisplay(value.toLongLong());
    if (isDateField(f))
        return formats::dateDisplay(value.toDate());
    return value.toString();
}

QVariant BookModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumns)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(cellAlignment(index.column()));
    const Field f = fieldOfColumn(index.column());
    if (role == kOverdueDaysRole || role == Qt::ToolTipRole) {
        try {
            const qint64 days = overdueDays(index.row());
            if (role == kOverdueDaysRole)
                return days;
            return days > 0 ? QVariant(QStringLiteral("Po splatnosti ") + daysText(days)) : QVariant();
        } catch (const DbError&) {
            return QVariant();
        }
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    try {
        return displayText(f, records().valueAt(index.row() + 1, f));
    } catch (const DbError&) {
        // A row that cannot be read paints empty; the next store or move reports the fault.
        return QVariant();
    }
}

QVariant BookModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= kColumns)
            return QVariant();
        if (role == Qt::DisplayRole)
            return title(section);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(titleAlignment(section));
        return QVariant();
    }
    // The record indicator: which row is current, and whether it is being
    // edited or inserted.
    if (role == Qt::DisplayRole) {
        if (section != currentRow())
            return QString();
        switch (records().state()) {
        case DataSetState::Edit:
            return QStringLiteral("I");
        case DataSetState::Insert:
            return QStringLiteral("*");
        default:
            return QStringLiteral("▶");
        }
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return QVariant();
}
