// The user's guide: its pages hold together in the program folder, the help
// window shows them with their contents and links, and F1 opens it.

#include "app/Hlavni.h"
#include "base/Dialogy.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/HelpWindow.h"
#include "support/MainWindowParts.h"
#include "support/MessageRecorder.h"
#include "support/TestFolder.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>

namespace {

QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeText(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toUtf8());
}

// Copies the guide the build put beside the program into a program folder.
bool copyGuide(const QString& programDir) {
    const QString bin = qEnvironmentVariable("ORDOVAN_BIN_DIR") + u'/';
    for (const QString& sub : {QStringLiteral("napoveda"), QStringLiteral("images")}) {
        QDir().mkpath(programDir + sub);
        const QDir from(bin + sub);
        if (from.isEmpty())
            return false;
        for (const QString& name : from.entryList(QDir::Files))
            if (!QFile::copy(from.filePath(name), programDir + sub + u'/' + name))
                return false;
    }
    return true;
}

// Records the shell's "open" requests instead of starting a browser.
class ShellRecorder {
public:
    ShellRecorder() {
        previous_ = dialogy::setShellHandler([this](const QString& f, const QString&) {
            calls.append(f);
            return true;
        });
    }
    ~ShellRecorder() { dialogy::setShellHandler(previous_); }
    QStringList calls;

private:
    dialogy::ShellHandler previous_;
};

// A small guide: a start page listing two pages, one with a wide picture, a
// link to a section of the other and a web address.
void writeSmallGuide(const TestFolder& folder) {
    const QString page =
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                       "<body>%2</body></html>");
    writeText(folder.file("napoveda/index.html"),
              page.arg("Nápověda", "<h1>Nápověda</h1><h2 id=\"obsah\">Obsah</h2><ol>"
                                   "<li><a href=\"a.html\">Stránka A</a> – první</li>"
                                   "<li><a href=\"b.html\">Stránka B</a></li></ol>"));
    writeText(
        folder.file("napoveda/a.html"),
        page.arg("A",
                 "<h1>A</h1><h2 id=\"jedna\">Jedna</h2><p><img src=\"../images/siroky.png\"></p>"
                 "<p><a href=\"b.html#tri\">k trojce</a> <a href=\"https://www.ordovan.test/\">web</a></p>"
                 "<h2 id=\"dva\">Dva &amp; půl</h2><p>text</p>"));
    QString filler;
    for (int i = 0; i < 200; ++i)
        filler += QStringLiteral("<p>řádek %1</p>").arg(i);
    writeText(folder.file("napoveda/b.html"),
              page.arg("B", "<h1>B</h1>" + filler + "<h2 id=\"tri\">Tři</h2><p>konec</p>"));
    QDir().mkpath(folder.file("images"));
    QImage wide(2000, 40, QImage::Format_RGB32);
    wide.fill(Qt::darkBlue);
    wide.save(folder.file("images/siroky.png"));
}

// The help window, found as a user finds it: a window of its own.
HelpWindow* helpWindowShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* help = dynamic_cast<HelpWindow*>(w))
            return help;
    return nullptr;
}

QTreeWidgetItem* currentEntry(HelpWindow& w) {
    return w.contents()->currentItem();
}

} // namespace

