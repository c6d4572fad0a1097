#include "export/Export1.h"

#include "base/AtomicFile.h"
#include "base/Fields.h"
#include "base/Formats.h"
#include "base/Utf8.h"
#include "base/Win1250.h"
#include "db/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTime>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

namespace export1 {
namespace {

// A write the device refused, with the reason alone; the file writers name the file.
class WriteError : public ExportError {
public:
    explicit WriteError(const QString& reason)
        : ExportError(QStringLiteral("Chyba při zápisu do souboru: %1").arg(reason)), reason_(reason) {}
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

// What the system said of a failed write: in Czech where the cause is known
// (a full disk above all), else the device's own words.
QString writeFailure(const QIODevice& device, int error) {
    return AtomicFile::describe(error, device.errorString());
}

// A line of the delimited file holds one record: a control character that
// another program stored in a text (a TAB, a line break) is written as a
// blank. In Windows-1250 they are the bytes below 0x20 and 0x7F. Returns end.
char* blankControls(char* begin, char* end) {
    for (char* p = begin; p < end; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F)
            *p = ' ';
    return end;
}

// Rows between two looks at the progress (and the window messages).
constexpr int kProgressEvery = 4096;
// Bytes gathered before one write to the device.
constexpr qsizetype kChunk = 1 << 20;

enum class Encoding { Win1250, Utf8 };

QByteArray encodeText(const QString& text, Encoding enc) {
    return enc == Encoding::Win1250 ? win1250::encode(text) : text.toUtf8();
}

// The plain text of an amount (formats::writeAmountPlain) with the decimal
// separator in the file's encoding.
class AmountTexts {
public:
    explicit AmountTexts(Encoding enc) : decimal_(encodeText(QLocale().decimalPoint(), enc).left(16)) {}

    // Needs room for 48 bytes.
    char* write(char* out, qint64 amount) const {
        return formats::writeAmountPlain(out, amount, decimal_.constData(), decimal_.size());
    }

private:
    QByteArray decimal_;
};

// The plain text of a stored date (formats::dateTimePlain) in the file's
// encoding. A book holds few distinct dates, so each one is formatted once and kept.
class DateTexts {
public:
    explicit DateTexts(Encoding enc) : enc_(enc) {}

    // The text of a stored date, valid until the next call.
    const QByteArray& text(const char* p, int n) {
        if (n == 10) {
            const int key = isoKey(p);
            if (key >= 0) {
                auto it = cache_.constFind(key);
                if (it == cache_.constEnd()) {
                    if (cache_.size() > 100000)
                        cache_.clear();
                    it = cache_.insert(key, format(QString::fromLatin1(p, n)));
                }
                return *it;
            }
        }
        other_ = format(utf8::toString(p, n));
        return other_;
    }

private:
    static int digit(char c) { return (c >= '0' && c <= '9') ? c - '0' : -1; }

    // yyyymmdd of "YYYY-MM-DD", or -1 when the text has another shape.
    static int isoKey(const char* p) {
        if (p[4] != '-' || p[7] != '-')
            return -1;
        int key = 0;
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
            const int d = digit(p[i]);
            if (d < 0)
                return -1;
            key = key * 10 + d;
        }
        return key;
    }

    QByteArray format(const QString& stored) const {
        return encodeText(formats::dateTimePlain(stored), enc_);
    }

