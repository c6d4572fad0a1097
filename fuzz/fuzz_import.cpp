// The import reader: any bytes are read line by line to the end, each line
// accepted or refused with a reason. An accepted row keeps the book's rules
// (a number, texts within their lengths, in UTF-8 and without control
// characters, an amount within the limit, dates of the calendar in ISO form),
// and written out again in the export's form it reads back as the same row.

#include "base/Fields.h"
#include "base/Formats.h"
#include "base/TextRoutines.h"
#include "fuzz/FuzzCheck.h"
#include "import/ImportReader.h"

#include <QDate>
#include <QLocale>
#include <QStringDecoder>
#include <QTime>
#include <cstdint>

namespace {

using importreader::Reader;
using importreader::ReaderOptions;

// The system's forms as the program takes them, in Czech and in English.
const ReaderOptions& options(bool english) {
    static const ReaderOptions czech = [] {
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
        return ReaderOptions::system('\t');
    }();
    static const ReaderOptions us = [] {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        return ReaderOptions::system('\t');
    }();
    return english ? us : czech;
}

QByteArray cellBytes(const CellView& c) {
    return c.null ? QByteArray() : QByteArray(c.text, c.size);
}

QString describe(const RowView& row) {
    QStringList values;
    for (int i = 0; i < kFieldCount; ++i) {
        const CellView& c = row[size_t(i)];
        values << (c.null   ? QStringLiteral("<none>")
                   : c.text ? QString::fromUtf8(c.text, c.size)
                            : QString::number(c.number));
    }
    return values.join(u'|');
}

// A date as ISO text: "YYYY-MM-DD", and " HH:MM:SS" when it has a time.
bool isIsoDate(const QByteArray& text) {
    if (text.size() != 10 && text.size() != 19)
        return false;
    if (!QDate::fromString(QString::fromLatin1(text.left(10)), Qt::ISODate).isValid())
        return false;
    return text.size() == 10 ||
           (text[10] == ' ' && QTime::fromString(QString::fromLatin1(text.mid(11)), Qt::ISODate).isValid());
}

// The accepted row as one line of the export in UTF-8 with the given
// separator: amount with a decimal point, dates in the Czech form.
QByteArray exportLine(const RowView& row, char separator) {
    QByteArray line;
    for (int i = 0; i < kFieldCount; ++i) {
        const Field f = Field(i);
        const CellView& c = row[size_t(i)];
        if (i > 0)
            line += separator;
        if (c.null)
            continue;
        if (f == Field::Celkem) {
            const qint64 a = c.number < 0 ? -c.number : c.number;
            if (c.number < 0)
                line += '-';
            line += QByteArray::number(a / formats::kAmountScale) + '.' +
                    QByteArray::number(a % formats::kAmountScale).rightJustified(4, '0');
        } else if (isDateField(f)) {
            const QByteArray iso(c.text, c.size);
            line += iso.mid(8, 2) + '.' + iso.mid(5, 2) + '.' + iso.left(4) + iso.mid(10);
        } else {
            line += QByteArray(c.text, c.size);
        }
    }
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the user's forms and the separator the file's name
    // suggests (tab for .txt, "|" for .csv).
    ReaderOptions opts = options(data[0] & 1);
    opts.separator = data[0] & 2 ? '|' : '\t';
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    Reader reader(bytes, opts);
    qint64 lastLine = reader.lineNumber();
    qint64 lastPos = reader.position();
    while (reader.next()) {
        FUZZ_CHECK(reader.lineNumber() > lastLine, QString::number(reader.lineNumber()));
        FUZZ_CHECK(reader.position() > lastPos && reader.position() <= reader.size(),
                   QString::number(reader.position()));
        lastLine = reader.lineNumber();
        lastPos = reader.position();
        if (!reader.accepted()) {
            const importreader::RefusedLine& r = reader.refusal();
            FUZZ_CHECK(r.line == reader.lineNumber(), QString::number(r.line));
            FUZZ_CHECK(r.reason == importreader::Refusal::FieldCount ? r.count != kFieldCount
                                                                     : r.field != Field::Id,
                       QString::number(int(r.reason)));
            FUZZ_CHECK(!importreader::reasonText(r, {}).isEmpty(), QString::number(int(r.reason)));
            continue;
        }
        const RowView& row = reader.row();
        const QString shown = describe(row);
        FUZZ_CHECK(row[size_t(Field::Id)].null, shown);
        FUZZ_CHECK(!row[size_t(Field::Cislo)].null, shown);
        FUZZ_CHECK(!row[size_t(Field::Datum1)].null && !row[size_t(Field::Datum2)].null, shown);
        for (int i = 0; i < kFieldCount; ++i) {
            const Field f = Field(i);
            const CellView& c = row[size_t(i)];
            if (f == Field::Id || c.null)
                continue;
            if (f == Field::Celkem) {
                FUZZ_CHECK(!c.text && c.number >= -formats::kMaxAmount && c.number <= formats::kMaxAmount &&
                               c.number % formats::kHeller == 0,
                           shown);
            } else if (isDateField(f)) {
                FUZZ_CHECK(c.text && isIsoDate(cellBytes(c)), shown);
            } else {
                // Decoded as it stands: a mark of byte order at a value's
                // start is a character of the value, not skipped.
                const QByteArray utf8 = cellBytes(c);
                QStringDecoder decode(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
                const QString text = decode(utf8);
                FUZZ_CHECK(c.size > 0 && !decode.hasError() && text.toUtf8() == utf8, shown);
                FUZZ_CHECK(text.toUcs4().size() <= fieldMaxLength(f), shown);
                // No control character, as the editing window lets none in.
                FUZZ_CHECK(!hasControlCharacter(text), shown);
            }
        }

        // Written out as the export writes it (header line, UTF-8 with its
        // mark, CR LF), the row reads back the same.
        QByteArray file("\xEF\xBB\xBF");
        for (int i = 0; i < kFieldCount; ++i)
            file += (i ? QByteArray(1, reader.separator()) : QByteArray()) + fieldName(Field(i)).toLatin1();
        file += "\r\n" + exportLine(row, reader.separator()) + "\r\n";
        Reader again(file, options(false));
        FUZZ_CHECK(again.next() && again.accepted(),
                   shown + QStringLiteral(" -> ") + QString::fromUtf8(file));
        for (int i = 0; i < kFieldCount; ++i) {
            const CellView& a = row[size_t(i)];
            const CellView& b = again.row()[size_t(i)];
            FUZZ_CHECK(a.null == b.null && cellBytes(a) == cellBytes(b) && (a.text || a.number == b.number),
                       shown + QStringLiteral(" -> ") + describe(again.row()));
        }
        FUZZ_CHECK(!again.next(), QString::fromUtf8(file));
    }
    FUZZ_CHECK(reader.position() == reader.size(), QString::number(reader.position()));
    return 0;
}
