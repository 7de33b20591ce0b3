// The platform messages that describe the build, the locale and the time.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include "BuildInfo.h"
#include "PlatformReplies.h"
#include "PlatformResponder.h"
#include "TimeUntilDate.h"
#include "Utilities/Logger.h"

namespace Dadez
{

using Orvel::Logger;
using Orvel::PropertyList;
using namespace PlatformReplies;

namespace
{
constexpr const char* kTag = "Orvel";
}

void PlatformResponder::_addInfoHandlers()
{
    // Each of these handlers broadcasts one reply and returns true, so the request is consumed
    // whatever the reply holds.
    setHandler(MID_RequestVersion, [this](const Orvel::Message& message) { return _answerVersion(message); });
    setHandler(MID_RequestBuildInfo, [this](const Orvel::Message& message) { return _answerBuildInfo(message); });
    setHandler(MID_RequestCountryCode, [this](const Orvel::Message&) { return _answerCountryCode(); });
    setHandler(MID_RequestTimeUntilDate, [this](const Orvel::Message& message) { return _answerTimeUntilDate(message); });
}

// Only the first underscore counts, and the two characters after it must be capital ASCII letters.
// "en_US.UTF-8" has it at index 2 and gives "US"; "C" has none, and "en_us" and "es_419" fail the
// letter test, so all three give an empty string.
std::string PlatformResponder::countryCodeOfLocale(const std::string& localeName)
{
    const size_t underscore = localeName.find('_');
    if (underscore == std::string::npos)
        return std::string();
    // An underscore at the very end is no error: substr() accepts a start equal to the length and
    // returns an empty string, which the size test then refuses.
    const std::string country = localeName.substr(underscore + 1, 2);
    const bool twoLetters = country.size() == 2
        && std::all_of(country.begin(), country.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    return twoLetters ? country : std::string();
}

std::string PlatformResponder::currentCountryCode() const
{
    std::string localeName;
    // The environment is read in the usual locale precedence, and a variable set to an empty
    // string counts as unset. The first non-empty one decides alone: with LC_ALL "C" and LANG
    // "en_US.UTF-8" the country code is empty, because LANG is not reached.
    if (mLocaleName)
        localeName = mLocaleName();
    else
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
            if (const char* value = std::getenv(variable); value != nullptr && value[0] != '\0')
            {
                localeName = value;
                break;
            }
    return countryCodeOfLocale(localeName);
}

bool PlatformResponder::_answerVersion(const Orvel::Message& message)
{
    const BuildInfo& build = buildInfo();
    Logger::printf(kTag, Logger::LS_INFO, "Application Version: %s Build No: %s Build Date: %s\n",
                   build.version.c_str(), build.buildNumber.c_str(), build.buildDate.c_str());
    PropertyList properties;
    // With version "1.2", build number "34" and date "May 1", a verbose request gets "v1.2 BUILD
    // 34 (May 1)" and a plain one gets "1.2".
    properties.setValueForKey("version",
                              flagIsOn(message, "verbose")
                                  ? "v" + build.version + " BUILD " + build.buildNumber + " (" + build.buildDate + ")"
                                  : build.version);
    reply(MID_NotifyVersion, properties);
    return true;
}

bool PlatformResponder::_answerBuildInfo(const Orvel::Message& message)
{
    const BuildInfo& build = buildInfo();
    Logger::printf(kTag, Logger::LS_INFO, "Application Version: %s Build No: %s Build Date: %s Build Info: %s\n",
                   build.version.c_str(), build.buildNumber.c_str(), build.buildDate.c_str(), build.buildInfo.c_str());
    PropertyList properties;
    properties.setValueForKey("buildInfo", build.buildInfo);
    // The verbose flag changes this text only; "buildInfo" is sent either way. With the same
    // example values the verbose form is "Version: 1.2 - PCL: 34", a line break, then "May 1".
    properties.setValueForKey("version",
                              flagIsOn(message, "verbose") ? "Version: " + build.version
                                      + " - PCL: " + build.buildNumber + "\n" + build.buildDate
                                                           : build.version);
    reply(MID_NotifyBuildInfo, properties);
    return true;
}

bool PlatformResponder::_answerCountryCode()
{
    PropertyList properties;
    // The reply goes out even when the locale names no country; the value is then an empty string.
    properties.setValueForKey("CountryCode", currentCountryCode());
    reply(MID_NotifyCountryCode, properties);
    return true;
}

bool PlatformResponder::_answerTimeUntilDate(const Orvel::Message& message)
{
    // A date that cannot be read counts as now: whatever waits for it is due.
    const std::optional<std::int64_t> seconds = secondsUntilDate(textOf(message, "bogwickTime"), mNow());
    // The count has 64 bits but the property is an int, so it is limited before the cast:
    // 3000000000 seconds is sent as 2147483647 instead of wrapping to a negative number.
    const std::int64_t clamped = std::clamp<std::int64_t>(seconds.value_or(0), std::numeric_limits<int>::min(),
                                                          std::numeric_limits<int>::max());
    PropertyList properties;
    properties.setValueForKey("timeInterval", static_cast<int>(clamped));
    reply(MID_NotifyTimeUntilDate, properties);
    return true;
}

} // namespace Dadez
