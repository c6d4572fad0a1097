#include "dialogs/PeriodDialog.h"

#include "base/Dialogy.h"
#include "dialogs/ButtonBand.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QDateEdit* dateBox(const QDate& date, const char* name, QWidget* parent) {
    auto* box = new QDateEdit(date, parent);
    box->setObjectName(QLatin1String(name));
    box->setDisplayFormat(QStringLiteral("d.M.yyyy"));
    box->setCalendarPopup(true);
    box->setMinimumDate(QDate(1900, 1, 1));
    box->setMaximumDate(QDate(9999, 12, 31));
    return box;
}

} // namespace

bool PeriodDialog(PeriodChoice& choice, const QStringList& dateCaptions, const QDate& today) {
    QDialog dlg(QApplication::activeWindow());
    dlg.setObjectName(QStringLiteral("PrehledZaObdobi"));
    dlg.setWindowTitle(QStringLiteral("Přehled za období"));
    dlg.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    QPalette white = dlg.palette();
    white.setColor(QPalette::Window, Qt::white);
    dlg.setPalette(white);
    dlg.setAutoFillBackground(true);

    auto* column = new QVBoxLayout(&dlg);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* body = new QWidget(&dlg);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    column->addWidget(body);

    auto* field = new QComboBox(body);
    field->setObjectName(QStringLiteral("Cb_Datum"));
    field->addItems(dateCaptions.mid(0, 3));
    field->setCurrentIndex(qBound(0, choice.dateField - 1, 2));
    auto* fieldLabel = new QLabel(QStringLiteral("&Podle data:"), body);
    fieldLabel->setBuddy(field);
    grid->addWidget(fieldLabel, 0, 0);
    grid->addWidget(field, 0, 1, 1, 3);

    const DateRange start = choice.range.from.isValid() && choice.range.to.isValid()
                                ? choice.range
                                : quickPeriod(QuickPeriod::ThisMonth, today);
    QDateEdit* from = dateBox(start.from, "Ed_Od", body);
    QDateEdit* to = dateBox(start.to, "Ed_Do", body);
    auto* fromLabel = new QLabel(QStringLiteral("&Od:"), body);
    fromLabel->setBuddy(from);
    auto* toLabel = new QLabel(QStringLiteral("&Do:"), body);
    toLabel->setBuddy(to);
    grid->addWidget(fromLabel, 1, 0);
    grid->addWidget(from, 1, 1);
    grid->addWidget(toLabel, 1, 2, Qt::AlignRight);
    grid->addWidget(to, 1, 3);

    // The quick choices fill in both days at once.
    auto* quick = new QGroupBox(QStringLiteral("Rychlá volba"), body);
    auto* quickGrid = new QGridLayout(quick);
    for (int i = 0; i < kQuickPeriodCount; ++i) {
        const auto which = QuickPeriod(i);
        auto* b = new QPushButton(quickPeriodCaption(which), quick);
        b->setObjectName(QStringLiteral("Tl_Rychle%1").arg(i + 1));
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, &dlg, [=] {
            const DateRange r = quickPeriod(which, today);
            from->setDate(r.from);
            to->setDate(r.to);
        });
        quickGrid->addWidget(b, i / 2, i % 2);
    }
    grid->addWidget(quick, 2, 0, 1, 4);

    auto* kind = new QGroupBox(QStringLiteral("Přehled"), body);
    auto* kindColumn = new QVBoxLayout(kind);
    auto* kinds = new QButtonGroup(&dlg);
    const char16_t* kindCaptions[] = {u"Základní přehled", u"Rozšířený přehled", u"Neuhrazené faktury"};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(QString::fromUtf16(kindCaptions[i]), kind);
        r->setObjectName(QStringLiteral("RB_Prehled%1").arg(i + 1));
        kinds->addButton(r, i + 1);
        kindColumn->addWidget(r);
    }
    kinds->button(qBound(1, choice.report, 3))->setChecked(true);
    grid->addWidget(kind, 3, 0, 1, 4);

    // The grey band with Ok and Storno, as in the program's other small dialogs.
    const ButtonBand band = makeButtonBand(&dlg, QStringLiteral("Ok"), 8);
    QPushButton* ok = band.accept;
    QPushButton* storno = band.storno;
    column->addWidget(band.band);

    QObject::connect(ok, &QPushButton::clicked, &dlg, [&] {
        if (from->date() > to->date()) {
            InfoBox(QStringLiteral("Datum „Od“ nesmí být pozdější než datum „Do“."));
            from->setFocus();
            return;
        }
        dlg.accept();
    });
    QObject::connect(storno, &QPushButton::clicked, &dlg, &QDialog::reject);
    dlg.setFixedSize(dlg.sizeHint());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    choice.dateField = field->currentIndex() + 1;
    choice.range = {from->date(), to->date()};
    choice.report = kinds->checkedId();
    return true;
}
