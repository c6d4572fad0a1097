#include "printmodule/ReportTemplate.h"

#include "base/TextRoutines.h"
#include "printmodule/ReportData.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace pm01 {

namespace {

constexpr qint64 kMaxTemplateSize = 1 << 20;

// A line-level fault; the loader adds the file and the line number.
struct LineError {
    QString what;
};

// Czech words compared without diacritics and letter case, so that a user
// may write "na šířku" or "na sirku".
QString plain(const QString& s) {
    QString d = s.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c.toLower());
    return out.simplified();
}

bool parseNumber(const QString& text, double* out) {
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok)
        *out = v;
    return ok;
}

void checkPlaceholders(const QString& text) {
    static const QRegularExpression re(QStringLiteral("\\{([^{}]*)\\}"));
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1).trimmed();
        if (!placeholderNames().contains(name))
            throw LineError{QStringLiteral("neznámá proměnná {%1} (použít lze %2)")
                                .arg(name, QStringLiteral("{") +
                                               placeholderNames().join(QStringLiteral("}, {")) +
                                               QStringLiteral("}"))};
    }
}

// The computed column of the days past the due date.
const QString kDaysOverdue = QStringLiteral("DnyPoSplatnosti");

Field fieldOf(const QString& text) {
    Field f;
    if (!fieldByName(text.trimmed(), &f) || !isReportField(f)) {
        QStringList names;
        for (int i = 0; i < kFieldCount; ++i)
            if (isReportField(Field(i)))
                names << fieldName(Field(i));
        throw LineError{
            QStringLiteral("neznámé pole \"%1\" (známá pole: %2)").arg(text.trimmed(), names.join(u", "))};
    }
    return f;
}

ColumnSpec parseColumn(const QString& value) {
    const QStringList parts = value.split(u'|');
    if (parts.size() < 3 || parts.size() > 4)
        throw LineError{QStringLiteral("sloupec se zapisuje jako \"pole | záhlaví | šířka\" s nepovinným "
                                       "\"| vlevo\", \"| vpravo\" nebo \"| na střed\"")};
    ColumnSpec column;
    if (parts[0].trimmed().compare(kDaysOverdue, Qt::CaseInsensitive) == 0) {
        column.daysOverdue = true;
        column.field = Field::Datum2;
    } else {
        column.field = fieldOf(parts[0]);
    }
    column.caption = parts[1].trimmed();
    checkPlaceholders(column.caption);
    if (!parseNumber(parts[2], &column.weight) || !(column.weight > 0 && column.weight <= 1000))
        throw LineError{QStringLiteral("šířka sloupce \"%1\" musí být kladné číslo nejvýše 1000")
                            .arg(parts[2].trimmed())};
    column.align = column.field == Field::Celkem || column.daysOverdue ? Align::Right
                   : isDateField(column.field)                         ? Align::Center
                                                                       : Align::Left;
    if (parts.size() == 4) {
        const QString a = plain(parts[3]);
        if (a == u"vlevo")
            column.align = Align::Left;
        else if (a == u"vpravo")
            column.align = Align::Right;
        else if (a == u"na stred" || a == u"uprostred")
            column.align = Align::Center;
        else
            throw LineError{
                QStringLiteral("neznámé zarovnání \"%1\" (vlevo, vpravo, na střed)").arg(parts[3].trimmed())};
    }
    return column;
}

} // namespace

bool isReportField(Field f) {
    return f != Field::Id;
}

const QStringList& placeholderNames() {
    static const QStringList n =
        ReportData::names() +
        QStringList{QStringLiteral("Partner"), QStringLiteral("Nazev"), QStringLiteral("Rozsah")};
    return n;
}

