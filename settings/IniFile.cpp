#include "settings/IniFile.h"

#include "base/AppError.h"
#include "base/AtomicFile.h"
#include "base/Win1250.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

namespace {

const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

bool isQuoted(const QString& value) {
    return value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
           value.back() == value.front();
}

QString stripQuotes(const QString& value) {
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {
    // A pipe or a device by that name would make the start wait for data that
    // may never come: only a file is opened.
    const QFileInfo info(path_);
    if (info.exists() && !info.isFile()) {
        notAFile_ = true;
        return;
    }
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // One byte past the bound tells a file that is too large, without reading
    // it. The buffer follows what the file holds, so a settings file of a few
    // hundred bytes, read several times at each start, costs no megabyte.
    QByteArray bytes;
    qint64 have = 0;
    for (;;) {
        const qint64 room =
            std::min(std::max<qint64>(file.size() - have, 0) + 4096, qint64(kMaxFileSize) + 1 - have);
        if (room <= 0)
            break;
        bytes.resize(have + room);
        const qint64 got = file.read(bytes.data() + have, room);
        if (got <= 0)
            break;
        have += got;
    }
    bytes.resize(have);
    if (bytes.size() > kMaxFileSize) {
        tooLarge_ = true;
        return;
    }
    // The program writes Windows-1250; a file another editor saved as UTF-8
    // with its mark of byte order is read as UTF-8, and saved so again.
    utf8_ = bytes.startsWith(kUtf8Bom);
    const QString text =
        utf8_ ? QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3) : win1250::decode(bytes);
    QString section;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        Line line = parseLine(text.mid(start, end - start), section);
        if (line.opensSection)
            section = line.section;
        lines_.append(std::move(line));
        // One line break: CRLF, LF or a lone CR.
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n')
            end += 2;
        else if (end < n)
            end += 1;
        start = end;
    }
}

IniFile::Line IniFile::parseLine(const QString& text, const QString& currentSection) {
    Line line;
    line.text = text;
    line.section = currentSection;
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(u'[')) {
        qsizetype close = trimmed.indexOf(u']');
        // A missing ']' takes the rest of the line as the name.
        QString name = close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1);
        line.section = name.trimmed().toLower();
        line.opensSection = true;
        return line;
    }
    qsizetype eq = text.indexOf(u'=');
    if (eq > 0) {
        QString key = text.left(eq).trimmed();
        if (!key.isEmpty())
            line.key = key.toLower();
    }
    return line;
}

std::optional<QString> IniFile::rawValue(const QString& section, const QString& key) const {
    const QString s = section.toLower();
    const QString k = key.trimmed().toLower();
    for (const Line& line : lines_) {
        if (!line.opensSection && line.section == s && line.key == k) {
            QString value = line.text.mid(line.text.indexOf(u'=') + 1).trimmed();
            value = stripQuotes(value);
            if (value.size() > kMaxValueLength)
                value.truncate(kMaxValueLength);
            return value;
        }
    }
    return std::nullopt;
}

bool IniFile::sectionExists(const QString& section) const {
    const QString s = section.toLower();
    for (const Line& line : lines_)
        if (line.opensSection && line.section == s)
            return true;
    return false;
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
    return rawValue(section, key).has_value();
}

QStringList IniFile::keys(const QString& section) const {
    const QString s = section.toLower();
    QStringList result;
    QStringList seen;
    for (const Line& line : lines_) {
        if (line.opensSection || line.section != s || line.key.isEmpty() || seen.contains(line.key))
            continue;
        seen.append(line.key);
        result.append(line.text.left(line.text.indexOf(u'=')).trimmed());
    }
    return result;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    return rawValue(section, key).value_or(def);
}

