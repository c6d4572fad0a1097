#pragma once
// The restore window: the book's copies, the newest first, each with the
// moment it was made and the record count and total of both books, under the
// same figures of the book in use. "Jiný soubor…" adds a copy kept elsewhere
// (a USB stick) to the list, with the same figures. Obnovit takes the chosen
// copy.

#include <QDateTime>
#include <QDialog>
#include <functional>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace backupdialogs {
// Asks where a copy of the book goes (proposed: a full path); an empty text
// when the user cancels. The desktop's own dialog, which asks before it
// replaces a file.
using SaveCopyDialog = std::function<QString(QWidget* parent, const QString& proposed)>;
QString showSaveCopyDialog(QWidget* parent, const QString& proposed);
// Asks for a copy to restore from, starting in folder; empty when cancelled.
using OpenCopyDialog = std::function<QString(QWidget* parent, const QString& folder)>;
QString showOpenCopyDialog(QWidget* parent, const QString& folder);
} // namespace backupdialogs

class TObnovitZalohu : public QDialog {
    Q_OBJECT
public:
    // bookPath: the book in use, whose folder Zalohy holds the copies; mena:
    // the currency mark of the totals; openDialog: how a copy kept elsewhere
    // is chosen (the desktop's dialog when empty).
    TObnovitZalohu(const QString& bookPath, const QString& mena, QWidget* parent = nullptr,
                   backupdialogs::OpenCopyDialog openDialog = {});

    // The chosen copy's file and the moment it was made; empty while none is chosen.
    QString chosenCopy() const;
    QDateTime chosenMade() const;
    // How many copies the list offers.
    int copyCount() const;
    // Whether the chosen copy is one kept outside the folder Zalohy.
    bool chosenIsOutside() const;

    // Asks for a copy kept elsewhere and, when it holds a book, lists it chosen.
    void Tl_JinySouborClick();

private:
    QTreeWidget* Lv_Zalohy = nullptr;
    QPushButton* Tl_Obnovit = nullptr;
    QPushButton* Tl_JinySoubor = nullptr;
    QString bookPath_;
    QString mena_;
    backupdialogs::OpenCopyDialog openDialog_;
    // Where the last copy kept elsewhere was chosen, for the run.
    static QString lastFolder_;
};
