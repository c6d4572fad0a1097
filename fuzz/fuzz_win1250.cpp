// The Windows-1250 codec: any bytes decode and encode back to themselves; a
// text the code page can hold encodes and decodes back to itself; the fast
// UTF-8 path of the exports agrees with decoding to text and encoding that.

#include "base/Win1250.h"
#include "fuzz/FuzzCheck.h"

#include <QList>
#include <QStringDecoder>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // Bytes -> text -> bytes.
    const QString decoded = win1250::decode(bytes);
    FUZZ_CHECK(decoded.size() == bytes.size(), QString::number(decoded.size()));
    FUZZ_CHECK(win1250::canEncode(decoded), decoded);
    FUZZ_CHECK(win1250::encode(decoded) == bytes, QString::fromLatin1(bytes.toHex()));

    // The same bytes read as UTF-16 text: any characters, surrogates and
    // unpaired halves included.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
    const QByteArray encoded = win1250::encode(text);
    FUZZ_CHECK(encoded.size() == text.toUcs4().size(), text);
    if (win1250::canEncode(text))
        FUZZ_CHECK(win1250::decode(encoded) == text, text);
    else
        FUZZ_CHECK(encoded.contains('?'), text);

    // The same bytes read as UTF-8: the exports' path without a QString.
    // Stateless: a sequence cut off at the end counts as broken, as it does
    // for the fast path, instead of waiting for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString fromUtf8 = utf8(bytes);
    QByteArray fast;
    win1250::appendFromUtf8(fast, bytes.constData(), bytes.size());
    FUZZ_CHECK(fast.size() <= bytes.size(), QString::fromLatin1(bytes.toHex()));
    std::vector<char> buffer(std::size_t(bytes.size()) + 1);
    char* end = win1250::fromUtf8(buffer.data(), bytes.constData(), bytes.size());
    FUZZ_CHECK(QByteArray(buffer.data(), end - buffer.data()) == fast, QString::fromLatin1(bytes.toHex()));
    if (!utf8.hasError())
        FUZZ_CHECK(fast == win1250::encode(fromUtf8), QString::fromLatin1(bytes.toHex()));
    return 0;
}
