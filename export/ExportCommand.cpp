#include "export/ExportCommand.h"

#include "base/AtomicFile.h"
#include "base/BookProfile.h"
#include "base/Dialogy.h"
#include "dialogs/FileDialogs.h"
#include "export/ExportProgress.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace exportcommand {

const QList<FileType>& fileTypes() {
    static const QList<FileType> types{
        {QStringLiteral("Textový dokument"), QStringLiteral(".txt")},
        {QStringLiteral("Dokument XML"), QStringLiteral(".xml")},
        {QStringLiteral("Dokument CSV"), QStringLiteral(".csv")},
    };
    return types;
}

namespace {

QString filterEntry(const FileType& t) {
    return t.description + QStringLiteral(" (*") + t.extension + u')';
}

int validIndex(int filterIndex) {
    return (filterIndex >= 1 && filterIndex <= fileTypes().size()) ? filterIndex : 1;
}

// Lower case of the letters A to Z only.
QString asciiLower(QString s) {
    for (QChar& c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return s;
}

} // namespace

QString filterText() {
    QStringList parts;
    for (const FileType& t : fileTypes())
        parts << filterEntry(t) + QStringLiteral("|*") + t.extension;
    return parts.join(u'|');
}

QString proposedName(int typProstredi, const QString& todayStamp) {
    return bookOrReceived(typProstredi).exportName(todayStamp);
}

QString correctedFileName(const QString& name, int filterIndex) {
    const QString ext = fileTypes()[validIndex(filterIndex) - 1].extension;
    qsizetype lastSep = name.lastIndexOf(u'/');
#ifdef Q_OS_WIN
    lastSep = qMax(lastSep, name.lastIndexOf(u'\\'));
#endif
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= lastSep)
        return name + ext;
    if (asciiLower(name.mid(dot)) == ext)
        return name;
    return name.left(dot) + ext;
}

namespace {

// The save dialog refuses a name whose folder does not exist, or where no
// file can be made, and stays open, so the user can mend the path before
// anything is written. The name is checked without reading any file: the
// folder is looked up, and a file without a name (or a temporary one, removed
// at once) is made in it the way the export will make its own.
class ExportSaveDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QFileInfo info(files.first());
            if (!info.isDir() && !info.absoluteDir().exists()) {
                WarningBox(windowTitle(),
                           QStringLiteral("Složka „%1“ neexistuje.\nZkontrolujte prosím zadanou cestu.")
                               .arg(QDir::toNativeSeparators(info.absolutePath())));
                return;
            }
            if (!info.isDir()) {
                AtomicFile probe(info.absoluteFilePath());
                if (!probe.open()) {
                    WarningBox(
                        windowTitle(),
                        QStringLiteral("Do složky „%1“ nelze soubor uložit: %2.\nZvolte prosím jiné místo.")
                            .arg(QDir::toNativeSeparators(info.absolutePath()), probe.errorText()));
                    return;
                }
            }
        }
        QFileDialog::accept();
    }
};

} // namespace

std::optional<SaveChoice> showSaveDialog(QWidget* parent, const QString& proposedName, int filterIndex) {
    QStringList filters;
    for (const FileType& t : fileTypes())
        filters << filterEntry(t);
    ExportSaveDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    filedialogs::tellTypesByName(dialog);
    // The command asks its own question about an existing file, for the corrected name.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters[validIndex(filterIndex) - 1]);
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
    return SaveChoice{dialog.selectedFiles().first(), index >= 0 ? int(index) + 1 : 1};
}

} // namespace exportcommand

void ExportCommand::ExportBook(QWidget* parent, Database& db, const QString& table, bool open,
                               int recordCount, const QString& proposedName) {
    if (!open) {
        InfoBox(QStringLiteral("Databáze není aktivní ..."));
        return;
    }
    if (recordCount <= 0) {
        InfoBox(QStringLiteral("Databáze neobsahuje žádný záznam ..."));
        return;
    }
    const std::optional<exportcommand::SaveChoice> choice = saveDialog(parent, proposedName, FilterIndex);
    if (!choice)
        return;
    // The type chosen with Save is where the next export starts.
    FilterIndex = exportcommand::fileTypes().size() >= choice->filterIndex && choice->filterIndex >= 1
                      ? choice->filterIndex
                      : 1;
    const QString fileName = exportcommand::correctedFileName(choice->fileName, FilterIndex);
    if (QFileInfo::exists(fileName) &&
        AskBox(QStringLiteral("Varování"),
               QStringLiteral("Soubor s tímto jménem na určené cestě už existuje. Chcete soubor přepsat?"),
               2) != dialogy::Yes)
        return;
    switch (FilterIndex) {
    case 2:
        ExportXml(db, table, fileName, QStringLiteral("data"), parent);
        break;
    case 3:
        ExportDelimited(db, table, true, false, u'|', fileName, parent);
        break;
    default:
        ExportDelimited(db, table, true, false, u'\t', fileName, parent);
    }
}
