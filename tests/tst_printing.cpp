// The program's side of printing: the report data text, the calls into the
// print module with each of their failures, and the real module shown and
// closed through those calls.

#include "app/Hlavni.h"
#include "app/OrdovanApplication.h"
#include "base/Win1250.h"
#include "db/Database.h"
#include "printcalls/Report.h"
#include "printmodule/PM01.h"
#include "settings/TINI.h"
#include "support/MainWindowParts.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/SampleBook.h"
#include "support/TestFolder.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLibrary>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QSpinBox>
#include <QtTest>

namespace {

QString binDir() {
    return qEnvironmentVariable("ORDOVAN_BIN_DIR") + u'/';
}

// A program folder whose name has Czech letters, with the module and the
// templates as the build deploys them.
class ProgramFolder {
public:
    explicit ProgramFolder(bool withModule = true, bool withTemplates = true,
                           const QString& name = QStringLiteral("Účetnictví žluťoučký")) {
        QDir(dir_.path()).mkpath(name + QStringLiteral("/Ses"));
        path_ = dir_.file(name + u'/');
        if (withModule)
            QFile::copy(binDir() + QStringLiteral("PM01.so"), path_ + QStringLiteral("PM01.so"));
        if (withTemplates)
            for (const char* t : {"Sestava01.fr3", "Sestava02.fr3"})
                QFile::copy(binDir() + QStringLiteral("Ses/") + t, path_ + QStringLiteral("Ses/") + t);
    }
    const QString& path() const { return path_; }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(path_ + name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private:
    TestFolder dir_;
    QString path_;
};

void closeDialog(QWidget* w) {
    if (auto* d = qobject_cast<QDialog*>(w))
        d->done(QDialog::Rejected);
}

bool moduleLoaded(const QString& folder) {
    return QLibrary(folder + QStringLiteral("PM01.so")).isLoaded();
}

// The text of a PDF, every run of blanks made one blank.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0xA0), u' ').simplified();
}

// The number of pages the preview says the report has, or 0 without its page box.
int shownPages(QWidget* preview) {
    auto* box = preview->findChild<QSpinBox*>("Pole_Strana");
    auto* count = preview->findChild<QLabel*>("La_PocetStran");
    if (!box || !count || count->text() != QStringLiteral("z %1").arg(box->maximum()))
        return 0;
    return box->maximum();
}

// Prints the report through the preview's tool bar into a PDF file.
bool printFromPreview(QWidget* preview, const QString& pdf) {
    QAction* print = preview->findChild<QAction*>("Akce_Tisk");
    if (!print)
        return false;
    bool answered = false;
    const bool closed = modal::drive([&] { print->trigger(); },
                                     [&](QWidget* w) {
                                         auto* dialog = qobject_cast<QPrintDialog*>(w);
                                         if (!dialog)
                                             return;
                                         dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
                                         dialog->printer()->setOutputFileName(pdf);
                                         // Accepted as set here, not as the dialog's fields say.
                                         dialog->done(QDialog::Accepted);
                                         answered = true;
                                     });
    return closed && answered;
}

// Shows a report of the folder's book and notes what its preview held.
struct Shown {
    QString title;
    int pages = 0;
};
Shown showReport(const ProgramFolder& folder, Database& db, int tag, const QString& pdf = QString()) {
    Shown shown;
    TINI ini;
    ini.NazevSubjektu = QStringLiteral("Pekárna Říha");
    const bool closed = modal::drive([&] { RunBookReport(folder.path(), ini, "Došlé faktury", db, tag); },
                                     [&](QWidget* w) {
                                         shown.title = w->windowTitle();
                                         shown.pages = shownPages(w);
                                         if (!pdf.isEmpty())
                                             QVERIFY(printFromPreview(w, pdf));
                                         closeDialog(w);
                                     });
    if (!closed)
        shown.title = QStringLiteral("(no window)");
    return shown;
}

} // namespace

