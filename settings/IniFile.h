#pragma once
// The settings file machinery: plain INI text in Windows-1250.
//
// Reading rules: section and key names match without regard to letter case;
// the first of duplicate sections or keys wins; a value is the text after the
// first '=' with the blanks around it removed, then one enclosing pair of
// double or single quotes removed, then cut to 2047 characters. Integers are
// decimal, or hexadecimal after '$' or '0x'; booleans are integers (non-zero is
// true). An empty or unreadable integer reads as the default; an empty text
// reads as the empty text. Lines that are neither a section nor a key=value
// pair are kept as they are and otherwise ignored.
//
// A file that begins with the UTF-8 mark of byte order (another editor saved
// it so) is read as UTF-8 and saved as UTF-8 with the mark again. Something
// at the path that is not a file (a pipe, a folder) is not read: opening a
// pipe would make the start wait for ever. A save replaces a pipe with the
// settings file; a folder refuses it (base/AtomicFile.h).
//
// A file larger than kMaxFileSize is not read at all (it reads as empty, and
// tooLarge() says so): real settings take a few kB, and a file of hundreds of
// MB would cost seconds and memory at every start. Such a file is never
// replaced either: save() refuses it, so the user's file is not lost.
//
// Writing changes the lines in memory; a value is cut to kMaxValueLength, the
// most the reader gives back (inside its quotes, when it is quoted). save() replaces the file as a whole
// (base/ AtomicFile.h), so the file is never left half written and a failed save leaves it as it was; the
// failure throws EIniFileException with a Czech message that names the file and the cause.

#include <QString>
#include <QStringList>
#include <optional>

class IniFile {
public:
    static constexpr int kMaxValueLength = 2047;
    // The history's twenty values and every other key at their longest take
    // about 100 kB; ten times that is no settings file.
    static constexpr qint64 kMaxFileSize = 1024 * 1024;

    // Reads the file at once; a missing or unreadable file reads as empty.
    explicit IniFile(QString path);

    const QString& path() const { return path_; }
    // The file was larger than kMaxFileSize and was not read.
    bool tooLarge() const { return tooLarge_; }
    // What the user is told at start about such a file.
    static QString tooLargeMessage(const QString& path);
    // Something other than a file stands at the path (a folder, a pipe, a
    // device): it was not opened.
    bool notAFile() const { return notAFile_; }
    static QString notAFileMessage(const QString& path);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList keys(const QString& section) const;

    QString readString(const QString& section, const QString& key, const QString& def) const;
    int readInteger(const QString& section, const QString& key, int def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    // Writes the whole file. Throws EIniFileException when the system refuses
    // or the file was too large to be read.
    void save() const;

    // The integer rule on its own, for tests and callers that hold a text.
    static std::optional<int> parseInteger(const QString& text);

private:
    struct Line {
        QString text;    // the line as it stands in the file, without its line break
        QString section; // lower-cased name of the section the line belongs to (or opens)
        QString key;     // lower-cased key name; empty for other lines
        bool opensSection = false;
    };

    std::optional<QString> rawValue(const QString& section, const QString& key) const;
    static Line parseLine(const QString& text, const QString& currentSection);

    QString path_;
    QList<Line> lines_;
    bool tooLarge_ = false;
    bool notAFile_ = false;
    bool utf8_ = false; // read as UTF-8 after its mark of byte order, and saved so
};
