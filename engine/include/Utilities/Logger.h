#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>

namespace Orvel
{

// The one logging call of engine and game: "[tag] SEVERITY:" followed directly by the formatted text
// (which carries its own line end) on the standard error stream.
class Logger
{
public:
    enum Severity : int32_t
    {
        LS_VERBOSE = 0,
        LS_DEBUG = 1,
        LS_INFO = 2,
        LS_WARN = 3,
        LS_ERROR = 4,
        LS_FATAL = 5,
        LS_PROFILE = 6, // never written
    };

    // Writes nothing below the minimum severity or for PROFILE; a severity outside 0..6 is a
    // programmer error (assertion).
    static void printf(const char* tag, Severity severity, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    static void vprintf(const char* tag, Severity severity, const char* format, va_list arguments)
        __attribute__((format(printf, 3, 0)));

    // "VERBOSE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL" or "PROFILE".
    static const char* severityToString(Severity severity);

    // The lowest severity written; 0 at start, the shell raises it to WARN (VERBOSE with --verbose). Atomic because the
    // loading thread logs while the main thread may change it; reading it costs a plain load.
    static std::atomic<int32_t> mMinimalSeverityToLog;
};

} // namespace Orvel
