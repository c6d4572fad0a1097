#pragma once
// The About window and the help commands' web addresses.
//
// The window is built in code each time it is shown: rows of a bold coloured
// caption and a value (program version, print-module version, licence, three
// credit rows, and the web site as a link when the build names one) on white,
// and Tl_Ok.

#include <QColor>
#include <QString>

class QDialog;
class QWidget;

namespace about {

// The program's web site, a setting of the build (the CMake cache variable
// ORDOVAN_HOME_PAGE); empty when the program has none.
QString homePageAddress();
// The web site as the About window shows it: without its scheme and final "/".
QString siteAddress(const QString& address);

QString releaseDate(); // the day the program was built
QString licenceName();
// The colour of the caption labels: red 120, green 145, blue 177.
QColor captionColor();

// Outer size of the window as designed, and the client area inside a dialog
// frame of 3 pixels at the sides and the bottom and 26 at the top.
constexpr int kOuterWidth = 486;
constexpr int kOuterHeight = 261;
constexpr int kClientWidth = kOuterWidth - 6;
constexpr int kClientHeight = kOuterHeight - 29;

} // namespace about

// Builds the About window without showing it; the caller owns it. homePage:
// the address its link opens; without one the window has no link row.
QDialog* createAboutDialog(bool appendTitle, const QColor& captionColor, const QString& version,
                           const QString& releaseDate, const QString& printModuleVersion,
                           const QString& licence, QWidget* parent = nullptr,
                           const QString& homePage = about::homePageAddress());

// Shows the About window modally and destroys it when it closes.
void AboutDialog(bool appendTitle, const QColor& captionColor, const QString& version,
                 const QString& releaseDate, const QString& printModuleVersion, const QString& licence,
                 QWidget* parent = nullptr);

// Adds the line that tells where the book is ("Kniha: " and its path), left
// of Tl_Ok. A path in the home folder is written from ~ (not on Windows), a
// path still too long for the line loses its middle; the whole path is the
// line's tool tip.
void addBookLine(QDialog* window, const QString& bookPath);

// The "O programu" command: gathers the program's and the print module's
// versions (a module that cannot be asked reports it first) and shows the
// window with the book's path.
void ShowAboutWindow(const QString& programDir, const QString& bookPath, QWidget* parent = nullptr);

// The home-page command: opens the web site through the shell (the outcome is
// ignored); does nothing when there is no address.
void OpenHomePage(const QString& address = about::homePageAddress());
