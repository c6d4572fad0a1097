// E-invoices from the main window: "Soubor → Načíst e-fakturu…" and files
// dropped on the window. One file opens in the editing window as a new record
// and is stored only at its Ok; several are shown in a preview and stored
// together or not at all.

#include "app/Hlavni.h"
#include "backup/BookBackups.h"
#include "base/Formats.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "dialogs/ScreenFit.h"
#include "editing/DBEdit.h"
#include "editing/Editace_f.h"
#include "support/BookFile.h"
#include "support/EInvoiceFiles.h"
#include "support/MainWindowParts.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestFolder.h"

#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QtTest>

namespace {

QByteArray fixture(const QString& name) {
    QFile f(qEnvironmentVariable("ORDOVAN_SOURCE_DIR") + QStringLiteral("/tests/fixtures/einvoice/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// The received book numbers itself with FD_; the company's IČ is given.
const QByteArray kIni =
    "[Nastaveni]\r\nAutoCislo_FD=1\r\nPrefix_FD=FD_\r\nAutoCislo_FO=1\r\nPrefix_FO=FO_\r\n"
    "IC=87654321\r\n";

QString boxText(QWidget* window, const char* name) {
    return named<DBEdit>(*window, name)->text();
}

// Drops the files on the main window as a file manager does.
void dropFiles(THlavni& w, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls.append(QUrl::fromLocalFile(p));
    data.setUrls(urls);
    const QPointF at(w.width() / 2.0, w.height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    QVERIFY(drop.isAccepted());
}

QStringList column(const QTableWidget* table, int c) {
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out.append(table->item(r, c)->text());
    return out;
}

} // namespace

class TestEFaktura : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia)); }

    // One received invoice: the editing window shows it filled in under the
    // book's next number; Storno stores nothing, Ok stores it.
    void oneFileInTheEditingWindow() {
        TestFolder folder;
        prepareProgramFolder(folder, numberedRecords(2, QStringLiteral("FD_2025")), kIni);
        folder.write(QStringLiteral("faktura.isdoc"), fixture(QStringLiteral("faktura-6.0.2.isdoc")));
        THlavni w(folder.path());
        QVERIFY(w.started());
        w.setEInvoiceOpenDialog(
            [&](QWidget*) { return QStringList{folder.file(QStringLiteral("faktura.isdoc"))}; });
        MessageRecorder recorder;
        QAction* load = command(w, "Akce_NacistEFakturu");
        QVERIFY(load->isEnabled());

        QVERIFY(modal::drive(
            [&] { load->trigger(); },
            [&](QWidget* window) {
                QVERIFY(qobject_cast<TEditace*>(window));
                QVERIFY(window->windowTitle().contains(QStringLiteral("„faktura.isdoc“")));
                QCOMPARE(boxText(window, "DB_Cislo"), QStringLiteral("FD_20253"));
                QCOMPARE(boxText(window, "DB_Dodavatel_odberatel"), QStringLiteral("Datacentrum Jih s.r.o."));
                QCOMPARE(boxText(window, "DB_Specifikace"),
                         QStringLiteral("Faktura FV-2025-0117: Pronájem serveru, březen 2025"));
                QCOMPARE(boxText(window, "DB_VariabilniSymbol"), QStringLiteral("2025117"));
                QCOMPARE(boxText(window, "DB_Celkem"), formats::amountDisplay(121000000));
                QCOMPARE(boxText(window, "DB_Datum1"), QStringLiteral("4.3.2025"));
                QCOMPARE(boxText(window, "DB_Datum2"), QStringLiteral("18.3.2025"));
                QCOMPARE(boxText(window, "DB_Datum3"), QString());
                named<QPushButton>(*window, "Tl_Storno")->click();
            }));
        QVERIFY(recorder.boxes.isEmpty());
        QCOMPARE(w.records().recordCount(), 2);
        QCOMPARE(w.records().state(), DataSetState::Browse);

        QVERIFY(modal::drive([&] { load->trigger(); },
                             [&](QWidget* window) { named<QPushButton>(*window, "Tl_Ok")->click(); }));
        QCOMPARE(w.records().recordCount(), 3);
        QCOMPARE(w.records().value(Field::Cislo).toString(), QStringLiteral("FD_20253"));
        QCOMPARE(w.records().value(Field::Celkem).toLongLong(), qint64(121000000));
        QCOMPARE(w.records().value(Field::Datum2).toDate(), QDate(2025, 3, 18));
        QCOMPARE(w.records().value(Field::Datum3), QVariant());

        // The same invoice once more: the question before the store points it out.
        recorder.boxes.clear();
        recorder.answers = {dialogy::No};
        QVERIFY(modal::drive([&] { load->trigger(); },
                             [&](QWidget* window) {
                                 named<QPushButton>(*window, "Tl_Ok")->click();
                                 QVERIFY2(recorder.lastText().contains(
                                              QStringLiteral("variabilním symbolem 2025117")),
                                          qPrintable(recorder.lastText()));
                                 named<QPushButton>(*window, "Tl_Storno")->click();
                             }));
        QCOMPARE(w.records().recordCount(), 3);
    }

