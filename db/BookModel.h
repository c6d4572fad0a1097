#pragma once
// The grid's model: the nine shown columns of the record set, read through
// its page cache. It never holds rows itself; the row count is its own copy,
// changed only between the begin/end notifications the views expect.

#include "db/RecordSet.h"

#include <QAbstractTableModel>
#include <QDate>
#include <array>

class BookModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 9;

    explicit BookModel(RecordSet& records, QObject* parent = nullptr);

    RecordSet& records() const { return rs_; }

    // The field shown in a column (0 = Cislo ... 8 = Poznamka) and back.
    static Field fieldOfColumn(int column);
    static int columnOfField(Field f);
    // Designed width and the alignments of a column's title and cells.
    static int designedWidth(int column);
    static Qt::Alignment titleAlignment(int column);
    static Qt::Alignment cellAlignment(int column);

    // The three date titles come from the current book's settings.
    void setDateCaptions(const QString& d1, const QString& d2, const QString& d3);
    QString title(int column) const;
    // The day overdue rows are judged on (base/Payment.h); none marks no row.
    // The main window hands in today, and the next day after midnight.
    void setToday(const QDate& today);
    QDate today() const { return today_; }
    // For every cell of an overdue row: the whole days it is past its due
    // date on today(); 0 (or no value) for any other row. The grid draws such
    // rows in a calm colour with a bold due date (app/OverdueDelegate.h).
    static constexpr int kOverdueDaysRole = Qt::UserRole + 1;
    // The text a cell shows: stored text, the amount "#,##0.00", dates "d.m.yyyy".
    static QString displayText(Field f, const QVariant& value);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void currentMoved();
    // Days past the due date of an unpaid row on today_; 0 when it is not overdue.
    qint64 overdueDays(int row) const;

    RecordSet& rs_;
    int rows_ = 0;
    int indicatorRow_ = -1; // the row that shows the record indicator
    std::array<QString, 3> dateCaptions_;
    QDate today_;
};
