#include "editing/Editace_f.h"

#include "base/Clock.h"
#include "base/Dialogy.h"
#include "base/ErrorReport.h"
#include "base/Formats.h"
#include "base/TextRoutines.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "dialogs/InputDialogs.h"
#include "dialogs/ScreenFit.h"
#include "editing/DBEdit.h"
#include "editing/SeznamPolozek_f.h"
#include "session/InvoiceRules.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QValidator>
#include <algorithm>

namespace {

// Layout of the rows: labels right-aligned against their boxes, buttons right of them.
constexpr int kLabelLeft = 8;
constexpr int kLabelWidth = 122;
constexpr int kBoxLeft = 136;
constexpr int kFirstRowTop = 12;
constexpr int kRowStep = 30;
constexpr int kBoxHeight = 23;
constexpr int kSmallButton = 23;

int rowTop(int row) {
    return kFirstRowTop + row * kRowStep;
}

const QString kHintCiselnik = QStringLiteral("Vyvolá seznam výrazů pro toto pole");

int tagOf(const QObject* o) {
    return o->property("tag").toInt();
}

// What typing lets into the variable symbol besides backspace.
bool variableSymbolCharacter(QChar c) {
    return (c >= u'0' && c <= u'9') || c == u'.';
}

// Every other way into the variable symbol (pasting by a key or the menu,
// dropping, an input method) is held to what typing lets through: an edit
// that brings in any other character is refused whole, and the box beeps.
// Such characters that another program stored stay until the user removes
// them, so that the box can still be corrected: those of the text before the
// edit and those of the stored value (which a refresh of the box shows).
class VariableSymbolValidator : public QValidator {
public:
    VariableSymbolValidator(QLineEdit* box, std::function<QString()> stored)
        : QValidator(box), stored_(std::move(stored)) {
        connect(box, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = others(text); });
    }
    State validate(QString& input, int&) const override {
        // Each character as often as the text before the edit or the stored value has it.
        QString left = before_;
        QString stored = others(stored_());
        for (QChar c : before_)
            if (const qsizetype at = stored.indexOf(c); at >= 0)
                stored.remove(at, 1);
        left += stored;
        for (QChar c : input) {
            if (variableSymbolCharacter(c))
                continue;
            const qsizetype at = left.indexOf(c);
            if (at < 0)
                return Invalid;
            left.remove(at, 1);
        }
        return Acceptable;
    }

private:
    static QString others(const QString& text) {
        QString found;
        for (QChar c : text)
            if (!variableSymbolCharacter(c))
                found += c;
        return found;
    }
    std::function<QString()> stored_;
    // The characters of the box's text before the edit that typing would not let in.
    QString before_;
};

} // namespace

