#include "Utilities/DateTime.h"

#include <ctime>

namespace Orvel
{

int64_t DateTime::getCurrentUnixLocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // mktime reads the broken-down UTC time as local time; the difference is the zone's offset.
    utc.tm_isdst = -1;
    const std::time_t utcAsLocal = std::mktime(&utc);
    return static_cast<int64_t>(now) + static_cast<int64_t>(now - utcAsLocal);
}

bool DateTime::hasDatePassedUnixTime(int64_t t)
{
    return t < getCurrentUnixLocalTime();
}

} // namespace Orvel
