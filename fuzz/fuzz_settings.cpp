// The settings reader: any bytes as Ordovan.ini read without a fault, and
// what was read, written back by the program's own writers, reads back the
// same (the settings record and the search history).

#include "fuzz/FuzzCheck.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/SettingsFields.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <unistd.h>

namespace {

QString describe(const TINI& ini, const settings::SettingsField& f) {
    if (f.text)
        return f.key + u'=' + ini.*f.text;
    return f.key + u'=' + QString::number(f.integer ? ini.*f.integer : int(ini.*f.boolean));
}

bool same(const TINI& a, const TINI& b, const settings::SettingsField& f) {
    if (f.text)
        return a.*f.text == b.*f.text;
    if (f.integer)
        return a.*f.integer == b.*f.integer;
    return a.*f.boolean == b.*f.boolean;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // In memory where the system has such a folder: each input is saved three
    // times, and a disk's flush would make a slow input of any of them.
    static const QString folder =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static const QString path =
        folder + QStringLiteral("/ordovan-fuzz-%1.ini").arg(QString::number(getpid()));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    // The raw reader on keys it was not written for.
    const IniFile file(path);
    for (const QString& section : {settings::kNastaveni, settings::kKonfig, settings::kSeznam})
        for (const QString& key : file.keys(section)) {
            FUZZ_CHECK(file.valueExists(section, key), section + u'/' + key);
            FUZZ_CHECK(file.readString(section, key, QString()).size() <= IniFile::kMaxValueLength, key);
            file.readInteger(section, key, 0);
        }

    const TINI first = settings::readTINI(path);
    settings::readWindowGeometry(path, QRect(10, 20, 640, 480));
    settings::readColumnWidths(path, {QStringLiteral("Cislo"), QStringLiteral("Celkem")});
    const QStringList history = settings::readHistory(path);

    try {
        settings::writeTINI(path, first);
        settings::writeTypProstredi(path, first.TypProstredi);
        settings::writeHistory(path, history);
    } catch (const std::exception&) {
        // A write the program refuses leaves nothing to compare.
        QFile::remove(path);
        return 0;
    }
    const TINI again = settings::readTINI(path);
    for (const settings::SettingsField& f : settings::settingsFields())
        FUZZ_CHECK(same(first, again, f), describe(first, f) + QStringLiteral(" -> ") + describe(again, f));
    const QStringList historyAgain = settings::readHistory(path);
    FUZZ_CHECK(historyAgain == history,
               history.join(u'|') + QStringLiteral(" -> ") + historyAgain.join(u'|'));
    QFile::remove(path);
    return 0;
}