TEditace::TEditace(const EditaceHost& host, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      host_(host) {
    setObjectName(QStringLiteral("Editace"));
    setWindowTitle(QStringLiteral("Editace"));
    setModal(true);
    setFixedSize(kClientSize);
    buildLayout();

    // Creation: place the window, set the input limits, bind the boxes.
    place();
    const Field order[] = {Field::Cislo,       Field::Dodavatel_odberatel,
                           Field::Specifikace, Field::VariabilniSymbol,
                           Field::Celkem,      Field::Datum1,
                           Field::Datum2,      Field::Datum3,
                           Field::Poznamka};
    for (int i = 0; i < boxes_.size(); ++i) {
        // The text columns take as much as the book holds; the amount has no limit.
        if (isTextField(order[i]))
            boxes_[i]->setMaxLength(fieldMaxLength(order[i]));
        boxes_[i]->bind(host_.records, order[i], host_.today);
        connect(boxes_[i], &DBEdit::leaving, this, &TEditace::boxLeft);
    }
}

TEditace::~TEditace() = default;

void TEditace::buildLayout() {
    struct Row {
        QLabel** label;
        const char* labelName;
        DBEdit** box;
        const char* boxName;
        int width;
    };
    const Row rows[] = {
        {&La_Cislo, "La_Cislo", &DB_Cislo, "DB_Cislo", 160},
        {&La_Dodavatel_odberatel, "La_Dodavatel_odberatel", &DB_Dodavatel_odberatel, "DB_Dodavatel_odberatel",
         380},
        {&La_Specifikace, "La_Specifikace", &DB_Specifikace, "DB_Specifikace", 410},
        {&La_VariabilniSymbol, "La_VariabilniSymbol", &DB_VariabilniSymbol, "DB_VariabilniSymbol", 100},
        {&La_Celkem, "La_Celkem", &DB_Celkem, "DB_Celkem", 120},
        {&La_Datum1, "La_Datum1", &DB_Datum1, "DB_Datum1", 90},
        {&La_Datum2, "La_Datum2", &DB_Datum2, "DB_Datum2", 90},
        {&La_Datum3, "La_Datum3", &DB_Datum3, "DB_Datum3", 90},
        {&La_Poznamka, "La_Poznamka", &DB_Poznamka, "DB_Poznamka", 410},
    };
    int i = 0;
    for (const Row& r : rows) {
        auto* label = new QLabel(this);
        // The captions come from the settings file: shown as they are.
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QLatin1String(r.labelName));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(kLabelLeft, rowTop(i), kLabelWidth, kBoxHeight);
        *r.label = label;
        auto* box = new DBEdit(r.boxName, this);
        box->setGeometry(kBoxLeft, rowTop(i), r.width, kBoxHeight);
        box->installEventFilter(this);
        label->setBuddy(box);
        *r.box = box;
        boxes_.append(box);
        ++i;
    }
    DB_VariabilniSymbol->setValidator(new VariableSymbolValidator(DB_VariabilniSymbol, [this] {
        RecordSet* set = host_.records;
        // As the box shows it: control characters as blanks.
        return set && set->isOpen() ? blankControls(set->value(Field::VariabilniSymbol).toString())
                                    : QString();
    }));
    // A date is typed (15.3.2026, 15.3., 15) or set by the buttons and the
    // calendar, which a click on the box opens.
    for (DBEdit* date : {DB_Datum1, DB_Datum2, DB_Datum3}) {
        date->setCursor(Qt::PointingHandCursor);
        date->setToolTip(QStringLiteral("Datum napište (např. 31.12.2026, 31.12. nebo 31) nebo klepnutím "
                                        "vyberte v kalendáři"));
    }

    auto button = [this](const QString& name, const QString& caption, int tag, const QString& hint,
                         bool tabStop, const QRect& geometry) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setProperty("tag", tag);
        b->setToolTip(hint);
        b->setGeometry(geometry);
        // The window has no default button; a focused one still answers Enter (eventFilter).
        b->setAutoDefault(false);
        b->setDefault(false);
        // The small buttons are reached by mouse only.
        if (!tabStop)
            b->setFocusPolicy(Qt::ClickFocus);
        return b;
    };
    auto rightOf = [](DBEdit* box, int left, int width) {
        return QRect(box->geometry().right() + 1 + left, box->y(), width, kBoxHeight);
    };

    Tl_AutoCislo = button("Tl_AutoCislo", "...", -1, "Vloží automatické číslo", false,
                          rightOf(DB_Cislo, 4, kSmallButton));
    Tl_Ciselnik1 = button("Tl_Ciselnik1", "...", 1, kHintCiselnik, false,
                          rightOf(DB_Dodavatel_odberatel, 4, kSmallButton));
    Tl_Ciselnik2 =
        button("Tl_Ciselnik2", "...", 2, kHintCiselnik, false, rightOf(DB_Specifikace, 4, kSmallButton));
    Tl_Ciselnik3 =
        button("Tl_Ciselnik3", "...", 3, kHintCiselnik, false, rightOf(DB_Poznamka, 4, kSmallButton));
    connect(Tl_AutoCislo, &QPushButton::clicked, this, &TEditace::Tl_AutoCisloClick);
    for (QPushButton* b : {Tl_Ciselnik1, Tl_Ciselnik2, Tl_Ciselnik3})
        connect(b, &QPushButton::clicked, this, [this, b] { Tl_CiselnikClick(b); });

    struct DateButton {
        const char* pattern;
        const char* caption;
        int tag;
        const char* hint;
        int width;
    };
    const DateButton dateButtons[] = {
        {"Tl_DatumDnes%1", "Dnes", -1, "Nastaví dnešní datum", 50},
        {"Tl_Datum%1MinusJedna", "- den", -1, "Vrátí datum o jeden den", 50},
        {"Tl_Datum%1PlusJedna", "+ den", 1, "Posune datum o jeden den", 50},
        {"Tl_Datum%1MinusTyden", "- týden", -7, "Vrátí datum o jeden týden", 58},
        {"Tl_Datum%1PlusTyden", "+ týden", 7, "Posune datum o jeden týden", 58},
    };
    const DBEdit* dateBoxes[] = {DB_Datum1, DB_Datum2, DB_Datum3};
    const Field dateFields[] = {Field::Datum1, Field::Datum2, Field::Datum3};
    for (int row = 0; row < 3; ++row) {
        int left = dateBoxes[row]->geometry().right() + 5;
        for (const DateButton& d : dateButtons) {
            QPushButton* b = button(QString::fromLatin1(d.pattern).arg(row + 1), QString::fromUtf8(d.caption),
                                    d.tag, QString::fromUtf8(d.hint), false,
                                    QRect(left, dateBoxes[row]->y(), d.width, kBoxHeight));
            left += d.width + 4;
            if (d.tag == -1 && QByteArray(d.pattern).contains("Dnes"))
                connect(b, &QPushButton::clicked, this, [this, b] { Tl_DatumDnesClick(b); });
            else
                connect(b, &QPushButton::clicked, this,
                        [this, b, f = dateFields[row]] { Tl_DatumPlusMinusClick(b, f); });
        }
    }

    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 306, kClientSize.width() - 16, 2);

    struct BottomButton {
        QPushButton** target;
        const char* name;
        const char* caption;
        const char* hint;
    };
    const BottomButton bottom[] = {
        {&Tl_Novy, "Tl_Novy", "Nový", "Nový záznam"},
        {&Tl_Zpet, "Tl_Zpet", "<", "Předcházející záznam"},
        {&Tl_Vpred, "Tl_Vpred", ">", "Následující záznam"},
        {&Tl_Reset, "Tl_Reset", "Reset", "Obnoví vstupy (stornuje provedené změny v aktuálním záznamu)"},
        {&Tl_Ok, "Tl_Ok", "Ok", "Potvrdí změny a zavře formulář"},
        {&Tl_Storno, "Tl_Storno", "Storno", "Stornování formuláře bez provedení změn"},
    };
    constexpr int kBottomWidth = 85, kBottomGap = 8, kBottomHeight = 25;
    int left = kClientSize.width() - 8 - 6 * kBottomWidth - 5 * kBottomGap;
    for (const BottomButton& b : bottom) {
        *b.target =
            button(QLatin1String(b.name), QString::fromUtf8(b.caption), 0, QString::fromUtf8(b.hint), true,
                   QRect(left, kClientSize.height() - 8 - kBottomHeight - 6, kBottomWidth, kBottomHeight));
        (*b.target)->installEventFilter(this);
        left += kBottomWidth + kBottomGap;
    }
    connect(Tl_Novy, &QPushButton::clicked, this, &TEditace::Tl_NovyClick);
    connect(Tl_Zpet, &QPushButton::clicked, this, &TEditace::Tl_ZpetClick);
    connect(Tl_Vpred, &QPushButton::clicked, this, &TEditace::Tl_VpredClick);
    // Dropping a record rereads the current one; the slot boundary reports a failure.
    connect(Tl_Reset, &QPushButton::clicked, this,
            [this] { dialogy::reportErrors([this] { Tl_ResetClick(); }); });
    connect(Tl_Ok, &QPushButton::clicked, this, [this] { dialogy::reportErrors([this] { Tl_OkClick(); }); });
    connect(Tl_Storno, &QPushButton::clicked, this,
            [this] { dialogy::reportErrors([this] { Tl_StornoClick(); }); });

    // Tab order: the boxes top to bottom, then the buttons of the bottom row.
    QList<QWidget*> chain;
    for (DBEdit* box : boxes_)
        chain.append(box);
    chain << Tl_Novy << Tl_Zpet << Tl_Vpred << Tl_Reset << Tl_Ok << Tl_Storno;
    for (int k = 1; k < chain.size(); ++k)
        setTabOrder(chain[k - 1], chain[k]);
}

