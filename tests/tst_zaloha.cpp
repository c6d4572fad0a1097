// The book's copies as the program makes and uses them: the day's copy at
// start, a copy that cannot be made, and "Obnovit ze zálohy…".

#include "app/Hlavni.h"
#include "backup/BookBackups.h"
#include "db/RecordSet.h"
#include "support/BookFile.h"
#include "support/MainWindowParts.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

QStringList copyNames(const TestFolder& dir) {
    QStringList names;
    for (const backups::Copy& c : backups::listCopies(dir.file(QStringLiteral("Zalohy"))))
        names.append(QFileInfo(c.path).fileName());
    return names;
}

} // namespace

class TestZaloha : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia)); }

    // The day's first start copies the book; a later start the same day does not.
    void dailyCopyAtStart() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(12));
        MessageRecorder rec;
        {
            THlavni w(dir.path());
            QVERIFY(w.started());
            QTRY_COMPARE_WITH_TIMEOUT(copyNames(dir).size(), 1, 20000);
            QVERIFY(copyNames(dir).first().startsWith(QStringLiteral("Ordovan_") +
                                                      QDate::currentDate().toString(Qt::ISODate) + u'_'));
        }
        {
            THlavni w(dir.path());
            QVERIFY(w.started());
            QTest::qWait(300);
        }
        QCOMPARE(copyNames(dir).size(), 1);
        const auto figures =
            bookcopy::bookFigures(dir.file("Zalohy/") + copyNames(dir).first(), {QStringLiteral("FDosle")});
        QCOMPARE(figures[0]->count, qint64(12));
        QVERIFY(rec.boxes.isEmpty());
    }

    // A copy cut off by a kill leaves its hidden temporary file and journal
    // in Zalohy: the next start removes them, even when the day's copy is
    // already made. A copy being written (its lock held) is left alone.
    void leftoversOfACutCopyRemovedAtStart() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(3));
        const QString book = dir.file(QStringLiteral("Ordovan.mdb"));
        const QString today = backups::makeCopy(book, QDateTime::currentDateTime());
        const QString folder = backups::folderOf(book);
        const QString cut = folder + "." + backups::copyFileName(QDateTime::currentDateTime()) + "." +
                            QString(32, u'a') + ".tmp";
        const QString busy = folder + "." + backups::copyFileName(QDateTime::currentDateTime()) + "." +
                             QString(32, u'b') + ".tmp";
        dir.write("Zalohy/" + QFileInfo(cut).fileName(), QByteArray(8192, 'x'));
        dir.write("Zalohy/" + QFileInfo(cut).fileName() + "-journal", QByteArray(512, 'j'));
        QVERIFY(Database::writeEmptyDatabase(busy));
        // Last touched a minute ago, as after a kill.
        for (const QString& path : {cut, cut + "-journal", busy}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(
                f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        }
        // Another program's copy in the making holds the engine's lock.
        QProcess writer;
        writer.start(QStringLiteral("sqlite3"), {busy});
        QVERIFY(writer.waitForStarted());
        writer.write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
        QVERIFY(writer.waitForReadyRead(5000));
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(w.started());
        QTest::qWait(200);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QFileInfo(busy).fileName(), QFileInfo(today).fileName()}));
        QVERIFY(rec.boxes.isEmpty());
        writer.closeWriteChannel();
        QVERIFY(writer.waitForFinished(5000));
    }

    // A copy that cannot be made: one short message, and the program works on.
    void failedCopyAtStart() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(3));
        dir.write(QStringLiteral("Zalohy"), "not a folder");
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(w.started());
        QTRY_COMPARE_WITH_TIMEOUT(rec.boxes.size(), 1, 20000);
        QCOMPARE(rec.boxes[0].caption, QStringLiteral("Záloha knihy"));
        QCOMPARE(rec.boxes[0].icon, dialogy::Icon::Warning);
        QVERIFY2(
            rec.boxes[0].text.startsWith(QStringLiteral("Zálohu knihy se nepodařilo uložit do složky „")),
            qPrintable(rec.boxes[0].text));
        QTest::qWait(200);
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(statusText(w, "La_Pocitadlo"), QStringLiteral("1 z 3"));
        command(w, "Akce_NaKonec")->trigger();
        QCOMPARE(statusText(w, "La_Pocitadlo"), QStringLiteral("3 z 3"));
    }

    // The copy made before an import or a restore cannot be made: the warning
    // says why and that the change was abandoned; the book stays as it was.
    void copyBeforeChangeFails_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("abandoned");
        QTest::newRow("import") << "Akce_Import"
                                << "Import se proto neprovedl; kniha zůstala beze změny.";
        QTest::newRow("restore") << "Akce_ObnovitZalohu"
                                 << "Kniha proto nebyla obnovena ze zálohy a zůstala beze změny.";
    }
    void copyBeforeChangeFails() {
        QFETCH(QString, action);
        QFETCH(QString, abandoned);
        TestFolder dir;
        TestFolder elsewhere;
        prepareProgramFolder(dir, numberedRecords(5));
        const QString book = dir.file(QStringLiteral("Ordovan.mdb"));
        backups::makeCopy(book, QDateTime::currentDateTime().addDays(-1));
        elsewhere.write("dovoz.txt",
                        "Id\tCislo\tDodavatel_odberatel\tSpecifikace\tVariabilniSymbol\tCelkem\tDatum1\t"
                        "Datum2\tDatum3\tPoznamka\r\n1\tN1\t\t\t\t100\t05.03.2024\t19.03.2024\t\t\r\n");
        {
            Database db;
            db.open(book);
            insertNumbered(db, QStringLiteral("FDosle"), 3, QStringLiteral("N"));
        }
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(w.started());
        QTRY_COMPARE_WITH_TIMEOUT(copyNames(dir).size(), 2, 20000); // the day's copy
        w.setOpenDialog([&](QWidget*) { return elsewhere.file("dovoz.txt"); });
        rec.answers = {dialogy::Yes};
        QVERIFY(modal::drive([&] { command(w, action.toLatin1())->trigger(); },
                             [&](QWidget* window) {
                                 auto* ok = window->findChild<QPushButton*>("Tl_Ok");
                                 if (ok) {
                                     auto* list = named<QTreeWidget>(*window, "Lv_Zalohy");
                                     list->setCurrentItem(list->topLevelItem(2));
                                 } else {
                                     ok = named<QPushButton>(*window, "Tl_Importovat");
                                 }
                                 QVERIFY(ok->isEnabled());
                                 // No copy can be made now: Zalohy becomes a file.
                                 QVERIFY(QDir(dir.file("Zalohy")).removeRecursively());
                                 dir.write(QStringLiteral("Zalohy"), "not a folder");
                                 ok->click();
                             }));
        QVERIFY(!rec.boxes.isEmpty());
        const dialogy::MessageRequest& box = rec.boxes.back();
        QCOMPARE(box.caption, QStringLiteral("Záloha knihy"));
        QCOMPARE(box.icon, dialogy::Icon::Warning);
        QVERIFY2(box.text.startsWith(QStringLiteral("Zálohu knihy se nepodařilo uložit do složky „")) &&
                     box.text.endsWith(QStringLiteral("\r\n\r\n") + abandoned),
                 qPrintable(box.text));
        QCOMPARE(statusText(w, "La_Pocitadlo"), QStringLiteral("1 z 8"));
        QCOMPARE(w.connection().bookCount(QStringLiteral("FDosle")), qint64(8));
    }

    // Files in Zalohy with a copy's name that are no copy of both books: an
    // empty file, another program's database, a book file with one book
    // only. Each is listed with the reason and cannot be chosen.
    void restoreListsOnlyCopiesOfTheBooks() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(5));
        const QString book = dir.file(QStringLiteral("Ordovan.mdb"));
        const QString folder = backups::folderOf(book);
        const auto named = [&](int daysAgo) {
            return folder +
                   backups::copyFileName(QDateTime(QDate::currentDate().addDays(-daysAgo), QTime(9, 0)));
        };
        const QString good =
            backups::makeCopy(book, QDateTime(QDate::currentDate().addDays(-1), QTime(9, 0)));
        dir.write("Zalohy/" + QFileInfo(named(2)).fileName(), {});
        QVERIFY(Database::writeEmptyDatabase(named(3)));
        {
            Database other;
            other.open(named(3));
            other.exec(QStringLiteral("CREATE TABLE Faktury(Cislo TEXT, Castka INTEGER)"));
        }
        QVERIFY(QFile::copy(good, named(4)));
        {
            Database one;
            one.open(named(4));
            one.exec(QStringLiteral("DROP TABLE FOdeslane"));
        }
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(w.started());
        QTRY_COMPARE_WITH_TIMEOUT(copyNames(dir).size(), 5, 20000); // the day's copy too
        QStringList rows;
        QVERIFY(modal::drive([&] { command(w, "Akce_ObnovitZalohu")->trigger(); },
                             [&](QWidget* window) {
                                 auto* list = ::named<QTreeWidget>(*window, "Lv_Zalohy");
                                 for (int i = 1; i < list->topLevelItemCount(); ++i) {
                                     QTreeWidgetItem* item = list->topLevelItem(i);
                                     rows << item->text(1) + (item->flags() & Qt::ItemIsSelectable
                                                                  ? QStringLiteral(" / selectable")
                                                                  : QString());
                                 }
                                 ::named<QPushButton>(*window, "Tl_Storno")->click();
                             }));
        QCOMPARE(rows, (QStringList{"5 / selectable", "5 / selectable", "soubor nelze přečíst",
                                    "není kopie knihy faktur", "není kopie knihy faktur"}));
        QVERIFY(rec.boxes.isEmpty());
    }

    void restore_data() {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("Ano") << true;
        QTest::newRow("Ne") << false;
    }
    // The chosen copy replaces the book after a question whose default is No;
    // the book as it was is copied first; grid, counter and total follow.
    void restore() {
        QFETCH(bool, confirmed);
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(5));
        const QString book = dir.file(QStringLiteral("Ordovan.mdb"));
        const QDateTime made = QDateTime::currentDateTime().addDays(-1);
        const QString older = backups::makeCopy(book, made);
        {
            Database db;
            db.open(book);
            insertNumbered(db, QStringLiteral("FDosle"), 3, QStringLiteral("N"));
        }
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(w.started());
        QTRY_COMPARE_WITH_TIMEOUT(copyNames(dir).size(), 2, 20000);
        QCOMPARE(statusText(w, "La_Pocitadlo"), QStringLiteral("1 z 8"));
        const QString totalBefore = statusText(w, "La_Celkem");

        rec.answers = {confirmed ? dialogy::Yes : dialogy::No};
        QVERIFY(modal::drive([&] { command(w, "Akce_ObnovitZalohu")->trigger(); },
                             [&](QWidget* window) {
                                 auto* list = window->findChild<QTreeWidget*>("Lv_Zalohy");
                                 QVERIFY(list);
                                 // The book in use, today's copy, yesterday's.
                                 QCOMPARE(list->topLevelItemCount(), 3);
                                 QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Současná kniha"));
                                 QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("8"));
                                 QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("8"));
                                 QCOMPARE(list->topLevelItem(2)->text(1), QStringLiteral("5"));
                                 QCOMPARE(list->topLevelItem(2)->text(3), QStringLiteral("0"));
                                 auto* ok = window->findChild<QPushButton*>("Tl_Ok");
                                 QVERIFY(!ok->isEnabled());
                                 // The book in use cannot be chosen.
                                 list->setCurrentItem(list->topLevelItem(0));
                                 QVERIFY(!ok->isEnabled());
                                 list->setCurrentItem(list->topLevelItem(2));
                                 QVERIFY(ok->isEnabled());
                                 ok->click();
                             }));
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.boxes[0].defaultButton, dialogy::No);
        QVERIFY2(rec.boxes[0].text.contains(made.time().toString(QStringLiteral("HH:mm:ss"))),
                 qPrintable(rec.boxes[0].text));
        if (!confirmed) {
            QCOMPARE(copyNames(dir).size(), 2);
            QCOMPARE(statusText(w, "La_Pocitadlo"), QStringLiteral("1 z 8"));
            return;
        }
        QCOMPARE(statusText(w, "La_Pocitadlo"), QStringLiteral("1 z 5"));
        QCOMPARE(grid(w)->model()->rowCount(), 5);
        QVERIFY(statusText(w, "La_Celkem") != totalBefore);
        QCOMPARE(w.connection().bookTotal(QStringLiteral("FDosle")),
                 std::optional<qint64>(qint64(15) * 10000));
        // The book as it was before is the newest copy now.
        QCOMPARE(copyNames(dir).size(), 3);
        const auto figures = bookcopy::bookFigures(backups::listCopies(backups::folderOf(book)).first().path,
                                                   {QStringLiteral("FDosle")});
        QCOMPARE(figures[0]->count, qint64(8));
        QVERIFY(QFileInfo::exists(older));
        // The book works on: a new record goes in after the restored ones.
        command(w, "Akce_NaKonec")->trigger();
        QCOMPARE(statusText(w, "La_Pocitadlo"), QStringLiteral("5 z 5"));
        QCOMPARE(rec.boxes.size(), 1);
    }
    // "Uložit kopii knihy…": a whole copy of the book where the user chooses,
    // proposed under the name the copies in Zalohy have; an earlier file there
    // is replaced by the newer copy; the book itself, or a folder that does not
    // exist, is refused with the reason and leaves everything as it was.
    void saveCopyToAChosenFile() {
        TestFolder dir;
        TestFolder usb;
        prepareProgramFolder(dir, numberedRecords(5));
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(w.started());
        QTRY_COMPARE_WITH_TIMEOUT(copyNames(dir).size(), 1, 20000);
        QVERIFY(command(w, "Akce_UlozitKopii")->isEnabled());
        QStringList proposed;
        QString target;
        w.setCopyDialogs(
            [&](QWidget*, const QString& p) {
                proposed << p;
                return target;
            },
            {});
        const auto count = [](const QString& file) {
            return bookcopy::bookFigures(file, {QStringLiteral("FDosle")})[0]->count;
        };

        // Storno in the dialog: nothing written, nothing said.
        command(w, "Akce_UlozitKopii")->trigger();
        QCOMPARE(proposed.size(), 1);
        QCOMPARE(QFileInfo(proposed[0]).absolutePath(), QDir::homePath());
        QVERIFY2(backups::madeAt(QFileInfo(proposed[0]).fileName()).isValid(), qPrintable(proposed[0]));
        QVERIFY(rec.boxes.isEmpty());

        target = usb.file("kopie.mdb");
        command(w, "Akce_UlozitKopii")->trigger();
        QCOMPARE(count(target), qint64(5));
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.boxes[0].caption, QStringLiteral("Uložit kopii knihy"));
        QVERIFY2(rec.boxes[0].text.contains(QDir::toNativeSeparators(target)) &&
                     rec.boxes[0].text.contains("Došlé faktury: počet záznamů 5"),
                 qPrintable(rec.boxes[0].text));

        // The same file again after a change: the earlier copy gives way to the new one.
        RecordSet& rs = w.records();
        QVERIFY(rs.append());
        rs.setValue(Field::Cislo, QStringLiteral("N6"));
        QVERIFY(rs.post());
        command(w, "Akce_UlozitKopii")->trigger();
        // Proposed in the folder chosen last.
        QCOMPARE(QFileInfo(proposed.last()).absolutePath(), QFileInfo(target).absolutePath());
        QCOMPARE(count(target), qint64(6));
        QCOMPARE(rec.boxes.size(), 2);
        QVERIFY(QDir(usb.path()).entryList(QDir::Files | QDir::Hidden) == QStringList{"kopie.mdb"});

        // Refused: the book itself, a folder that is not there.
        for (const QString& bad : {dir.file("Ordovan.mdb"), usb.file("chybi/kopie.mdb")}) {
            target = bad;
            command(w, "Akce_UlozitKopii")->trigger();
            QCOMPARE(rec.boxes.last().icon, dialogy::Icon::Error);
            QVERIFY2(rec.boxes.last().text.startsWith("Kopii knihy se nepodařilo uložit do souboru „" +
                                                      QDir::toNativeSeparators(bad) + "“: "),
                     qPrintable(rec.boxes.last().text));
        }
        QCOMPARE(rec.boxes.size(), 4);
        QCOMPARE(count(dir.file("Ordovan.mdb")), qint64(6));
        QCOMPARE(statusText(w, "La_Pocitadlo"), QStringLiteral("6 z 6"));
    }

    // "Obnovit ze zálohy…" takes a copy kept elsewhere too: "Jiný soubor…"
    // lists it with its figures, chosen; a file that is no book, or the book
    // itself, is refused with a message and not listed. The same question as
    // for a copy in Zalohy follows, naming the file; the book as it was is
    // copied into Zalohy first.
    void restoreFromAChosenFile() {
        TestFolder dir;
        TestFolder usb;
        prepareProgramFolder(dir, numberedRecords(5));
        const QString book = dir.file(QStringLiteral("Ordovan.mdb"));
        const QString copy = usb.file("z-flashky.mdb");
        QVERIFY(backups::saveCopyAs(book, copy));
        {
            Database db;
            db.open(book);
            insertNumbered(db, QStringLiteral("FDosle"), 3, QStringLiteral("N"));
        }
        usb.write("poznamky.txt", "nic\n");
        MessageRecorder rec;
        THlavni w(dir.path());
        QVERIFY(w.started());
        QTRY_COMPARE_WITH_TIMEOUT(copyNames(dir).size(), 1, 20000);
        QStringList chosen = {usb.file("poznamky.txt"), book, copy};
        QStringList folders;
        w.setCopyDialogs({}, [&](QWidget*, const QString& folder) {
            folders << folder;
            return chosen.takeFirst();
        });
        QVERIFY(modal::drive(
            [&] { command(w, "Akce_ObnovitZalohu")->trigger(); },
            [&](QWidget* window) {
                auto* list = named<QTreeWidget>(*window, "Lv_Zalohy");
                auto* other = named<QPushButton>(*window, "Tl_JinySoubor");
                auto* ok = named<QPushButton>(*window, "Tl_Ok");
                QCOMPARE(list->topLevelItemCount(), 2);
                other->click();
                QCOMPARE(rec.lastText(), "Soubor „" + QDir::toNativeSeparators(usb.file("poznamky.txt")) +
                                             "“ není kopie knihy faktur, nebo je poškozený. "
                                             "Vyberte jiný soubor.");
                other->click();
                QVERIFY2(rec.lastText().contains("je kniha, se kterou program právě pracuje"),
                         qPrintable(rec.lastText()));
                QCOMPARE(list->topLevelItemCount(), 2);
                QVERIFY(!ok->isEnabled());
                other->click();
                QCOMPARE(rec.boxes.size(), 2);
                QCOMPARE(list->topLevelItemCount(), 3);
                QTreeWidgetItem* row = list->topLevelItem(1);
                QCOMPARE(row->text(0), QStringLiteral("Soubor „z-flashky.mdb“"));
                QCOMPARE(row->text(1), QStringLiteral("5"));
                QVERIFY(row->isSelected() && ok->isEnabled());
                rec.answers = {dialogy::Yes};
                ok->click();
            }));
        // The dialog opened in the home folder, then where the last file was chosen.
        QCOMPARE(folders, (QStringList{QDir::homePath(), usb.path().chopped(1), dir.path().chopped(1)}));
        QCOMPARE(rec.boxes.size(), 3);
        QCOMPARE(rec.boxes[2].defaultButton, dialogy::No);
        QVERIFY2(rec.boxes[2].text.startsWith("Opravdu chcete knihu faktur nahradit zálohou „" +
                                              QDir::toNativeSeparators(copy) + "“ z "),
                 qPrintable(rec.boxes[2].text));
        QCOMPARE(statusText(w, "La_Pocitadlo"), QStringLiteral("1 z 5"));
        // The book as it was is a copy in Zalohy; the file chosen is as it was.
        QCOMPARE(copyNames(dir).size(), 2);
        QCOMPARE(bookcopy::bookFigures(backups::listCopies(backups::folderOf(book)).first().path,
                                       {QStringLiteral("FDosle")})[0]
                     ->count,
                 qint64(8));
        QCOMPARE(bookcopy::bookFigures(copy, {QStringLiteral("FDosle")})[0]->count, qint64(5));
    }
};

QTEST_MAIN(TestZaloha)
#include "tst_zaloha.moc"