    Encoding enc_;
    QHash<int, QByteArray> cache_;
    QByteArray other_;
};

// Text content for XML: "&", "<", ">" as entity references; the UTF-8 kept as
// it is. Broken bytes (base/Utf8.h) and characters XML 1.0 does not allow
// (most control characters) become "?", so the document always stays readable.
// Needs room for 5 bytes per byte of text; returns the end of what was written.
char* xmlText(char* out, const char* text, qsizetype length) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + length;
    while (p < end) {
        const auto* start = p;
        while (p < end && *p >= 0x20 && *p < 0x80 && *p != '&' && *p != '<' && *p != '>')
            ++p;
        if (p > start) {
            std::memcpy(out, start, size_t(p - start));
            out += p - start;
        }
        if (p >= end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            switch (c) {
            case '&':
                std::memcpy(out, "&amp;", 5), out += 5;
                break;
            case '<':
                std::memcpy(out, "&lt;", 4), out += 4;
                break;
            case '>':
                std::memcpy(out, "&gt;", 4), out += 4;
                break;
            case '\t':
            case '\n':
            case '\r':
                *out++ = char(c);
                break;
            default:
                *out++ = '?';
            }
            ++p;
            continue;
        }
        const auto* q = p;
        const char32_t cp = utf8::next(q, end);
        const bool ok = cp != utf8::kBroken && cp != 0xFFFE && cp != 0xFFFF;
        if (ok) {
            std::memcpy(out, p, size_t(q - p));
            out += q - p;
        } else {
            *out++ = '?';
        }
        p = q;
    }
    return out;
}

// Gathers the output and hands it to the device a chunk at a time. Writers
// ask for room, write through the pointer and say where they ended.
class Sink {
public:
    explicit Sink(QIODevice& device) : device_(device), data_(new char[size_t(kChunk)]), capacity_(kChunk) {}

    char* room(qsizetype n) {
        if (used_ + n > capacity_) {
            flush();
            if (n > capacity_) {
                data_.reset(new char[size_t(n)]);
                capacity_ = n;
            }
        }
        return data_.get() + used_;
    }
    void done(char* end) { used_ = end - data_.get(); }
    void put(const char* s, qsizetype n) {
        char* p = room(n);
        std::memcpy(p, s, size_t(n));
        done(p + n);
    }
    void put(const QByteArray& b) { put(b.constData(), b.size()); }
    void put(char c) {
        char* p = room(1);
        *p = c;
        done(p + 1);
    }
    void putInt(qint64 value) {
        char* p = room(24);
        done(std::to_chars(p, p + 24, value).ptr);
    }
    void flush() {
        if (used_ == 0)
            return;
        errno = 0;
        if (device_.write(data_.get(), used_) != used_) {
            const int error = errno;
            throw WriteError(writeFailure(device_, error));
        }
        used_ = 0;
    }

private:
    QIODevice& device_;
    std::unique_ptr<char[]> data_;
    qsizetype capacity_;
    qsizetype used_ = 0;
};

bool report(const Progress& progress, const IdRange& range, qint64 id) {
    const qint64 count = range.empty ? 0 : range.last - range.first + 1;
    return !progress || progress(qBound<qint64>(0, id - range.first + 1, count), count);
}

template <typename Writer> Result toFile(const QString& fileName, Writer&& write) {
    const QString shown = QDir::toNativeSeparators(fileName);
    if (QFileInfo(fileName).isDir())
        throw ExportError(
            QStringLiteral("Soubor \"%1\" nelze vytvořit: na tomto místě je složka.").arg(shown));
    AtomicFile file(fileName);
    if (!file.open())
        throw ExportError(QStringLiteral("Soubor \"%1\" nelze vytvořit: %2").arg(shown, file.errorText()));
    // Leaving before commit() (cancel or exception) removes the temporary file.
    auto failed = [&](const QString& reason) {
        return ExportError(QStringLiteral("Soubor \"%1\" nelze zapsat: %2. Export nebyl dokončen; dřívější "
                                          "soubor tohoto jména zůstal beze změny.")
                               .arg(shown, reason));
    };
    Result r;
    try {
        r = write(file.device());
    } catch (const WriteError& e) {
        throw failed(e.reason());
    }
    if (r == Result::Cancelled) {
        file.cancel();
        return r;
    }
    if (!file.commit())
        throw failed(file.errorText());
    return r;
}

} // namespace

