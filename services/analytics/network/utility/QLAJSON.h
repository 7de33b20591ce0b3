#pragma once
// The analytics context written as JSON text in the service's own layout: "{ " entries " }" with
// " : " between key and value and ", " between entries, the last followed by one blank ("{ "k" : 1  }",
// an empty map "{  }"), and arrays the same way with brackets. Strings are escaped as JSON requires;
// integers and reals in decimal, booleans as 1 and 0, dates as strings of their text.

#include <optional>
#include <string>

#include "plist/PropertyList.h"

namespace Services
{
namespace QLAJSON
{
// Empty text for nothing; a value that is neither a map nor an array is written as a value.
std::string JSONStringFromDictionary(const std::optional<PlistValue>& dictionary);
std::string JSONStringFromArray(const std::optional<PlistValue>& array);
std::string quoted(const std::string& text);
} // namespace QLAJSON

// The local date and time now: "2026-12-13 15:57:12 03600 (CET)": offset from UTC in seconds
// (east positive, zero-filled to five characters) and the zone's abbreviation.
std::string UTCTimeString();
// The same for a given moment (seconds since 1970), for tests.
std::string UTCTimeString(long long unixSeconds);
} // namespace Services
