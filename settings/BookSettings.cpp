#include "settings/BookSettings.h"

namespace settings {
namespace {

// The members of the settings record that belong to each book, in the order
// of the selector values.
struct BookMembers {
    QString TINI::*captions[3];
    bool TINI::*autoNumber;
    QString TINI::*prefix;
};

const BookMembers kMembers[] = {
    {{&TINI::PopiskaD1_FD, &TINI::PopiskaD2_FD, &TINI::PopiskaD3_FD}, &TINI::AutoCislo_FD, &TINI::Prefix_FD},
    {{&TINI::PopiskaD1_FO, &TINI::PopiskaD2_FO, &TINI::PopiskaD3_FO}, &TINI::AutoCislo_FO, &TINI::Prefix_FO},
};

} // namespace

BookSettings bookSettings(const TINI& ini, const BookProfile& book) {
    const BookMembers& m = kMembers[book.typProstredi];
    return {{ini.*m.captions[0], ini.*m.captions[1], ini.*m.captions[2]}, ini.*m.autoNumber, ini.*m.prefix};
}

} // namespace settings
