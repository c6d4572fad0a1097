// The adapters that hand the other windows what they need of the main window.

#include "app/WindowHosts.h"

#include "app/Hlavni.h"
#include "db/RecordSet.h"
#include "dialogs/InputDialogs.h"
#include "editing/BookModel.h"

#include <QHeaderView>
#include <QTableView>

EditaceHost THlavni::editaceHost() {
    EditaceHost host;
    host.records = &session_->records();
    host.connection = &session_->connection();
    const BookProfile& book = currentBook();
    const settings::BookSettings bookSettings = currentBookSettings();
    host.bookTable = book.table;
    host.partnerCaption = book.partyLabel;
    host.prefix = bookSettings.prefix;
    host.currency = INI.Mena;
    host.dateCaptions = bookSettings.dateCaptions;
    host.placeRemembered = INI.UkladatFrm;
    host.place = editacePlace_;
    // Remembered for the next opening in this run, whatever UkladatFrm says.
    host.closedAt = [this](const QPoint& at) { editacePlace_ = at; };
    host.Akce_Vzad = Akce_Vzad;
    host.Akce_Vpred = Akce_Vpred;
    host.NextInvoiceNumber = [this] { return NextInvoiceNumber(); };
    host.PickDateDialog = [](QDate& date, const QString& caption, const QDate& whenEmpty) {
        return PickDateDialog(date, caption, whenEmpty);
    };
    BookSession* session = session_.get();
    host.today = [session] { return session->clock().today(); };
    return host;
}

void EditaceNovyZaznam(THlavni& hlavni) {
    // The after-insertion handler fills in the defaults.
    if (!hlavni.records().append())
        return;
    TEditace editace(hlavni.editaceHost(), &hlavni);
    editace.setWindowTitle(QStringLiteral("Nový záznam"));
    editace.exec();
}

void EditaceOpravaZaznamu(THlavni& hlavni) {
    TEditace editace(hlavni.editaceHost(), &hlavni);
    editace.setWindowTitle(QStringLiteral("Oprava záznamu"));
    editace.exec();
}

SearchHost THlavni::searchHost() {
    SearchHost h;
    h.iniPath = iniPath();
    const QHeaderView* header = DBGrid1->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column))
            h.columns.append({model_->headerData(column, Qt::Horizontal).toString(),
                              fieldName(BookModel::fieldOfColumn(column))});
    }
    h.param = &HledParam;
    RecordSet* records = &session_->records();
    h.findInColumn = [records](const QString& field, const QString& text, bool whole, bool fromCurrent) {
        return FindInColumn(*records, field, text, whole, fromCurrent);
    };
    // The command's handler itself: the action is disabled while the first record is current.
    h.firstRecord = [this] { Akce_NaZacatekExecute(); };
    h.bookmark = [records] { return records->bookmark(); };
    h.gotoBookmark = [records](qint64 id) { records->gotoBookmark(id); };
    return h;
}
