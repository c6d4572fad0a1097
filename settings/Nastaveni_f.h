#pragma once
// The settings window: shows the settings record on four pages and, on Ok,
// copies the controls back into it and writes the settings file.

#include "settings/TINI.h"

#include <QDialog>
#include <memory>

class QAbstractButton;
class QLineEdit;
namespace settings {
struct SettingsField;
}
namespace Ui {
class TNastaveni;
}

class TNastaveni : public QDialog {
    Q_OBJECT
public:
    // ini is the main window's settings record; it changes only on Ok.
    TNastaveni(TINI& ini, QString iniPath, QWidget* owner = nullptr);
    ~TNastaveni() override;

    // Runs the window modally. True when NazevSubjektu differs afterwards
    // (letter case counts), so the owner refreshes its caption.
    static bool execute(TINI& ini, const QString& iniPath, QWidget* owner);

    void Tl_OkClick();
    void Tl_StornoClick();

private:
    QLineEdit* editOf(const settings::SettingsField& field) const;
    QAbstractButton* checkBoxOf(const settings::SettingsField& field) const;
    void enableServerBoxes();
    void fillControls();
    void copyControls();
    void enableOk();

    std::unique_ptr<Ui::TNastaveni> ui;
    TINI& ini_;
    QString iniPath_;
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
