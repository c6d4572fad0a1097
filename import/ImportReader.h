#pragma once
// The import of a book: reads a file in the program's own delimited export
// format (tab or "|", Windows-1250 or UTF-8, header line of the column names)
// and appends its rows to a book.
//
// The reader works on bytes alone and knows no database, so any bytes can be
// handed to it: it never fails, it only accepts or refuses lines. The survey
// reads the whole file once for the preview (what would be stored, what is
// refused and why, which numbers the book already has); the store reads it
// again and appends the accepted rows in one transaction, all or none.

#include "base/AppError.h"
#include "db/Engine.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class Database;

namespace importreader {

enum class Encoding { Win1250, Utf8 };

// Why a line is not imported.
enum class Refusal {
    FieldCount,  // not as many values as the book has columns
    Missing,     // a required column without a value
    TooLong,     // a text longer than its column allows
    BadAmount,   // an amount that is no number
    AmountRange, // a number beyond the largest amount
    BadDate,     // a date that is not a date of the calendar in the expected form
    BadText,     // bytes that are not UTF-8 in a file that says it is UTF-8
    Control,     // a control character in a text, which the editing window refuses too
};

struct RefusedLine {
    qint64 line = 0; // from 1, the header line included
    Refusal reason = Refusal::FieldCount;
    Field field = Field::Id; // the column concerned (not for FieldCount)
    int count = 0;           // FieldCount: the values found; TooLong: the text's length; Control: its code
    QString value;           // BadAmount, AmountRange, BadDate: the value as read (shortened)
};

// The reason in Czech for the preview's list; titles are the book's column
// titles in field order.
QString reasonText(const RefusedLine& refused, const QStringList& titles);

// The forms of amounts and dates that the file was written in: those of the
// system's settings, as the export writes them.
struct ReaderOptions {
    // The separator of a file whose first line is not the header line (which
    // names it); the caller takes it from the file's extension.
    char separator = '\t';
    QLocale locale;
    // The locale's short date form with a four-digit year, and its long time
    // form without the time zone (base/Formats.h).
    QString dateFormat;
    QString timeFormat;

    // The system's forms.
    static ReaderOptions system(char separator);
};

// Reads the lines of a file one after another. Empty lines are passed over.
class Reader {
public:
    // The data is not copied: it must outlive the reader.
    Reader(QByteArrayView data, const ReaderOptions& options);

    Encoding encoding() const { return encoding_; }
    char separator() const { return separator_; }
    bool hasHeader() const { return header_; }

    // Reads the next line that holds anything; false at the end of the data.
    bool next();
    // The line just read: accepted (row() holds its values) or refused.
    bool accepted() const { return accepted_; }
    // The values as they will be stored: texts (UTF-8) and dates (ISO) as
    // text, Celkem as a number in ten-thousandths (whole hellers); no Id.
    // Valid until next().
    const RowView& row() const { return row_; }
    const RefusedLine& refusal() const { return refusal_; }
    // The accepted line's amount had more than two decimals and was rounded to hellers.
    bool amountRounded() const { return amountRounded_; }
    qint64 lineNumber() const { return line_; }
    // Bytes read so far and in all, for a progress bar.
    qint64 position() const { return pos_; }
    qint64 size() const { return data_.size(); }

private:
    bool readField(Field f, const char* p, qsizetype n, char*& out);
    bool readText(Field f, const char* p, qsizetype n, char*& out);
    bool readDate(Field f, const char* p, qsizetype n, char*& out);
    void refuse(Refusal reason, Field f, int count = 0, QByteArrayView value = {});

    QByteArrayView data_;
    ReaderOptions options_;
    Encoding encoding_ = Encoding::Win1250;
    char separator_ = '\t';
    bool header_ = false;
    bool crlf_ = true;
    bool trailingSeparator_ = false;
    bool dottedDates_ = false;
    char decimalPoint_ = ',';
    qsizetype pos_ = 0;
    qint64 line_ = 0;
    bool accepted_ = false;
    bool amountRounded_ = false;
    RowView row_;
    RefusedLine refusal_;
    std::vector<char> buffer_;
    // Dates in the locale's general form, each parsed once (ISO text, empty when invalid).
    QHash<QByteArray, QByteArray> dates_;
};

// Told now and then how far the work has come (done of total); false stops it.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// One row of the preview, as it will be stored: texts and dates (ISO) as
// QString, Celkem as qlonglong, no value as an invalid QVariant.
using PreviewRow = std::array<QVariant, kFieldCount>;

struct Survey {
    Encoding encoding = Encoding::Win1250;
    char separator = '\t';
    bool header = false;
    std::vector<PreviewRow> firstRows; // at most kPreviewRows
    // The first refused lines (at most kRefusedListed), in file order; a file
    // of millions of bad lines keeps only these and the count.
    std::vector<RefusedLine> refused;
    qint64 refusedCount = 0;
    qint64 accepted = 0;
    // Accepted rows whose number the book already has (letter case and
    // surrounding blanks aside).
    qint64 duplicates = 0;
    // Accepted rows whose amount had more than two decimals: it is stored
    // rounded to hellers (half away from zero), as a typed amount is.
    qint64 rounded = 0;
    // Records the book holds now.
    qint64 bookCount = 0;
    // Whether the accepted rows fit into the book (formats::kMaxRecords).
    bool fits() const;
};

constexpr int kPreviewRows = 100;
constexpr int kRefusedListed = 500;

// Reads the whole file for the preview; nullopt when the progress stopped it.
// Throws DbError when the book cannot be read.
std::optional<Survey> survey(Database& db, const QString& table, QByteArrayView data,
                             const ReaderOptions& options, const Progress& progress = {});

// A book that the accepted rows would carry beyond the records it may hold.
class ImportError : public AppError {
public:
    using AppError::AppError;
};

struct Stored {
    bool cancelled = false;
    qint64 count = 0;   // rows stored (0 when cancelled)
    qint64 firstId = 0; // Id of the first stored row; 0 when none
};

// Appends every accepted row to the book in file order, in one transaction:
// when the progress stops it or anything fails (DbError, ImportError) the book
// is left as it was.
Stored store(Database& db, const QString& table, QByteArrayView data, const ReaderOptions& options,
             const Progress& progress = {});

} // namespace importreader
