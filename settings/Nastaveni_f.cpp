#include "settings/Nastaveni_f.h"

#include "base/AppError.h"
#include "base/BookProfile.h"
#include "base/Dialogy.h"
#include "base/ErrorReport.h"
#include "base/Fields.h"
#include "base/TextRoutines.h"
#include "base/Win1250.h"
#include "db/EngineCopy.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/InputDialogs.h"
#include "dialogs/PlainText.h"
#include "export/ExportProgress.h"
#include "settings/Settings.h"
#include "settings/SettingsFields.h"
#include "ui_Nastaveni_f.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QValidator>

namespace {

// Accepts a text only when the settings file can store it as it is.
class FileCharsValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar c : input)
            if (c == u'\r' || c == u'\n' || c == QChar(0))
                return Invalid;
        return win1250::canEncode(input) ? Acceptable : Invalid;
    }
};

} // namespace

namespace settings {

void applyInputLimit(QLineEdit* edit, int limit) {
    edit->setMaxLength(std::max<int>(limit, edit->text().size()));
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, limit](const QString& text) {
        const int ceiling = std::max<int>(limit, text.size());
        if (ceiling < edit->maxLength()) {
            // Setting the length re-sets the text; keep the caret where it was.
            const int caret = edit->cursorPosition();
            const QSignalBlocker block(edit);
            edit->setMaxLength(ceiling);
            edit->setCursorPosition(caret);
        }
    });
}

void refuseForeignCharacters(QLineEdit* edit) {
    edit->setValidator(new FileCharsValidator(edit));
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [] { QApplication::beep(); });
}

QString trimControls(const QString& text) {
    // Blanks and control characters both sit at or below the blank.
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= u' ')
        ++b;
    while (e > b && text[e - 1].unicode() <= u' ')
        --e;
    return text.mid(b, e - b);
}

} // namespace settings

TNastaveni::TNastaveni(TINI& ini, QString iniPath, QWidget* owner, EngineCopyHost host)
    : QDialog(owner), ui(std::make_unique<Ui::TNastaveni>()), ini_(ini), iniPath_(std::move(iniPath)),
      host_(std::move(host)) {
    if (!host_.saveDialog)
        host_.saveDialog = enginecopycommand::showSaveDialog;
    ui->setupUi(this);
    // The captions and the server's name come from the settings file.
    dialogy::plainLabels(this);
    setFixedSize(411, 481);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    fillControls();
    ui->PageControl1->setCurrentIndex(0);
    // Four page titles in the window's fixed width: narrower margins beside
    // each title keep all of them whole, with no scroll arrows.
    ui->PageControl1->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 5px; }"));

    for (const settings::SettingsField& f : settings::settingsFields())
        if (f.inWindow && f.text)
            settings::applyInputLimit(editOf(f), f.maxLength);
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        settings::refuseForeignCharacters(edit);
        connect(edit, &QLineEdit::textChanged, this, &TNastaveni::enableOk);
    }
    for (QAbstractButton* box : findChildren<QAbstractButton*>())
        if (qobject_cast<QCheckBox*>(box) || qobject_cast<QRadioButton*>(box))
            connect(box, &QAbstractButton::clicked, this, &TNastaveni::enableOk);
    // A port is a number; the server's boxes count only with the server chosen.
    ui->Ed_Port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), ui->Ed_Port));
    connect(ui->RB_PouzitServer, &QRadioButton::toggled, this, &TNastaveni::enableServerBoxes);
    enableServerBoxes();
    connect(ui->Tl_KopieNaServer, &QPushButton::clicked, this,
            [this] { dialogy::reportErrors([&] { Tl_KopieNaServerClick(); }); });
    connect(ui->Tl_KopieDoSouboru, &QPushButton::clicked, this,
            [this] { dialogy::reportErrors([&] { Tl_KopieDoSouboruClick(); }); });
    connect(ui->Tl_Ok, &QPushButton::clicked, this, &TNastaveni::Tl_OkClick);
    connect(ui->Tl_Storno, &QPushButton::clicked, this, &TNastaveni::Tl_StornoClick);
    // Enter presses neither button; Esc is Storno.
    ui->Tl_Ok->setDefault(false);
    ui->Tl_Storno->setDefault(false);
    ui->Tl_Ok->setEnabled(false);
}

TNastaveni::~TNastaveni() = default;

bool TNastaveni::execute(TINI& ini, const QString& iniPath, QWidget* owner, EngineCopyHost host) {
    const QString before = ini.NazevSubjektu;
    {
        TNastaveni window(ini, iniPath, owner, std::move(host));
        window.exec();
    }
    return ini.NazevSubjektu != before;
}

