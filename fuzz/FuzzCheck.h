#pragma once
// The fuzz targets' property check: a broken property stops the run the way a
// sanitizer finding does, so libFuzzer keeps the input that broke it.

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// The detail with each control character but the line feed written as \xNN,
// so that a NUL does not end the printed text early or hide what follows it.
inline QByteArray readable(const QString& detail) {
    QString out;
    for (const QChar c : detail)
        out += c.unicode() < 0x20 && c != u'\n'
                   ? QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QChar(u'0'))
                   : QString(c);
    return out.toUtf8();
}

[[noreturn]] inline void fail(const char* what, const QString& detail) {
    std::fprintf(stderr, "\nProperty broken: %s\n  %s\n", what, readable(detail).constData());
    std::abort();
}

} // namespace fuzz

#define FUZZ_CHECK(condition, detail)                                                                        \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            fuzz::fail(#condition, (detail));                                                                \
    } while (false)
