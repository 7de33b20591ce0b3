#include "TimeUntilDate.h"

#include <exception>
#include <sstream>

#include <date/tz.h>

#include "Utilities/Logger.h"

namespace Dadez
{

std::optional<std::int64_t> secondsUntilDate(const std::string& dateText, std::chrono::system_clock::time_point now)
{
    std::istringstream input(dateText);
    date::local_seconds local;
    input >> date::parse("%Y-%m-%d %H:%M:%S", local);
    if (input.fail())
    {
        Orvel::Logger::printf("Orvel", Orvel::Logger::LS_ERROR, "\"%s\" is not a date yyyy-MM-dd HH:mm:ss\n",
                              dateText.c_str());
        return std::nullopt;
    }
    try
    {
        const date::time_zone* zone = date::locate_zone(kEventTimeZone);
        // A time skipped by a clock change counts from the moment after the gap, a repeated one from
        // its first occurrence.
        const auto moment = zone->to_sys(local, date::choose::earliest);
        return std::chrono::duration_cast<std::chrono::seconds>(moment - now).count();
    }
    catch (const std::exception& error)
    {
        Orvel::Logger::printf("Orvel", Orvel::Logger::LS_ERROR, "time zone %s: %s\n", kEventTimeZone, error.what());
        return std::nullopt;
    }
}

} // namespace Dadez
