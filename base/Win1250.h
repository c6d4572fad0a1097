#pragma once
// Windows-1250, the 8-bit code page of every Czech text the program writes
// outside the database: the settings file, the text export and the report data.

#include <QByteArray>
#include <QString>

namespace win1250 {

// Bytes to text. Every byte has a character, so decoding never fails and
// encode(decode(b)) == b for any bytes.
QString decode(const QByteArray& bytes);

// Text to bytes. A character the code page lacks becomes '?'.
QByteArray encode(const QString& text);

// True when every character of text has a byte of its own in the code page.
bool canEncode(const QString& text);

// The fast path of the exports: appends raw UTF-8 converted to Windows-1250.
// Characters the code page lacks and broken bytes (base/Utf8.h) become '?'.
void appendFromUtf8(QByteArray& out, const char* utf8, qsizetype length);

// The same into a buffer that has room for length bytes (the result is never
// longer than its UTF-8); returns the end of what was written.
char* fromUtf8(char* out, const char* utf8, qsizetype length);

// The import's fast path: bytes of the code page as UTF-8, into a buffer
// with room for three bytes per byte; returns the end of what was written.
char* toUtf8(char* out, const char* bytes, qsizetype length);

} // namespace win1250