void TEditace::place() {
    const QRect area = screenfit::availableArea(this);
    const QSize outer = size() + screenfit::frameExtent(this);
    QRect frame(area.topLeft() +
                    QPoint((area.width() - outer.width()) / 2, (area.height() - outer.height()) / 2),
                outer);
    // Where the window was closed in this run, brought onto the screen as a
    // whole: the screen, the font or the labels' width may have changed since.
    if (host_.placeRemembered)
        frame = screenfit::fitInto(QRect(host_.place, frame.size()), area);
    move(frame.topLeft());
}

void TEditace::setLabels() {
    La_Cislo->setText(QStringLiteral("Číslo faktury"));
    La_Dodavatel_odberatel->setText(host_.partnerCaption);
    La_Specifikace->setText(QStringLiteral("Specifikace"));
    La_VariabilniSymbol->setText(QStringLiteral("Variabilní symbol"));
    La_Celkem->setText(QStringLiteral("Částka v ") + host_.currency);
    QLabel* const dates[] = {La_Datum1, La_Datum2, La_Datum3};
    for (int i = 0; i < 3; ++i)
        dates[i]->setText(host_.dateCaptions.value(i));
    La_Poznamka->setText(QStringLiteral("Poznámka"));
    fitLabels();
}

void TEditace::fitLabels() {
    // The labels take the width of the longest caption: everything right of
    // them moves over, and the window grows by as much, as far as the screen allows.
    const QList<QLabel*> labels{La_Cislo,       La_Dodavatel_odberatel,
                                La_Specifikace, La_VariabilniSymbol,
                                La_Celkem,      La_Datum1,
                                La_Datum2,      La_Datum3,
                                La_Poznamka};
    int needed = kLabelWidth;
    for (QLabel* label : labels)
        needed = std::max(needed, label->fontMetrics().horizontalAdvance(label->text()) + 2);
    int shift = needed - kLabelWidth;
    shift = std::min(shift, std::max(0, screenfit::roomFor(this).width() - kClientSize.width()));
    const int by = shift - labelShift_;
    if (by == 0)
        return;
    // The bottom row is laid out from the right edge.
    const QList<QPushButton*> bottomRow{Tl_Novy, Tl_Zpet, Tl_Vpred, Tl_Reset, Tl_Ok, Tl_Storno};
    labelShift_ = shift;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (labels.contains(qobject_cast<QLabel*>(child)))
            child->resize(child->width() + by, child->height());
        else if (qobject_cast<QFrame*>(child) && child->x() < kBoxLeft)
            child->resize(child->width() + by, child->height()); // the bevel across the window
        else if (child->x() >= kBoxLeft || bottomRow.contains(qobject_cast<QPushButton*>(child)))
            child->move(child->x() + by, child->y());
    }
    setFixedSize(kClientSize.width() + shift, kClientSize.height());
    if (!host_.placeRemembered)
        move(x() - by / 2, y());
    screenfit::bringOnScreen(this);
}

