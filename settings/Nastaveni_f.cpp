#include "settings/Nastaveni_f.h"

#include "base/AppError.h"
#include "base/Dialogy.h"
#include "base/Win1250.h"
#include "settings/Settings.h"
#include "ui_Nastaveni_f.h"

#include <QApplication>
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

    const QList<QPair<QLineEdit*, int>> limited = {
        {ui->Ed_PSC, kPscLength},          {ui->Ed_IC, kIcLength},
        {ui->Ed_DIC, kDicLength},          {ui->Ed_Mena, kMenaLength},
        {ui->Ed_Prefix_FD, kPrefixLength}, {ui->Ed_Prefix_FO, kPrefixLength},
    };
    for (const auto& [edit, limit] : limited)
        settings::applyInputLimit(edit, limit);
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        settings::refuseForeignCharacters(edit);
        connect(edit, &QLineEdit::textChanged, this, &TNastaveni::enableOk);
    }
    for (QCheckBox* box :
         {ui->ChBox_AutoCislo_FD, ui->ChBox_AutoCislo_FO, ui->ChBox_UkladatFrm, ui->ChBox_UkladatTabulkuDB})
        connect(box, &QCheckBox::clicked, this, &TNastaveni::enableOk);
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

void TNastaveni::fillControls() {
    ui->Ed_NazevSubjektu->setText(ini_.NazevSubjektu);
    ui->Ed_OdpovednaOsoba->setText(ini_.OdpovednaOsoba);
    ui->Ed_Ulice->setText(ini_.Ulice);
    ui->Ed_PSC->setText(ini_.PSC);
    ui->Ed_Mesto->setText(ini_.Mesto);
    ui->Ed_IC->setText(ini_.IC);
    ui->Ed_DIC->setText(ini_.DIC);
    ui->Ed_Tel->setText(ini_.Tel);
    ui->Ed_Email->setText(ini_.Email);
    ui->Ed_WWW->setText(ini_.WWW);
    ui->Ed_Mena->setText(ini_.Mena);
    ui->Ed_PopiskaD1_FD->setText(ini_.PopiskaD1_FD);
    ui->Ed_PopiskaD2_FD->setText(ini_.PopiskaD2_FD);
    ui->Ed_PopiskaD3_FD->setText(ini_.PopiskaD3_FD);
    ui->Ed_PopiskaD1_FO->setText(ini_.PopiskaD1_FO);
    ui->Ed_PopiskaD2_FO->setText(ini_.PopiskaD2_FO);
    ui->Ed_PopiskaD3_FO->setText(ini_.PopiskaD3_FO);
    ui->ChBox_AutoCislo_FD->setChecked(ini_.AutoCislo_FD);
    ui->Ed_Prefix_FD->setText(ini_.Prefix_FD);
    ui->ChBox_AutoCislo_FO->setChecked(ini_.AutoCislo_FO);
    ui->Ed_Prefix_FO->setText(ini_.Prefix_FO);
    ui->ChBox_UkladatFrm->setChecked(ini_.UkladatFrm);
    ui->ChBox_UkladatTabulkuDB->setChecked(ini_.UkladatTabulkuDB);
}

void TNastaveni::copyControls() {
    ini_.NazevSubjektu = ui->Ed_NazevSubjektu->text();
    ini_.OdpovednaOsoba = ui->Ed_OdpovednaOsoba->text();
    ini_.Ulice = ui->Ed_Ulice->text();
    ini_.PSC = ui->Ed_PSC->text();
    ini_.Mesto = ui->Ed_Mesto->text();
    ini_.IC = ui->Ed_IC->text();
    ini_.DIC = ui->Ed_DIC->text();
    ini_.Tel = ui->Ed_Tel->text();
    ini_.Email = ui->Ed_Email->text();
    ini_.WWW = ui->Ed_WWW->text();
    ini_.Mena = ui->Ed_Mena->text();
    ini_.PopiskaD1_FD = ui->Ed_PopiskaD1_FD->text();
    ini_.PopiskaD2_FD = ui->Ed_PopiskaD2_FD->text();
    ini_.PopiskaD3_FD = ui->Ed_PopiskaD3_FD->text();
    ini_.PopiskaD1_FO = ui->Ed_PopiskaD1_FO->text();
    ini_.PopiskaD2_FO = ui->Ed_PopiskaD2_FO->text();
    ini_.PopiskaD3_FO = ui->Ed_PopiskaD3_FO->text();
    ini_.AutoCislo_FD = ui->ChBox_AutoCislo_FD->isChecked();
    ini_.Prefix_FD = settings::trimControls(ui->Ed_Prefix_FD->text());
    ini_.AutoCislo_FO = ui->ChBox_AutoCislo_FO->isChecked();
    ini_.Prefix_FO = settings::trimControls(ui->Ed_Prefix_FO->text());
    ini_.UkladatFrm = ui->ChBox_UkladatFrm->isChecked();
    ini_.UkladatTabulkuDB = ui->ChBox_UkladatTabulkuDB->isChecked();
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
