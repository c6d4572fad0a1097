#pragma once
// What the program reads from and writes to Ordovan.ini, one function per moment.
// Each function opens the file by its full path, reads or writes, and lets it go.

#include "settings/TINI.h"

#include <QList>
#include <QRect>
#include <QStringList>
#include <optional>

namespace settings {

inline const QString kNastaveni = QStringLiteral("Nastaveni");
inline const QString kKonfig = QStringLiteral("Konfig");
inline const QString kDatabaze = QStringLiteral("Databaze");
inline const QString kHlavniFrm = QStringLiteral("HlavniFrm");
inline const QString kTabulkaDB = QStringLiteral("TabulkaDB");
inline const QString kSeznam = QStringLiteral("Seznam");
inline const QString kEmptySlot = QStringLiteral("none");
constexpr int kHistorySize = 20;

QString iniPath(const QString& programDir);

// Start-up: every key of Nastaveni and Konfig.
TINI readTINI(const QString& path);

// Start-up: what the user is told when the settings file was not read (too
// large, or something other than a file; see IniFile); empty when it was.
QString unreadWarning(const QString& path);

// Start-up with UkladatFrm: the window rectangle, each missing part from `designed`.
QRect readWindowGeometry(const QString& path, const QRect& designed);

// A book opened in the grid with UkladatTabulkuDB: the stored width of each
// field name (0 when missing, unreadable or zero). Empty when the section holds no key.
QList<int> readColumnWidths(const QString& path, const QStringList& fieldNames);

// Closing the main window: geometry and/or widths, each only when given.
void writeWindowState(const QString& path, const std::optional<QRect>& geometry,
                      const QList<QPair<QString, int>>& columnWidths);

// The book switch.
void writeTypProstredi(const QString& path, int typProstredi);

// The settings window's Ok: every key of Nastaveni but TypProstredi, then Konfig.
void writeTINI(const QString& path, const TINI& ini);

// The search history. A text that the reader would change (blanks at its
// ends, an enclosing pair of quotes) is written inside one more pair of
// quotes, so it reads back as itself; a text the file cannot hold (outside
// Windows-1250, a line break, too long) stays out of the file.
QStringList readHistory(const QString& path);
void writeHistory(const QString& path, const QStringList& history);

} // namespace settings
