// A limit on the size of the files the program may write (ulimit -f): the
// program runs as a child process under the limit, with a book larger than
// it. The day's copy at start, an export and the store of one typed record
// each fail with their Czech message, the typed record stays in the editing
// window, and the program ends as usual; nothing kills it.
//
// The child is this executable itself, started with --child <folder>: it runs
// the program's application object and main window and writes each message
// box to its standard output, one line each ("box<TAB>caption<TAB>text").

#include "app/Hlavni.h"
#include "app/OrdovanApplication.h"
#include "backup/BookBackups.h"
#include "base/Dialogy.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "editing/DBEdit.h"
#include "editing/Editace_f.h"
#include "export/ExportCommand.h"
#include "support/BookFile.h"
#include "support/MainWindowParts.h"

#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The limit, below the book and below its export.
constexpr rlim_t kLimit = 128 * 1024;
constexpr int kRecords = 4000;

void say(const QString& line) {
    const QByteArray text = line.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

QString oneLine(QString text) {
    return text.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ');
}

class PrintingPresenter : public dialogy::MessagePresenter {
public:
    dialogy::Button present(const dialogy::MessageRequest& request) override {
        say(QStringLiteral("box\t") + oneLine(request.caption) + u'\t' + oneLine(request.text));
        ++shown;
        return request.defaultButton;
    }
    int shown = 0;
};

// The program under the limit: start (the day's copy), export, one record.
int child(int argc, char** argv) {
    OrdovanApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    PrintingPresenter boxes;
    dialogy::setMessagePresenter(&boxes);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    THlavni w(folder);
    if (!w.started())
        return 2;
    w.show();
    // The day's copy runs on a thread of its own and says when it fails.
    QElapsedTimer clock;
    clock.start();
    while (boxes.shown == 0 && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    say(QStringLiteral("started"));

    w.setSaveDialog([&](QWidget*, const QString&, int) -> std::optional<exportcommand::SaveChoice> {
        return exportcommand::SaveChoice{folder + QStringLiteral("kniha"), 1};
    });
    command(w, "Akce_Export")->trigger();
    say(QStringLiteral("exported"));

    w.records().append();
    TEditace e(w.editaceHost(), &w);
    e.show();
    e.DB_Cislo->setFocus();
    QTest::keyClicks(e.DB_Cislo, QStringLiteral("F-NOVA"));
    QTest::mouseClick(e.Tl_Ok, Qt::LeftButton);
    say(QStringLiteral("stored\t%1\t%2\t%3")
            .arg(e.isVisible() ? "open" : "closed",
                 w.records().state() == DataSetState::Insert ? "insert" : "other", e.DB_Cislo->text()));
    w.records().cancel();
    return 0;
}

} // namespace

class TestFileSizeLimit : public QObject {
    Q_OBJECT
private slots:
    void writesPastTheLimitFailInCzech() {
        TestFolder dir;
        prepareProgramFolder(dir, numberedRecords(kRecords));
        const QString book = dir.file(QStringLiteral("Ordovan.mdb"));
        QVERIFY(QFileInfo(book).size() > qint64(kLimit));

        QProcess program;
        program.setProgram(QCoreApplication::applicationFilePath());
        program.setArguments({QStringLiteral("--child"), dir.path()});
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setChildProcessModifier([] {
            const rlimit limit{kLimit, kLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        program.start();
        QVERIFY(program.waitForFinished(90000));
        const QStringList lines =
            QString::fromUtf8(program.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        const QString said = lines.join(u'\n');
        QVERIFY2(
            program.exitStatus() == QProcess::NormalExit,
            qPrintable(QStringLiteral("killed by signal %1 after:\n%2").arg(program.exitCode()).arg(said)));
        QCOMPARE(program.exitCode(), 0);

        const QStringList expected{
            QStringLiteral(
                "box\tZáloha knihy\tZálohu knihy se nepodařilo uložit do složky „%1“: chyba disku.")
                .arg(QDir::toNativeSeparators(QDir::cleanPath(backups::folderOf(book)))),
            QStringLiteral("started"),
            QStringLiteral("box\tOrdovan\tSoubor \"%1\" nelze zapsat: soubor je pro tento disk příliš velký. "
                           "Export nebyl dokončen; dřívější soubor tohoto jména zůstal beze změny.")
                .arg(QDir::toNativeSeparators(dir.file(QStringLiteral("kniha.txt")))),
            QStringLiteral("exported"),
            QStringLiteral("box\tOrdovan\tSoubor knihy se nepodařilo přečíst nebo zapsat (chyba disku)."),
            QStringLiteral("stored\topen\tinsert\tF-NOVA"),
        };
        QCOMPARE(said, expected.join(u'\n'));

        // The book is whole and as it was; no part of the export was left.
        Database db;
        db.open(book);
        QCOMPARE(db.bookCount(QStringLiteral("FDosle")), qint64(kRecords));
        QVERIFY(!QFileInfo::exists(dir.file(QStringLiteral("kniha.txt"))));
        QCOMPARE(backups::listCopies(backups::folderOf(book)).size(), 0);
    }
};

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    QApplication app(argc, argv);
    TestFileSizeLimit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filesizelimit.moc"
