#pragma once
// The column scan shared by the search window and the find-next command.
//
// The scan reads the rows after the current record in one forward-only
// statement, compares each value's plain-text form, folded to lower case, with
// the search text, and positions the record set once at the end: on the first
// match, or on the last record when nothing matched. The comparison is our own
// (the engine's LIKE folds only ASCII letters); the engine asks it inside its
// own loop, on the column's raw UTF-8, so rows that do not match never leave
// the engine, and the search text never becomes part of a statement.

#include "base/Fields.h"
#include "db/Engine.h"

#include <QString>
#include <functional>
#include <string>
#include <unordered_map>

class Database;
class RecordSet;

// The last search's parameters, kept by the main window for the find-next command.
struct THledParam {
    QString SearchField;
    QString SearchText;
    bool WholeValue = false;
};

namespace search {

// Lower case by Unicode's rules (Czech letters with diacritics included) of
// UTF-8 text, appended to out as UTF-8. The same folding as QString::toLower.
void foldCase(const char* utf8, qsizetype length, std::string& out);

// Compares the plain-text forms of one column's values with a search text.
class ColumnMatcher {
public:
    ColumnMatcher(Field field, const QString& text, bool wholeValue);

    // A text column's value, or a date column's stored text (YYYY-MM-DD, a
    // time of day after it when another tool wrote one). Null: nullptr.
    // Values are compared in their plain forms (base/Formats.h).
    bool matchesText(const char* utf8, qsizetype length);
    bool matchesAmount(qint64 amount);
    bool isAmount() const { return field_ == Field::Celkem; }
    // What it compares with, for an engine that compares on its server.
    ColumnSearch search() const;

private:
    bool matchesFolded(const std::string& folded) const;
    bool matchesAscii(const char* utf8, qsizetype length) const;
    static bool foldsIntoAscii(const char* utf8, qsizetype length);

    Field field_;
    bool whole_;
    std::string needle_;
    bool asciiNeedle_ = false;
    bool needleHasKI_ = false;
    std::string buffer_;
    QByteArray decimalPoint_;
    std::unordered_map<std::string, bool> dateCache_;
};

// Scans the rows of table with an Id above afterId, in Id order; returns the
// Id of the first whose value in field matches, or 0. idle runs now and then,
// so the window keeps painting.
qint64 scanColumn(Database& db, const QString& table, Field field, const QString& text, bool wholeValue,
                  qint64 afterId, const std::function<bool(qint64 id)>& accept = {},
                  const std::function<void()>& idle = {});

} // namespace search

// Searches the record set's current book from the record after the current
// one, or from the current one itself with fromCurrent (a search that starts
// at the first record). True when it stopped on a match, which is then
// current; false leaves the last record current. The grid and the status line
// follow once, at the end.
bool FindInColumn(RecordSet& records, const QString& fieldName, const QString& text, bool wholeValue,
                  bool fromCurrent = false);
