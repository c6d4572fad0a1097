#include "backup/ObnovitZalohu_f.h"

#include "backup/BookBackups.h"
#include "base/BookProfile.h"
#include "base/Dialogy.h"
#include "base/ErrorReport.h"
#include "base/Formats.h"
#include "base/TextRoutines.h"
#include "dialogs/ButtonBand.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/PlainText.h"
#include "dialogs/ScreenFit.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum Column { When, Count1, Total1, Count2, Total2, Columns };
constexpr int kPathRole = Qt::UserRole;
constexpr int kMadeRole = Qt::UserRole + 1;
constexpr int kOutsideRole = Qt::UserRole + 2;

const QStringList kBookFilters = {QStringLiteral("Kniha faktur (*.mdb)"),
                                  QStringLiteral("Všechny soubory (*)")};

QStringList bookTables() {
    QStringList tables;
    for (const BookProfile& book : bookProfiles())
        tables.append(book.table);
    return tables;
}

// One row: the figures of both books of the file at path, or why it cannot
// be chosen (a file that does not hold both books whole cannot).
QTreeWidgetItem* rowOf(const QString& path, const QString& when, const QString& mena) {
    auto* item = new QTreeWidgetItem;
    item->setText(When, when);
    try {
        if (!bookcopy::holdsBooks(path, bookTables())) {
            item->setText(Count1, QStringLiteral("není kopie knihy faktur"));
            item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
            return item;
        }
        const auto figures = bookcopy::bookFigures(path, bookTables());
        for (int b = 0; b < figures.size() && b < 2; ++b) {
            const int count = b == 0 ? Count1 : Count2;
            if (figures[b]) {
                item->setText(count, QLocale().toString(figures[b]->count));
                item->setText(count + 1, formats::totalText(figures[b]->total, mena));
            } else {
                item->setText(count, QStringLiteral("–"));
            }
            item->setTextAlignment(count, Qt::AlignRight | Qt::AlignVCenter);
            item->setTextAlignment(count + 1, Qt::AlignRight | Qt::AlignVCenter);
        }
    } catch (const AppError&) {
        item->setText(Count1, QStringLiteral("soubor nelze přečíst"));
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    }
    return item;
}

} // namespace

