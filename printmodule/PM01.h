#pragma once
// The call contract of the print module PM01, shared by the module and the
// program that loads it. The template path is in UTF-8, so that any path the
// system can hold arrives whole (a path that is not valid UTF-8 is read as
// Windows-1250, as older hosts send it); the other texts are 8-bit, in
// Windows-1250. The program keeps the module loaded once it has loaded it.

#include <cstdint>

struct sqlite3;
struct pg_conn;

#if defined(_WIN32) && !defined(_WIN64)
#define PM01_CALL __stdcall
#else
#define PM01_CALL
#endif

extern "C" {
// Runs a whole report: reads the template, takes the current book's records
// through the open connection, shows the print preview and returns when it
// has closed. The connection stays open. extra is null (or empty) for the
// whole book, or limits the report to a period:
// "Obdobi|Datum1|2026-01-01|2026-03-31", the date column and its first and
// last day, both included.
typedef void(PM01_CALL* SestavaADOProc)(void* application, const char* templatePath, const char* heading,
                                        const char* dataText, const char* extra, std::int32_t a,
                                        std::int32_t b, sqlite3* connection);
// The same report of a book on a PostgreSQL server, read through the
// program's open libpq connection. The module reads in a transaction of its
// own when the connection is idle and leaves it idle again.
typedef void(PM01_CALL* SestavaServerProc)(void* application, const char* templatePath, const char* heading,
                                           const char* dataText, const char* extra, std::int32_t a,
                                           std::int32_t b, pg_conn* connection);
// The module's version text, valid while the module is loaded.
typedef const char*(PM01_CALL* OznaceniVerzeDLLProc)();
// The day the host's clock says it is, for the reports that follow: the day
// a report says it was printed on and the day its overdue invoices are judged
// on. A host that does not call it leaves the module reading the system's day.
typedef void(PM01_CALL* NastavDnesProc)(std::int32_t year, std::int32_t month, std::int32_t day);
}

namespace pm01 {

// The module's file name in the program folder.
#if defined(_WIN32)
constexpr const char* kModuleFileName = "PM01.dll";
#elif defined(__APPLE__)
constexpr const char* kModuleFileName = "PM01.dylib";
#else
constexpr const char* kModuleFileName = "PM01.so";
#endif

constexpr const char* kReportEntry = "SestavaADO";
constexpr const char* kServerReportEntry = "SestavaServer";
constexpr const char* kVersionEntry = "OznaceniVerzeDLL";
constexpr const char* kTodayEntry = "NastavDnes";

} // namespace pm01
