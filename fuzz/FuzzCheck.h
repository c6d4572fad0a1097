#pragma once
// The fuzz targets' property check: a broken property stops the run the way a
// sanitizer finding does, so libFuzzer keeps the input that broke it.

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

[[noreturn]] inline void fail(const char* what, const QString& detail) {
    std::fprintf(stderr, "\nProperty broken: %s\n  %s\n", what, detail.toUtf8().constData());
    std::abort();
}

} // namespace fuzz

#define FUZZ_CHECK(condition, detail)                                                                        \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            fuzz::fail(#condition, (detail));                                                                \
    } while (false)
