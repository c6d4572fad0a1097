// The book's copies: which are kept, making one beside a live book, failing
// without touching the book, putting one back, and the copy on its own thread.

#include "backup/BookBackups.h"
#include "db/BookCopy.h"
#include "support/BookFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {

QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// "2026-12-15 08:00" (the hour optional).
QDateTime at(const QString& text) {
    const QDateTime t = QDateTime::fromString(text, text.size() > 10 ? "yyyy-MM-dd HH:mm" : "yyyy-MM-dd");
    Q_ASSERT(t.isValid());
    return t;
}

QList<backups::Copy> copiesAt(const QStringList& times) {
    QList<backups::Copy> copies;
    for (const QString& t : times)
        copies.append({QStringLiteral("/z/") + backups::copyFileName(at(t)), at(t)});
    return copies;
}

QStringList namesOf(const QList<backups::Copy>& copies) {
    QStringList names;
    for (const backups::Copy& c : copies)
        names.append(c.made.toString("yyyy-MM-dd HH:mm"));
    names.sort();
    return names;
}

QList<std::optional<bookcopy::BookFigures>> figuresOf(const QString& path) {
    return bookcopy::bookFigures(path, {QStringLiteral("FDosle"), QStringLiteral("FOdeslane")});
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void init() {
        dir_ = std::make_unique<TestFolder>();
        book_ = dir_->file(QStringLiteral("Ordovan.mdb"));
        Database db;
        makeBookFile(db, book_);
        insertNumbered(db, QStringLiteral("FDosle"), 300);
        insertNumbered(db, QStringLiteral("FOdeslane"), 7, QStringLiteral("O"));
    }

    void keepingRule_data() {
        QTest::addColumn<QString>("today");
        QTest::addColumn<QStringList>("copies");
        QTest::addColumn<QStringList>("removed");

        QTest::newRow("nothing to remove")
            << "2026-12-15" << QStringList{"2026-12-15 08:00", "2026-12-14 08:00"} << QStringList{};
        // Seven days: today and the six before it, every copy of them.
        QTest::newRow("several a day within the week")
            << "2026-12-15"
            << QStringList{"2026-12-15 08:00", "2026-12-15 09:00", "2026-12-15 17:00", "2026-12-09 07:00",
                           "2026-12-09 18:00"}
            << QStringList{};
        // Older days keep only their newest copy.
        QTest::newRow("older day keeps its newest")
            << "2026-12-15" << QStringList{"2026-12-08 07:00", "2026-12-08 18:00", "2026-12-15 08:00"}
            << QStringList{"2026-12-08 07:00"};
        // Ten latest days with a copy, however far apart; the eleventh goes.
        QTest::newRow("ten daily copies")
            << "2026-12-15"
            << QStringList{"2026-12-15 08:00", "2026-11-30 08:00", "2026-11-20 08:00", "2026-11-10 08:00",
                           "2026-10-31 08:00", "2026-10-20 08:00", "2026-10-10 08:00", "2026-09-30 08:00",
                           "2026-09-20 08:00", "2026-09-10 08:00", "2026-08-31 08:00", "2026-08-20 08:00"}
            << QStringList{"2026-08-20 08:00", "2026-08-31 08:00"};
        // Within the week copies are kept even beyond ten days' worth.
        QStringList daily;
        for (int d = 0; d < 14; ++d)
            daily << at("2026-12-15 08:00").addDays(-d).toString("yyyy-MM-dd HH:mm");
        QTest::newRow("fourteen days in a row")
            << "2026-12-15" << daily
            << QStringList{"2026-12-02 08:00", "2026-12-03 08:00", "2026-12-04 08:00", "2026-12-05 08:00"};
        QTest::newRow("week boundary")
            << "2026-12-15"
            << QStringList{"2026-12-09 00:00", "2026-12-09 01:00", "2026-12-08 22:00", "2026-12-08 23:00"}
            << QStringList{"2026-12-08 22:00"};
        // A clock set back: copies dated after today stay.
        QTest::newRow("dated after today")
            << "2026-12-15" << QStringList{"2026-12-20 08:00", "2026-12-20 09:00"} << QStringList{};
        QTest::newRow("empty folder") << "2026-12-15" << QStringList{} << QStringList{};
    }
    void keepingRule() {
        QFETCH(QString, today);
        QFETCH(QStringList, copies);
        QFETCH(QStringList, removed);
        removed.sort();
        QCOMPARE(namesOf(backups::copiesToRemove(copiesAt(copies), at(today).date())), removed);
    }

    void namesAndDailyDue() {
        const QDateTime made = at("2026-12-15 14:30").addSecs(5);
        QCOMPARE(backups::copyFileName(made), QStringLiteral("Ordovan_2026-12-15_14-30-05.mdb"));
        QCOMPARE(backups::madeAt(QStringLiteral("Ordovan_2026-12-15_14-30-05.mdb")), made);
        QCOMPARE(backups::madeAt(QStringLiteral("Ordovan_2026-12-15_14-30-05_3.mdb")), made);
        for (const char* other : {"Ordovan.mdb", "Ordovan_2026-13-15_14-30-05.mdb", "kopie.mdb",
                                  "Ordovan_2026-12-15_14-30-05.mdb.tmp", ".Ordovan_2026-12-15_14-30-05.mdb"})
            QVERIFY2(!backups::madeAt(QString::fromLatin1(other)).isValid(), other);

        QVERIFY(backups::dailyCopyDue({}, at("2026-12-15").date()));
        QVERIFY(backups::dailyCopyDue(copiesAt({"2026-12-14 23:59"}), at("2026-12-15").date()));
        QVERIFY(!backups::dailyCopyDue(copiesAt({"2026-12-14 23:59", "2026-12-15 00:01"}),
                                       at("2026-12-15").date()));
    }

    // A copy of a book another connection has open and has just written to
    // holds every stored record; old copies go by the rule, other files stay.
    void copyOfALiveBook() {
        Database live;
        live.open(book_);
        insertNumbered(live, QStringLiteral("FDosle"), 5, QStringLiteral("N"));
        const QString folder = backups::folderOf(book_);
        QDir().mkpath(folder);
        const QString old = folder + backups::copyFileName(at("2026-01-02 10:00"));
        const QString stranger = folder + QStringLiteral("moje.mdb");
        for (const QString& f : {old, stranger})
            QVERIFY(QFile::copy(book_, f));
        for (int d = 1; d <= 10; ++d)
            QVERIFY(QFile::copy(book_, folder + backups::copyFileName(at("2026-12-15 08:00").addDays(-d))));

        const QByteArray before = fileHash(book_);
        int slices = 0;
        const QString copy = backups::makeCopy(book_, at("2026-12-15 08:00"), [&](qint64 done, qint64 total) {
            ++slices;
            return done <= total;
        });
        QCOMPARE(copy, folder + QStringLiteral("Ordovan_2026-12-15_08-00-00.mdb"));
        QVERIFY(slices > 0);
        QCOMPARE(fileHash(book_), before);
        const auto figures = figuresOf(copy);
        QCOMPARE(figures[0]->count, qint64(305));
        QCOMPARE(std::optional<qint64>(figures[0]->total), live.bookTotal(QStringLiteral("FDosle")));
        QCOMPARE(figures[1]->count, qint64(7));
        // Eleven days have a copy now: the oldest two go, the tenth stays.
        QVERIFY(!QFileInfo::exists(old));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("Ordovan_2026-12-05_08-00-00.mdb")));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("Ordovan_2026-12-06_08-00-00.mdb")));
        QVERIFY(QFileInfo::exists(stranger));
        QCOMPARE(backups::listCopies(folder).size(), 10);
        QCOMPARE(backups::listCopies(folder).first().path, copy);

        // A second copy in the same second gets a name of its own.
        const QString second = backups::makeCopy(book_, at("2026-12-15 08:00"));
        QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("Ordovan_2026-12-15_08-00-00_2.mdb"));
        // No temporary file is left beside them.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(".tmp").size(), 0);
    }

    // A copy that cannot be written says why in one sentence, leaves nothing
    // behind and does not touch the book.
    void failedCopies() {
        const QByteArray before = fileHash(book_);
        // The folder cannot be made: a file has its name.
        dir_->write(QStringLiteral("Zalohy"), "x");
        try {
            backups::makeCopy(book_, at("2026-12-15 08:00"));
            QFAIL("a copy was made without its folder");
        } catch (const backups::BackupError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Zálohu knihy se nepodařilo uložit do složky")),
                     qPrintable(e.message()));
            QVERIFY2(e.message().endsWith(QStringLiteral("složku nelze založit.")), qPrintable(e.message()));
        }
        QCOMPARE(fileHash(book_), before);
    }

    // A full disk: the folder on a small file system of its own.
    void fullDisk() {
        const QString folder = backups::folderOf(book_);
        QDir().mkpath(folder);
        if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=64k", "tmpfs", folder}) !=
            0)
            QSKIP("no small file system can be mounted here");
        const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {folder}); });
        const QByteArray before = fileHash(book_);
        QVERIFY(QFileInfo(book_).size() > 64 * 1024);
        try {
            backups::makeCopy(book_, at("2026-12-15 08:00"));
            QFAIL("a copy was made on a full disk");
        } catch (const backups::BackupError& e) {
            QVERIFY2(e.message().endsWith(QStringLiteral("na disku není dost místa.")),
                     qPrintable(e.message()));
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(fileHash(book_), before);
    }

    void restore() {
        const QString copy = backups::makeCopy(book_, at("2026-12-15 08:00"));
        {
            Database db;
            db.open(book_);
            insertNumbered(db, QStringLiteral("FOdeslane"), 20, QStringLiteral("P"));
            db.exec(QStringLiteral("DELETE FROM FDosle WHERE Id > 100"));
        }
        backups::restoreCopy(copy, book_);
        const auto figures = figuresOf(book_);
        QCOMPARE(figures[0]->count, qint64(300));
        QCOMPARE(figures[1]->count, qint64(7));
        Database db;
        db.open(book_);
        QCOMPARE(db.bookTotal(QStringLiteral("FDosle")),
                 std::optional<qint64>(qint64(300 * 301 / 2) * 10000));
        QCOMPARE(db.bookCount(QStringLiteral("FDosle")), qint64(300));
    }

    // A damaged copy is refused before the book is touched.
    void restoreRefusesADamagedCopy() {
        const QString copy = backups::makeCopy(book_, at("2026-12-15 08:00"));
        {
            QFile f(copy);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const qint64 size = f.size();
            for (qint64 at = 4096; at + 4096 <= size; at += 8192) {
                f.seek(at + 100);
                f.write(QByteArray(3000, '\x5a'));
            }
        }
        const QByteArray before = fileHash(book_);
        try {
            backups::restoreCopy(copy, book_);
            QFAIL("a damaged copy was put back");
        } catch (const backups::BackupError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("Kniha zůstala beze změny")),
                     qPrintable(e.message()));
        }
        QCOMPARE(fileHash(book_), before);
    }

    // What is no whole copy of both books is refused before the book is
    // touched: a file with a copy's name may be anything.
    void restoreRefusesWhatIsNoCopy_data() {
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("reason");
        const QString noCopy = QStringLiteral("soubor není kopie knihy faktur");
        const QString damaged = QStringLiteral("soubor je poškozený");
        QTest::newRow("an empty file") << "empty" << damaged;
        QTest::newRow("another program's database") << "other" << noCopy;
        QTest::newRow("one book only") << "oneBook" << noCopy;
        QTest::newRow("a book without a column") << "column" << noCopy;
        QTest::newRow("an index that disagrees with its table") << "index" << damaged;
    }
    void restoreRefusesWhatIsNoCopy() {
        QFETCH(QString, copy);
        QFETCH(QString, reason);
        const QString path = backups::folderOf(book_) + backups::copyFileName(at("2026-12-15 08:00"));
        if (copy == "empty" || copy == "other") {
            QVERIFY(QDir().mkpath(backups::folderOf(book_)));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            if (copy == "other") {
                QVERIFY(Database::writeEmptyDatabase(path));
                Database db;
                db.open(path);
                db.exec(QStringLiteral("CREATE TABLE Faktury(Cislo TEXT, Castka INTEGER); "
                                       "INSERT INTO Faktury VALUES ('A1', 100)"));
            }
        } else {
            QCOMPARE(backups::makeCopy(book_, at("2026-12-15 08:00")), path);
            Database db;
            db.open(path);
            if (copy == "oneBook")
                db.exec(QStringLiteral("DROP TABLE FOdeslane"));
            else if (copy == "column")
                db.exec(QStringLiteral("ALTER TABLE FDosle RENAME COLUMN Poznamka TO Pozn"));
            else
                // The number index is told it holds another column: its entries
                // no longer agree with the rows, which only the whole check sees.
                db.exec(
                    QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                                   "replace(sql, '(Cislo', '(Poznamka') WHERE name = 'FDosle_CisloKlic'"));
        }
        const QByteArray before = fileHash(book_);
        try {
            backups::restoreCopy(path, book_);
            QFAIL("what is no copy was put back");
        } catch (const backups::BackupError& e) {
            QCOMPARE(e.message(), "Zálohu se nepodařilo obnovit: " + reason + ". Kniha zůstala beze změny.");
        }
        QCOMPARE(fileHash(book_), before);
    }

    void jobOnItsOwnThread() {
        backups::BackupJob job(book_, at("2026-12-15 08:00"));
        QSignalSpy done(&job, &backups::BackupJob::finished);
        QSignalSpy progress(&job, &backups::BackupJob::progress);
        job.start();
        QVERIFY(done.wait(20000));
        QCOMPARE(done.first().at(1).toString(), QString());
        const QString copy = done.first().at(0).toString();
        QVERIFY(QFileInfo(copy).isFile());
        QVERIFY(progress.size() >= 1);
        QCOMPARE(progress.last().at(0).toLongLong(), progress.last().at(1).toLongLong());
        QCOMPARE(figuresOf(copy)[0]->count, qint64(300));

        // A failure comes as the message, never as an exception on the thread.
        QVERIFY(QFile::remove(copy) && QDir().rmdir(backups::folderOf(book_)));
        dir_->write(QStringLiteral("Zalohy"), "x");
        backups::BackupJob failing(book_, at("2026-12-15 09:00"));
        QSignalSpy failed(&failing, &backups::BackupJob::finished);
        failing.start();
        QVERIFY(failed.wait(20000));
        QVERIFY(failed.first().at(0).toString().isEmpty());
        QVERIFY(failed.first().at(1).toString().contains(QStringLiteral("složku nelze založit")));
    }

    // Leaving the job while it copies stops the copy and leaves no file.
    void cancelledJob() {
        {
            backups::BackupJob job(book_, at("2026-12-15 08:00"));
            job.cancel();
            job.start();
        }
        QCOMPARE(QDir(backups::folderOf(book_)).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

private:
    std::unique_ptr<TestFolder> dir_;
    QString book_;
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
