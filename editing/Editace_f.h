#pragma once
// The record editing window: the modal window in which the user fills in a
// new invoice or corrects one of the current book. It holds no copy of the
// record: its boxes are bound to the current record of the main window's
// record set, and storing or dropping is the record set's own, with the checks
// and defaults of its handlers.

#include "base/Fields.h"

#include <QDate>
#include <QDialog>
#include <QPoint>
#include <QStringList>
#include <functional>

class Database;
class DBEdit;
class QAction;
class QLabel;
class QPushButton;
class RecordSet;

// What the window reads and changes of the main window.
struct EditaceHost {
    RecordSet* records = nullptr;
    Database* connection = nullptr; // for the value picker
    // The current book as the window shows it: the table the value picker
    // lists, the caption of the partner's box, the prefix of its numbers, the
    // currency mark, and the captions of Datum1, Datum2 and Datum3.
    QString bookTable;
    QString partnerCaption;
    QString prefix;
    QString currency;
    QStringList dateCaptions;
    // Where the window opens: at `place` when the settings remember places
    // (UkladatFrm), else centred on the screen.
    bool placeRemembered = false;
    QPoint place;
    // Told where the window stood when it closed, for its next opening in this run.
    std::function<void(const QPoint&)> closedAt;
    // The main window's moves to the previous and the next record.
    QAction* Akce_Vzad = nullptr;
    QAction* Akce_Vpred = nullptr;
    std::function<QString()> NextInvoiceNumber;
    // The calendar dialog: true when the user confirmed another date (any
    // date, when an empty one was passed in; the calendar then opens on whenEmpty).
    std::function<bool(QDate& date, const QString& caption, const QDate& whenEmpty)> PickDateDialog;
    // Today by the program's clock (the session's): the "Dnes" buttons write it, and the
    // day buttons and the calendar start from it on an empty date.
    std::function<QDate()> today;
};

class TEditace : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize kClientSize{585, 354};
    // Outer size as the placement rule counts it.
    static constexpr QSize kOuterSize{591, 382};

    TEditace(const EditaceHost& host, QWidget* owner);
    ~TEditace() override;

    QLabel* La_Cislo = nullptr;
    QLabel* La_Dodavatel_odberatel = nullptr;
    QLabel* La_Specifikace = nullptr;
    QLabel* La_VariabilniSymbol = nullptr;
    QLabel* La_Celkem = nullptr;
    QLabel* La_Datum1 = nullptr;
    QLabel* La_Datum2 = nullptr;
    QLabel* La_Datum3 = nullptr;
    QLabel* La_Poznamka = nullptr;

    DBEdit* DB_Cislo = nullptr;
    DBEdit* DB_Dodavatel_odberatel = nullptr;
    DBEdit* DB_Specifikace = nullptr;
    DBEdit* DB_VariabilniSymbol = nullptr;
    DBEdit* DB_Celkem = nullptr;
    DBEdit* DB_Datum1 = nullptr;
    DBEdit* DB_Datum2 = nullptr;
    DBEdit* DB_Datum3 = nullptr;
    DBEdit* DB_Poznamka = nullptr;

    QPushButton* Tl_AutoCislo = nullptr;
    QPushButton* Tl_Ciselnik1 = nullptr;
    QPushButton* Tl_Ciselnik2 = nullptr;
    QPushButton* Tl_Ciselnik3 = nullptr;
    QPushButton* Tl_Novy = nullptr;
    QPushButton* Tl_Zpet = nullptr;
    QPushButton* Tl_Vpred = nullptr;
    QPushButton* Tl_Reset = nullptr;
    QPushButton* Tl_Ok = nullptr;
    QPushButton* Tl_Storno = nullptr;

    // Handlers, by the component whose event they serve.
    void Tl_DatumPlusMinusClick(QPushButton* button, Field column);
    void Tl_DatumDnesClick(QPushButton* button);
    void DB_DatumClick(DBEdit* box);
    void Tl_AutoCisloClick();
    void Tl_CiselnikClick(QPushButton* button);
    void Tl_NovyClick();
    void Tl_ZpetClick();
    void Tl_VpredClick();
    void Tl_ResetClick();
    void Tl_OkClick();
    void Tl_StornoClick();
    // True when the window may close (asks when a change is pending).
    bool FormCloseQuery();

    // The boxes in tab order.
    QList<DBEdit*> boxes() const { return boxes_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void place();
    void setLabels();
    void fitLabels();
    // After a store refused because another workstation changed the record.
    void offerStoredVersion();
    // After a store refused because another workstation deleted the record;
    // true when the values were stored as a new record.
    bool offerStoringAsNew();
    // The caption of a field's box as this window shows it.
    QString captionOf(Field f) const;
    // False, with a message, when the browsed record went while a dialog was open.
    bool stillTheRecord(qint64 before);
    void makeEditable();
    bool pending() const;
    QDate today() const;
    // The date a button or the calendar starts from: the column's, or today when it has none.
    QDate startingDate(Field column) const;
    // The first box the user fills in a new record: the number, or the
    // partner when the number was filled in automatically.
    void focusFirstBox();
    // Puts typed text into the fields; false (with the refusal shown) when a
    // box holds what its field cannot take.
    bool commitEditors();
    void boxLeft(DBEdit* box);
    void refuse(DBEdit* box);
    // Stores the pending record; false when refused (the message has shown).
    bool store();
    void closeWindow();
    void moveBy(QAction* action);

    EditaceHost host_;
    QList<DBEdit*> boxes_;
    bool refusing_ = false;
    bool shown_ = false;
    int labelShift_ = 0; // how far the labels' room grew for the longest caption
};