ReportTemplate ReportTemplate::load(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        throw ReportError(QStringLiteral("Předloha sestavy \"%1\" nebyla nalezena.").arg(path));
    if (!info.isFile())
        throw ReportError(QStringLiteral("Předloha sestavy \"%1\" není soubor.").arg(path));
    if (info.size() > kMaxTemplateSize)
        throw ReportError(
            QStringLiteral("Předloha sestavy \"%1\" je příliš velká na to, aby byla předlohou.").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(
            QStringLiteral("Předlohu sestavy \"%1\" nelze přečíst: %2.").arg(path, f.errorString()));
    return parse(f.readAll(), path);
}

ReportTemplate ReportTemplate::parse(const QByteArray& bytes, const QString& path) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw ReportError(QStringLiteral("Předloha sestavy \"%1\" není uložena v kódování UTF-8.").arg(path));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.trimmed().isEmpty())
        throw ReportError(QStringLiteral("Předloha sestavy \"%1\" je prázdná.").arg(path));

    ReportTemplate t;
    bool headerSeen = false;
    const QStringList lines = text.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        try {
            // A template is plain text. A control character inside a line
            // (a NUL from a damaged file, say) would go into a name or a
            // caption that the report, the preview window and the PDF's
            // properties each show differently, or cut; the line is refused
            // instead. Tabs are blanks here; line ends are already split off.
            for (const QChar c : line)
                if (c != u'\t' && isControlCharacter(c))
                    throw LineError{QStringLiteral("řádek obsahuje řídicí znak (kód %1), který v předloze "
                                                   "nesmí být")
                                        .arg(int(c.unicode()))};
            if (!headerSeen) {
                const QStringList words = line.simplified().split(u' ');
                if (words.size() != 2 || words[0].compare(u"ORDOVAN-SESTAVA", Qt::CaseInsensitive) != 0)
                    throw LineError{QStringLiteral("předloha musí začínat řádkem \"ORDOVAN-SESTAVA 1\"")};
                if (words[1] != u"1")
                    throw LineError{
                        QStringLiteral("verze předlohy \"%1\" není podporována (tento modul zná verzi 1)")
                            .arg(words[1])};
                headerSeen = true;
                continue;
            }
            const qsizetype colon = line.indexOf(u':');
            if (colon < 0)
                throw LineError{QStringLiteral("chybí dvojtečka za názvem položky (\"Položka: hodnota\")")};
            const QString key = plain(line.left(colon));
            const QString value = line.mid(colon + 1).trimmed();
            if (key == u"nazev") {
                t.name = value;
            } else if (key == u"titulek") {
                checkPlaceholders(value);
                t.title = value;
            } else if (key == u"orientace") {
                const QString v = plain(value);
                if (v == u"na vysku")
                    t.landscape = false;
                else if (v == u"na sirku")
                    t.landscape = true;
                else
                    throw LineError{
                        QStringLiteral("orientace \"%1\" není \"na výšku\" ani \"na šířku\"").arg(value)};
            } else if (key == u"pismo") {
                if (!parseNumber(value, &t.fontSize) || !(t.fontSize >= 6 && t.fontSize <= 16))
                    throw LineError{
                        QStringLiteral("velikost písma \"%1\" musí být číslo od 6 do 16").arg(value)};
            } else if (key == u"filtr") {
                const QString v = plain(value);
                if (v == u"neuhrazene")
                    t.unpaidOnly = true;
                else if (v == u"vse")
                    t.unpaidOnly = false;
                else
                    throw LineError{
                        QStringLiteral("filtr \"%1\" není \"neuhrazené\" ani \"vše\"").arg(value)};
            } else if (key == u"razeni") {
                t.order = fieldOf(value);
            } else if (key == u"sloupec") {
                t.columns.append(parseColumn(value));
            } else if (key == u"soucet") {
                const QStringList parts = value.split(u'|');
                if (parts.size() != 2)
                    throw LineError{QStringLiteral("součet se zapisuje jako \"Celkem | popisek\"")};
                const Field c = fieldOf(parts[0]);
                if (c != Field::Celkem)
                    throw LineError{
                        QStringLiteral("sečíst lze jen pole Celkem, ne \"%1\"").arg(parts[0].trimmed())};
                checkPlaceholders(parts[1]);
                t.hasTotal = true;
                t.totalColumn = c;
                t.totalLabel = parts[1].trimmed();
            } else {
                throw LineError{
                    QStringLiteral("neznámá položka \"%1\" (známé jsou Nazev, Titulek, Orientace, Pismo, "
                                   "Filtr, Razeni, Sloupec a Soucet)")
                        .arg(line.left(colon).trimmed())};
            }
        } catch (const LineError& e) {
            throw ReportError(QStringLiteral("Chyba v předloze sestavy \"%1\" na řádku %2: %3.")
                                  .arg(path)
                                  .arg(n + 1)
                                  .arg(e.what));
        }
    }
    if (!headerSeen)
        throw ReportError(QStringLiteral("Předloha sestavy \"%1\" je prázdná.").arg(path));
    if (t.columns.isEmpty())
        throw ReportError(
            QStringLiteral("Předloha sestavy \"%1\" neobsahuje žádný sloupec (řádek \"Sloupec: ...\").")
                .arg(path));
    if (t.hasTotal) {
        bool shown = false;
        for (const ColumnSpec& c : t.columns)
            shown = shown || (!c.daysOverdue && c.field == t.totalColumn);
        if (!shown)
            throw ReportError(
                QStringLiteral("Předloha sestavy \"%1\" sčítá pole %2, které mezi sloupci nemá.")
                    .arg(path, fieldName(t.totalColumn)));
    }
    // An empty value is the same as no line: the default.
    if (t.name.isEmpty())
        t.name = QFileInfo(path).completeBaseName();
    if (t.title.isEmpty())
        t.title = QStringLiteral("{Nadpis} – {Nazev}");
    return t;
}

} // namespace pm01
