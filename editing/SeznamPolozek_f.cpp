#include "editing/SeznamPolozek_f.h"

#include "base/Dialogy.h"
#include "db/Database.h"
#include "dialogs/ScreenFit.h"
#include "editing/DistinctValuesModel.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <algorithm>

namespace {

// Restores the normal cursor however the work ends.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TSeznamPolozek::TSeznamPolozek(Database& connection, QWidget* owner)
    : QDialog(owner,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("SeznamPolozek"));
    setWindowTitle(QStringLiteral("Seznam položek"));
    // The list is made higher or lower with the window, never narrower than designed.
    setMinimumSize(kClientSize.width(), kMinimumHeight);
    resize(kClientSize);
    setModal(true);

    records = new DistinctValuesModel(connection, this);
    records->setObjectName(QStringLiteral("records"));

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(records);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setAlternatingRowColors(false);
    DBGrid1->setWordWrap(false);
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 4);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    DBGrid1->viewport()->installEventFilter(this);

    La_Pocitadlo = new QLabel(this);
    La_Pocitadlo->setTextFormat(Qt::PlainText);
    La_Pocitadlo->setObjectName(QStringLiteral("La_Pocitadlo"));
    // Wide enough for a counter of seven digits on both sides in the font in
    // use; the filter box gives up what the counter needs and keeps its right edge.
    counterWidth_ =
        std::max(100, La_Pocitadlo->fontMetrics().horizontalAdvance(QStringLiteral("8888888 z 8888888")) + 2);

    Ed_Vyraz = new QLineEdit(this);
    Ed_Vyraz->setObjectName(QStringLiteral("Ed_Vyraz"));
    filterLeft_ = std::max(112, 8 + counterWidth_ + 4);
    // Reached by mouse only.
    Ed_Vyraz->setFocusPolicy(Qt::ClickFocus);

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    Tl_Filtr = button("Tl_Filtr", QStringLiteral("Filtr"));
    Tl_Filtr->setProperty("tag", 0);
    Tl_Ok = button("Tl_Ok", QStringLiteral("Ok"));
    Tl_Storno = button("Tl_Storno", QStringLiteral("Storno"));
    layOut();
    Tl_Ok->setDefault(true);

    setTabOrder(Tl_Filtr, Tl_Ok);
    setTabOrder(Tl_Ok, Tl_Storno);
    setTabOrder(Tl_Storno, DBGrid1);

    connect(Tl_Filtr, &QPushButton::clicked, this, &TSeznamPolozek::Tl_FiltrClick);
    connect(Tl_Ok, &QPushButton::clicked, this, &TSeznamPolozek::Tl_OkClick);
    // Esc answers the same through QDialog::reject.
    connect(Tl_Storno, &QPushButton::clicked, this, &QDialog::reject);

    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TSeznamPolozek::DataSource1DataChange);
    connect(records, &QAbstractItemModel::modelReset, this, &TSeznamPolozek::DataSource1DataChange);
    connect(records, &QAbstractItemModel::rowsInserted, this, [this] {
        // Rows counted after opening: the first becomes current when none is.
        if (!DBGrid1->currentIndex().isValid() && records->rowCount() > 0)
            DBGrid1->setCurrentIndex(records->index(0, 0));
        DataSource1DataChange();
    });
    connect(records, &DistinctValuesModel::failed, this, &TSeznamPolozek::listFailed);

    DataSource1DataChange();
}

TSeznamPolozek::~TSeznamPolozek() {
    records->close();
}

void TSeznamPolozek::OpenList() {
    if (records->isOpen())
        records->close();
    const QString filter = Ed_Vyraz->text().trimmed();
    // The filter text travels as a bound parameter; its "%" and "_" stay wildcards.
    const QString pattern = filter.isEmpty() ? QString() : u'%' + filter + u'%';
    try {
        WaitCursor wait;
        records->open(TableName, ColumnName, pattern);
        DBGrid1->setColumnWidth(0, kColumnWidth);
    } catch (const DbError& e) {
        // The grid shows no rows; the report comes from the one place for errors.
        DataSource1DataChange();
        dialogy::ErrorBox(e.message(), e.details());
        return;
    }
    if (records->rowCount() > 0)
        DBGrid1->setCurrentIndex(records->index(0, 0));
    DataSource1DataChange();
}