void TEditace::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    setLabels();
    focusFirstBox();
}

void TEditace::focusFirstBox() {
    const bool numbered = host_.records->state() == DataSetState::Insert &&
                          !host_.records->value(Field::Cislo).toString().isEmpty();
    (numbered ? DB_Dodavatel_odberatel : DB_Cislo)->setFocus(Qt::OtherFocusReason);
}

// ---- typing ----

bool TEditace::eventFilter(QObject* watched, QEvent* event) {
    if (auto* button = qobject_cast<QPushButton*>(watched); button && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            button->click();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    auto* box = qobject_cast<DBEdit*>(watched);
    if (!box || !boxes_.contains(box))
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter in a box moves on to the next tab stop.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextPrevChild(true);
            return true;
        }
        if (box == DB_VariabilniSymbol) {
            // Digits, the full stop and backspace pass; any other character
            // (control characters too) is swallowed with a beep. Keys that
            // type nothing (arrows, Delete, Tab, Esc) keep their meaning.
            const QString t = key->text();
            const bool typesNothing = t.isEmpty() || key->key() == Qt::Key_Delete ||
                                      key->key() == Qt::Key_Escape || key->key() == Qt::Key_Tab ||
                                      key->key() == Qt::Key_Backtab;
            const bool passes =
                key->key() == Qt::Key_Backspace || (t.size() == 1 && variableSymbolCharacter(t[0]));
            if (!typesNothing && !passes) {
                QApplication::beep();
                return true;
            }
        }
    } else if (event->type() == QEvent::MouseButtonRelease &&
               (box == DB_Datum1 || box == DB_Datum2 || box == DB_Datum3)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && box->rect().contains(mouse->position().toPoint())) {
            // After the release has reached the box, so that it ends its own handling first.
            QTimer::singleShot(0, this, [this, box] { DB_DatumClick(box); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TEditace::boxLeft(DBEdit* box) {
    if (box->commit() || refusing_)
        return;
    // The message comes once the focus has settled; the focus then returns to the box.
    refusing_ = true;
    QTimer::singleShot(0, this, [this, box] { refuse(box); });
}

void TEditace::refuse(DBEdit* box) {
    refusing_ = true;
    if (box == DB_Celkem && formats::amountTooLarge(box->text()))
        InfoBox(QStringLiteral("Částka „") + box->text().trimmed() +
                QStringLiteral("“ je příliš velká. Největší částka jednoho záznamu je ") +
                formats::amountDisplay(formats::kMaxAmount) + QStringLiteral("."));
    else if (box == DB_Celkem)
        InfoBox(QStringLiteral("Částka „") + box->text() +
                QStringLiteral("“ není číslo. Zadejte ji číslicemi, například 1234,50."));
    else
        InfoBox(QStringLiteral("„") + box->text().trimmed() +
                QStringLiteral("“ není platné datum. Zadejte den, měsíc a rok, například 31.12.2026; "
                               "31.12. znamená letošní rok a samotné 31 tento měsíc."));
    box->setFocus(Qt::OtherFocusReason);
    refusing_ = false;
}

bool TEditace::commitEditors() {
    for (DBEdit* box : boxes_) {
        if (box->commit())
            continue;
        // A refusal already on its way says it; else it is said now.
        if (!refusing_)
            refuse(box);
        return false;
    }
    return true;
}

// ---- record set ----

bool TEditace::pending() const {
    const DataSetState s = host_.records->state();
    return s == DataSetState::Edit || s == DataSetState::Insert;
}

bool TEditace::stillTheRecord(qint64 before) {
    // A record being changed or inserted stays what it is while a dialog is
    // open; a browsed one is replaced by its neighbour when another
    // workstation deletes it meanwhile, and the chosen value must not land there.
    RecordSet& set = *host_.records;
    if (set.state() != DataSetState::Browse || set.bookmark() == before)
        return true;
    InfoBox(QStringLiteral("Záznam mezitím smazal jiný uživatel, zvolená hodnota proto nebyla zapsána."));
    return false;
}

void TEditace::makeEditable() {
    if (host_.records->state() == DataSetState::Browse)
        host_.records->edit();
}

bool TEditace::store() {
    try {
        return host_.records->post();
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::Changed && host_.records->state() == DataSetState::Edit) {
            offerStoredVersion();
            return false;
        }
        if (e.kind() == DbError::Kind::Deleted && host_.records->state() == DataSetState::Edit)
            return offerStoringAsNew();
        // The general error report; the record stays pending with the user's values.
        dialogy::ErrorBox(e.message(), e.details());
        return false;
    }
}

void TEditace::offerStoredVersion() {
    // Another workstation stored the record since it was read here. Nothing
    // was stored over it; the user chooses between going on with the values
    // in the window as they are and taking the other version with the
    // changes made here laid over it. Either way nothing typed is lost.
    const QString question = QStringLiteral(
        "Záznam mezitím změnil jiný uživatel, vaše změny proto nebyly uloženy.\n\n"
        "Chcete načíst jeho verzi? Údaje, které jste změnili vy, si ponechají vaše hodnoty, ostatní "
        "se doplní z jeho verze; záznam pak zkontrolujte a uložte znovu.\n\n"
        "Ne: v okně zůstanou vaše hodnoty tak, jak jsou.");
    if (AskBox(QStringLiteral("Upozornění"), question, 1) != dialogy::Yes)
        return;
    const QList<Field> both = host_.records->takeStoredVersion();
    if (both.isEmpty())
        return;
    // The other's values of those fields are said here, since the window
    // now shows the user's own.
    QStringList lines;
    for (DBEdit* box : boxes_) {
        const Field f = box->field();
        if (!both.contains(f))
            continue;
        const QVariant theirs = host_.records->storedValue(f);
        QString text = theirs.toString();
        if (theirs.isNull() || text.isEmpty())
            text = QStringLiteral("(prázdné)");
        else if (f == Field::Celkem)
            text = formats::amountDisplay(theirs.toLongLong());
        else if (isDateField(f))
            text = formats::dateDisplay(theirs.toDate());
        else
            text = QStringLiteral("„") + text + QStringLiteral("“");
        lines << captionOf(f) + QStringLiteral(": ") + text;
    }
    InfoBox(
        QStringLiteral("Jiný uživatel změnil i údaje, které jste změnili vy. V okně zůstaly vaše hodnoty; "
                       "jeho hodnoty jsou:\n\n") +
        lines.join(u'\n'));
}

bool TEditace::offerStoringAsNew() {
    // Another workstation deleted the record since it was read here: there is
    // no version to store over. The values in the window can become a new
    // record at the end of the book instead, or stay in the window.
    const QString question =
        QStringLiteral("Záznam mezitím smazal jiný uživatel, vaše změny proto nebyly uloženy.\n\n"
                       "Chcete hodnoty z okna uložit jako nový záznam na konec knihy?\n\n"
                       "Ne: hodnoty zůstanou v okně tak, jak jsou.");
    if (AskBox(QStringLiteral("Upozornění"), question, 1) != dialogy::Yes)
        return false;
    RecordSet& set = *host_.records;
    RecordValues values;
    for (int i = 0; i < kFieldCount; ++i)
        if (Field(i) != Field::Id)
            values[size_t(i)] = set.value(Field(i));
    set.cancel();
    if (!set.append())
        return false;
    // The new record's defaults give way to the values typed here.
    for (int i = 0; i < kFieldCount; ++i)
        if (Field(i) != Field::Id)
            set.setValue(Field(i), values[size_t(i)]);
    setWindowTitle(QStringLiteral("Nový záznam"));
    return store();
}

QString TEditace::captionOf(Field f) const {
    QLabel* const labels[] = {La_Cislo,       La_Dodavatel_odberatel,
                              La_Specifikace, La_VariabilniSymbol,
                              La_Celkem,      La_Datum1,
                              La_Datum2,      La_Datum3,
                              La_Poznamka};
    const Field fields[] = {Field::Cislo,       Field::Dodavatel_odberatel,
                            Field::Specifikace, Field::VariabilniSymbol,
                            Field::Celkem,      Field::Datum1,
                            Field::Datum2,      Field::Datum3,
                            Field::Poznamka};
    for (int i = 0; i < 9; ++i)
        if (fields[i] == f)
            return labels[i]->text();
    return fieldName(f);
}

// ---- buttons ----

QDate TEditace::today() const {
    return host_.today ? host_.today() : Clock().today();
}

QDate TEditace::startingDate(Field column) const {
    // An empty date starts from today: a year of 1899 is never the one meant.
    const QVariant v = host_.records->value(column);
    return v.isNull() || !v.toDate().isValid() ? today() : v.toDate();
}

void TEditace::Tl_DatumPlusMinusClick(QPushButton* button, Field column) {
    if (!commitEditors())
        return;
    try {
        const QDate date = startingDate(column);
        makeEditable();
        host_.records->setValue(column, date.addDays(tagOf(button)));
    } catch (const DbError& e) {
        dialogy::ErrorBox(e.message(), e.details());
    }
}

void TEditace::Tl_DatumDnesClick(QPushButton* button) {
    if (!commitEditors())
        return;
    // Tl_DatumDnes2 gives Datum2.
    QString name = button->objectName();
    if (name.startsWith(QLatin1String("Tl_")))
        name.remove(0, 3);
    if (name.startsWith(QLatin1String("DatumDnes")))
        name.remove(5, 4);
    Field column;
    if (!fieldByName(name, &column))
        return;
    try {
        makeEditable();
        host_.records->setValue(column, today());
    } catch (const DbError& e) {
        dialogy::ErrorBox(e.message(), e.details());
    }
}

void TEditace::DB_DatumClick(DBEdit* box) {
    if (!isVisible() || !commitEditors())
        return;
    Field column;
    if (!fieldByName(box->objectName().mid(3), &column) || !host_.PickDateDialog)
        return;
    try {
        // An empty date opens the calendar on today, and today confirmed is a date set.
        const QVariant v = host_.records->value(column);
        QDate date = v.isNull() ? QDate() : v.toDate();
        const qint64 record = host_.records->bookmark();
        if (!host_.PickDateDialog(date, QStringLiteral("Datum"), today()) || !stillTheRecord(record))
            return;
        makeEditable();
        host_.records->setValue(column, date);
    } catch (const DbError& e) {
        dialogy::ErrorBox(e.message(), e.details());
    }
}

void TEditace::Tl_AutoCisloClick() {
    if (!commitEditors())
        return;
    try {
        const QString number = host_.prefix + host_.NextInvoiceNumber();
        // The box would cut a number that does not fit, to one already taken.
        const Verdict fits = rules::automaticNumber(number);
        if (!fits.goesOn()) {
            InfoBox(fits.text);
            return;
        }
        makeEditable();
        host_.records->setValue(Field::Cislo, number);
    } catch (const DbError& e) {
        dialogy::ErrorBox(e.message(), e.details());
    }
}

void TEditace::Tl_CiselnikClick(QPushButton* button) {
    if (!commitEditors())
        return;
    Field column;
    switch (tagOf(button)) {
    case 1:
        column = Field::Dodavatel_odberatel;
        break;
    case 2:
        column = Field::Specifikace;
        break;
    case 3:
        column = Field::Poznamka;
        break;
    default:
        return;
    }
    const qint64 record = host_.records->bookmark();
    TSeznamPolozek picker(*host_.connection, this);
    picker.TableName = host_.bookTable;
    picker.ColumnName = fieldName(column);
    const int result = picker.exec();
    const QString value = picker.SelectedValue;
    if (result != QDialog::Accepted || !stillTheRecord(record))
        return;
    try {
        makeEditable();
        // A value another program stored with control characters comes in
        // as the boxes show it, with blanks in their place.
        host_.records->setValue(column, blankControls(value));
    } catch (const DbError& e) {
        dialogy::ErrorBox(e.message(), e.details());
    }
}

void TEditace::Tl_NovyClick() {
    if (!commitEditors())
        return;
    try {
        // The pending record is settled first; a refusal leaves everything as it was.
        if (host_.records->append()) {
            setWindowTitle(QStringLiteral("Nový záznam"));
            focusFirstBox();
        }
    } catch (const DbError& e) {
        dialogy::ErrorBox(e.message(), e.details());
    }
}

void TEditace::moveBy(QAction* action) {
    if (!commitEditors())
        return;
    const bool wasPending = pending();
    const bool enabled = action && action->isEnabled();
    try {
        if (enabled)
            action->trigger();
    } catch (const DbError& e) {
        dialogy::ErrorBox(e.message(), e.details());
        return;
    }
    // Still pending after a move that ran: the record was refused and nothing moved.
    if (enabled && wasPending && pending())
        return;
    setWindowTitle(QStringLiteral("Oprava záznamu"));
}

void TEditace::Tl_ZpetClick() {
    moveBy(host_.Akce_Vzad);
}

void TEditace::Tl_VpredClick() {
    moveBy(host_.Akce_Vpred);
}

void TEditace::Tl_ResetClick() {
    if (pending())
        host_.records->cancel();
}

void TEditace::Tl_OkClick() {
    if (!commitEditors())
        return;
    if (pending() && !store())
        return;
    closeWindow();
}

void TEditace::Tl_StornoClick() {
    if (pending())
        host_.records->cancel();
    closeWindow();
}

void TEditace::reject() {
    // Esc: the cancel button.
    Tl_StornoClick();
}

// ---- closing ----

bool TEditace::FormCloseQuery() {
    // Nothing pending: only what a box still holds is checked. Something
    // pending: the question comes first, whatever a box holds, so that No
    // can drop a change the boxes would refuse.
    if (!pending())
        return commitEditors();
    const int answer = AskBox(
        QStringLiteral("Pozor!"),
        QStringLiteral(
            "Formulář je v režimu editace. Pokud byly hodnoty záznamu změněny, požadujete jejich uložení?"),
        3);
    switch (answer) {
    case dialogy::Yes:
        return commitEditors() && store();
    case dialogy::No:
        host_.records->cancel();
        return true;
    default:
        return false;
    }
}

void TEditace::closeWindow() {
    if (!FormCloseQuery())
        return;
    // Remembered for the next opening in this run, whatever UkladatFrm says.
    if (host_.closedAt)
        host_.closedAt(pos());
    QDialog::done(QDialog::Accepted);
}

void TEditace::closeEvent(QCloseEvent* event) {
    // The frame's close button: the same question as any other way out.
    event->ignore();
    closeWindow();
}
