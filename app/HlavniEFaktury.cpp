// The e-invoice command of the main window: "Soubor → Načíst e-fakturu…" and
// files dropped on the window. Each file is read and given its book and
// values by the session's rules; one file opens in the editing window as a
// new record, several in a preview. Nothing is stored without the user's word.

#include "app/Hlavni.h"
#include "base/BookProfile.h"
#include "base/Dialogy.h"
#include "base/ErrorReport.h"
#include "db/RecordSet.h"
#include "einvoice/EInvoiceFile.h"
#include "session/EInvoiceEntry.h"
#include "session/InvoiceRules.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QSet>
#include <QTimer>
#include <QUrl>

namespace {

// "1 e-faktura", "2 e-faktury", "5 e-faktur".
QString invoicesText(qsizetype n) {
    const char16_t* noun = n == 1 ? u"e-faktura" : (n >= 2 && n <= 4) ? u"e-faktury" : u"e-faktur";
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf16(noun));
}

} // namespace

void THlavni::Akce_NacistEFakturuExecute() {
    const QStringList paths =
        eInvoiceOpenDialog_ ? eInvoiceOpenDialog_(this) : einvoicecommand::showOpenDialog(this);
    loadEInvoices(paths);
}

QStringList THlavni::droppedFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

void THlavni::dragEnterEvent(QDragEnterEvent* event) {
    if (Akce_NacistEFakturu->isEnabled() && !droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void THlavni::dragMoveEvent(QDragMoveEvent* event) {
    if (Akce_NacistEFakturu->isEnabled() && !droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void THlavni::dropEvent(QDropEvent* event) {
    const QStringList paths = droppedFiles(event->mimeData());
    if (!Akce_NacistEFakturu->isEnabled() || paths.isEmpty())
        return;
    event->acceptProposedAction();
    // The files are loaded once the drop has ended: the program that dragged
    // them is not kept waiting while the windows are open.
    QTimer::singleShot(0, this, [this, paths] { dialogy::reportErrors([&] { loadEInvoices(paths); }); });
}

void THlavni::loadEInvoices(const QStringList& paths) {
    if (paths.isEmpty() || session_->records().state() != DataSetState::Browse)
        return;
    QList<einvoicecommand::Item> items;
    for (const QString& path : paths) {
        einvoicecommand::Item item;
        item.fileName = QFileInfo(path).fileName();
        const einvoice::Outcome out = einvoice::readFile(path);
        if (!out.invoice) {
            item.refusal = einvoice::refusalText(item.fileName, out.refusal);
        } else {
            EInvoiceEntry entry;
            const Verdict verdict = rules::eInvoiceEntry(*out.invoice, item.fileName, INI.IC, &entry);
            if (verdict.goesOn())
                item.entry = entry;
            else
                item.refusal = verdict.text;
        }
        items.append(item);
    }
    if (items.size() == 1)
        loadOneEInvoice(items.first());
    else
        loadSeveralEInvoices(items);
}

void THlavni::loadOneEInvoice(const einvoicecommand::Item& item) {
    if (!item.entry) {
        WarningBox(QStringLiteral("Načíst e-fakturu"), item.refusal);
        return;
    }
    const EInvoiceEntry& entry = *item.entry;
    // The book that takes the invoice is shown, as the book switch shows it.
    if (entry.typProstredi != INI.TypProstredi)
        switchToBook(entry.typProstredi);
    // A new record as the editing window's Nový makes it (the book's number,
    // or the refusal when the numbering has ended), with the invoice's values.
    if (!session_->records().append())
        return;
    session_->fillFromEInvoice(entry);
    TEditace editace(editaceHost(), this);
    editace.setWindowTitle(QStringLiteral("Nový záznam z e-faktury „%1“").arg(item.fileName));
    editace.exec();
}

void THlavni::loadSeveralEInvoices(QList<einvoicecommand::Item> items) {
    // One book takes them, in one transaction: the shown one when any file
    // belongs to it, else the other. Files for the other book are listed.
    int book = INI.TypProstredi;
    bool anyHere = false;
    int other = -1;
    for (const einvoicecommand::Item& item : items) {
        if (!item.entry)
            continue;
        if (item.entry->typProstredi == book)
            anyHere = true;
        else if (other < 0)
            other = item.entry->typProstredi;
    }
    if (!anyHere && other >= 0) {
        switchToBook(other);
        book = other;
    }
    const BookProfile& profile = currentBook();
    const QString table = profile.table;
    QSet<QString> digests;
    qsizetype offered = 0;
    for (einvoicecommand::Item& item : items) {
        if (!item.entry)
            continue;
        if (item.entry->typProstredi != book) {
            item.offered = false;
            item.warning = QStringLiteral("Patří do knihy „%1“; načtěte ji, až bude tato kniha zobrazená.")
                               .arg(bookOrReceived(item.entry->typProstredi).label);
            continue;
        }
        ++offered;
        if (digests.contains(item.entry->digest)) {
            item.warning = QStringLiteral("Tentýž soubor je v seznamu už výše.");
        } else if (const qint64 same = rules::sameEInvoice(session_->connection(), table, *item.entry)) {
            const int position = session_->records().recNoOf(same);
            item.warning =
                QStringLiteral("Faktura se stejným partnerem, variabilním symbolem a částkou už v knize "
                               "je (záznam č. %1).")
                    .arg(position > 0 ? position : same);
        }
        digests.insert(item.entry->digest);
    }
    const settings::BookSettings bookSettings = currentBookSettings();
    const Verdict room = rules::bookRoom(session_->connection().bookCount(table), offered);
    const QString note =
        !room.goesOn() ? room.text
        : bookSettings.autoNumber
            ? QStringLiteral(
                  "Záznamy se přidají na konec knihy a dostanou čísla podle automatického číslování.")
            : QStringLiteral("Záznamy se přidají na konec knihy; číslem záznamu bude číslo faktury.");
    QList<EInvoiceEntry> chosen;
    {
        TEFakturyNahled preview(items, profile.label, profile.partyLabel, INI.Mena, note, room.goesOn(),
                                this);
        if (preview.exec() != QDialog::Accepted)
            return;
        for (const int i : preview.chosen())
            chosen.append(*items[i].entry);
    }
    if (chosen.isEmpty())
        return;
    if (!backupBeforeChange(QStringLiteral("E-faktury se proto neuložily; kniha zůstala beze změny.")))
        return;
    qint64 first = 0;
    try {
        const Verdict stored =
            rules::storeEntries(session_->connection(), table, chosen, bookSettings.autoNumber,
                                bookSettings.prefix, session_->clock().today(), &first);
        if (!stored.goesOn()) {
            WarningBox(QStringLiteral("Načíst e-faktury"),
                       stored.text + QStringLiteral("\n\nE-faktury se neuložily; kniha zůstala beze změny."));
            return;
        }
    } catch (const AppError& e) {
        dialogy::ErrorBox(QStringLiteral("E-faktury se nepodařilo uložit; kniha zůstala beze změny.\n\n") +
                              e.message(),
                          e.details());
        return;
    }
    // The book is read anew: the stored records appear, the counter and every
    // figure follow; the first of them becomes current.
    OpenBook();
    session_->records().gotoBookmark(first);
    showFigures();
    InfoBoxCaption(
        QStringLiteral("Načíst e-faktury"),
        QStringLiteral("Do knihy „%1“ se uložilo: %2.").arg(profile.label, invoicesText(chosen.size())));
}
