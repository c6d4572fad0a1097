// The About window's rows, colours and link, its closing, and the help commands.

#include "base/Dialogy.h"
#include "dialogs/AboutDialog.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestFolder.h"

#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

struct ShellCall {
    QString file;
    QString parameters;
};

// Records the shell's "open" requests instead of starting a browser.
class ShellRecorder {
public:
    ShellRecorder() {
        previous_ = dialogy::setShellHandler([this](const QString& f, const QString& p) {
            calls.append({f, p});
            return true;
        });
    }
    ~ShellRecorder() { dialogy::setShellHandler(previous_); }
    QList<ShellCall> calls;

private:
    dialogy::ShellHandler previous_;
};

// A web site for the window's link; the reserved .test domain leads nowhere.
const QString kSite = QStringLiteral("https://www.ordovan.test/");

std::unique_ptr<QDialog> makeWindow(const QString& moduleVersion = QStringLiteral("1.0"),
                                    const QString& homePage = kSite) {
    return std::unique_ptr<QDialog>(createAboutDialog(true, QColor(120, 145, 177), QStringLiteral("1.0"),
                                                      QStringLiteral("2016-06-19"), moduleVersion,
                                                      QStringLiteral("MIT"), nullptr, homePage));
}

QLabel* labelOf(QDialog* w, const QString& name) {
    return w->findChild<QLabel*>(name);
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Ordovan")); }

    void window() {
        auto w = makeWindow();
        QCOMPARE(w->windowTitle(), QStringLiteral("O programu Ordovan"));
        QCOMPARE(w->size(), QSize(480, 232));
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(w->autoFillBackground());
        QCOMPARE(w->palette().color(QPalette::Window), QColor(Qt::white));
        std::unique_ptr<QDialog> plain(createAboutDialog(false, Qt::red, "", "", "", ""));
        QCOMPARE(plain->windowTitle(), QStringLiteral("O programu"));
    }

    void rows_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("top");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("value");
        QTest::newRow("1") << 1 << 24 << "Verze programu:"
                           << "1.0     2016-06-19";
        QTest::newRow("2") << 2 << 48 << "Verze tiskového modulu:"
                           << "PM01  1.0";
        QTest::newRow("3") << 3 << 72 << "Licence:"
                           << "MIT";
        QTest::newRow("4") << 4 << 96 << "Vývoj:"
                           << "Projekt Ordovan";
        QTest::newRow("5") << 5 << 120 << "Nápověda:"
                           << "klávesa F1 v hlavním okně";
        QTest::newRow("6") << 6 << 144 << "Poděkování:"
                           << "Qt 6 a SQLite 3";
        QTest::newRow("7") << 7 << 168 << "Domovská stránka:"
                           << "www.ordovan.test";
    }
    void rows() {
        QFETCH(int, row);
        QFETCH(int, top);
        auto w = makeWindow();
        QLabel* caption = labelOf(w.get(), QStringLiteral("La_Popis%1").arg(row));
        QLabel* value = labelOf(w.get(), QStringLiteral("La_Hodnota%1").arg(row));
        QVERIFY(caption && value);
        QTEST(caption->text(), "caption");
        QTEST(value->text(), "value");
        QCOMPARE(caption->pos(), QPoint(56, top));
        QCOMPARE(value->pos(), QPoint(216, top));
        QVERIFY(caption->font().bold());
        QCOMPARE(caption->palette().color(QPalette::WindowText), QColor(120, 145, 177));
        QVERIFY(!value->font().bold());
        QVERIFY(caption->geometry().right() < 216); // the caption does not run into its value
        QVERIFY(value->geometry().right() < 480);
    }

    // A build that names no web site shows no link row at all.
    void withoutHomePage() {
        auto w = makeWindow(QStringLiteral("1.0"), QString());
        QVERIFY(!labelOf(w.get(), "La_Popis7"));
        QVERIFY(!labelOf(w.get(), "La_Hodnota7"));
        QVERIFY(labelOf(w.get(), "La_Hodnota6"));
    }

    void siteAddress_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("site");
        QTest::newRow("https with a slash") << "https://www.ordovan.test/"
                                            << "www.ordovan.test";
        QTest::newRow("http") << "http://ordovan.test"
                              << "ordovan.test";
        QTest::newRow("no scheme") << "ordovan.test/"
                                   << "ordovan.test";
        QTest::newRow("a path") << "https://ordovan.test/cs/"
                                << "ordovan.test/cs";
    }
    void siteAddress() {
        QFETCH(QString, address);
        QTEST(about::siteAddress(address), "site");
    }

    void moduleVersionMissing() {
        auto w = makeWindow(QString());
        QCOMPARE(labelOf(w.get(), "La_Hodnota2")->text(), QStringLiteral("PM01  "));
    }

    void link() {
        auto w = makeWindow();
        QLabel* link = labelOf(w.get(), "La_Hodnota7");
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(128, 0, 0));
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(link->font().underline());
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(link, &enter);
        QVERIFY(!link->font().underline());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(link, &leave);
        QVERIFY(link->font().underline());

        ShellRecorder shell;
        w->show();
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(shell.calls.size(), 1);
        QCOMPARE(shell.calls[0].file, QStringLiteral("\"https://www.ordovan.test/\""));
        QCOMPARE(shell.calls[0].parameters, QString());
        QVERIFY(w->isVisible()); // the window stays open
    }

    void closing_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Ok") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close box") << 2;
    }
    void closing() {
        QFETCH(int, how);
        auto w = makeWindow();
        auto* ok = w->findChild<QPushButton*>("Tl_Ok");
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("Ok"));
        QCOMPARE(ok->geometry(), QRect(376, 196, 75, 25));
        int result = -1;
        QVERIFY(modal::drive([&] { result = w->exec(); },
                             [&](QWidget* window) {
                                 if (how == 0)
                                     QTest::mouseClick(ok, Qt::LeftButton);
                                 else if (how == 1)
                                     QTest::keyClick(window, Qt::Key_Escape);
                                 else
                                     window->close();
                             }));
        QCOMPARE(result, int(QDialog::Rejected));
    }

    // The program's and the print module's version is the project's (1.0.0, not 1.0); the date is
    // the day the program was built: no later than this test program, at most a day earlier (a
    // build across midnight), or the day SOURCE_DATE_EPOCH names for a reproducible build.
    void versionAndBuildDate() {
        QVERIFY(!qEnvironmentVariable("ORDOVAN_PROJECT_VERSION").isEmpty());
        QCOMPARE(ExeVersionText(), qEnvironmentVariable("ORDOVAN_PROJECT_VERSION"));
        const QDate built = QDate::fromString(about::releaseDate(), Qt::ISODate);
        QVERIFY2(built.isValid(), qPrintable(about::releaseDate()));
        const QDate linked = QFileInfo(QCoreApplication::applicationFilePath()).lastModified().toUTC().date();
        if (qEnvironmentVariableIsSet("SOURCE_DATE_EPOCH"))
            QVERIFY(built <= linked);
        else
            QVERIFY2(built == linked || built == linked.addDays(-1), qPrintable(about::releaseDate()));
    }

    // Without the print module the version question is reported first and the
    // window opens all the same, with PM01 and nothing more.
    void aboutCommand_data() {
        QTest::addColumn<bool>("withModule");
        QTest::addColumn<QString>("row2");
        QTest::newRow("module present") << true << QStringLiteral("PM01  ") + ExeVersionText();
        QTest::newRow("module missing") << false << QStringLiteral("PM01  ");
    }
    void aboutCommand() {
        QFETCH(bool, withModule);
        TestFolder folder;
        if (withModule)
            QVERIFY(
                QFile::copy(qEnvironmentVariable("ORDOVAN_BIN_DIR") + "/PM01.so", folder.file("PM01.so")));
        MessageRecorder rec;
        QString row1;
        QString row2;
        QString book;
        int boxesBefore = -1;
        QVERIFY(modal::drive(
            [&] { ShowAboutWindow(folder.path(), "/home/jana/.local/share/Ordovan/Ordovan.mdb"); },
            [&](QDialog* w) {
                row1 = labelOf(w, "La_Hodnota1")->text();
                row2 = labelOf(w, "La_Hodnota2")->text();
                book = labelOf(w, "La_Kniha")->text();
                boxesBefore = rec.boxes.size();
                w->reject();
            }));
        QCOMPARE(row1, QString(qEnvironmentVariable("ORDOVAN_PROJECT_VERSION") + QStringLiteral("     ") +
                               about::releaseDate()));
        QTEST(row2, "row2");
        QCOMPARE(book, QStringLiteral("Kniha: /home/jana/.local/share/Ordovan/Ordovan.mdb"));
        QCOMPARE(boxesBefore, withModule ? 0 : 1);
        if (!withModule)
            QCOMPARE(rec.boxes[0].text, QStringLiteral("Nelze načíst DLL!"));
    }

    // A path too long for the line keeps its start and its file name.
    void bookLine() {
        auto w = makeWindow();
        const QString deep = "/home/jana/" + QString("slozka/").repeated(30) + "Ordovan.mdb";
        addBookLine(w.get(), deep);
        QLabel* line = labelOf(w.get(), "La_Kniha");
        QVERIFY(line);
        QCOMPARE(line->toolTip(), "Kniha: " + deep);
        QVERIFY(line->text().startsWith("Kniha: /home/jana/"));
        QVERIFY(line->text().endsWith("Ordovan.mdb"));
        QVERIFY(line->text().contains(QChar(0x2026)));
        QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->width());
        QVERIFY(line->geometry().right() < w->findChild<QPushButton*>("Tl_Ok")->geometry().left());

        // The user's data folder is written from ~ and fits whole.
        auto other = makeWindow();
        const QString data = QDir::homePath() + "/.local/share/Ordovan/Ordovan.mdb";
        addBookLine(other.get(), data);
        line = labelOf(other.get(), "La_Kniha");
        QCOMPARE(line->text(), QStringLiteral("Kniha: ~/.local/share/Ordovan/Ordovan.mdb"));
        QCOMPARE(line->toolTip(), "Kniha: " + data);
    }

    // The home-page command opens the site the build names, and nothing without one.
    void homePageCommand() {
        ShellRecorder shell;
        OpenHomePage(QString());
        QCOMPARE(shell.calls.size(), 0);
        OpenHomePage(kSite);
        QCOMPARE(shell.calls.size(), 1);
        QCOMPARE(shell.calls[0].file, QStringLiteral("\"https://www.ordovan.test/\""));
        QCOMPARE(shell.calls[0].parameters, QString());
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
