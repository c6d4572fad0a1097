#include "search/Hledat_f.h"

#include "db/RecordSet.h"
#include "dialogs/ScreenFit.h"
#include "editing/BookModel.h"
#include "search/FindInColumn.h"

#include "base/AppError.h"
#include "base/Dialogy.h"
#include "base/ErrorReport.h"
#include "dialogs/PlainText.h"
#include "settings/Settings.h"
#include "ui_Hledat_f.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <utility>

THledat::THledat(SearchHost host, QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::THledat>()), host_(std::move(host)) {
    ui->setupUi(this);
    dialogy::plainLabels(this);
    setFixedSize(404, 154);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Typed text is searched as typed: no completion from the history.
    ui->Cb_Retezec->setCompleter(nullptr);

    history_ = settings::readHistory(host_.iniPath);
    ui->Cb_Retezec->addItems(history_);
    ui->Cb_Retezec->setCurrentIndex(-1);
    ui->Cb_Retezec->clearEditText();

    for (const auto& column : host_.columns)
        ui->Cb_Pole->addItem(column.first);
    ui->Cb_Pole->setCurrentIndex(0);
    if (host_.param && !host_.param->SearchField.isEmpty()) {
        for (int i = 0; i < host_.columns.size(); ++i)
            if (host_.columns[i].second == host_.param->SearchField) {
                ui->Cb_Pole->setCurrentIndex(i);
                break;
            }
    }
    ui->Celevyrazy->setChecked(false);

    ui->Tl_HledatOdZacatku->setEnabled(false);
    ui->Tl_HledatVyraz->setEnabled(false);
    StartBookmark = host_.bookmark ? host_.bookmark() : 0;

    connect(ui->Cb_Retezec, &QComboBox::editTextChanged, this, &THledat::enableSearch);
    connect(ui->Cb_Retezec, &QComboBox::activated, this, &THledat::enableSearch);
    // The scan and the moves read the book; the slot boundary reports a failure.
    connect(ui->Tl_HledatVyraz, &QPushButton::clicked, this,
            [this] { dialogy::reportErrors([this] { Tl_HledatVyrazClick(); }); });
    connect(ui->Tl_HledatOdZacatku, &QPushButton::clicked, this,
            [this] { dialogy::reportErrors([this] { Tl_HledatOdZacatkuClick(); }); });
    connect(ui->Tl_Zpet, &QPushButton::clicked, this,
            [this] { dialogy::reportErrors([this] { Tl_ZpetClick(); }); });
    connect(ui->Tl_Storno, &QPushButton::clicked, this, &THledat::Tl_StornoClick);
    ui->Cb_Retezec->setFocus();
}

THledat::~THledat() = default;

void THledat::showEvent(QShowEvent* event) {
    // Centred on the screen, not over the owner.
    screenfit::centreOnScreen(this);
    QDialog::showEvent(event);
    ui->Cb_Retezec->setFocus();
}

void THledat::enableSearch() {
    ui->Tl_HledatOdZacatku->setEnabled(true);
    ui->Tl_HledatVyraz->setEnabled(true);
}

void THledat::showHistory() {
    const QSignalBlocker block(ui->Cb_Retezec);
    ui->Cb_Retezec->clear();
    ui->Cb_Retezec->addItems(history_);
    ui->Cb_Retezec->setCurrentIndex(0);
}

void THledat::Tl_HledatVyrazClick() {
    const QString text = ui->Cb_Retezec->currentText();
    if (text.isEmpty()) {
        InfoBox(QStringLiteral("Není zadaný hledaný výraz ..."));
        return;
    }
    // The history changes before the scan: a text not found still enters it.
    PushRecentText(history_, text, kHistoryLimit);
    showHistory();

    const int column = ui->Cb_Pole->currentIndex();
    const QString field =
        column >= 0 && column < host_.columns.size() ? host_.columns[column].second : QString();
    const bool whole = ui->Celevyrazy->isChecked();
    if (host_.param) {
        host_.param->SearchField = field;
        host_.param->SearchText = text;
        host_.param->WholeValue = whole;
    }
    const bool fromCurrent = std::exchange(atStart_, false);
    if (!host_.findInColumn || !host_.findInColumn(field, text, whole, fromCurrent))
        InfoBox(QStringLiteral("Hledaný výraz: ") + text + QStringLiteral(" nebyl nalezen."));
}

void THledat::Tl_HledatOdZacatkuClick() {
    if (host_.firstRecord)
        host_.firstRecord();
    atStart_ = true;
}

void THledat::Tl_ZpetClick() {
    atStart_ = false;
    if (host_.gotoBookmark)
        host_.gotoBookmark(StartBookmark);
}

void THledat::Tl_StornoClick() {
    reject();
}

void THledat::done(int result) {
    try {
        settings::writeHistory(host_.iniPath, history_);
    } catch (const EIniFileException& e) {
        // The window closes all the same: a folder without write access must not keep it open.
        dialogy::ErrorBox(e.message(), e.details());
    }
    QDialog::done(result);
}
