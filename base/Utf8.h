#pragma once
// The one UTF-8 decoder of the program. Every place that reads the database's
// raw UTF-8 without a QString (the exports, the search scan, the picker's
// filter) goes through next(), so a broken value reads the same everywhere.
//
// The rule for bytes that are not UTF-8: a well-formed sequence is the
// shortest form of a character, not a surrogate, at most U+10FFFF, with all
// its continuation bytes present. A byte that does not begin a well-formed
// sequence is broken on its own: it reads as kBroken and the next character
// starts at the byte after it. So an overlong form, a surrogate, a stray
// continuation byte and a sequence cut short give one kBroken per byte. This
// is also how QString::fromUtf8 reads (one U+FFFD per byte), so the grid
// shows a broken value with as many replacement characters as the export
// writes question marks.

#include <QString>

namespace utf8 {

// Not a character: what next() gives for a broken byte. Each caller puts its
// own stand-in there (U+FFFD in a QString, '?' in a file).
constexpr char32_t kBroken = 0xFFFFFFFF;

// Reads the character at p (p < end) and moves p past it; a broken byte
// gives kBroken and moves p by one.
inline char32_t next(const unsigned char*& p, const unsigned char* end) {
    const unsigned char c = *p;
    if (c < 0x80) {
        ++p;
        return c;
    }
    int extra;
    char32_t cp;
    // The second byte's range is narrower for some lead bytes: that is what
    // keeps out overlong forms, surrogates and characters above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2, cp = c & 0x0F;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3, cp = c & 0x07;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        ++p;
        return kBroken;
    }
    if (end - p <= extra || p[1] < low || p[1] > high) {
        ++p;
        return kBroken;
    }
    for (int k = 1; k <= extra; ++k) {
        if (k > 1 && (p[k] & 0xC0) != 0x80) {
            ++p;
            return kBroken;
        }
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    p += extra + 1;
    return cp;
}

// The text of UTF-8 bytes, U+FFFD for each broken byte.
QString toString(const char* utf8, qsizetype length);

} // namespace utf8
