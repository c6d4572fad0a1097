#pragma once
// The different non-empty values of one text column, as a one-column list for
// a grid, read a page at a time.
//
// The values come in the order of the column's index, so a page is found by
// its first and last value (keyset paging): the values between the two.
// Opening reads nothing but a first stretch of the count; the rest of the
// count runs in short slices from the event loop, remembering the bounds of
// every page on the way. So the list holds a few pages and two values per
// page, whatever the size of the book, and a window showing it opens at once.
// The count walks the column's values and applies the filter itself, so that
// no single step of the engine runs long over values that do not match.

#include "db/Database.h"
#include "db/LikePattern.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

class DistinctValuesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageSize = 256;
    static constexpr int kCachedPages = 16;

    explicit DistinctValuesModel(Database& db, QObject* parent = nullptr);
    ~DistinctValuesModel() override;

    // Lists the values of column in table; with a non-empty pattern only those
    // that match it by LIKE. Table and column names come from the program.
    // Throws DbError (the model is then closed).
    void open(const QString& table, const QString& column, const QString& likePattern = QString());
    void close();
    bool isOpen() const { return open_; }
    // True while the rows are still being counted; rowCount() grows meanwhile.
    bool isCounting() const { return counting_; }
    // Counts to the end at once.
    void finishCounting();

    QString valueAt(int row) const;
    // Pages held in memory at the moment (for measuring).
    int cachedPages() const { return int(pages_.size()) + (firstPage_.isEmpty() ? 0 : 1); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // A read failed after opening; the model has been closed.
    void failed(const QString& message, const QString& details);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // Steps the count for at most budget; true when the end was reached.
    bool countFor(std::chrono::milliseconds budget);
    // Counts for at most budget and tells the view of the rows found.
    void advance(std::chrono::milliseconds budget);
    void stopCounting();
    void clearState();
    void forget(int pageIndex);
    const QStringList* page(int index) const;

    Database& db_;
    QString table_;
    QString column_;
    QString pattern_;
    bool open_ = false;
    bool counting_ = false;
    int timer_ = 0;
    int rows_ = 0;
    LikePattern filter_;
    QStringList firsts_; // first value of every page
    QStringList lasts_;  // last value of every page counted so far
    QStringList firstPage_;
    std::string lastRaw_; // the last value counted, as the engine gave it
    std::unique_ptr<ValueCursor> counter_;
    mutable std::unordered_map<int, QStringList> pages_;
    mutable std::deque<int> recent_;
};
