#include "import/ImportCommand.h"

#include "base/Dialogy.h"
#include "base/Formats.h"
#include "db/Database.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/PlainText.h"
#include "dialogs/ScreenFit.h"
#include "export/ExportProgress.h"
#include "session/InvoiceRules.h"

#include <QAbstractTableModel>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace importcommand {

QStringList nameFilters() {
    return {QStringLiteral("Textový dokument nebo dokument CSV (*.txt *.csv)"),
            QStringLiteral("Textový dokument (*.txt)"), QStringLiteral("Dokument CSV (*.csv)"),
            QStringLiteral("Všechny soubory (*)")};
}

QString showOpenDialog(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Import do knihy faktur"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    filedialogs::tellTypesByName(dialog);
    dialog.setNameFilters(nameFilters());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace importcommand

namespace {

using importcommand::Column;

// The first rows of the file as the grid will show them once stored.
class PreviewModel : public QAbstractTableModel {
public:
    PreviewModel(const std::vector<importreader::PreviewRow>& rows, const QList<Column>& columns,
                 QObject* parent)
        : QAbstractTableModel(parent), rows_(rows), columns_(columns) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(columns_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        const Field f = columns_[index.column()].field;
        const QVariant& v = rows_[size_t(index.row())][size_t(f)];
        if (role == Qt::TextAlignmentRole && f == Field::Celkem)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole || !v.isValid())
            return {};
        if (f == Field::Celkem)
            return formats::amountDisplay(v.toLongLong());
        if (isDateField(f)) {
            // As the grid shows a date; a time of day as the export writes it.
            const QString stored = v.toString();
            return stored.size() > 10 ? formats::dateTimePlain(stored)
                                      : formats::dateDisplay(formats::dateFromDb(stored));
        }
        return v.toString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal)
            return columns_[section].title;
        return section + 1;
    }

private:
    const std::vector<importreader::PreviewRow>& rows_;
    QList<Column> columns_;
};

// The refused lines kept: each with its number and the reason.
class RefusedModel : public QAbstractTableModel {
public:
    RefusedModel(const std::vector<importreader::RefusedLine>& lines, const QStringList& titles,
                 QObject* parent)
        : QAbstractTableModel(parent), lines_(lines), titles_(titles) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(lines_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        const importreader::RefusedLine& line = lines_[size_t(index.row())];
        if (role == Qt::TextAlignmentRole && index.column() == 0)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        return index.column() == 0 ? QVariant(QLocale().toString(line.line))
                                   : QVariant(importreader::reasonText(line, titles_));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        return section == 0 ? QStringLiteral("Řádek") : QStringLiteral("Důvod");
    }

private:
    const std::vector<importreader::RefusedLine>& lines_;
    QStringList titles_;
};

QTableView* makeTable(QWidget* parent, const char* name) {
    auto* view = new QTableView(parent);
    view->setObjectName(QLatin1String(name));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setWordWrap(false);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    return view;
}

QString number(qint64 n) {
    return QLocale().toString(n);
}

} // namespace

