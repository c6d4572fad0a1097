#include "db/DbError.h"

#include <QRegularExpression>
#include <sqlite3.h>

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

QString constraintText(const QString& engine) {
    static const QRegularExpression length(QStringLiteral("length\\((\\w+)\\)\\s*<=\\s*(\\d+)"));
    static const QRegularExpression notNull(QStringLiteral("NOT NULL constraint failed: (?:\\w+\\.)?(\\w+)"));
    if (const auto m = length.match(engine); m.hasMatch())
        return QStringLiteral("%1 může mít nejvýše %2 znaků.")
            .arg(columnCaption(m.captured(1)), m.captured(2));
    if (const auto m = notNull.match(engine); m.hasMatch())
        return QStringLiteral("%1 musí být vyplněno.").arg(columnCaption(m.captured(1)));
    if (engine.contains(QLatin1String("typeof(Celkem)")) || engine.contains(QLatin1String("Celkem")))
        return QStringLiteral("Částka není platné číslo nebo je mimo dovolený rozsah.");
    return QStringLiteral("Záznam nesplňuje pravidla knihy a nebyl uložen.");
}

} // namespace

QString DbError::userText(int code, const QString& engine) {
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Knihu právě používá jiný program. Zkuste to prosím znovu.");
    case SQLITE_FULL:
        return QStringLiteral(
            "Na disku není dost místa; změna knihy nebyla uložena. Uvolněte místo na disku a "
            "zkuste to znovu.");
    case SQLITE_READONLY:
        return QStringLiteral(
            "Kniha je jen pro čtení; změna nebyla uložena. Zkontrolujte, zda smíte do souboru "
            "knihy a do jeho složky zapisovat.");
    case SQLITE_IOERR:
        return QStringLiteral("Soubor knihy se nepodařilo přečíst nebo zapsat (chyba disku).");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("Soubor knihy je poškozený nebo to není kniha faktur.");
    case SQLITE_CANTOPEN:
        return QStringLiteral("Soubor knihy nelze otevřít.");
    case SQLITE_NOMEM:
        return QStringLiteral("Programu došla paměť.");
    case SQLITE_CONSTRAINT:
        return constraintText(engine);
    case SQLITE_TOOBIG:
        return QStringLiteral("Text je příliš dlouhý.");
    default:
        return QString();
    }
}

DbError::DbError(const QString& engineMessage, int code)
    : AppError([&] {
          const QString czech = userText(code, engineMessage);
          return czech.isEmpty() || engineMessage.isEmpty() ? (czech.isEmpty() ? engineMessage : czech)
                                                            : czech + u'\n' + engineMessage;
      }()),
      engine_(engineMessage), code_(code) {}
