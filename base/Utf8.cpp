#include "base/Utf8.h"

namespace utf8 {

QString toString(const char* utf8, qsizetype length) {
    QString out;
    out.reserve(length);
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    const auto* end = p + length;
    while (p < end) {
        const char32_t cp = next(p, end);
        if (cp == kBroken) {
            out.append(QChar::ReplacementCharacter);
        } else if (QChar::requiresSurrogates(cp)) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(char16_t(cp)));
        }
    }
    return out;
}

} // namespace utf8
