// The invoice-number arithmetic: the next number after any highest number is
// a decimal without leading zeros, and it is one more than the digits it came
// from, checked by counting back down.

#include "base/TextRoutines.h"
#include "fuzz/FuzzCheck.h"

#include <cstdint>

namespace {

bool plainDecimal(const QString& s) {
    if (s.isEmpty() || (s.size() > 1 && s.front() == u'0'))
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// A decimal without leading zeros minus one, written independently of the
// routine under test: borrow through the zeros from the right.
QString minusOne(QString s) {
    qsizetype i = s.size() - 1;
    while (i >= 0 && s[i] == u'0') {
        s[i] = u'9';
        --i;
    }
    s[i] = QChar(s[i].unicode() - 1);
    while (s.size() > 1 && s.front() == u'0')
        s.remove(0, 1);
    return s;
}

QString withoutLeadingZeros(QString s) {
    while (s.size() > 1 && s.front() == u'0')
        s.remove(0, 1);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The first two bytes pick the day the number is given on.
    const QDate today = QDate(2000, 1, 1).addDays((data[0] << 8 | data[1]) % 36525);
    const QString highest = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    const QString next = nextNumberAfter(highest, today);
    FUZZ_CHECK(plainDecimal(next), highest + QStringLiteral(" -> ") + next);
    QString from = DigitsOnly(highest);
    if (from.isEmpty())
        from = QString::number(today.year()) + QStringLiteral("000");
    FUZZ_CHECK(minusOne(next) == withoutLeadingZeros(from), highest + QStringLiteral(" -> ") + next);

    // Padding to the width of a number series keeps the text and its length.
    const int width = data[0] % 40;
    for (int mode = 0; mode < 3; ++mode) {
        const QString padded = PadText(next, width, mode);
        FUZZ_CHECK(padded.size() == width, next + u' ' + QString::number(width));
        if (next.size() <= width)
            FUZZ_CHECK(padded.contains(next), next + u' ' + QString::number(width));
    }
    return 0;
}
