#include "app/WindowHosts.h"

#include "app/Hlavni.h"
#include "db/BookModel.h"
#include "db/RecordSet.h"
#include "dialogs/InputDialogs.h"

#include <QHeaderView>
#include <QTableView>

EditaceHost editaceHost(THlavni& hlavni) {
    EditaceHost host;
    host.ADODataSet1 = &hlavni.ADODataSet1();
    host.ADOConnection1 = &hlavni.ADOConnection1();
    const TINI& ini = hlavni.INI;
    const bool issued = ini.TypProstredi == 1;
    host.bookTable = issued ? QStringLiteral("FOdeslane") : QStringLiteral("FDosle");
    host.partnerCaption = issued ? QStringLiteral("Odběratel") : QStringLiteral("Dodavatel");
    host.prefix = hlavni.currentPrefix();
    host.currency = ini.Mena;
    host.dateCaptions = issued ? QStringList{ini.PopiskaD1_FO, ini.PopiskaD2_FO, ini.PopiskaD3_FO}
                               : QStringList{ini.PopiskaD1_FD, ini.PopiskaD2_FD, ini.PopiskaD3_FD};
    host.placeRemembered = ini.UkladatFrm;
    host.place = QPoint(hlavni.EditaceLeft, hlavni.EditaceTop);
    // Remembered for the next opening in this run, whatever UkladatFrm says.
    host.closedAt = [&hlavni](const QPoint& at) {
        hlavni.EditaceLeft = at.x();
        hlavni.EditaceTop = at.y();
    };
    host.Akce_Vzad = hlavni.Akce_Vzad;
    host.Akce_Vpred = hlavni.Akce_Vpred;
    host.NextInvoiceNumber = [&hlavni] { return hlavni.NextInvoiceNumber(); };
    host.PickDateDialog = [](QDate& date, const QString& caption) { return PickDateDialog(date, caption); };
    return host;
}

void EditaceNovyZaznam(THlavni& hlavni) {
    // The after-insertion handler fills in the defaults.
    if (!hlavni.ADODataSet1().append())
        return;
    TEditace editace(editaceHost(hlavni), &hlavni);
    editace.setWindowTitle(QStringLiteral("Nový záznam"));
    editace.exec();
}

void EditaceOpravaZaznamu(THlavni& hlavni) {
    TEditace editace(editaceHost(hlavni), &hlavni);
    editace.setWindowTitle(QStringLiteral("Oprava záznamu"));
    editace.exec();
}

SearchHost searchHost(THlavni& main) {
    SearchHost h;
    h.iniPath = main.iniPath();
    const QHeaderView* header = main.DBGrid1->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column))
            h.columns.append({main.gridModel().headerData(column, Qt::Horizontal).toString(),
                              fieldName(BookModel::fieldOfColumn(column))});
    }
    h.param = &main.HledParam;
    RecordSet* records = &main.ADODataSet1();
    h.findInColumn = [records](const QString& field, const QString& text, bool whole) {
        return FindInColumn(*records, field, text, whole);
    };
    // The command's handler itself: the action is disabled while the first record is current.
    h.firstRecord = [&main] { main.Akce_NaZacatekExecute(); };
    h.bookmark = [records] { return records->bookmark(); };
    h.gotoBookmark = [records](qint64 id) { records->gotoBookmark(id); };
    return h;
}
