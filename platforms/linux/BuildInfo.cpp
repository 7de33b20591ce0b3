/*
 * Gathers the build's macros into one record, created on the first call of buildInfo() and shared
 * by every later caller; macros the build leaves undefined get the placeholder values below.
 */
#include "BuildInfo.h"

#ifndef DADEZ_BUILD_VERSION
#define DADEZ_BUILD_VERSION "0.0.0"
#endif
#ifndef DADEZ_BUILD_NUMBER
#define DADEZ_BUILD_NUMBER "unknown"
#endif
#ifndef DADEZ_BUILD_DATE
#define DADEZ_BUILD_DATE "unknown"
#endif
#ifndef DADEZ_BUILD_TYPE
#define DADEZ_BUILD_TYPE "unknown"
#endif

namespace Dadez
{

const BuildInfo& buildInfo()
{
    static const BuildInfo info
    {
        DADEZ_BUILD_VERSION, DADEZ_BUILD_NUMBER, DADEZ_BUILD_DATE,
            std::string("Linux ") + DADEZ_BUILD_TYPE + " build, " +
#if defined(__clang__)
            "clang " __clang_version__
#else
            "gcc " __VERSION__
#endif
    };
    return info;
}

} // namespace Dadez
