#include "db/DbError.h"

#include "base/Formats.h"

#include <QLocale>

namespace {

// The columns' names as the editing window labels them.
QString columnCaption(const QString& column) {
    if (column.compare(QLatin1String("Cislo"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Číslo faktury");
    if (column.compare(QLatin1String("Dodavatel_odberatel"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Dodavatel / odběratel");
    if (column.compare(QLatin1String("Specifikace"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Specifikace");
    if (column.compare(QLatin1String("VariabilniSymbol"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Variabilní symbol");
    if (column.compare(QLatin1String("Poznamka"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Poznámka");
    if (column.compare(QLatin1String("Celkem"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Částka");
    if (column.startsWith(QLatin1String("Datum"), Qt::CaseInsensitive))
        return QStringLiteral("Datum");
    return column;
}

} // namespace

QString DbError::userText(Kind kind, const QString& column, int limit) {
    switch (kind) {
    case Kind::NotOpen:
        return QStringLiteral("Databáze není otevřena.");
    case Kind::Held:
        return QStringLiteral(
            "Databáze je právě zaneprázdněna hledáním nebo exportem. Akci zopakujte po jeho dokončení.");
    case Kind::StatementInUse:
        return QStringLiteral("Příkaz databáze se právě provádí a nelze jej spustit znovu.");
    case Kind::BookFull:
        return formats::bookFullText(1);
    case Kind::Busy:
        return QStringLiteral("Knihu právě používá jiný program. Zkuste to prosím znovu.");
    case Kind::Full:
        return QStringLiteral(
            "Na disku není dost místa; změna knihy nebyla uložena. Uvolněte místo na disku a "
            "zkuste to znovu.");
    case Kind::ReadOnly:
        return QStringLiteral(
            "Kniha je jen pro čtení; změna nebyla uložena. Zkontrolujte, zda smíte do souboru "
            "knihy a do jeho složky zapisovat.");
    case Kind::DiskIo:
        return QStringLiteral("Soubor knihy se nepodařilo přečíst nebo zapsat (chyba disku).");
    case Kind::Corrupt:
        return QStringLiteral("Soubor knihy je poškozený nebo to není kniha faktur.");
    case Kind::CantOpen:
        return QStringLiteral("Soubor knihy nelze otevřít.");
    case Kind::NoMemory:
        return QStringLiteral("Programu došla paměť.");
    case Kind::TooLong:
        return QStringLiteral("%1 může mít nejvýše %2 znaků.").arg(columnCaption(column)).arg(limit);
    case Kind::Required:
        return QStringLiteral("%1 musí být vyplněno.").arg(columnCaption(column));
    case Kind::BadAmount:
        return QStringLiteral("Částka není platné číslo nebo je mimo dovolený rozsah.");
    case Kind::Constraint:
        return QStringLiteral("Záznam nesplňuje pravidla knihy a nebyl uložen.");
    case Kind::TooBig:
        return QStringLiteral("Text je příliš dlouhý.");
    case Kind::CantConnect:
        return QStringLiteral("Nepodařilo se připojit k databázovému serveru %1.").arg(column);
    case Kind::NeedsPassword:
        return QStringLiteral("Databázový server %1 žádá heslo.").arg(column);
    case Kind::Disconnected:
        return QStringLiteral(
            "Spojení s databázovým serverem se přerušilo. Zapsané hodnoty zůstávají v okně; až bude server "
            "opět dostupný, akci zopakujte a program se k němu znovu připojí.");
    case Kind::Deleted:
        return QStringLiteral(
            "Záznam mezitím smazal jiný uživatel, změny proto nebyly uloženy. Zapsané hodnoty "
            "zůstávají v okně.");
    case Kind::Changed:
        return QStringLiteral("Záznam mezitím změnil jiný uživatel, vaše změny proto nebyly uloženy. Zapsané "
                              "hodnoty zůstávají v okně; jeho verzi uvidíte, když úpravu zrušíte.");
    case Kind::Other:
        break;
    }
    return QStringLiteral("Při práci s knihou faktur došlo k chybě databáze.");
}

DbError::DbError(Kind kind, const QString& engineMessage, const QString& column, int limit)
    : DbError(Composed{}, kind, userText(kind, column, limit), engineMessage) {}

DbError::DbError(Composed, Kind kind, const QString& message, const QString& engineMessage)
    : AppError(message, engineMessage), kind_(kind) {}

DbError DbError::onServer(Kind kind, const QString& engineMessage) {
    QString czech;
    switch (kind) {
    case Kind::Busy:
        czech = QStringLiteral("Záznamy knihy na serveru právě mění jiný uživatel. Zkuste to prosím znovu.");
        break;
    case Kind::Full:
        czech =
            QStringLiteral("Na databázovém serveru není dost místa; změna knihy nebyla uložena. Obraťte se "
                           "na správce serveru.");
        break;
    case Kind::ReadOnly:
        czech = QStringLiteral("Do knihy na serveru nesmíte zapisovat; změna nebyla uložena. Oprávnění "
                               "k zápisu nastavuje správce serveru.");
        break;
    case Kind::Corrupt:
        czech = QStringLiteral("Data knihy na serveru jsou poškozená. Obraťte se na správce serveru.");
        break;
    case Kind::NoMemory:
        czech = QStringLiteral("Databázovému serveru došla paměť. Zkuste to prosím znovu.");
        break;
    default:
        return DbError(kind, engineMessage);
    }
    return DbError(Composed{}, kind, czech, engineMessage);
}

DbError DbError::refusal(Kind kind, const QString& czech) {
    return DbError(Composed{}, kind, czech.isEmpty() ? userText(kind) : czech, QString());
}
