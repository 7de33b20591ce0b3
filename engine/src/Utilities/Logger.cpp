/*
 * Formats printf-style messages with a tag and a severity and writes them to stderr. The variadic
 * entry point packs its arguments for vprintf, which filters by an atomic threshold, joins prefix
 * and text in one string, then writes and flushes it. No newline is added, so a message that
 * should end its line must carry its own.
 */
#include "Utilities/Logger.h"

#include <cassert>
#include <cstdio>
#include <string>

namespace Orvel
{

std::atomic<int32_t> Logger::mMinimalSeverityToLog{Logger::LS_VERBOSE};

const char* Logger::severityToString(Severity severity)
{
    static const char* const names[] = {"VERBOSE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL", "PROFILE"};
    const int idx = static_cast<int>(severity);
    assert(0 <= idx && idx <= 6 && "Unknown severity");
    if (idx < 0 || idx > 6)
        return "UNKNOWN";
    return names[idx];
}

void Logger::printf(const char* tag, Severity severity, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vprintf(tag, severity, format, arguments);
    va_end(arguments);
}

void Logger::vprintf(const char* tag, Severity severity, const char* format, va_list arguments)
{
    if (severity < mMinimalSeverityToLog.load(std::memory_order_relaxed))
        return;
    // Profile messages pass the threshold but are dropped here, which is why the range check below
    // stops at 5 although severityToString knows index 6.
    if (severity == LS_PROFILE)
        return;
    const int idx = static_cast<int>(severity);
    assert(0 <= idx && idx <= 5 && "Unknown severity");
    if (idx < 0 || idx > 5)
        return;

    // Prefix and text are formatted into one buffer and written with one call, so lines from the
    // main and the loading thread do not interleave between a prefix and its text.
    char stackBuffer[512];
    std::string line;
    const int prefixLength
        = std::snprintf(stackBuffer, sizeof stackBuffer, "[%s] %s:", tag ? tag : "", severityToString(severity));
    if (prefixLength < 0)
        return;
    // snprintf returns the length it wanted, not what it stored: a 600-character prefix leaves 511
    // characters in the buffer, and only those may be read.
    line.assign(stackBuffer,
                static_cast<size_t>(prefixLength) < sizeof stackBuffer ? static_cast<size_t>(prefixLength)
                                                                       : sizeof stackBuffer - 1);

    va_list copy;
    // Formatting consumes a va_list, so the first try works on a copy and leaves `arguments`
    // intact for the second pass.
    va_copy(copy, arguments);
    const int textLength = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, copy);
    va_end(copy);
    if (textLength < 0)
        return;
    if (static_cast<size_t>(textLength) < sizeof stackBuffer)
    {
        line.append(stackBuffer, static_cast<size_t>(textLength));
    }
    else
    {
        // One extra byte holds the terminating zero: a text of 600 characters needs 601 bytes, of
        // which 600 are appended.
        std::string text(static_cast<size_t>(textLength) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, arguments);
        line.append(text.data(), static_cast<size_t>(textLength));
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace Orvel