    // An invoice the company issued (its IČ as the seller's) goes into the
    // issued book, which is then shown, with the customer as the partner; a
    // credit note's amount is negative.
    void issuedByTheCompany() {
        TestFolder folder;
        prepareProgramFolder(folder, numberedRecords(1), kIni + "TypProstredi=0\r\n");
        folder.write(QStringLiteral("dobropis.isdoc"),
                     fixture(QStringLiteral("dobropis-6.0.1.isdoc")).replace("44556677", "87654321"));
        THlavni w(folder.path());
        QVERIFY(w.started());
        w.setEInvoiceOpenDialog(
            [&](QWidget*) { return QStringList{folder.file(QStringLiteral("dobropis.isdoc"))}; });
        MessageRecorder recorder;
        QVERIFY(modal::drive([&] { command(w, "Akce_NacistEFakturu")->trigger(); },
                             [&](QWidget* window) {
                                 QCOMPARE(boxText(window, "DB_Dodavatel_odberatel"),
                                          QStringLiteral("Truhlářství Novák"));
                                 QVERIFY(boxText(window, "DB_Cislo").startsWith(QStringLiteral("FO_")));
                                 named<QPushButton>(*window, "Tl_Ok")->click();
                             }));
        QCOMPARE(w.records().table(), QStringLiteral("FOdeslane"));
        QCOMPARE(w.records().recordCount(), 1);
        QCOMPARE(w.records().value(Field::Celkem).toLongLong(), qint64(-25050000));
        QCOMPARE(w.records().value(Field::Specifikace).toString(),
                 QStringLiteral("Dobropis D-88: Vrácené řezivo"));
    }

    // A refused file: one message naming it and saying why; nothing changes.
    void refusedFile() {
        TestFolder folder;
        prepareProgramFolder(folder, numberedRecords(1), kIni);
        folder.write(QStringLiteral("eura.xml"),
                     fixture(QStringLiteral("ubl-invoice.xml")).replace("\"CZK\"", "\"EUR\""));
        THlavni w(folder.path());
        w.setEInvoiceOpenDialog(
            [&](QWidget*) { return QStringList{folder.file(QStringLiteral("eura.xml"))}; });
        MessageRecorder recorder;
        command(w, "Akce_NacistEFakturu")->trigger();
        QCOMPARE(recorder.boxes.size(), 1);
        QVERIFY2(recorder.lastText().contains(QStringLiteral("„eura.xml“ je v měně EUR")),
                 qPrintable(recorder.lastText()));
        QCOMPARE(w.records().recordCount(), 1);
        QCOMPARE(w.records().state(), DataSetState::Browse);
    }

    // Several files dropped at once: the preview lists what would be stored
    // (an invoice the book holds comes unchecked) and what is refused; Uložit
    // stores the checked ones after the day's copy of the book, numbered in turn.
    void severalFilesDropped() {
        TestFolder folder;
        QList<BookRecord> held = numberedRecords(1, QStringLiteral("FD_2025"));
        held[0].dodavatel = QStringLiteral("softwarový dům s.r.o.");
        held[0].vs = QStringLiteral("2025000042");
        held[0].celkem = 50500000;
        prepareProgramFolder(folder, held, kIni);
        folder.write(QStringLiteral("a.isdoc"), fixture(QStringLiteral("faktura-6.0.2.isdoc")));
        folder.write(QStringLiteral("b.pdf"),
                     testfiles::pdfWithAttachments(
                         {{QStringLiteral("factur-x.xml"), fixture(QStringLiteral("cii-invoice.xml"))}}));
        folder.write(QStringLiteral("c.xml"), fixture(QStringLiteral("ubl-invoice.xml")));
        folder.write(QStringLiteral("d.txt"), "nic\n");
        folder.write(QStringLiteral("e.isdoc"), fixture(QStringLiteral("faktura-6.0.2.isdoc")));
        const QStringList files{folder.file("a.isdoc"), folder.file("b.pdf"), folder.file("c.xml"),
                                folder.file("d.txt"), folder.file("e.isdoc")};
        THlavni w(folder.path());
        QVERIFY(w.started());
        MessageRecorder recorder;
        const QString copies = backups::folderOf(folder.file(QStringLiteral("Ordovan.mdb")));
        QTRY_COMPARE(backups::listCopies(copies).size(), 1);

        // Storno: nothing is stored.
        QVERIFY(modal::drive([&] { dropFiles(w, files); },
                             [&](QWidget* window) { named<QPushButton>(*window, "Tl_Storno")->click(); }));
        QCOMPARE(w.records().recordCount(), 1);

        QVERIFY(modal::drive(
            [&] { dropFiles(w, files); },
            [&](QWidget* window) {
                auto* rows = named<QTableWidget>(*window, "Tab_EFaktury");
                QCOMPARE(column(rows, 1), (QStringList{"a.isdoc", "b.pdf", "c.xml", "e.isdoc"}));
                QCOMPARE(rows->item(0, 0)->checkState(), Qt::Checked);
                QCOMPARE(rows->item(1, 0)->checkState(), Qt::Checked);
                QCOMPARE(rows->item(2, 0)->checkState(), Qt::Unchecked); // the book holds it
                QVERIFY(rows->item(2, 8)->text().contains(QStringLiteral("záznam č. 1")));
                QCOMPARE(rows->item(3, 0)->checkState(), Qt::Unchecked); // the same file as a.isdoc
                auto* refused = named<QTableWidget>(*window, "Tab_Odmitnute");
                QCOMPARE(column(refused, 0), QStringList{"d.txt"});
                QVERIFY(refused->item(0, 1)->text().contains(QStringLiteral("není e-faktura")));
                named<QPushButton>(*window, "Tl_Ulozit")->click();
            }));
        QCOMPARE(w.records().recordCount(), 3);
        QVERIFY2(recorder.lastText().contains(QStringLiteral("uložilo: 2 e-faktury")),
                 qPrintable(recorder.lastText()));
        QCOMPARE(backups::listCopies(copies).size(), 2);
        QCOMPARE(w.records().value(Field::Cislo).toString(), QStringLiteral("FD_20252"));
        QCOMPARE(w.records().value(Field::Dodavatel_odberatel).toString(),
                 QStringLiteral("Datacentrum Jih s.r.o."));
        QCOMPARE(w.records().valueAt(3, Field::Cislo).toString(), QStringLiteral("FD_20253"));
        QCOMPARE(w.records().valueAt(3, Field::Celkem).toLongLong(), qint64(15005600));
        QCOMPARE(w.records().valueAt(3, Field::VariabilniSymbol).toString(), QStringLiteral("0000777"));
    }

