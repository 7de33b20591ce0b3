// The host's own diagnostics: "[Host] SEVERITY: " and the text, on the standard error stream. They
// do not go through the engine logger, which the host sets to warnings and errors (everything with --verbose).
#pragma once

namespace Dadez
{

enum class HostLogLevel
{
    Info,
    Warn,
    Error
};

void hostLog(HostLogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace Dadez