// Each field the window shows has a control named by its key: an edit box
// Ed_<key> for a text, a check box ChBox_<key> or a radio button RB_<key>
// (its partner in the group says false) for a boolean.
QLineEdit* TNastaveni::editOf(const settings::SettingsField& field) const {
    auto* edit = findChild<QLineEdit*>(QStringLiteral("Ed_") + field.key);
    Q_ASSERT_X(edit, "TNastaveni", qPrintable(field.key));
    return edit;
}

QAbstractButton* TNastaveni::checkBoxOf(const settings::SettingsField& field) const {
    QAbstractButton* box = findChild<QCheckBox*>(QStringLiteral("ChBox_") + field.key);
    if (!box)
        box = findChild<QRadioButton*>(QStringLiteral("RB_") + field.key);
    Q_ASSERT_X(box, "TNastaveni", qPrintable(field.key));
    return box;
}

void TNastaveni::fillControls() {
    for (const settings::SettingsField& f : settings::settingsFields()) {
        if (!f.inWindow)
            continue;
        if (f.text)
            editOf(f)->setText(ini_.*f.text);
        else if (f.boolean)
            checkBoxOf(f)->setChecked(ini_.*f.boolean);
    }
    ui->RB_Soubor->setChecked(!ini_.PouzitServer);
    // Where the book file really is: an installed program keeps it in the
    // user's data folder.
    if (!host_.bookFile.isEmpty()) {
        ui->RB_Soubor->setText(bookFileBesideProgram() ? QStringLiteral("Soubor vedle programu (výchozí)")
                                                       : QStringLiteral("Soubor v datové složce (výchozí)"));
        ui->RB_Soubor->setToolTip(dialogy::plainToolTip(QDir::toNativeSeparators(host_.bookFile)));
    }
}

bool TNastaveni::bookFileBesideProgram() const {
    return !host_.programDir.isEmpty() &&
           QDir(QFileInfo(host_.bookFile).absolutePath()) == QDir(host_.programDir);
}

void TNastaveni::enableServerBoxes() {
    const bool server = ui->RB_PouzitServer->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(ui->Ed_Server), static_cast<QWidget*>(ui->Ed_Port),
                       static_cast<QWidget*>(ui->Ed_Databaze), static_cast<QWidget*>(ui->Ed_Uzivatel),
                       static_cast<QWidget*>(ui->La_Server), static_cast<QWidget*>(ui->La_Port),
                       static_cast<QWidget*>(ui->La_Databaze), static_cast<QWidget*>(ui->La_Uzivatel)})
        w->setEnabled(server);
    // The copies go to and from the server the boxes name.
    const bool copies = server && !host_.bookFile.isEmpty();
    ui->Tl_KopieNaServer->setEnabled(copies);
    ui->Tl_KopieDoSouboru->setEnabled(copies);
}

void TNastaveni::copyControls() {
    for (const settings::SettingsField& f : settings::settingsFields()) {
        if (!f.inWindow)
            continue;
        if (f.text) {
            const QString text = editOf(f)->text();
            ini_.*f.text = f.trimmed ? settings::trimControls(text) : text;
        } else if (f.boolean) {
            ini_.*f.boolean = checkBoxOf(f)->isChecked();
        }
    }
}

void TNastaveni::enableOk() {
    ui->Tl_Ok->setEnabled(true);
}

void TNastaveni::Tl_OkClick() {
    copyControls();
    // A prefix written into the file by hand may leave the automatic number
    // no room in its column: every new record would be refused.
    const struct {
        bool on;
        const QString& prefix;
        const char* box;
        const char* books;
    } numbering[] = {{ini_.AutoCislo_FD, ini_.Prefix_FD, "Ed_Prefix_FD", "došlých"},
                     {ini_.AutoCislo_FO, ini_.Prefix_FO, "Ed_Prefix_FO", "odeslaných"}};
    for (const auto& n : numbering) {
        if (!n.on || n.prefix.size() <= longestNumberPrefix())
            continue;
        InfoBox(
            QStringLiteral("Prefix čísla %1 faktur je příliš dlouhý: má %2 znaků, smí mít nejvýše %3, aby "
                           "se do čísla faktury (nejvýše %4 znaků) vešel ještě rok a pořadí. Zkraťte ho, "
                           "nebo vypněte automatické vkládání čísla faktury.")
                .arg(QString::fromUtf8(n.books), QLocale().toString(n.prefix.size()))
                .arg(longestNumberPrefix())
                .arg(fieldMaxLength(Field::Cislo)));
        auto* box = findChild<QLineEdit*>(QLatin1String(n.box));
        ui->PageControl1->setCurrentWidget(ui->Tab_Ostatni);
        box->setFocus();
        box->selectAll();
        return;
    }
    try {
        settings::writeTINI(iniPath_, ini_);
    } catch (const EIniFileException& e) {
        // The values stay in the record; the window stays open.
        dialogy::ErrorBox(e.message(), e.details());
        return;
    }
    accept();
}