std::optional<int> IniFile::parseInteger(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool hex = false;
    if (t.startsWith(u'$')) {
        hex = true;
        t = t.mid(1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        hex = true;
        t = t.mid(2);
    }
    bool ok = false;
    if (hex) {
        if (t.isEmpty() || t.size() > 8)
            return std::nullopt;
        for (QChar c : t)
            if (!isxdigit(c.unicode() < 128 ? c.toLatin1() : 'g'))
                return std::nullopt;
        // Eight hexadecimal digits fill the 32 bits: $FFFFFFFF reads as -1.
        quint32 v = t.toUInt(&ok, 16);
        return ok ? std::optional<int>(static_cast<int>(v)) : std::nullopt;
    }
    for (qsizetype i = 0; i < t.size(); ++i) {
        QChar c = t[i];
        if (!(c.unicode() >= '0' && c.unicode() <= '9') && !(i == 0 && (c == u'-' || c == u'+')))
            return std::nullopt;
    }
    int v = t.toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    auto raw = rawValue(section, key);
    if (!raw)
        return def;
    return parseInteger(*raw).value_or(def);
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    const QString s = section.toLower();
    const QString k = key.toLower();
    // No more than the reader gives back: the reader takes the enclosing
    // quotes off before it cuts, so a quoted value keeps its closing quote.
    const QString cut = isQuoted(value) && value.size() > kMaxValueLength + 2
                            ? value.left(kMaxValueLength + 1) + value.back()
                        : !isQuoted(value) ? value.left(kMaxValueLength)
                                           : value;
    const QString text = key + u'=' + cut;
    qsizetype lastOfSection = -1;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        Line& line = lines_[i];
        if (line.section != s)
            continue;
        if (line.opensSection && lastOfSection >= 0)
            break; // only the first section of that name counts
        if (!line.opensSection && line.key == k) {
            line.text = text;
            return;
        }
        // Keys go after the last non-blank line of the section.
        if (line.opensSection || !line.text.trimmed().isEmpty())
            lastOfSection = i;
    }
    Line line;
    line.text = text;
    line.section = s;
    line.key = k;
    if (lastOfSection < 0) {
        if (!lines_.isEmpty() && !lines_.back().text.trimmed().isEmpty()) {
            Line blank;
            blank.section = lines_.back().section;
            lines_.append(blank);
        }
        Line header;
        header.text = u'[' + section + u']';
        header.section = s;
        header.opensSection = true;
        lines_.append(header);
        lines_.append(line);
    } else {
        lines_.insert(lastOfSection + 1, line);
    }
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

namespace {

QString megabytes(const QString& path) {
    return QLocale().toString(double(QFileInfo(path).size()) / (1024 * 1024), 'f', 1);
}

} // namespace

QString IniFile::notAFileMessage(const QString& path) {
    return QStringLiteral("„%1“ není soubor nastavení, ale například složka nebo roura. Program nastavení "
                          "nenačetl a začíná s výchozím nastavením.")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

QString IniFile::tooLargeMessage(const QString& path) {
    return QStringLiteral(
               "Soubor nastavení „%1“ je příliš velký (%2\u00A0MB; nastavení má obvykle jen několik kB). "
               "Program ho nenačetl a začíná s výchozím nastavením.\n\nSoubor zůstal beze změny a "
               "program do něj nic neuloží, dokud ho neodstraníte nebo nenahradíte zálohou.")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), megabytes(path));
}

void IniFile::save() const {
    const QString full = QFileInfo(path_).absoluteFilePath();
    // A file not read is not replaced: that would lose what it holds.
    if (tooLarge_)
        throw EIniFileException(
            QStringLiteral(
                "Nastavení nelze uložit do souboru „%1“: soubor je příliš velký (%2\u00A0MB) a program ho "
                "nenačetl. Soubor zůstal beze změny.")
                .arg(QDir::toNativeSeparators(full), megabytes(full)));
    QByteArray bytes = utf8_ ? kUtf8Bom : QByteArray();
    for (const Line& line : lines_) {
        bytes += utf8_ ? line.text.toUtf8() : win1250::encode(line.text);
        bytes += "\r\n";
    }
    const bool existed = QFileInfo(full).isFile();
    QString reason;
    if (!writeFileAtomically(full, bytes, &reason))
        throw EIniFileException(QStringLiteral("Nastavení nelze uložit do souboru „%1“: %2.%3")
                                    .arg(QDir::toNativeSeparators(full), reason,
                                         existed ? QStringLiteral(" Soubor zůstal beze změny.") : QString()));
}
