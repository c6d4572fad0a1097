#pragma once
// The two invoice books and everything that tells them apart: table, labels,
// the suffix of their settings keys, the export's file-name stem. Every place
// that chooses between the received and the issued book takes the profile of
// the book selector TypProstredi instead of comparing the selector itself.
//
// A book's settings (its three date captions, numbering switch and prefix)
// live in the settings record; settings/BookSettings.h reads them for a profile.

#include <QString>
#include <array>

struct BookProfile {
    int typProstredi;   // the book selector's value: 0 received, 1 issued
    QString table;      // FDosle, FOdeslane
    QString label;      // the status line's book label, also the report heading
    QString choiceItem; // the book switch's item
    QString partyLabel; // the editing window's label of Dodavatel_odberatel
    QString keySuffix;  // the book's settings keys end in it: PopiskaD1_FD, Prefix_FO
    QString exportStem; // the proposed export file name, before "_" and the date stamp

    // The export's proposed file name: FakturyDosle_20240305.
    QString exportName(const QString& todayStamp) const { return exportStem + u'_' + todayStamp; }
};

// Both books, in the order of their selector values.
const std::array<BookProfile, 2>& bookProfiles();

// The profile of a selector value; nullptr for a value that names no book
// (only a hand-edited settings file holds one).
const BookProfile* bookProfile(int typProstredi);

// The same, with the received book standing in for a value that names none,
// as the program treats such a value from its start on.
const BookProfile& bookOrReceived(int typProstredi);