void TNastaveni::Tl_StornoClick() {
    reject();
}

// ---- Copying the books between the file and the server ----

namespace enginecopycommand {

QString showSaveDialog(QWidget* parent, const QString& proposed) {
    QFileDialog dialog(parent, QStringLiteral("Kopie knihy ze serveru do souboru"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    filedialogs::tellTypesByName(dialog);
    // The command itself refuses a file that holds a book with records.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters({QStringLiteral("Kniha faktur (*.mdb)"), QStringLiteral("Všechny soubory (*)")});
    dialog.setDefaultSuffix(QStringLiteral("mdb"));
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace enginecopycommand

namespace {

QStringList bookTables() {
    QStringList tables;
    for (const BookProfile& book : bookProfiles())
        tables.append(book.table);
    return tables;
}

QString passwordKey(const ServerAddress& a) {
    return a.describe() + u'\n' + a.user;
}

bool sameServer(const ServerAddress& a, const ServerAddress& b) {
    return a.host == b.host && a.port == b.port && a.database == b.database && a.user == b.user;
}

bool sameFile(const QString& a, const QString& b) {
    const QFileInfo x(a);
    const QFileInfo y(b);
    if (x.exists() && y.exists())
        return x.canonicalFilePath() == y.canonicalFilePath();
    return QDir::cleanPath(x.absoluteFilePath()) == QDir::cleanPath(y.absoluteFilePath());
}

} // namespace

ServerAddress TNastaveni::typedServer() const {
    ServerAddress a;
    a.host = settings::trimControls(ui->Ed_Server->text());
    bool ok = false;
    const int port = ui->Ed_Port->text().toInt(&ok);
    a.port = ok && port > 0 && port <= 65535 ? port : 5432;
    a.database = settings::trimControls(ui->Ed_Databaze->text());
    a.user = settings::trimControls(ui->Ed_Uzivatel->text());
    if (passwords_.contains(passwordKey(a)))
        a.password = passwords_.value(passwordKey(a));
    else if (host_.password && sameServer(a, host_.passwordServer))
        a.password = *host_.password;
    return a;
}

void TNastaveni::keepPassword(const ServerAddress& server) {
    if (server.password.isEmpty())
        return;
    passwords_.insert(passwordKey(server), server.password);
    if (host_.password && sameServer(server, host_.passwordServer))
        *host_.password = server.password;
}

bool TNastaveni::withPassword(ServerAddress& server, const std::function<void(const ServerAddress&)>& move,
                              const QString& failure) {
    for (;;) {
        try {
            move(server);
            keepPassword(server);
            return true;
        } catch (const DbError& e) {
            if (e.kind() == DbError::Kind::NeedsPassword) {
                QString password;
                if (!PasswordDialog(password, QStringLiteral("Heslo k serveru"),
                                    QStringLiteral("Databázový server %1 žádá heslo uživatele %2.")
                                        .arg(server.describe(), server.user.isEmpty()
                                                                    ? QStringLiteral("(výchozí)")
                                                                    : server.user)))
                    return false;
                server.password = password;
                continue;
            }
            dialogy::ErrorBox(failure + QStringLiteral("\n\n") + e.message(), e.details());
            return false;
        } catch (const enginecopy::MoveError& e) {
            dialogy::ErrorBox(e.message(), e.details());
            return false;
        }
    }
}

void TNastaveni::Tl_KopieNaServerClick() {
    ServerAddress server = typedServer();
    if (server.database.isEmpty()) {
        InfoBox(QStringLiteral("Vyplňte název databáze na serveru."));
        return;
    }
    const QString caption = QStringLiteral("Kopie knihy na server");
    const QString file = QDir::toNativeSeparators(host_.bookFile);
    if (AskBox(caption,
               QStringLiteral("Zkopírovat obě knihy faktur ze souboru „%1“ do databáze %2 na serveru?\n\n"
                              "Databáze na serveru nesmí obsahovat žádné záznamy knih. Kniha v souboru "
                              "zůstane beze změny.")
                   .arg(file, server.describe()),
               1) != dialogy::Yes)
        return;
    enginecopy::Outcome outcome;
    if (!withPassword(
            server,
            [&](const ServerAddress& s) {
                export1::ProgressWindow progress(this, QStringLiteral("Kopírování knihy na server ..."));
                outcome = enginecopy::fileToServer(host_.bookFile, s, bookTables(), progress.callback());
            },
            QStringLiteral("Kopírování knihy na server se nezdařilo; databáze na serveru zůstala beze "
                           "změny.")))
        return;
    if (outcome.cancelled) {
        InfoBoxCaption(caption, QStringLiteral("Kopírování bylo přerušeno; databáze na serveru zůstala beze "
                                               "změny."));
        return;
    }
    const bool useServer =
        AskBox(caption,
               QStringLiteral("Kniha byla zkopírována do databáze %1 na serveru a kopie souhlasí se "
                              "souborem:\n\n%2\n\nKniha v souboru zůstala beze změny.\n\nMá program od "
                              "příštího spuštění pracovat s knihou na serveru? Volbu uložíte tlačítkem Ok.")
                   .arg(server.describe(), enginecopy::summary(outcome)),
               1) == dialogy::Yes;
    (useServer ? ui->RB_PouzitServer : ui->RB_Soubor)->setChecked(true);
    enableOk();
}

void TNastaveni::Tl_KopieDoSouboruClick() {
    ServerAddress server = typedServer();
    if (server.database.isEmpty()) {
        InfoBox(QStringLiteral("Vyplňte název databáze na serveru."));
        return;
    }
    const QString caption = QStringLiteral("Kopie knihy ze serveru do souboru");
    const QStringList tables = bookTables();
    // The book file beside the program when it holds no record and the
    // program does not work on it; else a new file beside it.
    const enginecopy::FileState bookFile = enginecopy::fileState(host_.bookFile, tables);
    const QString proposed =
        !host_.bookFileOpen &&
                (bookFile == enginecopy::FileState::Missing || bookFile == enginecopy::FileState::EmptyBook)
            ? host_.bookFile
            : QFileInfo(host_.bookFile).absolutePath() + QStringLiteral("/Ordovan ze serveru.mdb");
    const QString file = host_.saveDialog(this, proposed);
    if (file.isEmpty())
        return;
    const bool beside = sameFile(file, host_.bookFile);
    if (beside && host_.bookFileOpen) {
        InfoBoxCaption(caption, QStringLiteral("S knihou v souboru „%1“ program právě pracuje, proto ji "
                                               "nelze nahradit. Zvolte jiný soubor.")
                                    .arg(QDir::toNativeSeparators(file)));
        return;
    }
    enginecopy::Outcome outcome;
    if (!withPassword(
            server,
            [&](const ServerAddress& s) {
                export1::ProgressWindow progress(this, QStringLiteral("Kopírování knihy do souboru ..."));
                outcome = enginecopy::serverToFile(s, file, tables, progress.callback());
            },
            QStringLiteral("Kopírování knihy ze serveru se nezdařilo; soubor nebyl zapsán.")))
        return;
    if (outcome.cancelled) {
        InfoBoxCaption(caption, QStringLiteral("Kopírování bylo přerušeno; soubor nebyl zapsán."));
        return;
    }
    const QString done =
        QStringLiteral("Kniha z databáze %1 na serveru byla zkopírována do souboru „%2“ a "
                       "kopie souhlasí se serverem:\n\n%3\n\nKniha na serveru zůstala beze "
                       "změny.")
            .arg(server.describe(), QDir::toNativeSeparators(file), enginecopy::summary(outcome));
    if (!beside) {
        const QString name = QFileInfo(host_.bookFile).fileName();
        InfoBoxCaption(
            caption,
            done + QStringLiteral("\n\nProgram pracuje jen s knihou v souboru „%1“. Má-li pracovat se "
                                  "zkopírovanou knihou, ukončete ho, soubor „%2“ přejmenujte nebo "
                                  "přesuňte jinam a kopii přejmenujte na „%2“.")
                       .arg(QDir::toNativeSeparators(host_.bookFile), name));
        return;
    }
    const bool useFile = AskBox(caption,
                                done + QStringLiteral("\n\nMá program od příštího spuštění pracovat s knihou "
                                                      "v souboru „%1“? Volbu uložíte tlačítkem Ok.")
                                           .arg(QDir::toNativeSeparators(host_.bookFile)),
                                1) == dialogy::Yes;
    (useFile ? ui->RB_Soubor : ui->RB_PouzitServer)->setChecked(true);
    enableOk();
}
