#pragma once
// The settings window: shows the settings record on four pages and, on Ok,
// copies the controls back into it and writes the settings file.

#include "db/ServerAddress.h"
#include "settings/TINI.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>

class QAbstractButton;
class QLineEdit;
namespace settings {
struct SettingsField;
}
namespace Ui {
class TNastaveni;
}

// What the Databáze page's copy commands need of the program.
struct EngineCopyHost {
    // The book file (beside the program, or in the user's data folder when
    // the program's folder cannot be written), and whether the program has
    // it open; the program's folder, to say which of the two it is.
    QString bookFile;
    bool bookFileOpen = false;
    QString programDir;
    // The server password given in this run (held by the program, never
    // written anywhere) and the server it belongs to; a password typed here
    // for that server is kept there too.
    QString* password = nullptr;
    ServerAddress passwordServer;
    // Asks where the copy of the server's books goes (the proposed file
    // first); an empty name when the user cancels. The desktop's save dialog
    // by default; a test puts another in its place.
    std::function<QString(QWidget* parent, const QString& proposed)> saveDialog;
};

namespace enginecopycommand {
// The desktop's save dialog for a book file.
QString showSaveDialog(QWidget* parent, const QString& proposed);
} // namespace enginecopycommand

class TNastaveni : public QDialog {
    Q_OBJECT
public:
    // ini is the main window's settings record; it changes only on Ok. The
    // copy commands are offered when host names the book file.
    TNastaveni(TINI& ini, QString iniPath, QWidget* owner = nullptr, EngineCopyHost host = {});
    ~TNastaveni() override;

    // Runs the window modally. True when NazevSubjektu differs afterwards
    // (letter case counts), so the owner refreshes its caption.
    static bool execute(TINI& ini, const QString& iniPath, QWidget* owner, EngineCopyHost host = {});

    // The Databáze page's copy commands: both books between the book file
    // and the server the page's boxes name.
    void Tl_KopieNaServerClick();
    void Tl_KopieDoSouboruClick();

    void Tl_OkClick();
    void Tl_StornoClick();

private:
    QLineEdit* editOf(const settings::SettingsField& field) const;
    QAbstractButton* checkBoxOf(const settings::SettingsField& field) const;
    void enableServerBoxes();
    bool bookFileBesideProgram() const;
    void fillControls();
    void copyControls();
    void enableOk();
    // The server as the page's boxes name it, with a password given in this run.
    ServerAddress typedServer() const;
    // Runs move with the server's password, asking for it when the server
    // wants one nothing gave; false (after one message) when it failed.
    bool withPassword(ServerAddress& server, const std::function<void(const ServerAddress&)>& move,
                      const QString& failure);
    void keepPassword(const ServerAddress& server);

    std::unique_ptr<Ui::TNastaveni> ui;
    TINI& ini_;
    QString iniPath_;
    EngineCopyHost host_;
    // Passwords typed in this window, for the window's life only.
    QHash<QString, QString> passwords_;
};

namespace settings {

// Input limit of a box that may already hold a longer text: nothing can be
// typed or pasted beyond limit, yet a longer value put there by the program
// is shown and kept whole; deleting from it lowers the ceiling down to limit.
void applyInputLimit(QLineEdit* edit, int limit);

// Refuses (with a beep) any edit that brings in a character the settings file
// cannot hold: one outside Windows-1250, or a line break.
void refuseForeignCharacters(QLineEdit* edit);

// Blanks and control characters removed from both ends.
QString trimControls(const QString& text);

} // namespace settings
