#include "db/LikePattern.h"

#include "base/Utf8.h"

#include <QChar>
#include <QList>

namespace {

using CodePoints = std::vector<char32_t>;

char32_t fold(char32_t cp) {
    return LikePattern::fold(cp);
}

// Decodes UTF-8 into folded code points; a broken byte (base/Utf8.h) is
// U+FFFD, as in the value's QString.
void foldUtf8(const unsigned char* s, int n, CodePoints& out) {
    out.clear();
    out.reserve(size_t(n));
    const unsigned char* end = s + n;
    while (s < end) {
        const char32_t cp = utf8::next(s, end);
        out.push_back(cp == utf8::kBroken ? char32_t(QChar::ReplacementCharacter) : fold(cp));
    }
}

void foldUtf16(const QString& s, CodePoints& out) {
    out.clear();
    out.reserve(size_t(s.size()));
    for (char32_t cp : s.toUcs4())
        out.push_back(fold(cp));
}

constexpr char32_t kAnyRun = U'%';
constexpr char32_t kAnyOne = U'_';

} // namespace

char32_t LikePattern::fold(char32_t cp) {
    if (cp < 0x80)
        return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
    return QChar::toCaseFolded(cp);
}

LikePattern::LikePattern(const QString& pattern, char32_t escape) : escape_(escape ? fold(escape) : 0) {
    CodePoints raw;
    foldUtf16(pattern, raw);
    compile(std::move(raw));
}

LikePattern LikePattern::fromUtf8(const char* pattern, int length, char32_t escape) {
    LikePattern p;
    p.escape_ = escape ? fold(escape) : 0;
    CodePoints raw;
    foldUtf8(reinterpret_cast<const unsigned char*>(pattern), length, raw);
    p.compile(std::move(raw));
    return p;
}

void LikePattern::compile(std::vector<char32_t> raw) {
    chars_.clear();
    literal_.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        // An escape makes the next character stand for itself.
        const bool escaped = escape_ && raw[i] == escape_ && i + 1 < raw.size();
        if (escaped)
            ++i;
        chars_.push_back(raw[i]);
        literal_.push_back(escaped);
    }
}

bool LikePattern::matches(const QString& value) const {
    thread_local CodePoints folded;
    foldUtf16(value, folded);
    return matchFolded(folded);
}

bool LikePattern::matches(const char* utf8, int length) const {
    thread_local CodePoints folded;
    foldUtf8(reinterpret_cast<const unsigned char*>(utf8), length, folded);
    return matchFolded(folded);
}

// Wildcard match with backtracking to the last "%": linear for the usual
// "%text%" patterns.
bool LikePattern::matchFolded(const std::vector<char32_t>& s) const {
    const size_t pn = chars_.size(), sn = s.size();
    size_t pi = 0, si = 0, starP = SIZE_MAX, starS = 0;
    auto isRun = [this](size_t i) { return !literal_[i] && chars_[i] == kAnyRun; };
    while (si < sn) {
        if (pi < pn && isRun(pi)) {
            starP = ++pi;
            starS = si;
        } else if (pi < pn && ((!literal_[pi] && chars_[pi] == kAnyOne) || chars_[pi] == s[si])) {
            ++pi;
            ++si;
        } else if (starP != SIZE_MAX) {
            pi = starP;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < pn && isRun(pi))
        ++pi;
    return pi == pn;
}
