#pragma once
// The e-invoice command's windows: the open dialog, which takes several
// files at once, and the preview of several files before they are stored.
// What the files hold and which book takes them is read beforehand
// (einvoice/EInvoiceFile.h, session/EInvoiceEntry.h); the preview only shows
// it and lets the user choose.

#include "session/EInvoiceEntry.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QPushButton;
class QTableWidget;
class QWidget;

namespace einvoicecommand {

// The filter of the open dialog, the e-invoices' own types first.
QStringList nameFilters();
// Shows the open dialog; no names when the user cancels.
using OpenDialog = std::function<QStringList(QWidget* parent)>;
QStringList showOpenDialog(QWidget* parent);

// One file as the preview lists it: what would be stored, or why not.
struct Item {
    QString fileName;
    std::optional<EInvoiceEntry> entry;
    QString refusal;     // in Czech, naming the file, when there is no entry
    QString warning;     // what the user should know before storing it (the invoice is in the book already)
    bool offered = true; // false: listed but not stored in this book (the other book takes it)
};

} // namespace einvoicecommand

// The preview of several e-invoices: each that can be stored with its check
// box (an invoice the book already holds comes unchecked), and each refused
// file with its reason. Accepted with "Uložit", closed with "Storno".
class TEFakturyNahled : public QDialog {
    Q_OBJECT
public:
    TEFakturyNahled(const QList<einvoicecommand::Item>& items, const QString& bookLabel,
                    const QString& partnerCaption, const QString& currency, const QString& note,
                    bool roomInBook, QWidget* parent = nullptr);

    // The items the user left checked, by their index.
    QList<int> chosen() const;

    QTableWidget* Tab_EFaktury = nullptr;
    QTableWidget* Tab_Odmitnute = nullptr;
    QPushButton* Tl_Ulozit = nullptr;
    QPushButton* Tl_Storno = nullptr;

private:
    void updateButtons();
    QList<int> rowItem_; // the item of each row of Tab_EFaktury
    bool room_ = true;
};
