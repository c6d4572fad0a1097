#include "settings/BookSettings.h"

#include "settings/SettingsFields.h"

namespace settings {
namespace {

// A book's field of the settings record: its key is the book's key suffix
// after the common part (PopiskaD1 and _FD make PopiskaD1_FD).
const SettingsField& bookField(const QString& common, const BookProfile& book) {
    const SettingsField* field = settingsField(common + book.keySuffix);
    Q_ASSERT(field);
    return *field;
}

} // namespace

BookSettings bookSettings(const TINI& ini, const BookProfile& book) {
    BookSettings s;
    for (const char* caption : {"PopiskaD1", "PopiskaD2", "PopiskaD3"})
        s.dateCaptions.append(ini.*bookField(QLatin1String(caption), book).text);
    s.autoNumber = ini.*bookField(QStringLiteral("AutoCislo"), book).boolean;
    s.prefix = ini.*bookField(QStringLiteral("Prefix"), book).text;
    return s;
}

} // namespace settings
