#pragma once
// How the grid draws an overdue invoice: the row in a calm colour and its due
// date in bold, so that the mark does not rest on colour alone. The model
// says which rows are overdue (BookModel::kOverdueDaysRole).

#include <QStyledItemDelegate>

class OverdueDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QColor background();

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
