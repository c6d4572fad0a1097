#pragma once
// The value picker: a modal list of the different non-empty values that one
// text column of the current book already holds, optionally narrowed by a
// filter text. It reads through the main connection and never writes; the
// opener reads SelectedValue after an Ok result.

#include <QDialog>

class Database;
class DistinctValuesModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class TSeznamPolozek : public QDialog {
    Q_OBJECT
public:
    // The designed size; the list grows and shrinks with the window, which is
    // no lower than the screen allows.
    static constexpr QSize kClientSize{499, 515};
    static constexpr int kColumnWidth = 450;
    static constexpr int kMinimumHeight = 200;

    TSeznamPolozek(Database& connection, QWidget* owner);
    ~TSeznamPolozek() override;

    // Set by the opener before showing; names from the program only.
    QString TableName;
    QString ColumnName;
    // The text of the current row; empty without one. Kept after closing.
    QString SelectedValue;

    // Builds the statement from TableName, ColumnName and the filter text and opens the list.
    void OpenList();

    QTableView* DBGrid1 = nullptr;
    QLabel* La_Pocitadlo = nullptr;
    QLineEdit* Ed_Vyraz = nullptr;
    QPushButton* Tl_Filtr = nullptr;
    QPushButton* Tl_Ok = nullptr;
    QPushButton* Tl_Storno = nullptr;
    DistinctValuesModel* records = nullptr;

    void Tl_FiltrClick();
    void Tl_OkClick();
    // The list opened or its current row moved: counter, SelectedValue, Ok.
    void DataSource1DataChange();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listFailed(const QString& message, const QString& details);
    void centreOverMainWindow();
    void layOut();

    bool shown_ = false;
    int counterWidth_ = 0;
    int filterLeft_ = 0;
};
