#include "app/OverdueDelegate.h"

#include "editing/BookModel.h"

QColor OverdueDelegate::background() {
    return QColor(0xFC, 0xE6, 0xD2);
}

void OverdueDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(BookModel::kOverdueDaysRole).toLongLong() <= 0)
        return;
    option->backgroundBrush = background();
    if (BookModel::fieldOfColumn(index.column()) == Field::Datum2)
        option->font.setBold(true);
}
