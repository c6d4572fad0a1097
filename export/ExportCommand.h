#pragma once
// The export command: asks for the file, corrects its extension to the chosen
// type, asks before replacing a file, and hands the book to the writer.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Database;
class QWidget;

namespace exportcommand {

// The file types in the order of the save dialog's filter index (from 1).
struct FileType {
    QString description;
    QString extension; // with its dot: ".txt"
};
const QList<FileType>& fileTypes();
// The filter as the save dialog is given it:
// "Textový dokument (*.txt)|*.txt|Dokument XML (*.xml)|*.xml|Dokument CSV (*.csv)|*.csv".
QString filterText();

// The name the dialog proposes: the book's export stem, "_" and the date stamp.
QString proposedName(int typProstredi, const QString& todayStamp);

// The chosen name with the extension of the chosen type: appended when the
// name has none, replaced when it has another; kept as typed when it differs
// only in letter case.
QString correctedFileName(const QString& name, int filterIndex);

struct SaveChoice {
    QString fileName;
    int filterIndex = 1;
};
// Shows the save dialog with the proposed name and the given type selected;
// nullopt when the user cancels.
using SaveDialog =
    std::function<std::optional<SaveChoice>(QWidget* parent, const QString& proposedName, int filterIndex)>;
// The program's save dialog.
std::optional<SaveChoice> showSaveDialog(QWidget* parent, const QString& proposedName, int filterIndex);

} // namespace exportcommand

// The command's state for the run of the program: the file type chosen last
// and the dialog that asks for the file.
class ExportCommand {
public:
    int FilterIndex = 1;
    exportcommand::SaveDialog saveDialog = exportcommand::showSaveDialog;

    // Exports the book table through the dialog. Refuses a closed or empty
    // book with a message; says nothing after a successful export.
    void ExportBook(QWidget* parent, Database& db, const QString& table, bool open, int recordCount,
                    const QString& proposedName);
};
