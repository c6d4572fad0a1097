#pragma once
// The restore window: the book's copies, the newest first, each with the
// moment it was made and the record count and total of both books, under the
// same figures of the book in use. Obnovit takes the chosen copy.

#include <QDateTime>
#include <QDialog>

class QPushButton;
class QTreeWidget;

class TObnovitZalohu : public QDialog {
    Q_OBJECT
public:
    // bookPath: the book in use, whose folder Zalohy holds the copies; mena:
    // the currency mark of the totals.
    TObnovitZalohu(const QString& bookPath, const QString& mena, QWidget* parent = nullptr);

    // The chosen copy's file and the moment it was made; empty while none is chosen.
    QString chosenCopy() const;
    QDateTime chosenMade() const;
    // How many copies the list offers.
    int copyCount() const;

private:
    QTreeWidget* Lv_Zalohy = nullptr;
    QPushButton* Tl_Obnovit = nullptr;
};