Result writeDelimited(Database& db, const QString& table, QIODevice& out, const DelimitedOptions& options,
                      const Progress& progress) {
    const QByteArray sepBytes = win1250::encode(QString(options.separator));
    const char sep = sepBytes.isEmpty() ? '\t' : sepBytes[0];
    const IdRange range = db.idRange(table);
    HeldCursor<BookCursor> rows = db.readBook(table);
    const RowView& row = rows->row();
    Sink sink(out);
    if (options.header) {
        for (int i = 0; i < kFieldCount; ++i) {
            if (i > 0)
                sink.put(sep);
            sink.put(fieldName(Field(i)).toLatin1());
        }
        if (options.trailingSeparator)
            sink.put(sep);
        sink.put("\r\n", 2);
    }
    AmountTexts amounts(Encoding::Win1250);
    DateTexts dates(Encoding::Win1250);
    int count = 0;
    while (rows->next()) {
        for (int i = 0; i < kFieldCount; ++i) {
            if (i > 0)
                sink.put(sep);
            const CellView& c = row[size_t(i)];
            if (c.null)
                continue;
            switch (Field(i)) {
            case Field::Id:
                sink.putInt(c.number);
                break;
            case Field::Celkem: {
                char* p = sink.room(48);
                sink.done(amounts.write(p, c.number));
                break;
            }
            case Field::Datum1:
            case Field::Datum2:
            case Field::Datum3: {
                const QByteArray& text = dates.text(c.text, c.size);
                char* p = sink.room(text.size());
                std::memcpy(p, text.constData(), size_t(text.size()));
                sink.done(blankControls(p, p + text.size()));
                break;
            }
            default: {
                char* p = sink.room(c.size);
                sink.done(blankControls(p, win1250::fromUtf8(p, c.text, c.size)));
            }
            }
        }
        if (options.trailingSeparator)
            sink.put(sep);
        sink.put("\r\n", 2);
        if (++count % kProgressEvery == 0 && !report(progress, range, row[size_t(Field::Id)].number))
            return Result::Cancelled;
    }
    sink.flush();
    return Result::Written;
}

Result writeXml(Database& db, const QString& table, QIODevice& out, const QString& rootName,
                const Progress& progress) {
    const IdRange range = db.idRange(table);
    HeldCursor<BookCursor> rows = db.readBook(table);
    const RowView& row = rows->row();
    Sink sink(out);
    const QByteArray root = rootName.toUtf8();
    sink.put(QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"));

    // The field lines' fixed parts, built once. The amount is of the money
    // kind, which the document does not carry.
    struct Element {
        int column;
        QByteArray open, close, empty;
    };
    std::vector<Element> elements;
    for (int i = 0; i < kFieldCount; ++i) {
        if (Field(i) == Field::Celkem)
            continue;
        const QByteArray name = fieldName(Field(i)).toLatin1();
        elements.push_back({i, "    <" + name + '>', "</" + name + ">\r\n", "    <" + name + "/>\r\n"});
    }

    DateTexts dates(Encoding::Utf8);
    int count = 0;
    while (rows->next()) {
        if (count == 0)
            sink.put('<' + root + ">\r\n");
        sink.put("  <zaznam>\r\n", 12);
        for (const Element& e : elements) {
            const int i = e.column;
            const CellView& c = row[size_t(i)];
            if (c.null || (c.text && c.size == 0)) {
                sink.put(e.empty);
                continue;
            }
            sink.put(e.open);
            switch (Field(i)) {
            case Field::Id:
                sink.putInt(c.number);
                break;
            case Field::Datum1:
            case Field::Datum2:
            case Field::Datum3: {
                // A stored text that is no date is kept as it is, so it is escaped too.
                const QByteArray& text = dates.text(c.text, c.size);
                sink.done(xmlText(sink.room(5 * text.size()), text.constData(), text.size()));
                break;
            }
            default:
                sink.done(xmlText(sink.room(5 * qsizetype(c.size)), c.text, c.size));
            }
            sink.put(e.close);
        }
        sink.put("  </zaznam>\r\n", 13);
        if (++count % kProgressEvery == 0 && !report(progress, range, row[size_t(Field::Id)].number))
            return Result::Cancelled;
    }
    if (count == 0)
        sink.put('<' + root + "/>\r\n");
    else
        sink.put("</" + root + ">\r\n");
    sink.flush();
    return Result::Written;
}

Result writeDelimitedFile(Database& db, const QString& table, const QString& fileName,
                          const DelimitedOptions& options, const Progress& progress) {
    return toFile(fileName,
                  [&](QIODevice& out) { return writeDelimited(db, table, out, options, progress); });
}

Result writeXmlFile(Database& db, const QString& table, const QString& fileName, const QString& rootName,
                    const Progress& progress) {
    return toFile(fileName, [&](QIODevice& out) { return writeXml(db, table, out, rootName, progress); });
}

} // namespace export1
