// The report-template parser: any bytes give either a template that keeps
// every promise the renderer relies on, or a ReportError with a message.

#include "base/TextRoutines.h"
#include "fuzz/FuzzCheck.h"
#include "printmodule/ReportTemplate.h"

#include <cstdint>

namespace {

// A text of the template as the report shows it: no control character but
// the tab, which the parser takes as a blank.
bool plainText(QString text) {
    return !hasControlCharacter(text.remove(u'\t'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = QStringLiteral("/nikde/Ses/Sestava01.fr3");
    pm01::ReportTemplate t;
    try {
        t = pm01::ReportTemplate::parse(bytes, path);
    } catch (const pm01::ReportError& e) {
        FUZZ_CHECK(e.message().contains(path), e.message());
        return 0;
    }
    FUZZ_CHECK(!t.columns.isEmpty(), QString::fromUtf8(bytes));
    FUZZ_CHECK(t.fontSize >= 6 && t.fontSize <= 16, QString::number(t.fontSize));
    bool totalShown = false;
    for (const pm01::ColumnSpec& c : t.columns) {
        FUZZ_CHECK(pm01::isReportField(c.field), fieldName(c.field));
        FUZZ_CHECK(c.weight > 0 && c.weight <= 1000, QString::number(c.weight));
        FUZZ_CHECK(plainText(c.caption), c.caption);
        totalShown = totalShown || c.field == t.totalColumn;
    }
    if (t.hasTotal)
        FUZZ_CHECK(totalShown && t.totalColumn == Field::Celkem, QString::fromUtf8(bytes));
    FUZZ_CHECK(!t.name.isEmpty() && !t.title.isEmpty(), QString::fromUtf8(bytes));
    FUZZ_CHECK(plainText(t.name) && plainText(t.title) && plainText(t.totalLabel), QString::fromUtf8(bytes));
    return 0;
}
