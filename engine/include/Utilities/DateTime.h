#pragma once

#include <cstdint>

namespace Orvel
{

// The current local wall-clock time as seconds since 1970.
class DateTime
{
public:
    // Now in UTC seconds plus the local zone's offset from UTC (daylight saving included).
    static int64_t getCurrentUnixLocalTime();
    // True when `t` is strictly earlier than getCurrentUnixLocalTime().
    static bool hasDatePassedUnixTime(int64_t t);
};

} // namespace Orvel
