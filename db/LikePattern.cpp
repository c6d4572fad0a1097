#include "db/LikePattern.h"

#include "base/Utf8.h"
#include "db/Database.h"

#include <QChar>
#include <memory>
#include <sqlite3.h>

namespace {

using CodePoints = std::vector<char32_t>;

char32_t fold(char32_t cp) {
    if (cp < 0x80)
        return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
    return QChar::toCaseFolded(cp);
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

void deletePattern(void* p) {
    delete static_cast<LikePattern*>(p);
}

// like(pattern, value [, escape]) implements "value LIKE pattern [ESCAPE escape]".
void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return; // NULL
    char32_t escape = 0;
    if (argc == 3) {
        CodePoints e;
        foldUtf8(sqlite3_value_text(argv[2]), sqlite3_value_bytes(argv[2]), e);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e.front();
    }
    // The compiled pattern is kept with the statement while the pattern stays
    // the same, so a scan compiles it once and folds each value once.
    auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<LikePattern> fresh;
    if (!pattern || pattern->escape() != escape) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        fresh = std::make_unique<LikePattern>(LikePattern::fromUtf8(p, sqlite3_value_bytes(argv[0]), escape));
        pattern = fresh.get();
    }
    const auto* v = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const bool matched = pattern->matches(v, sqlite3_value_bytes(argv[1]));
    if (fresh)
        sqlite3_set_auxdata(ctx, 0, fresh.release(), deletePattern); // SQLite may drop it at any time
    sqlite3_result_int(ctx, matched ? 1 : 0);
}

} // namespace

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

void LikePattern::registerOn(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    for (int argc : {2, 3}) {
        const int rc = sqlite3_create_function_v2(db, "like", argc, flags, nullptr, likeFunction, nullptr,
                                                  nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), rc);
    }
}
