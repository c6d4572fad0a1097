#include "printcalls/Report.h"

#include "base/Dialogy.h"
#include "base/Fields.h"
#include "base/Formats.h"
#include "base/Win1250.h"
#include "db/Database.h"
#include "printmodule/PM01.h"
#include "settings/BookSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <memory>

namespace {

const QString kNoProcedure = QStringLiteral("Knihovna neobsahuje požadovanou proceduru!");
const QString kCannotLoad = QStringLiteral("Nelze načíst DLL!");

// The module of a program folder, loaded by its full path only: a file that
// is not there is not looked for anywhere else. Once loaded, a module stays
// loaded until the program ends. Qt keeps process-wide caches (the font
// cache's keys, shaped text, metatypes and the like) that may go on pointing
// at texts and data inside the module's image after a call; with the module
// gone they would dangle, and the next report would read freed memory.
QLibrary* printModule(const QString& programDir) {
    // Never freed: it holds the modules for the rest of the run.
    static auto* const loaded = new QHash<QString, QLibrary*>;
    const QString path = printModulePath(programDir);
    if (!QFileInfo(path).isFile())
        return nullptr;
    if (QLibrary* lib = loaded->value(path))
        return lib;
    auto lib = std::make_unique<QLibrary>(path);
    lib->setLoadHints(QLibrary::PreventUnloadHint);
    if (!lib->load())
        return nullptr;
    loaded->insert(path, lib.get());
    return lib.release();
}

} // namespace

QString reportTemplateFile(int tag) {
    switch (tag) {
    case 1:
        return QStringLiteral("Ses/Sestava01.fr3");
    case 2:
        return QStringLiteral("Ses/Sestava02.fr3");
    case 3:
        return QStringLiteral("Ses/Sestava03.fr3");
    default:
        return QString();
    }
}

QString ReportDataText(const TINI& ini, const QString& heading) {
    const QStringList captions = settings::bookSettings(ini, bookOrReceived(ini.TypProstredi)).dateCaptions;
    const QString pairs[16][2] = {
        {QStringLiteral("NazevSubjektu"), ini.NazevSubjektu},
        {QStringLiteral("OdpovednaOsoba"), ini.OdpovednaOsoba},
        {QStringLiteral("Ulice"), ini.Ulice},
        {QStringLiteral("PSC"), ini.PSC},
        {QStringLiteral("Mesto"), ini.Mesto},
        {QStringLiteral("IC"), ini.IC},
        {QStringLiteral("DIC"), ini.DIC},
        {QStringLiteral("Tel"), ini.Tel},
        {QStringLiteral("Email"), ini.Email},
        {QStringLiteral("WWW"), ini.WWW},
        {QStringLiteral("Mena"), ini.Mena},
        {QStringLiteral("Nadpis"), heading},
        {QStringLiteral("TypProstredi"), QString::number(ini.TypProstredi)},
        {QStringLiteral("Datum1"), captions[0]},
        {QStringLiteral("Datum2"), captions[1]},
        {QStringLiteral("Datum3"), captions[2]},
    };
    QStringList items;
    items.reserve(32);
    for (const auto& p : pairs)
        items << p[0] << p[1];
    return items.join(u'|');
}

QString printModulePath(const QString& programDir) {
    return QFileInfo(programDir + QLatin1String(pm01::kModuleFileName)).absoluteFilePath();
}

void RunReport(const QString& programDir, Database& connection, const QString& templatePath,
               const QString& heading, const QString& dataText, const QString& fourth, const QDate& today) {
    if (!QFileInfo(templatePath).isFile()) {
        InfoBoxCaption(QStringLiteral("Upozornění"),
                       QStringLiteral("Sestavu nelze spustit, nebyl nalezen soubor předlohy \"") +
                           templatePath + QStringLiteral("\"."));
        return;
    }
    QLibrary* lib = printModule(programDir);
    if (!lib)
        throw EDLLLoadError(kCannotLoad);
    // The module reads the book itself, through the program's connection to
    // the book file or to the server.
    const bool server = connection.isServer();
    auto fileReport = reinterpret_cast<SestavaADOProc>(lib->resolve(pm01::kReportEntry));
    auto serverReport =
        server ? reinterpret_cast<SestavaServerProc>(lib->resolve(pm01::kServerReportEntry)) : nullptr;
    if (server ? !serverReport : !fileReport) {
        InfoBox(kNoProcedure);
        return;
    }
    // A module that knows no day of the host's reads the system's.
    if (today.isValid())
        if (auto setToday = reinterpret_cast<NastavDnesProc>(lib->resolve(pm01::kTodayEntry)))
            setToday(today.year(), today.month(), today.day());
    // A server that dropped the connection is reached again first, or the
    // user is told so before the module starts.
    pg_conn* serverConnection = server ? connection.serverHandle() : nullptr;
    // The path in UTF-8, so that any folder name the system can hold reaches
    // the module whole; the texts the report shows in Windows-1250.
    const QByteArray path = templatePath.toUtf8();
    const QByteArray head = win1250::encode(heading);
    const QByteArray data = win1250::encode(dataText);
    const QByteArray extra = win1250::encode(fourth);
    // The module reports its own failures; anything it still lets out is
    // copied into the program's own error.
    QString failure;
    bool failed = false;
    try {
        const char* period = fourth.isEmpty() ? nullptr : extra.constData();
        if (server)
            serverReport(QCoreApplication::instance(), path.constData(), head.constData(), data.constData(),
                         period, 1, 1, serverConnection);
        else
            fileReport(QCoreApplication::instance(), path.constData(), head.constData(), data.constData(),
                       period, 1, 1, connection.handle());
    } catch (const std::exception& e) {
        failed = true;
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failed = true;
    }
    if (failed)
        throw AppError(failure.isEmpty() ? QStringLiteral("Tiskový modul selhal.") : failure);
}

void PrintModuleVersion(const QString& programDir, QString& version) {
    QLibrary* lib = printModule(programDir);
    if (!lib) {
        InfoBox(kCannotLoad);
        return;
    }
    auto versionText = reinterpret_cast<OznaceniVerzeDLLProc>(lib->resolve(pm01::kVersionEntry));
    if (!versionText) {
        InfoBox(kNoProcedure);
        return;
    }
    const char* text = versionText();
    version = text ? win1250::decode(QByteArray(text)) : QString();
}

void RunBookReport(const QString& programDir, const TINI& ini, const QString& heading, Database& connection,
                   int tag, const QDate& today) {
    const QString file = reportTemplateFile(tag);
    if (file.isEmpty())
        return;
    RunReport(programDir, connection, programDir + file, heading, ReportDataText(ini, heading), QString(),
              today);
}

QString PeriodText(const PeriodChoice& choice) {
    const Field field = choice.dateField == 2   ? Field::Datum2
                        : choice.dateField == 3 ? Field::Datum3
                                                : Field::Datum1;
    return QStringList{QStringLiteral("Obdobi"), fieldName(field), formats::dateToDb(choice.range.from),
                       formats::dateToDb(choice.range.to)}
        .join(u'|');
}

void RunPeriodReport(const QString& programDir, const TINI& ini, const QString& heading, Database& connection,
                     const PeriodChoice& choice, const QDate& today) {
    const QString file = reportTemplateFile(choice.report);
    if (file.isEmpty())
        return;
    RunReport(programDir, connection, programDir + file, heading, ReportDataText(ini, heading),
              PeriodText(choice), today);
}
