// Seconds from a moment to a date written "yyyy-MM-dd HH:mm:ss" on the clocks of the zone the game's
// events are scheduled in (America/Los_Angeles), through the system's time-zone database.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace Dadez
{

inline constexpr const char* kEventTimeZone = "America/Los_Angeles";

// Whole seconds from `now` to the date (negative when it has passed); nothing when the text is not
// such a date or the zone is unknown to the system.
std::optional<std::int64_t> secondsUntilDate(const std::string& dateText, std::chrono::system_clock::time_point now);

} // namespace Dadez
