#pragma once
// What the settings record holds for one book: its three date captions and
// its automatic numbering's switch and prefix.

#include "base/BookProfile.h"
#include "settings/TINI.h"

#include <QStringList>

namespace settings {

struct BookSettings {
    QStringList dateCaptions; // of Datum1, Datum2, Datum3
    bool autoNumber = false;
    QString prefix;
};

BookSettings bookSettings(const TINI& ini, const BookProfile& book);

} // namespace settings