class TestHelp : public QObject {
    Q_OBJECT

private slots:
    // Every page of the guide the build placed beside the program is in the
    // contents, and every link, section and picture it points to is there.
    void guideHoldsTogether() {
        const QString folder = qEnvironmentVariable("ORDOVAN_BIN_DIR") + QStringLiteral("/napoveda/");
        const QStringList pages = QDir(folder).entryList({QStringLiteral("*.html")}, QDir::Files);
        QVERIFY2(pages.contains(help::startPage()), qPrintable(folder));

        const QList<help::Entry> contents = help::readContents(folder);
        QStringList listed;
        for (const help::Entry& e : contents)
            listed << e.page;
        QCOMPARE(listed.first(), help::startPage());
        QStringList sortedListed = listed;
        sortedListed.sort();
        QStringList sortedPages = pages;
        sortedPages.sort();
        QCOMPARE(sortedListed, sortedPages); // each page once, none left out

        static const QRegularExpression ref(QStringLiteral("(href|src)=\"([^\"]+)\""));
        static const QRegularExpression title(QStringLiteral("<title>[^<]+</title>"));
        for (const QString& page : pages) {
            const QString html = readText(folder + page);
            QVERIFY2(title.match(html).hasMatch(), qPrintable(page));
            // The help window reads a style sheet only when its type is given.
            QVERIFY2(html.contains(
                         QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"styl.css\">")),
                     qPrintable(page));
            for (auto it = ref.globalMatch(html); it.hasNext();) {
                const QString target = it.next().captured(2);
                QVERIFY2(!target.contains(QStringLiteral("://")), qPrintable(page + ": " + target));
                const QString file = target.section(u'#', 0, 0);
                const QString anchor = target.section(u'#', 1);
                const QString path = file.isEmpty() ? folder + page : QDir::cleanPath(folder + file);
                QVERIFY2(QFileInfo(path).isFile(), qPrintable(page + ": " + target));
                if (!anchor.isEmpty())
                    QVERIFY2(readText(path).contains(QStringLiteral("id=\"%1\"").arg(anchor)),
                             qPrintable(page + ": " + target));
            }
        }
    }

    void contentsOfAGuide() {
        TestFolder folder;
        writeSmallGuide(folder);
        const QList<help::Entry> contents = help::readContents(folder.file("napoveda/"));
        QCOMPARE(contents.size(), 3);
        QCOMPARE(contents[0].page, QStringLiteral("index.html"));
        QCOMPARE(contents[0].title, QStringLiteral("Úvod"));
        QCOMPARE(contents[0].sections.size(), 1);
        QCOMPARE(contents[1].title, QStringLiteral("Stránka A")); // the link's text, not what follows it
        QCOMPARE(contents[1].sections.size(), 2);
        QCOMPARE(contents[1].sections[1].anchor, QStringLiteral("dva"));
        QCOMPARE(contents[1].sections[1].title, QStringLiteral("Dva & půl"));
        QCOMPARE(contents[2].sections[0].anchor, QStringLiteral("tri"));

        // A listed page that is missing is left out; no start page, no contents.
        QFile::remove(folder.file("napoveda/a.html"));
        QCOMPARE(help::readContents(folder.file("napoveda/")).size(), 2);
        QFile::remove(folder.file("napoveda/index.html"));
        QVERIFY(help::readContents(folder.file("napoveda/")).isEmpty());
    }

    // The contents, the links between pages, back and the web address.
    void windowFollowsContentsAndLinks() {
        TestFolder folder;
        writeSmallGuide(folder);
        HelpWindow w(folder.file("napoveda/"));
        w.resize(900, 600);
        w.show();
        w.showPage(help::startPage());
        QTextBrowser* b = w.browser();
        QCOMPARE(b->source().fileName(), QStringLiteral("index.html"));
        QCOMPARE(w.contents()->topLevelItemCount(), 3);
        QCOMPARE(currentEntry(w)->text(0), QStringLiteral("Úvod"));

        // A section chosen in the contents opens its page at the section.
        QTreeWidgetItem* tri = w.contents()->topLevelItem(2)->child(0);
        w.contents()->setCurrentItem(tri);
        QCOMPARE(b->source().fileName(), QStringLiteral("b.html"));
        QCOMPARE(b->source().fragment(), QStringLiteral("tri"));
        QVERIFY(b->verticalScrollBar()->value() > 0);
        QCOMPARE(w.windowTitle(), QStringLiteral("Nápověda – B"));

        // A link in a page leads to the other page's section; the contents follow.
        w.showPage("a.html");
        QCOMPARE(currentEntry(w)->text(0), QStringLiteral("Stránka A"));
        emit b->anchorClicked(QUrl("b.html#tri"));
        QCOMPARE(b->source().fileName(), QStringLiteral("b.html"));
        QCOMPARE(currentEntry(w), tri);

        b->backward();
        QCOMPARE(b->source().fileName(), QStringLiteral("a.html"));
        QCOMPARE(currentEntry(w)->text(0), QStringLiteral("Stránka A"));

        // A web address goes to the browser; the page stays.
        ShellRecorder shell;
        emit b->anchorClicked(QUrl("https://www.ordovan.test/"));
        QCOMPARE(shell.calls, QStringList{"\"https://www.ordovan.test/\""});
        QCOMPARE(b->source().fileName(), QStringLiteral("a.html"));

        // A reference page beside the guide (Markdown) shows here too.
        writeText(folder.file("popis.md"), "# Popis knihy\n\nTabulka `FDosle`.\n");
        emit b->anchorClicked(QUrl("../popis.md"));
        QCOMPARE(b->source().fileName(), QStringLiteral("popis.md"));
        QVERIFY2(b->toPlainText().startsWith("Popis knihy"), qPrintable(b->toPlainText()));
        QCOMPARE(shell.calls.size(), 1);
    }

    // A picture wider than the page is scaled to fit it.
    void widePictureFits() {
        TestFolder folder;
        writeSmallGuide(folder);
        HelpWindow w(folder.file("napoveda/"));
        w.resize(900, 600);
        w.show();
        w.showPage("a.html");
        QImage shown;
        for (QTextBlock block = w.browser()->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                if (f.isImageFormat())
                    shown = w.browser()
                                ->document()
                                ->resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()))
                                .value<QImage>();
            }
        QVERIFY(!shown.isNull());
        QVERIFY2(shown.width() < w.browser()->viewport()->width(),
                 qPrintable(QString::number(shown.width())));
        QVERIFY(shown.width() > 300);
    }

    // F1 in the main window shows the guide of the program folder, one window
    // for the run, which closes with the main window.
    void f1ShowsTheGuide() {
        TestFolder folder;
        QVERIFY(copyGuide(folder.path()));
        MessageRecorder rec;
        THlavni w(folder.path());
        QVERIFY(w.started());
        QVERIFY(!helpWindowShown());
        command(w, "Akce_Napoveda")->trigger();
        HelpWindow* help = helpWindowShown();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QCOMPARE(help->browser()->source().toLocalFile(), folder.file("napoveda/index.html"));
        QCOMPARE(help->contents()->topLevelItemCount(), help::readContents(folder.file("napoveda/")).size());
        QVERIFY(!help->browser()->toPlainText().isEmpty());

        help->showPage("export.html");
        help->close();
        command(w, "Akce_Napoveda")->trigger();
        QCOMPARE(helpWindowShown(), help); // the same window, where it was
        QVERIFY(help->isVisible());
        QCOMPARE(help->browser()->source().fileName(), QStringLiteral("export.html"));

        w.close();
        QVERIFY(!help->isVisible());
        QVERIFY(rec.boxes.isEmpty());
    }

    void f1WithoutTheGuide() {
        TestFolder folder;
        MessageRecorder rec;
        THlavni w(folder.path());
        QVERIFY(w.started());
        command(w, "Akce_Napoveda")->trigger();
        QVERIFY(!helpWindowShown());
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.boxes[0].text,
                 QStringLiteral("Nápověda nebyla nalezena: ve složce programu chybí soubor \"") +
                     QDir::toNativeSeparators(folder.file("napoveda/index.html")) +
                     QStringLiteral("\". Nainstalujte program znovu."));
        QCOMPARE(rec.boxes[0].icon, dialogy::Icon::Information);
    }

    // The home-page command is offered only when the build names a web site.
    void homePageCommand() {
        TestFolder folder;
        THlavni w(folder.path());
        QVERIFY(w.started());
        QCOMPARE(command(w, "Akce_Domu")->isVisible(), !about::homePageAddress().isEmpty());
        QCOMPARE(command(w, "Akce_Domu")->text(), QStringLiteral("Ordovan - &domovská stránka"));
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
