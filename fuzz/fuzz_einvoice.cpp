// The e-invoice reader: any bytes give an invoice or a refusal, never a
// crash. The outcome is the same however the bytes are cut into the pieces
// the reader is handed, an amount read prints back as the same amount, and
// the amount the file wrote reads as the amount kept (a credit note's sign
// aside).

#include "einvoice/EInvoice.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstdint>

namespace {

QString describe(const einvoice::Outcome& out) {
    if (!out.invoice)
        return QStringLiteral("refused %1: %2 / %3")
            .arg(int(out.refusal.problem))
            .arg(out.refusal.detail, out.refusal.value);
    const einvoice::Invoice& inv = *out.invoice;
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(inv.number, inv.seller.name, inv.buyer.name, inv.variableSymbol,
             einvoice::decimalText(inv.amount), inv.issued.toString(Qt::ISODate),
             inv.due.toString(Qt::ISODate));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const einvoice::Outcome whole = einvoice::readXml(bytes);

    // The pieces' lengths come from the last byte, so that the fuzzer tries
    // many ways of cutting the same file.
    const qsizetype piece = size ? 1 + data[size - 1] % 97 : 1;
    einvoice::XmlReader reader;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        reader.addData(bytes.sliced(at, std::min(piece, bytes.size() - at)));
    const einvoice::Outcome pieces = reader.finish();
    FUZZ_CHECK(pieces == whole, describe(whole) + QStringLiteral("\n  in pieces of ") +
                                    QString::number(piece) + QStringLiteral(": ") + describe(pieces));

    if (whole.invoice) {
        const einvoice::Invoice& inv = *whole.invoice;
        const std::optional<qint64> again = einvoice::parseDecimal(einvoice::decimalText(inv.amount));
        FUZZ_CHECK(again == inv.amount, einvoice::decimalText(inv.amount));
        const std::optional<qint64> written = einvoice::parseDecimal(inv.amountText);
        FUZZ_CHECK(written && (*written == inv.amount || (inv.creditNote && *written == -inv.amount)),
                   inv.amountText + QStringLiteral(" kept as ") + einvoice::decimalText(inv.amount));
        FUZZ_CHECK(!inv.number.isEmpty() && !inv.seller.name.isEmpty() && inv.issued.isValid() &&
                       inv.due.isValid(),
                   describe(whole));
        FUZZ_CHECK(inv.variableSymbol.size() <= 10, inv.variableSymbol);
    }
    return 0;
}
