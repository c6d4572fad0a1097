#include "einvoice/EInvoiceCommand.h"

#include "base/Formats.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/PlainText.h"
#include "dialogs/ScreenFit.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace einvoicecommand {

QStringList nameFilters() {
    return {QStringLiteral("E-faktura (*.isdoc *.isdocx *.xml *.pdf)"),
            QStringLiteral("ISDOC (*.isdoc *.isdocx)"), QStringLiteral("Evropská e-faktura (*.xml)"),
            QStringLiteral("PDF s e-fakturou (*.pdf)"), QStringLiteral("Všechny soubory (*)")};
}

QStringList showOpenDialog(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Načíst e-fakturu"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    filedialogs::tellTypesByName(dialog);
    dialog.setNameFilters(nameFilters());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace einvoicecommand

namespace {

QTableWidget* makeTable(QWidget* parent, const char* name, const QStringList& titles) {
    auto* table = new QTableWidget(0, int(titles.size()), parent);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels(titles);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    return table;
}

// A cell that shows its text as it is, the whole of it as its tip.
QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    item->setToolTip(dialogy::plainToolTip(text));
    return item;
}

} // namespace

TEFakturyNahled::TEFakturyNahled(const QList<einvoicecommand::Item>& items, const QString& bookLabel,
                                 const QString& partnerCaption, const QString& currency, const QString& note,
                                 bool roomInBook, QWidget* parent)
    : QDialog(parent), room_(roomInBook) {
    setObjectName(QStringLiteral("EFakturyNahled"));
    setWindowTitle(QStringLiteral("Načíst e-faktury"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);

    auto* heading = new QLabel(this);
    heading->setObjectName(QStringLiteral("La_Kniha"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setText(QStringLiteral("Faktury, které se uloží do knihy „%1“ (zaškrtnuté):").arg(bookLabel));
    layout->addWidget(heading);

    Tab_EFaktury =
        makeTable(this, "Tab_EFaktury",
                  {QStringLiteral("Uložit"), QStringLiteral("Soubor"), partnerCaption,
                   QStringLiteral("Specifikace"), QStringLiteral("Var. symbol"), QStringLiteral("Částka"),
                   QStringLiteral("Vystaveno"), QStringLiteral("Splatnost"), QStringLiteral("Upozornění")});
    Tab_Odmitnute =
        makeTable(this, "Tab_Odmitnute", {QStringLiteral("Soubor"), QStringLiteral("Proč se neuloží")});
    for (int i = 0; i < items.size(); ++i) {
        const einvoicecommand::Item& item = items[i];
        if (!item.entry || !item.offered) {
            const int row = Tab_Odmitnute->rowCount();
            Tab_Odmitnute->insertRow(row);
            Tab_Odmitnute->setItem(row, 0, cell(item.fileName));
            Tab_Odmitnute->setItem(row, 1, cell(item.entry ? item.warning : item.refusal));
            continue;
        }
        const EInvoiceEntry& e = *item.entry;
        const int row = Tab_EFaktury->rowCount();
        Tab_EFaktury->insertRow(row);
        rowItem_.append(i);
        auto* check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // An invoice the book already holds is stored only when the user checks it.
        check->setCheckState(item.warning.isEmpty() ? Qt::Checked : Qt::Unchecked);
        Tab_EFaktury->setItem(row, 0, check);
        Tab_EFaktury->setItem(row, 1, cell(item.fileName));
        Tab_EFaktury->setItem(row, 2, cell(e.partner));
        Tab_EFaktury->setItem(row, 3, cell(e.specifikace));
        Tab_EFaktury->setItem(row, 4, cell(e.variableSymbol));
        Tab_EFaktury->setItem(
            row, 5,
            cell(formats::amountDisplay(e.amount) + u' ' + currency, Qt::AlignRight | Qt::AlignVCenter));
        Tab_EFaktury->setItem(row, 6, cell(formats::dateDisplay(e.issued)));
        Tab_EFaktury->setItem(
            row, 7,
            cell(formats::dateDisplay(e.due) +
                 (e.dueGiven ? QString() : QStringLiteral(" (neuvedena, datum vystavení)"))));
        Tab_EFaktury->setItem(row, 8, cell(item.warning));
    }
    Tab_EFaktury->resizeColumnsToContents();
    for (int c = 1; c < Tab_EFaktury->columnCount(); ++c)
        Tab_EFaktury->setColumnWidth(c, qMin(Tab_EFaktury->columnWidth(c), 260));
    Tab_EFaktury->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(Tab_EFaktury, 3);

    auto* refusedLabel = new QLabel(QStringLiteral("Soubory, které se neuloží:"), this);
    refusedLabel->setObjectName(QStringLiteral("La_Odmitnute"));
    layout->addWidget(refusedLabel);
    Tab_Odmitnute->resizeColumnToContents(0);
    Tab_Odmitnute->setColumnWidth(0, qMin(Tab_Odmitnute->columnWidth(0), 260));
    Tab_Odmitnute->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(Tab_Odmitnute, 2);
    refusedLabel->setVisible(Tab_Odmitnute->rowCount() > 0);
    Tab_Odmitnute->setVisible(Tab_Odmitnute->rowCount() > 0);

    auto* noteLabel = new QLabel(this);
    noteLabel->setObjectName(QStringLiteral("La_Poznamka"));
    noteLabel->setTextFormat(Qt::PlainText);
    noteLabel->setWordWrap(true);
    noteLabel->setText(note);
    layout->addWidget(noteLabel);

    auto* buttons = new QDialogButtonBox(this);
    Tl_Ulozit = buttons->addButton(QStringLiteral("Uložit"), QDialogButtonBox::AcceptRole);
    Tl_Ulozit->setObjectName(QStringLiteral("Tl_Ulozit"));
    Tl_Storno = buttons->addButton(QStringLiteral("Storno"), QDialogButtonBox::RejectRole);
    Tl_Storno->setObjectName(QStringLiteral("Tl_Storno"));
    // Nothing is written on a stray Enter: the user presses Uložit.
    Tl_Ulozit->setAutoDefault(false);
    Tl_Storno->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Tab_EFaktury, &QTableWidget::itemChanged, this, [this] { updateButtons(); });
    layout->addWidget(buttons);
    dialogy::plainLabels(this);
    updateButtons();

    // The designed size, or as much as the screen leaves: the tables scroll.
    resize(940, 560);
    screenfit::limitSize(this);
}

QList<int> TEFakturyNahled::chosen() const {
    QList<int> out;
    for (int row = 0; row < Tab_EFaktury->rowCount(); ++row)
        if (Tab_EFaktury->item(row, 0)->checkState() == Qt::Checked)
            out.append(rowItem_[row]);
    return out;
}

void TEFakturyNahled::updateButtons() {
    Tl_Ulozit->setEnabled(room_ && !chosen().isEmpty());
}
