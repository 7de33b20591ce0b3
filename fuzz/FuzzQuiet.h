#pragma once

// Keeps fuzz runs fast: log lines and the readers' progress prints go nowhere.

#include <cstdio>

#include "Utilities/Logger.h"

inline void fuzzQuiet()
{
    Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_PROFILE;
    std::FILE* ignored = std::freopen("/dev/null", "w", stdout);
    (void)ignored;
}
