#include "base/Win1250.h"

#include "base/Utf8.h"

#include <QList>
#include <array>

namespace {

// Characters of the bytes 0x80 to 0xFF. The five bytes the code page leaves
// undefined map to the C1 control of the same value, so that they round-trip.
constexpr char16_t kHigh[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

constexpr char32_t kReverseSize = 0x2123; // one past the highest character of the table

// Character to byte; 0 means "not in the code page" (U+0000 is handled apart).
const std::array<unsigned char, kReverseSize>& reverseTable() {
    static const std::array<unsigned char, kReverseSize> table = [] {
        std::array<unsigned char, kReverseSize> t{};
        for (int b = 1; b < 0x80; ++b)
            t[b] = static_cast<unsigned char>(b);
        for (int i = 0; i < 128; ++i)
            t[kHigh[i]] = static_cast<unsigned char>(0x80 + i);
        return t;
    }();
    return table;
}

inline char byteFor(char32_t cp) {
    if (cp == 0)
        return 0;
    if (cp < kReverseSize) {
        unsigned char b = reverseTable()[cp];
        if (b)
            return static_cast<char>(b);
    }
    return '?';
}

} // namespace

namespace win1250 {

QString decode(const QByteArray& bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        dst[i] = b < 0x80 ? QChar(b) : QChar(kHigh[b - 0x80]);
    }
    return out;
}

QByteArray encode(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    const auto ucs4 = text.toUcs4();
    for (char32_t cp : ucs4)
        out.append(byteFor(cp));
    return out;
}

bool canEncode(const QString& text) {
    const auto ucs4 = text.toUcs4();
    for (char32_t cp : ucs4)
        if (cp != 0 && byteFor(cp) == '?' && cp != U'?')
            return false;
    return true;
}

void appendFromUtf8(QByteArray& out, const char* utf8, qsizetype length) {
    const qsizetype before = out.size();
    out.resize(before + length);
    char* end = fromUtf8(out.data() + before, utf8, length);
    out.truncate(end - out.constData());
}

char* fromUtf8(char* out, const char* utf8, qsizetype length) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    const auto* end = p + length;
    while (p < end) {
        if (*p < 0x80) {
            *out++ = char(*p++);
            continue;
        }
        const char32_t cp = utf8::next(p, end);
        *out++ = cp == utf8::kBroken ? '?' : byteFor(cp);
    }
    return out;
}

char* toUtf8(char* out, const char* bytes, qsizetype length) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const auto* end = p + length;
    for (; p < end; ++p) {
        if (*p < 0x80) {
            *out++ = char(*p);
            continue;
        }
        const char16_t c = kHigh[*p - 0x80];
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace win1250
