#pragma once
// An e-invoice file, whatever carries it: the XML itself (ISDOC, UBL, CII),
// an ISDOCX package (a zip that holds the ISDOC beside its PDF and a
// manifest), or a PDF with the XML attached to it (a PDF/A-3 invoice with
// CII, a PDF with an ISDOC attachment). What a file is comes from its first
// bytes, never from its name.

#include "einvoice/EInvoice.h"

#include <QByteArray>
#include <QString>

namespace einvoice {

// No e-invoice is larger; a larger file is refused before it is read.
constexpr qint64 kMaxFileSize = 32 * 1024 * 1024;

// The bytes of a file. The invoice's digest is that of these bytes.
Outcome read(const QByteArray& bytes);
// A file on the disk.
Outcome readFile(const QString& path);

} // namespace einvoice