void TSeznamPolozek::listFailed(const QString& message, const QString& details) {
    DataSource1DataChange();
    dialogy::ErrorBox(message, details);
}

void TSeznamPolozek::DataSource1DataChange() {
    const QModelIndex current = DBGrid1->currentIndex();
    const int n = current.isValid() ? current.row() + 1 : 0;
    La_Pocitadlo->setText(QString::number(n) + QStringLiteral(" z ") + QString::number(records->rowCount()));
    SelectedValue = n > 0 ? records->valueAt(n - 1) : QString();
    Tl_Ok->setEnabled(n > 0);
}

void TSeznamPolozek::Tl_FiltrClick() {
    if (Tl_Filtr->property("tag").toInt() == 0) {
        if (Ed_Vyraz->text().trimmed().isEmpty()) {
            InfoBox(QStringLiteral("Není zadaný výraz pro filtr."));
            return;
        }
        OpenList();
        Tl_Filtr->setProperty("tag", 1);
        Tl_Filtr->setText(QStringLiteral("Zrušit"));
    } else {
        Ed_Vyraz->clear();
        OpenList();
        Tl_Filtr->setProperty("tag", 0);
        Tl_Filtr->setText(QStringLiteral("Filtr"));
    }
}

void TSeznamPolozek::Tl_OkClick() {
    if (!DBGrid1->currentIndex().isValid()) {
        InfoBox(QStringLiteral("Není vybrána žádná položka"));
        return;
    }
    DataSource1DataChange();
    accept();
}

void TSeznamPolozek::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    centreOverMainWindow();
    screenfit::bringOnScreen(this);
    OpenList();
    Tl_Filtr->setFocus();
}

void TSeznamPolozek::centreOverMainWindow() {
    QWidget* main = parentWidget();
    while (main && main->parentWidget())
        main = main->parentWidget();
    if (!main)
        return;
    const QRect over = main->frameGeometry();
    const QSize outer = frameGeometry().size().expandedTo(size());
    move(over.left() + (over.width() - outer.width()) / 2, over.top() + (over.height() - outer.height()) / 2);
}

void TSeznamPolozek::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layOut();
}

void TSeznamPolozek::layOut() {
    // The designed places at the designed size; the list takes what the
    // window gains or loses, the bottom row keeps to the bottom edge and the
    // buttons to the right one.
    if (!Tl_Storno)
        return;
    const int wider = width() - kClientSize.width();
    const int higher = height() - kClientSize.height();
    DBGrid1->setGeometry(8, 8, 481 + wider, 465 + higher);
    La_Pocitadlo->setGeometry(8, 485 + higher, counterWidth_, 17);
    Ed_Vyraz->setGeometry(filterLeft_, 482 + higher, 242 - filterLeft_ + wider, 23);
    Tl_Filtr->setGeometry(250 + wider, 481 + higher, 75, 25);
    Tl_Ok->setGeometry(332 + wider, 481 + higher, 75, 25);
    Tl_Storno->setGeometry(414 + wider, 481 + higher, 75, 25);
}

void TSeznamPolozek::done(int result) {
    // Closing in any way closes the list; SelectedValue stays for the opener.
    const QString chosen = SelectedValue;
    records->close();
    SelectedValue = chosen;
    QDialog::done(result);
}

bool TSeznamPolozek::eventFilter(QObject* watched, QEvent* event) {
    // A double click anywhere in the grid acts as Ok, enabled or not.
    if (watched == DBGrid1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        Tl_OkClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
