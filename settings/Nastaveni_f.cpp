#include "settings/Nastaveni_f.h"

#include "base/AppError.h"
#include "base/Dialogy.h"
#include "base/Win1250.h"
#include "settings/Settings.h"
#include "settings/SettingsFields.h"
#include "ui_Nastaveni_f.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QValidator>

namespace {

// Accepts a text only when the settings file can store it as it is.
class FileCharsValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar c : input)
            if (c == u'\r' || c == u'\n' || c == QChar(0))
                return Invalid;
        return win1250::canEncode(input) ? Acceptable : Invalid;
    }
};

} // namespace

namespace settings {

void applyInputLimit(QLineEdit* edit, int limit) {
    edit->setMaxLength(std::max<int>(limit, edit->text().size()));
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, limit](const QString& text) {
        const int ceiling = std::max<int>(limit, text.size());
        if (ceiling < edit->maxLength()) {
            // Setting the length re-sets the text; keep the caret where it was.
            const int caret = edit->cursorPosition();
            const QSignalBlocker block(edit);
            edit->setMaxLength(ceiling);
            edit->setCursorPosition(caret);
        }
    });
}

void refuseForeignCharacters(QLineEdit* edit) {
    edit->setValidator(new FileCharsValidator(edit));
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [] { QApplication::beep(); });
}

QString trimControls(const QString& text) {
    // Blanks and control characters both sit at or below the blank.
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= u' ')
        ++b;
    while (e > b && text[e - 1].unicode() <= u' ')
        --e;
    return text.mid(b, e - b);
}

} // namespace settings

TNastaveni::TNastaveni(TINI& ini, QString iniPath, QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::TNastaveni>()), ini_(ini), iniPath_(std::move(iniPath)) {
    ui->setupUi(this);
    setFixedSize(411, 481);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    fillControls();
    ui->PageControl1->setCurrentIndex(0);
    // Four page titles in the window's fixed width: narrower margins beside
    // each title keep all of them whole, with no scroll arrows.
    ui->PageControl1->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 5px; }"));

    for (const settings::SettingsField& f : settings::settingsFields())
        if (f.inWindow && f.text)
            settings::applyInputLimit(editOf(f), f.maxLength);
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        settings::refuseForeignCharacters(edit);
        connect(edit, &QLineEdit::textChanged, this, &TNastaveni::enableOk);
    }
    for (QAbstractButton* box : findChildren<QAbstractButton*>())
        if (qobject_cast<QCheckBox*>(box) || qobject_cast<QRadioButton*>(box))
            connect(box, &QAbstractButton::clicked, this, &TNastaveni::enableOk);
    // A port is a number; the server's boxes count only with the server chosen.
    ui->Ed_Port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), ui->Ed_Port));
    connect(ui->RB_PouzitServer, &QRadioButton::toggled, this, &TNastaveni::enableServerBoxes);
    enableServerBoxes();
    connect(ui->Tl_Ok, &QPushButton::clicked, this, &TNastaveni::Tl_OkClick);
    connect(ui->Tl_Storno, &QPushButton::clicked, this, &TNastaveni::Tl_StornoClick);
    // Enter presses neither button; Esc is Storno.
    ui->Tl_Ok->setDefault(false);
    ui->Tl_Storno->setDefault(false);
    ui->Tl_Ok->setEnabled(false);
}

TNastaveni::~TNastaveni() = default;

bool TNastaveni::execute(TINI& ini, const QString& iniPath, QWidget* owner) {
    const QString before = ini.NazevSubjektu;
    {
        TNastaveni window(ini, iniPath, owner);
        window.exec();
    }
    return ini.NazevSubjektu != before;
}

// Each field the window shows has a control named by its key: an edit box
// Ed_<key> for a text, a check box ChBox_<key> or a radio button RB_<key>
// (its partner in the group says false) for a boolean.
QLineEdit* TNastaveni::editOf(const settings::SettingsField& field) const {
    auto* edit = findChild<QLineEdit*>(QStringLiteral("Ed_") + field.key);
    Q_ASSERT_X(edit, "TNastaveni", qPrintable(field.key));
    return edit;
}

QAbstractButton* TNastaveni::checkBoxOf(const settings::SettingsField& field) const {
    QAbstractButton* box = findChild<QCheckBox*>(QStringLiteral("ChBox_") + field.key);
    if (!box)
        box = findChild<QRadioButton*>(QStringLiteral("RB_") + field.key);
    Q_ASSERT_X(box, "TNastaveni", qPrintable(field.key));
    return box;
}

void TNastaveni::fillControls() {
    for (const settings::SettingsField& f : settings::settingsFields()) {
        if (!f.inWindow)
            continue;
        if (f.text)
            editOf(f)->setText(ini_.*f.text);
        else if (f.boolean)
            checkBoxOf(f)->setChecked(ini_.*f.boolean);
    }
    ui->RB_Soubor->setChecked(!ini_.PouzitServer);
}

void TNastaveni::enableServerBoxes() {
    const bool server = ui->RB_PouzitServer->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(ui->Ed_Server), static_cast<QWidget*>(ui->Ed_Port),
                       static_cast<QWidget*>(ui->Ed_Databaze), static_cast<QWidget*>(ui->Ed_Uzivatel),
                       static_cast<QWidget*>(ui->La_Server), static_cast<QWidget*>(ui->La_Port),
                       static_cast<QWidget*>(ui->La_Databaze), static_cast<QWidget*>(ui->La_Uzivatel)})
        w->setEnabled(server);
}

void TNastaveni::copyControls() {
    for (const settings::SettingsField& f : settings::settingsFields()) {
        if (!f.inWindow)
            continue;
        if (f.text) {
            const QString text = editOf(f)->text();
            ini_.*f.text = f.trimmed ? settings::trimControls(text) : text;
        } else if (f.boolean) {
            ini_.*f.boolean = checkBoxOf(f)->isChecked();
        }
    }
}

void TNastaveni::enableOk() {
    ui->Tl_Ok->setEnabled(true);
}

void TNastaveni::Tl_OkClick() {
    copyControls();
    try {
        settings::writeTINI(iniPath_, ini_);
    } catch (const EIniFileException& e) {
        // The values stay in the record; the window stays open.
        dialogy::ErrorBox(e.message());
        return;
    }
    accept();
}

void TNastaveni::Tl_StornoClick() {
    reject();
}