    // A row the book refuses half-way: none of them is stored.
    void allOrNothing() {
        TestFolder folder;
        prepareProgramFolder(folder, numberedRecords(1), kIni);
        {
            Database db;
            db.open(folder.file(QStringLiteral("Ordovan.mdb")));
            db.exec(QStringLiteral(
                "CREATE TRIGGER stop BEFORE INSERT ON FDosle WHEN NEW.Specifikace LIKE '%CN-7%' "
                "BEGIN SELECT RAISE(ABORT, 'stop'); END"));
        }
        folder.write(QStringLiteral("a.isdoc"), fixture(QStringLiteral("faktura-6.0.2.isdoc")));
        folder.write(QStringLiteral("b.xml"), fixture(QStringLiteral("ubl-creditnote.xml")));
        THlavni w(folder.path());
        QVERIFY(w.started());
        MessageRecorder recorder;
        QVERIFY(modal::drive(
            [&] {
                dropFiles(w, {folder.file("a.isdoc"), folder.file("b.xml")});
            },
            [&](QWidget* window) { named<QPushButton>(*window, "Tl_Ulozit")->click(); }));
        QVERIFY2(recorder.lastText().contains(QStringLiteral("kniha zůstala beze změny")),
                 qPrintable(recorder.lastText()));
        QCOMPARE(w.records().recordCount(), 1);
        Database db;
        db.open(folder.file(QStringLiteral("Ordovan.mdb")));
        QCOMPARE(db.bookCount(QStringLiteral("FDosle")), qint64(1));
    }

    // The preview lies on a small screen with its buttons.
    void previewFitsTheScreen() {
        TestFolder folder;
        prepareProgramFolder(folder, {}, kIni);
        folder.write(QStringLiteral("a.isdoc"), fixture(QStringLiteral("faktura-6.0.2.isdoc")));
        folder.write(QStringLiteral("b.xml"), fixture(QStringLiteral("ubl-creditnote.xml")));
        THlavni w(folder.path());
        MessageRecorder recorder;
        const QRect area(0, 0, 683, 512);
        screenfit::setAvailableAreaForTests(area);
        QSize outer;
        QVERIFY(modal::drive(
            [&] {
                dropFiles(w, {folder.file("a.isdoc"), folder.file("b.xml")});
            },
            [&](QWidget* window) {
                outer = window->size() + screenfit::frameExtent(window);
                for (const char* name : {"Tl_Ulozit", "Tl_Storno"}) {
                    auto* b = named<QPushButton>(*window, name);
                    QVERIFY2(window->rect().contains(QRect(b->mapTo(window, QPoint()), b->size())), name);
                }
                named<QPushButton>(*window, "Tl_Storno")->click();
            }));
        screenfit::setAvailableAreaForTests(std::nullopt);
        QVERIFY2(outer.width() <= area.width() && outer.height() <= area.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(outer.width()).arg(outer.height())));
    }
};

QTEST_MAIN(TestEFaktura)
#include "tst_efaktura.moc"
