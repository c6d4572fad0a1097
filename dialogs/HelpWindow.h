#pragma once
// The user's guide in a window of the program.
//
// The guide is a folder of HTML pages beside the program (napoveda/, its
// pictures in images/ next to it), so it needs no network. Its first page,
// index.html, lists the pages in order under the heading with id "obsah";
// the window builds its table of contents from that list and from the
// sections (<h2 id="...">) of each page, and shows the pages in a text
// browser whose links lead between them. Addresses outside the guide open in
// the user's browser.

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <memory>

class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace help {

// One entry of the table of contents: a page, or a section of a page.
struct Entry {
    QString page;   // file name inside the guide folder
    QString anchor; // empty for the page itself
    QString title;
    QList<Entry> sections;
};

// The guide's folder in a program folder (with its trailing separator).
QString guideFolder(const QString& programDir);
// The page that opens first and lists the others.
QString startPage();

// The table of contents of the guide in folder: the start page, then the pages
// its contents list names, each with its sections. Pages that cannot be read
// are left out.
QList<Entry> readContents(const QString& folder);

} // namespace help

class HelpWindow : public QWidget {
public:
    // folder: the guide's folder, with its trailing separator.
    explicit HelpWindow(const QString& folder, QWidget* parent = nullptr);

    // Shows a page of the guide, at a section when anchor is given.
    void showPage(const QString& page, const QString& anchor = QString());

    QTextBrowser* browser() const { return browser_; }
    QTreeWidget* contents() const { return contents_; }

private:
    void linkClicked(const QUrl& url);
    void followSource(const QUrl& url);
    void entryChosen(QTreeWidgetItem* item);
    QUrl pageUrl(const QString& page, const QString& anchor) const;

    QString folder_;
    QTextBrowser* browser_ = nullptr;
    QTreeWidget* contents_ = nullptr;
    bool syncing_ = false;
};

// The help command: shows the guide of the program folder in its window, or
// says that the guide is missing. window holds the one help window of the run
// (made at the first call); a later call brings it to the front as it was.
void ShowHelp(const QString& programDir, std::unique_ptr<HelpWindow>& window);