TImportNahled::TImportNahled(const QString& fileName, const importreader::Survey& survey,
                             const QList<Column>& columns, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ImportNahled"));
    setWindowTitle(QStringLiteral("Import do knihy faktur"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);

    auto* figures = new QFormLayout;
    const auto figure = [&](const char* name, const QString& label, const QString& value) {
        // The file's name and what was read from it are shown as they are.
        auto* l = new QLabel(this);
        l->setTextFormat(Qt::PlainText);
        l->setText(value);
        l->setObjectName(QLatin1String(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        figures->addRow(label, l);
        return l;
    };
    // A long path is shortened in its middle to what the screen leaves; the
    // whole of it is the label's tip.
    const QString path = QDir::toNativeSeparators(fileName);
    QLabel* shownPath = figure("La_Soubor", QStringLiteral("Soubor:"), path);
    const int pathRoom =
        screenfit::roomFor(this).width() - 2 * layout->contentsMargins().left() -
        shownPath->fontMetrics().horizontalAdvance(QStringLiteral("Z nich s číslem, které už v knize je:")) -
        std::max(0, figures->horizontalSpacing()) - 16;
    shownPath->setText(shownPath->fontMetrics().elidedText(path, Qt::ElideMiddle, std::max(pathRoom, 80)));
    shownPath->setToolTip(dialogy::plainToolTip(path));
    figure("La_Format", QStringLiteral("Formát:"),
           QStringLiteral("%1, kódování %2%3")
               .arg(survey.separator == '|' ? QStringLiteral("hodnoty oddělené znakem „|“")
                                            : QStringLiteral("hodnoty oddělené tabulátorem"),
                    survey.encoding == importreader::Encoding::Utf8 ? QStringLiteral("UTF-8")
                                                                    : QStringLiteral("Windows-1250"),
                    survey.header ? QString() : QStringLiteral(", bez řádku se záhlavím")));
    figure("La_Prijate", QStringLiteral("Záznamů k importu:"), number(survey.accepted));
    figure("La_Odmitnute", QStringLiteral("Odmítnutých řádků:"), number(survey.refusedCount));
    figure("La_Duplicitni", QStringLiteral("Z nich s číslem, které už v knize je:"),
           number(survey.duplicates));
    // A book is kept in hellers; said before anything is stored.
    if (survey.rounded > 0)
        figure("La_Zaokrouhlene", QStringLiteral("Z nich s částkou zaokrouhlenou na haléře:"),
               number(survey.rounded));
    layout->addLayout(figures);

    QStringList titles;
    for (int i = 0; i < kFieldCount; ++i)
        titles.append(fieldName(Field(i)));
    for (const Column& c : columns)
        titles[int(c.field)] = c.title;

    auto* rowsLabel = new QLabel(QStringLiteral("Prvních %1 záznamů, jak budou uloženy:")
                                     .arg(qMin<qint64>(survey.accepted, importreader::kPreviewRows)),
                                 this);
    if (survey.accepted <= 1)
        rowsLabel->setText(survey.accepted == 1 ? QStringLiteral("Záznam, jak bude uložen:")
                                                : QStringLiteral("Soubor neobsahuje žádný záznam, který by "
                                                                 "bylo možné importovat."));
    else if (survey.accepted <= importreader::kPreviewRows)
        rowsLabel->setText(QStringLiteral("Záznamy, jak budou uloženy:"));
    layout->addWidget(rowsLabel);
    auto* rows = makeTable(this, "Tab_Zaznamy");
    rows->setModel(new PreviewModel(survey.firstRows, columns, rows));
    rows->resizeColumnsToContents();
    for (int c = 0; c < rows->model()->columnCount(); ++c)
        rows->setColumnWidth(c, qMin(rows->columnWidth(c), 260));
    layout->addWidget(rows, 3);

    // Only the first refused lines are kept: the list says so when there were more.
    auto* refusedLabel = new QLabel(this);
    refusedLabel->setObjectName(QStringLiteral("La_SeznamOdmitnutych"));
    refusedLabel->setWordWrap(true);
    if (survey.refusedCount == 0)
        refusedLabel->setText(QStringLiteral("Žádný řádek souboru nebyl odmítnut."));
    else if (survey.refusedCount <= qint64(survey.refused.size()))
        refusedLabel->setText(QStringLiteral("Odmítnuté řádky (tyto řádky se neimportují):"));
    else
        refusedLabel->setText(QStringLiteral("Odmítnuté řádky (tyto řádky se neimportují). Vypsáno je jen "
                                             "prvních %1 z %2 odmítnutých řádků:")
                                  .arg(number(qint64(survey.refused.size())), number(survey.refusedCount)));
    layout->addWidget(refusedLabel);
    auto* refused = makeTable(this, "Tab_Odmitnute");
    refused->setModel(new RefusedModel(survey.refused, titles, refused));
    refused->horizontalHeader()->setStretchLastSection(true);
    refused->verticalHeader()->hide();
    refused->setColumnWidth(0, refused->fontMetrics().horizontalAdvance(QStringLiteral("1 000 000 0")));
    refused->setVisible(!survey.refused.empty());
    layout->addWidget(refused, 2);

    auto* note = new QLabel(this);
    note->setTextFormat(Qt::PlainText);
    note->setObjectName(QStringLiteral("La_Poznamka"));
    note->setWordWrap(true);
    // The room in the book is the invoice rules' verdict, as for one new record.
    const Verdict room = rules::bookRoom(survey.bookCount, survey.accepted);
    if (!room.goesOn())
        note->setText(room.text);
    else if (survey.accepted > 0)
        note->setText(QStringLiteral("Záznamy se přidají na konec knihy v pořadí, v jakém jsou v souboru, "
                                     "a dostanou nová pořadová čísla."));
    layout->addWidget(note);

    auto* buttons = new QDialogButtonBox(this);
    Tl_Importovat = buttons->addButton(QStringLiteral("Importovat"), QDialogButtonBox::AcceptRole);
    Tl_Importovat->setObjectName(QStringLiteral("Tl_Importovat"));
    Tl_Storno = buttons->addButton(QStringLiteral("Storno"), QDialogButtonBox::RejectRole);
    Tl_Storno->setObjectName(QStringLiteral("Tl_Storno"));
    Tl_Importovat->setEnabled(survey.accepted > 0 && room.goesOn());
    // Nothing is written on a stray Enter: the user presses Importovat.
    Tl_Importovat->setAutoDefault(false);
    Tl_Storno->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The designed size, or as much as the screen leaves: the tables scroll.
    resize(940, 680);
    screenfit::limitSize(this);
}

std::optional<qint64> ImportCommand::ImportBook(QWidget* parent, Database& db, const QString& table,
                                                const QList<Column>& columns) {
    const QString fileName = openDialog(parent);
    if (fileName.isEmpty())
        return std::nullopt;
    const QString shown = QDir::toNativeSeparators(fileName);
    // A pipe or a device would make the program wait for data that may never come.
    if (QFileInfo(fileName).exists() && !QFileInfo(fileName).isFile()) {
        InfoBox(QStringLiteral("„%1“ není soubor, ze kterého by bylo možné importovat.").arg(shown));
        return std::nullopt;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        InfoBox(QStringLiteral("Soubor „%1“ nelze otevřít: %2").arg(shown, file.errorString()));
        return std::nullopt;
    }
    // The file is read once, whole, into memory of the import's own: the
    // preview and the store read the same bytes, whatever happens to the file
    // meanwhile (a file that shrinks or is rewritten while the preview is
    // open changes nothing of what is stored).
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        InfoBox(QStringLiteral("Soubor „%1“ nelze přečíst: %2").arg(shown, file.errorString()));
        return std::nullopt;
    }
    file.close();
    if (data.isEmpty()) {
        InfoBox(QStringLiteral("Soubor „%1“ je prázdný.").arg(shown));
        return std::nullopt;
    }
    const char separator =
        QFileInfo(fileName).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0 ? '|' : '\t';
    const importreader::ReaderOptions options = importreader::ReaderOptions::system(separator);

    std::optional<importreader::Survey> survey;
    {
        export1::ProgressWindow progress(parent, QStringLiteral("Čtení souboru ..."));
        survey = importreader::survey(db, table, data, options, progress.callback());
    }
    if (!survey)
        return std::nullopt;
    {
        TImportNahled preview(fileName, *survey, columns, parent);
        if (preview.exec() != QDialog::Accepted)
            return std::nullopt;
    }
    if (beforeWrite && !beforeWrite())
        return std::nullopt;

    try {
        export1::ProgressWindow progress(parent, QStringLiteral("Import záznamů ..."));
        const importreader::Stored stored =
            importreader::store(db, table, data, options, progress.callback());
        return stored.cancelled ? 0 : stored.firstId;
    } catch (const AppError& e) {
        dialogy::ErrorBox(QStringLiteral("Import se nezdařil; kniha zůstala beze změny.\n\n") + e.message(),
                          e.details());
    }
    return 0;
}
