/*
 * Formats a printf-style message into a 1024-byte buffer, so longer text is cut, and prints it
 * with its severity and a newline.
 */
#include "HostLog.h"

#include <cstdarg>
#include <cstdio>

namespace Dadez
{

void hostLog(HostLogLevel level, const char* format, ...)
{
    const char* name = level == HostLogLevel::Info ? "INFO" : level == HostLogLevel::Warn ? "WARN" : "ERROR";
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "[Host] %s: %s\n", name, text);
}

} // namespace Dadez
