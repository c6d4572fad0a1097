#pragma once
// The main grid's model: the nine shown columns of the record set's rows
// (db/BookRows, which reads them) with their titles, alignments, the texts
// the cells show, the overdue marks and the record indicator.

#include "db/BookRows.h"

#include <QDate>
#include <array>

class BookModel : public BookRows {
    Q_OBJECT
public:
    static constexpr int kColumns = 9;

    explicit BookModel(RecordSet& records, QObject* parent = nullptr);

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

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // Days past the due date of an unpaid row on today_; 0 when it is not overdue.
    qint64 overdueDays(int row) const;

    std::array<QString, 3> dateCaptions_;
    QDate today_;
};