namespace backupdialogs {

QString showSaveCopyDialog(QWidget* parent, const QString& proposed) {
    QFileDialog dialog(parent, QStringLiteral("Uložit kopii knihy"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    filedialogs::tellTypesByName(dialog);
    dialog.setNameFilters(kBookFilters);
    dialog.setDefaultSuffix(QStringLiteral("mdb"));
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QString showOpenCopyDialog(QWidget* parent, const QString& folder) {
    QFileDialog dialog(parent, QStringLiteral("Obnovit ze zálohy – vyberte kopii knihy"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    filedialogs::tellTypesByName(dialog);
    dialog.setNameFilters(kBookFilters);
    dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace backupdialogs

QString TObnovitZalohu::lastFolder_;

TObnovitZalohu::TObnovitZalohu(const QString& bookPath, const QString& mena, QWidget* parent,
                               backupdialogs::OpenCopyDialog openDialog)
    : QDialog(parent), bookPath_(bookPath), mena_(mena), openDialog_(std::move(openDialog)) {
    if (!openDialog_)
        openDialog_ = backupdialogs::showOpenCopyDialog;
    setObjectName(QStringLiteral("ObnovitZalohu"));
    setWindowTitle(QStringLiteral("Obnovit ze zálohy"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 12, 12, 12);
    body->setSpacing(8);
    const QString folder = backups::folderOf(bookPath);
    const QString shownFolder = pathFromHome(folder);
    auto* intro =
        new QLabel(QStringLiteral("Vyberte zálohu, ze které chcete knihu faktur obnovit. Zálohy jsou "
                                  "ve složce „%1“.")
                       .arg(shownFolder),
                   this);
    intro->setObjectName(QStringLiteral("La_Popis"));
    intro->setWordWrap(true);
    body->addWidget(intro);

    Lv_Zalohy = new QTreeWidget(this);
    Lv_Zalohy->setObjectName(QStringLiteral("Lv_Zalohy"));
    Lv_Zalohy->setColumnCount(Columns);
    Lv_Zalohy->setHeaderLabels({QStringLiteral("Záloha"), QStringLiteral("Došlé faktury"),
                                QStringLiteral("Došlé celkem"), QStringLiteral("Odeslané faktury"),
                                QStringLiteral("Odeslané celkem")});
    Lv_Zalohy->setRootIsDecorated(false);
    Lv_Zalohy->setAllColumnsShowFocus(true);
    Lv_Zalohy->setSelectionMode(QAbstractItemView::SingleSelection);
    Lv_Zalohy->setUniformRowHeights(true);
    Lv_Zalohy->header()->setStretchLastSection(false);
    Lv_Zalohy->header()->setDefaultAlignment(Qt::AlignCenter);

    // The book in use first, for comparison; it cannot be chosen.
    QTreeWidgetItem* current = rowOf(bookPath, QStringLiteral("Současná kniha"), mena);
    current->setFlags(Qt::ItemIsEnabled);
    QFont bold = current->font(When);
    bold.setBold(true);
    for (int c = 0; c < Columns; ++c)
        current->setFont(c, bold);
    Lv_Zalohy->addTopLevelItem(current);
    for (const backups::Copy& copy : backups::listCopies(folder)) {
        QTreeWidgetItem* item = rowOf(copy.path,
                                      formats::dateDisplay(copy.made.date()) + QStringLiteral("  ") +
                                          copy.made.time().toString(QStringLiteral("HH:mm:ss")),
                                      mena);
        item->setData(When, kPathRole, copy.path);
        item->setData(When, kMadeRole, copy.made);
        Lv_Zalohy->addTopLevelItem(item);
    }
    for (int c = 0; c < Columns; ++c)
        Lv_Zalohy->resizeColumnToContents(c);
    body->addWidget(Lv_Zalohy, 1);
    if (copyCount() == 0) {
        auto* none = new QLabel(QStringLiteral("Ve složce zatím není žádná záloha."), this);
        none->setObjectName(QStringLiteral("La_ZadnaZaloha"));
        body->addWidget(none);
    }
    column->addLayout(body, 1);

    // The grey band with the buttons, as in the program's other dialogs.
    const ButtonBand band = makeButtonBand(this, QStringLiteral("Obnovit"), 12);
    Tl_Obnovit = band.accept;
    Tl_Obnovit->setEnabled(false);
    QPushButton* storno = band.storno;
    // A copy kept elsewhere (a USB stick) is chosen at the left of the band.
    Tl_JinySoubor = new QPushButton(QStringLiteral("Jiný soubor…"), band.band);
    Tl_JinySoubor->setObjectName(QStringLiteral("Tl_JinySoubor"));
    Tl_JinySoubor->setAutoDefault(false);
    Tl_JinySoubor->setToolTip(QStringLiteral("Obnovit knihu z kopie uložené jinde, například na USB disku"));
    static_cast<QHBoxLayout*>(band.band->layout())->insertWidget(0, Tl_JinySoubor);
    connect(Tl_JinySoubor, &QPushButton::clicked, this,
            [this] { dialogy::reportErrors([&] { Tl_JinySouborClick(); }); });
    column->addWidget(band.band);
    connect(Tl_Obnovit, &QPushButton::clicked, this, &QDialog::accept);
    connect(storno, &QPushButton::clicked, this, &QDialog::reject);
    connect(Lv_Zalohy, &QTreeWidget::itemSelectionChanged, this,
            [this] { Tl_Obnovit->setEnabled(!chosenCopy().isEmpty()); });
    connect(Lv_Zalohy, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!chosenCopy().isEmpty())
            accept();
    });

    int width = Lv_Zalohy->frameWidth() * 2 + 4;
    for (int c = 0; c < Columns; ++c)
        width += Lv_Zalohy->columnWidth(c);
    resize(qBound(560, width + 24 + Lv_Zalohy->verticalScrollBar()->sizeHint().width(), 1000), 420);
    screenfit::limitSize(this);
}

QString TObnovitZalohu::chosenCopy() const {
    const QList<QTreeWidgetItem*> chosen = Lv_Zalohy->selectedItems();
    return chosen.isEmpty() ? QString() : chosen.first()->data(When, kPathRole).toString();
}

QDateTime TObnovitZalohu::chosenMade() const {
    const QList<QTreeWidgetItem*> chosen = Lv_Zalohy->selectedItems();
    return chosen.isEmpty() ? QDateTime() : chosen.first()->data(When, kMadeRole).toDateTime();
}

int TObnovitZalohu::copyCount() const {
    return Lv_Zalohy->topLevelItemCount() - 1;
}

bool TObnovitZalohu::chosenIsOutside() const {
    const QList<QTreeWidgetItem*> chosen = Lv_Zalohy->selectedItems();
    return !chosen.isEmpty() && chosen.first()->data(When, kOutsideRole).toBool();
}

void TObnovitZalohu::Tl_JinySouborClick() {
    const QString path = openDialog_(this, lastFolder_.isEmpty() ? QDir::homePath() : lastFolder_);
    if (path.isEmpty())
        return;
    lastFolder_ = QFileInfo(path).absolutePath();
    const QString shown = QDir::toNativeSeparators(path);
    if (backups::sameFile(path, bookPath_)) {
        InfoBox(QStringLiteral("Soubor „%1“ je kniha, se kterou program právě pracuje. Vyberte její kopii.")
                    .arg(shown));
        return;
    }
    // One listed already is chosen again, not listed twice.
    for (int i = 1; i < Lv_Zalohy->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = Lv_Zalohy->topLevelItem(i);
        if (backups::sameFile(item->data(When, kPathRole).toString(), path) &&
            (item->flags() & Qt::ItemIsSelectable)) {
            Lv_Zalohy->setCurrentItem(item);
            return;
        }
    }
    // The file must read as a book file holding both books.
    bool holdsBooks = false;
    try {
        holdsBooks = bookcopy::holdsBooks(path, bookTables());
    } catch (const AppError&) {
    }
    if (!holdsBooks) {
        InfoBox(QStringLiteral("Soubor „%1“ není kopie knihy faktur, nebo je poškozený. Vyberte jiný soubor.")
                    .arg(shown));
        return;
    }
    QDateTime made = backups::madeAt(QFileInfo(path).fileName());
    if (!made.isValid())
        made = QFileInfo(path).lastModified();
    QTreeWidgetItem* item = rowOf(path, QStringLiteral("Soubor „%1“").arg(QFileInfo(path).fileName()), mena_);
    item->setToolTip(When, dialogy::plainToolTip(shown));
    item->setData(When, kPathRole, path);
    item->setData(When, kMadeRole, made);
    item->setData(When, kOutsideRole, true);
    Lv_Zalohy->insertTopLevelItem(1, item);
    Lv_Zalohy->resizeColumnToContents(When);
    Lv_Zalohy->setCurrentItem(item);
}
