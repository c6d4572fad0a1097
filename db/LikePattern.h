#pragma once
// LIKE with the locale's letter case: the "%" and "_" wildcards and the ESCAPE
// form of SQL, with every letter folded by Unicode's simple case folding, so
// "č" finds "Č" (SQLite's own LIKE folds only ASCII letters).
//
// The file engine makes it its connection's like() function; code that scans
// values itself can match with it directly.

#include <QString>
#include <vector>

class LikePattern {
public:
    LikePattern() = default;
    // escape 0: no escape character.
    explicit LikePattern(const QString& pattern, char32_t escape = 0);
    static LikePattern fromUtf8(const char* pattern, int length, char32_t escape = 0);

    bool matches(const QString& value) const;
    // The value as UTF-8 bytes (as the engine hands them out).
    bool matches(const char* utf8, int length) const;
    // The escape character, folded.
    char32_t escape() const { return escape_; }
    // A character folded as the matching folds it.
    static char32_t fold(char32_t cp);

private:
    void compile(std::vector<char32_t> raw);
    bool matchFolded(const std::vector<char32_t>& value) const;

    std::vector<char32_t> chars_;
    std::vector<bool> literal_;
    char32_t escape_ = 0;
};