class TestPrinting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Ordovan")); }

    void dataText_data() {
        QTest::addColumn<int>("book");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QString>("expected");
        QTest::newRow("received, defaults")
            << 0 << false
            << "NazevSubjektu||OdpovednaOsoba||Ulice||PSC||Mesto||IC||DIC||Tel||Email||WWW||Mena|CZK|Nadpis|"
               "Došlé "
               "faktury|TypProstredi|0|Datum1|Datum vystavení|Datum2|Datum splatnosti|Datum3|Datum úhrady";
        QTest::newRow("issued, defaults")
            << 1 << false
            << "NazevSubjektu||OdpovednaOsoba||Ulice||PSC||Mesto||IC||DIC||Tel||Email||WWW||Mena|CZK|Nadpis|"
               "Odeslané faktury|TypProstredi|1|Datum1|Datum vystavení|Datum2|Datum splatnosti|Datum3|Datum "
               "úhrady";
        QTest::newRow("received, filled") << 0 << true
                                          << "NazevSubjektu|Pekárna Říha|OdpovednaOsoba|Jan "
                                             "Říha|Ulice|Dlouhá 1|PSC|110 00|Mesto|Praha|IC|123|"
                                             "DIC|CZ123|Tel|777|Email|a@b.cz|WWW|b.cz|Mena|Kč|Nadpis|Došlé "
                                             "faktury|TypProstredi|0|Datum1|D1 došlé|"
                                             "Datum2|D2 došlé|Datum3|D3 došlé";
        QTest::newRow("issued, filled") << 1 << true
                                        << "NazevSubjektu|Pekárna Říha|OdpovednaOsoba|Jan Říha|Ulice|Dlouhá "
                                           "1|PSC|110 00|Mesto|Praha|IC|123|"
                                           "DIC|CZ123|Tel|777|Email|a@b.cz|WWW|b.cz|Mena|Kč|Nadpis|Odeslané "
                                           "faktury|TypProstredi|1|Datum1|"
                                           "D1 odeslané|Datum2|D2 odeslané|Datum3|D3 odeslané";
    }
    void dataText() {
        QFETCH(int, book);
        QFETCH(bool, filled);
        TINI ini;
        ini.TypProstredi = book;
        if (filled) {
            ini.NazevSubjektu = "Pekárna Říha";
            ini.OdpovednaOsoba = "Jan Říha";
            ini.Ulice = "Dlouhá 1";
            ini.PSC = "110 00";
            ini.Mesto = "Praha";
            ini.IC = "123";
            ini.DIC = "CZ123";
            ini.Tel = "777";
            ini.Email = "a@b.cz";
            ini.WWW = "b.cz";
            ini.Mena = "Kč";
            ini.PopiskaD1_FD = "D1 došlé";
            ini.PopiskaD2_FD = "D2 došlé";
            ini.PopiskaD3_FD = "D3 došlé";
            ini.PopiskaD1_FO = "D1 odeslané";
            ini.PopiskaD2_FO = "D2 odeslané";
            ini.PopiskaD3_FO = "D3 odeslané";
        }
        const QString text = ReportDataText(ini, book ? "Odeslané faktury" : "Došlé faktury");
        QTEST(text, "expected");
        QCOMPARE(text.split(u'|').size(), 32);
        QVERIFY(win1250::canEncode(text));
    }

    void pipeInAValueShiftsThePairs() {
        TINI ini;
        ini.NazevSubjektu = "A|B";
        const QStringList items = ReportDataText(ini, "Došlé faktury").split(u'|');
        QCOMPARE(items.size(), 33);
        QCOMPARE(items.mid(0, 4), (QStringList{"NazevSubjektu", "A", "B", "OdpovednaOsoba"}));
    }

    // The period goes to the module as the date column and its first and last day.
    void periodText() {
        PeriodChoice choice;
        choice.dateField = 2;
        choice.range = {QDate(2026, 1, 1), QDate(2026, 3, 31)};
        QCOMPARE(PeriodText(choice), QString("Obdobi|Datum2|2026-01-01|2026-03-31"));
        choice.dateField = 3;
        choice.range = {QDate(2026, 2, 28), QDate(2026, 2, 28)};
        QCOMPARE(PeriodText(choice), QString("Obdobi|Datum3|2026-02-28|2026-02-28"));
    }

    void templatesByTag() {
        QCOMPARE(reportTemplateFile(1), QStringLiteral("Ses/Sestava01.fr3"));
        QCOMPARE(reportTemplateFile(2), QStringLiteral("Ses/Sestava02.fr3"));
        QCOMPARE(reportTemplateFile(3), QStringLiteral("Ses/Sestava03.fr3"));
        QCOMPARE(reportTemplateFile(4), QString());
    }

    void missingTemplate() {
        ProgramFolder folder(true, false);
        Database db;
        sample::create(db, folder.path() + "Ordovan.mdb");
        MessageRecorder rec;
        TINI ini;
        RunBookReport(folder.path(), ini, "Došlé faktury", db, 2);
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.boxes[0].caption, QStringLiteral("Upozornění"));
        QCOMPARE(rec.boxes[0].icon, dialogy::Icon::Information);
        QCOMPARE(rec.boxes[0].text,
                 QStringLiteral("Sestavu nelze spustit, nebyl nalezen soubor předlohy \"") + folder.path() +
                     QStringLiteral("Ses/Sestava02.fr3\"."));
        QVERIFY(!moduleLoaded(folder.path()));
    }

    void missingModule() {
        ProgramFolder folder(false, true);
        Database db;
        sample::create(db, folder.path() + "Ordovan.mdb");
        MessageRecorder rec;
        try {
            RunBookReport(folder.path(), TINI(), "Došlé faktury", db, 1);
            QFAIL("no error without the module");
        } catch (const EDLLLoadError& e) {
            QCOMPARE(e.message(), QStringLiteral("Nelze načíst DLL!"));
        }
        QVERIFY(rec.boxes.isEmpty());

        QString version = "beze změny";
        PrintModuleVersion(folder.path(), version);
        QCOMPARE(version, QStringLiteral("beze změny"));
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.boxes[0].text, QStringLiteral("Nelze načíst DLL!"));
        QCOMPARE(rec.boxes[0].caption, QStringLiteral("Ordovan"));
    }

    // The error reaches the general error report, and the program goes on.
    void missingModuleThroughTheErrorReport() {
        ProgramFolder folder(false, true);
        Database db;
        sample::create(db, folder.path() + "Ordovan.mdb");
        MessageRecorder rec;
        QTimer::singleShot(0, qApp, [&] { RunBookReport(folder.path(), TINI(), "Došlé faktury", db, 1); });
        QTRY_COMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.boxes[0].icon, dialogy::Icon::Error);
        QCOMPARE(rec.boxes[0].caption, QStringLiteral("Ordovan"));
        QCOMPARE(rec.boxes[0].text, QStringLiteral("Nelze načíst DLL!"));
        QCOMPARE(db.bookTotal("FDosle"), std::optional<qint64>(0));
    }

    // A module elsewhere (here: in the working folder) is never taken.
    void moduleIsTakenFromTheProgramFolderOnly() {
        ProgramFolder folder(false, true);
        ProgramFolder elsewhere(true, true);
        Database db;
        sample::create(db, folder.path() + "Ordovan.mdb");
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(elsewhere.path());
        MessageRecorder rec;
        bool thrown = false;
        try {
            RunBookReport(folder.path(), TINI(), "Došlé faktury", db, 1);
        } catch (const EDLLLoadError&) {
            thrown = true;
        }
        QString version;
        PrintModuleVersion(folder.path(), version);
        QDir::setCurrent(cwd);
        QVERIFY(thrown);
        QCOMPARE(version, QString());
        QVERIFY(!moduleLoaded(elsewhere.path()));
    }

    void moduleWithoutEntryPoints() {
        ProgramFolder folder(false, true);
        QVERIFY(QFile::copy(PM01_NOENTRY_PATH, folder.path() + "PM01.so"));
        Database db;
        sample::create(db, folder.path() + "Ordovan.mdb");
        MessageRecorder rec;
        RunBookReport(folder.path(), TINI(), "Došlé faktury", db, 1);
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.boxes[0].text, QStringLiteral("Knihovna neobsahuje požadovanou proceduru!"));
        QCOMPARE(rec.boxes[0].caption, QStringLiteral("Ordovan"));
        QVERIFY(moduleLoaded(folder.path()));

        QString version = "beze změny";
        PrintModuleVersion(folder.path(), version);
        QCOMPARE(version, QStringLiteral("beze změny"));
        QCOMPARE(rec.boxes.size(), 2);
        QCOMPARE(rec.boxes[1].text, QStringLiteral("Knihovna neobsahuje požadovanou proceduru!"));
        QVERIFY(moduleLoaded(folder.path()));
    }

    void versionOfTheRealModule() {
        ProgramFolder folder;
        MessageRecorder rec;
        QString version;
        PrintModuleVersion(folder.path(), version);
        QCOMPARE(version, ExeVersionText());
        QVERIFY(rec.boxes.isEmpty());
        QVERIFY(moduleLoaded(folder.path()));
    }

    // The real module shows its preview of the current book and returns when
    // it closes; the connection is the program's and stays usable.
    void realModulePreview_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("title");
        QTest::newRow("basic") << 1 << QStringLiteral("Náhled sestavy – Základní přehled");
        QTest::newRow("extended") << 2 << QStringLiteral("Náhled sestavy – Rozšířený přehled");
    }
    void realModulePreview() {
        QFETCH(int, tag);
        QFETCH(QString, title);
        ProgramFolder folder;
        Database db;
        sample::create(db, folder.path() + "Ordovan.mdb");
        sample::fill(db, "FDosle", 60);
        MessageRecorder rec;
        QString seenTitle;
        int pages = 0;
        TINI ini;
        ini.NazevSubjektu = "Pekárna Říha";
        QVERIFY(modal::drive([&] { RunBookReport(folder.path(), ini, "Došlé faktury", db, tag); },
                             [&](QWidget* w) {
                                 seenTitle = w->windowTitle();
                                 pages = shownPages(w);
                                 closeDialog(w);
                             }));
        QCOMPARE(seenTitle, title);
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        QVERIFY(rec.boxes.isEmpty());
        QVERIFY(moduleLoaded(folder.path()));
        sample::fill(db, "FDosle", 1);
        QCOMPARE(db.bookTotal("FDosle").value_or(-1), [] {
            qint64 t = sample::amount(1);
            for (int i = 1; i <= 60; ++i)
                t += sample::amount(i);
            return t;
        }());
    }

    // The preview's pages: moved between from the tool bar, the page box and
    // the keys, each drawn when it comes into view; zooming keeps the page;
    // printing from the tool bar gives the pages the preview counted and
    // closes it. Esc closes it too.
    void previewPagesAndPrinting() {
        ProgramFolder folder;
        Database db;
        sample::create(db, folder.path() + "Ordovan.mdb");
        sample::fill(db, "FDosle", 60);
        MessageRecorder rec;
        TINI ini;
        ini.NazevSubjektu = "Pekárna Říha";
        const QString pdf = folder.path() + "Tisk.pdf";
        int pages = 0;
        QVERIFY(modal::drive([&] { RunBookReport(folder.path(), ini, "Došlé faktury", db, 2); },
                             [&](QWidget* w) {
                                 pages = shownPages(w);
                                 QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
                                 auto* box = w->findChild<QSpinBox*>("Pole_Strana");
                                 auto* view = w->findChild<QAbstractScrollArea*>("Nahled");
                                 QVERIFY(box && view);
                                 auto act = [w](const char* name) { return w->findChild<QAction*>(name); };
                                 for (const char* name :
                                      {"Akce_PrvniStrana", "Akce_PredchoziStrana", "Akce_DalsiStrana",
                                       "Akce_PosledniStrana", "Akce_Zvetsit", "Akce_Zmensit",
                                       "Akce_PodleSirky", "Akce_CelaStrana"})
                                     QVERIFY2(act(name), name);
                                 auto shown = [view] { return view->viewport()->grab().toImage(); };
                                 QCOMPARE(box->value(), 1);
                                 QVERIFY(!act("Akce_PredchoziStrana")->isEnabled());
                                 const QImage first = shown();
                                 act("Akce_DalsiStrana")->trigger();
                                 QCOMPARE(box->value(), 2);
                                 const QImage second = shown();
                                 QVERIFY(second != first);
                                 act("Akce_PosledniStrana")->trigger();
                                 QCOMPARE(box->value(), pages);
                                 QVERIFY(!act("Akce_DalsiStrana")->isEnabled());
                                 QVERIFY(shown() != second);
                                 box->setValue(2);
                                 QCOMPARE(shown(), second);
                                 act("Akce_Zvetsit")->trigger();
                                 act("Akce_CelaStrana")->trigger();
                                 QCOMPARE(box->value(), 2);
                                 act("Akce_PrvniStrana")->trigger();
                                 QCOMPARE(box->value(), 1);
                                 // The whole page in the window: a page down is the next page.
                                 view->setFocus();
                                 QTest::keyClick(view, Qt::Key_PageDown);
                                 QCOMPARE(box->value(), 2);
                                 QTest::keyClick(view, Qt::Key_PageUp);
                                 QCOMPARE(box->value(), 1);
                                 QVERIFY(printFromPreview(w, pdf));
                                 QVERIFY(!w->isVisible());
                             }));
        QVERIFY(modal::drive([&] { RunBookReport(folder.path(), ini, "Došlé faktury", db, 1); },
                             [&](QWidget* w) {
                                 QTest::keyClick(w, Qt::Key_Escape);
                                 QVERIFY(!w->isVisible());
                             }));
        QVERIFY(rec.boxes.isEmpty());
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Strana %1 z %1").arg(pages)), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Strana %1 z").arg(pages + 1)));
        QVERIFY(text.contains(QStringLiteral("Počet faktur: 60")));
    }

    // Another program storing into the book while the preview is open: the
    // next page drawn finds it, the preview closes and the user is told why.
    void bookChangedWhilePreviewOpen() {
        ProgramFolder folder;
        Database db;
        sample::create(db, folder.path() + "Ordovan.mdb");
        sample::fill(db, "FDosle", 60);
        QString told;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                told = box->text();
                box->done(QMessageBox::Ok);
            }
        });
        QVERIFY(modal::drive([&] { RunBookReport(folder.path(), TINI(), "Došlé faktury", db, 1); },
                             [&](QWidget* w) {
                                 Database other;
                                 other.open(folder.path() + "Ordovan.mdb");
                                 sample::fill(other, "FDosle", 1);
                                 watch.start();
                                 w->findChild<QAction*>("Akce_PosledniStrana")->trigger();
                             }));
        QTRY_COMPARE(told, QStringLiteral("Záznamy knihy se během náhledu změnily. Spusťte sestavu znovu."));
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(db.bookCount("FDosle") == 61);
    }

    // Several reports in a row, from two copies of the module in two program
    // folders and back: each preview lays out its text again, with the fonts
    // that Qt's process-wide cache kept from the reports before it. A module
    // stays loaded once it has been loaded.
    void severalReportsInARow() {
        ProgramFolder first;
        ProgramFolder second(true, true, QStringLiteral("Druhá složka"));
        Database db;
        sample::create(db, first.path() + "Ordovan.mdb");
        sample::fill(db, "FDosle", 40);
        MessageRecorder rec;
        const struct {
            const ProgramFolder* folder;
            int tag;
        } runs[] = {{&first, 1}, {&first, 2}, {&first, 1}, {&second, 2}, {&first, 2}, {&second, 1}};
        for (const auto& run : runs) {
            const Shown shown = showReport(*run.folder, db, run.tag);
            QCOMPARE(shown.title, run.tag == 1 ? QStringLiteral("Náhled sestavy – Základní přehled")
                                               : QStringLiteral("Náhled sestavy – Rozšířený přehled"));
            QVERIFY(shown.pages >= 1);
            QVERIFY(moduleLoaded(run.folder->path()));
        }
        QString version;
        PrintModuleVersion(second.path(), version);
        QCOMPARE(version, ExeVersionText());
        QVERIFY(rec.boxes.isEmpty());
    }

    // A program folder named in letters that Windows-1250 lacks: the template
    // is found and the report prints to PDF, the user's Czech details in it.
    void folderNamedOutsideTheCodePage() {
        ProgramFolder folder(true, true, QStringLiteral("Бухгалтерия účty"));
        QVERIFY(!win1250::canEncode(folder.path()));
        Database db;
        sample::create(db, folder.path() + "Ordovan.mdb");
        sample::fill(db, "FDosle", 3);
        MessageRecorder rec;
        const QString pdf = folder.path() + "Přehled.pdf";
        const Shown shown = showReport(folder, db, 1, pdf);
        QCOMPARE(shown.title, QStringLiteral("Náhled sestavy – Základní přehled"));
        QVERIFY(rec.boxes.isEmpty());
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Pekárna Říha")) &&
                     text.contains(QStringLiteral("Došlé faktury – Základní přehled")),
                 qPrintable(text));
    }

    // A host that sends the template path in Windows-1250, as every text of
    // the call once went, is still understood.
    void pathInTheCodePageStillRead() {
        ProgramFolder folder;
        Database db;
        sample::create(db, folder.path() + "Ordovan.mdb");
        sample::fill(db, "FDosle", 3);
        QLibrary lib(folder.path() + "PM01.so");
        QVERIFY(lib.load());
        auto report = reinterpret_cast<SestavaADOProc>(lib.resolve(pm01::kReportEntry));
        QVERIFY(report);
        const QByteArray path = win1250::encode(folder.path() + "Ses/Sestava01.fr3");
        QVERIFY(path.contains('\xDA')); // "Ú" of the folder's name, in the code page
        const QByteArray data = win1250::encode(ReportDataText(TINI(), "Došlé faktury"));
        QString title;
        QVERIFY(modal::drive(
            [&] { report(qApp, path.constData(), "", data.constData(), nullptr, 1, 1, db.handle()); },
            [&](QWidget* w) {
                title = w->windowTitle();
                closeDialog(w);
            }));
        QCOMPARE(title, QStringLiteral("Náhled sestavy – Základní přehled"));
    }

    // A bad template is the module's to report, in Czech, with its full path;
    // nothing crashes and the program goes on.
    void realModuleRefusesBadTemplates_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray() << "Předloha sestavy \"%1\" je prázdná.";
        QTest::newRow("malformed")
            << QByteArray("<xml>nesmysl</xml>")
            << "Chyba v předloze sestavy \"%1\" na řádku 1: předloha musí začínat řádkem "
               "\"ORDOVAN-SESTAVA 1\".";
        QTest::newRow("unknown field") << QByteArray("ORDOVAN-SESTAVA 1\nSloupec: Cena | Cena | 1\n")
                                       << "Chyba v předloze sestavy \"%1\" na řádku 2: neznámé pole \"Cena\"";
    }
    void realModuleRefusesBadTemplates() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        ProgramFolder folder;
        folder.write("Ses/Sestava01.fr3", bytes);
        Database db;
        sample::create(db, folder.path() + "Ordovan.mdb");
        sample::fill(db, "FDosle", 3);
        QString text;
        QString caption;
        QVERIFY(modal::drive([&] { RunBookReport(folder.path(), TINI(), "Došlé faktury", db, 1); },
                             [&](QWidget* w) {
                                 if (auto* box = qobject_cast<QMessageBox*>(w)) {
                                     text = box->text();
                                     caption = box->windowTitle();
                                 }
                                 closeDialog(w);
                             }));
        const QString expected = message.arg(folder.path() + "Ses/Sestava01.fr3");
        QVERIFY2(text.startsWith(expected), qPrintable(text));
        QCOMPARE(caption, QStringLiteral("Ordovan"));
        QVERIFY(moduleLoaded(folder.path()));
        QCOMPARE(db.bookTotal("FDosle"),
                 std::optional<qint64>(sample::amount(1) + sample::amount(2) + sample::amount(3)));
    }

    // The main window's commands: both reports by their tags and the About
    // window with the module's version (the help commands: tst_help).
    void mainWindowCommands() {
        ProgramFolder folder;
        {
            Database db;
            sample::create(db, folder.path() + "Ordovan.mdb");
            sample::fill(db, "FDosle", 5);
        }
        QFile::remove(folder.path() + "Ses/Sestava02.fr3");
        MessageRecorder rec;
        THlavni w(folder.path());
        QVERIFY(w.started());
        QVERIFY(command(w, "Akce_Sestava01")->isEnabled());

        QString title;
        QVERIFY(modal::drive([&] { command(w, "Akce_Sestava01")->trigger(); },
                             [&](QWidget* d) {
                                 title = d->windowTitle();
                                 closeDialog(d);
                             }));
        QCOMPARE(title, QStringLiteral("Náhled sestavy – Základní přehled"));
        QVERIFY(rec.boxes.isEmpty());

        command(w, "Akce_Sestava02")->trigger();
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.boxes[0].text,
                 QStringLiteral("Sestavu nelze spustit, nebyl nalezen soubor předlohy \"") + folder.path() +
                     QStringLiteral("Ses/Sestava02.fr3\"."));

        QString row2;
        QVERIFY(modal::drive([&] { command(w, "Akce_OProgramu")->trigger(); },
                             [&](QWidget* d) {
                                 if (auto* l = d->findChild<QLabel*>("La_Hodnota2"))
                                     row2 = l->text();
                                 closeDialog(d);
                             }));
        QCOMPARE(row2, QStringLiteral("PM01  ") + ExeVersionText());
        QCOMPARE(rec.boxes.size(), 1);
    }

    // The printed day and the overdue days are the program's day (its clock),
    // which the module takes through its entry for the host's day.
    void printedDayFollowsTheClock() {
        ProgramFolder folder;
        {
            Database db;
            sample::create(db, folder.path() + "Ordovan.mdb");
            sample::fill(db, "FDosle", 5);
        }
        MessageRecorder rec;
        THlavni w(folder.path());
        QVERIFY(w.started());
        w.setClock([] { return QDateTime(QDate(2031, 5, 7), QTime(10, 0)); });
        const QString pdf = folder.path() + "Den.pdf";
        QVERIFY(modal::drive([&] { command(w, "Akce_Sestava01")->trigger(); },
                             [&](QWidget* d) { QVERIFY(printFromPreview(d, pdf)); }));
        QVERIFY(rec.boxes.isEmpty());
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Vytištěno dne 07.05.2031")), qPrintable(text));
    }
};

int main(int argc, char** argv) {
    OrdovanApplication app(argc, argv);
    TestPrinting t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_printing.moc"
