// The amount parser: whatever is typed, an amount it accepts lies within the
// limit, is whole hellers, and prints and parses back to itself in every form the program shows
// it in (the plain form exactly; the two-decimal forms as it rounds to cents).

#include "base/Formats.h"
#include "fuzz/FuzzCheck.h"

#include <QLocale>
#include <cstdint>

namespace {

// The amount rounded to whole hundredths, half away from zero, as the forms
// with two decimals show it.
qint64 roundedToCents(qint64 amount) {
    const qint64 a = amount < 0 ? -amount : amount;
    const qint64 r = (a + 50) / 100 * 100;
    return amount < 0 ? -r : r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the user's regional settings: Czech (decimal comma,
    // no-break space between groups) or English (decimal point, comma groups).
    QLocale::setDefault(data[0] & 1 ? QLocale(QLocale::English, QLocale::UnitedStates)
                                    : QLocale(QLocale::Czech, QLocale::Czechia));
    const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const std::optional<qint64> amount = formats::parseAmount(typed);
    const bool tooLarge = formats::amountTooLarge(typed);
    if (!amount)
        return 0;
    const qint64 v = *amount;
    FUZZ_CHECK(!tooLarge, typed);
    FUZZ_CHECK(v >= -formats::kMaxAmount && v <= formats::kMaxAmount, typed);
    // A typed amount is kept in whole hellers.
    FUZZ_CHECK(v % formats::kHeller == 0, typed);

    const QString plain = formats::amountPlain(v);
    FUZZ_CHECK(formats::parseAmount(plain) == v, typed + QStringLiteral(" -> ") + plain);
    const qint64 cents = roundedToCents(v);
    const QString edit = formats::amountEdit(v);
    FUZZ_CHECK(formats::parseAmount(edit) == cents, typed + QStringLiteral(" -> ") + edit);
    // The grid's grouped form reads back where groups are parted by a blank;
    // a comma or a point between groups is taken for a decimal separator and
    // refused, by design.
    if (QLocale().groupSeparator().front().isSpace()) {
        const QString display = formats::amountDisplay(v);
        FUZZ_CHECK(formats::parseAmount(display) == cents, typed + QStringLiteral(" -> ") + display);
    }
    return 0;
}
