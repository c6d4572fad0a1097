#pragma once
// The import command: asks for the file, reads it once for the preview,
// shows what would be stored and what is refused, and on the user's word
// appends the accepted rows to the book in one transaction, with progress.

#include "base/Fields.h"
#include "import/ImportReader.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class Database;
class QPushButton;
class QWidget;

namespace importcommand {

// A column of the book as the grid shows it: its field and its title.
struct Column {
    Field field;
    QString title;
};

// The filter of the open dialog, the text and CSV exports first.
QStringList nameFilters();
// Shows the open dialog; an empty name when the user cancels.
using OpenDialog = std::function<QString(QWidget* parent)>;
QString showOpenDialog(QWidget* parent);

} // namespace importcommand

// The preview: the first rows as they will be stored, the first refused lines
// with their reasons, and the figures. Accepted with "Importovat", closed with "Storno".
class TImportNahled : public QDialog {
    Q_OBJECT
public:
    TImportNahled(const QString& fileName, const importreader::Survey& survey,
                  const QList<importcommand::Column>& columns, QWidget* parent = nullptr);

    QPushButton* Tl_Importovat = nullptr;
    QPushButton* Tl_Storno = nullptr;
};

// The command's state for the run: the dialog that asks for the file, and
// the question put before the book is written (the backup's hook).
class ImportCommand {
public:
    importcommand::OpenDialog openDialog = importcommand::showOpenDialog;
    // Called once the user has confirmed the import, before the first row is
    // written; false stops the import with the book untouched.
    std::function<bool()> beforeWrite;

    // Imports a file into the book table; columns in the grid's order. Says
    // what went wrong itself. Returns nothing when the book was not touched
    // (nothing chosen, nothing confirmed); else the Id of the first stored
    // row, 0 when the import was cancelled or failed and nothing was kept.
    std::optional<qint64> ImportBook(QWidget* parent, Database& db, const QString& table,
                                     const QList<importcommand::Column>& columns);
};
