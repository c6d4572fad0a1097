#pragma once
// The search window: picks a column and a text, keeps the history of earlier
// texts, and runs the main window's scan from the current record on.

#include "search/FindInColumn.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <functional>
#include <memory>

namespace Ui {
class THledat;
}

// What the search window uses of the main window.
struct SearchHost {
    QString iniPath;
    // Titles and field names of the grid's columns, in the grid's present order.
    QList<QPair<QString, QString>> columns;
    THledParam* param = nullptr;
    // fromCurrent: the current record is examined too (after "Na začátek").
    std::function<bool(const QString& field, const QString& text, bool wholeValue, bool fromCurrent)>
        findInColumn;
    std::function<void()> firstRecord; // the first-record command
    std::function<qint64()> bookmark;
    std::function<void(qint64)> gotoBookmark;
};

class THledat : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHistoryLimit = 20;

    explicit THledat(SearchHost host, QWidget* owner = nullptr);
    ~THledat() override;

    void Tl_HledatVyrazClick();
    void Tl_HledatOdZacatkuClick();
    void Tl_ZpetClick();
    void Tl_StornoClick();

    const QStringList& history() const { return history_; }
    qint64 StartBookmark = 0;

    // Every closing writes the history (when it holds a text).
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showHistory();
    void enableSearch();

    std::unique_ptr<Ui::THledat> ui;
    SearchHost host_;
    QStringList history_;
    // "Na začátek" made the first record current and nothing has searched
    // since: the next search examines that record too.
    bool atStart_ = false;
};
