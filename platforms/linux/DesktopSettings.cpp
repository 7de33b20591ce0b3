/*
 * Builds a DesktopSettings by starting from the defaults and replacing a field only when the JSON
 * holds a usable entry for it. load reads the file and hands its text to parse, with the path as
 * the name shown in log lines. parse then takes the keys one by one, so a bad entry costs its own
 * setting and leaves the others as read.
 */
#include "DesktopSettings.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Utilities/Logger.h"

namespace Dadez
{

namespace
{

constexpr const char* kTag = "Orvel";

// The string under `key`, or empty when absent; a value of another kind is logged and ignored.
std::string stringAt(const nlohmann::json& document, const char* key, const std::string& nameForLog)
{
    const auto found = document.find(key);
    if (found == document.end())
        return std::string();
    if (!found->is_string())
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "%s: \"%s\" is not a text; default used\n",
                              nameForLog.c_str(), key);
        return std::string();
    }
    return found->get<std::string>();
}

void warnUnknown(const char* key, const std::string& value, const std::string& nameForLog)
{
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "%s: unknown %s \"%s\"; default used\n", nameForLog.c_str(),
                          key, value.c_str());
}

} // namespace

DesktopSettings DesktopSettings::parse(const std::string& text, const std::string& nameForLog)
{
    DesktopSettings settings;
    // The false turns exceptions off: malformed text comes back as a discarded value, tested next,
    // instead of throwing. Valid JSON with another root, such as [1], is refused by the same test.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "%s is not a JSON object; defaults used\n",
                              nameForLog.c_str());
        return settings;
    }
    const std::string connectivity = stringAt(document, "connectivity", nameForLog);
    // The comparison is exact, so "WiFi" is logged as unknown. "offline" and an absent key both
    // match no assignment and raise no warning, because the field already holds Offline.
    if (connectivity == "wifi")
        settings.connectivity = Connectivity::Wifi;
    else if (connectivity == "cellular")
        settings.connectivity = Connectivity::Cellular;
    else if (connectivity == "auto")
        settings.connectivity = Connectivity::Measured;
    else if (!connectivity.empty() && connectivity != "offline")
        warnUnknown("connectivity", connectivity, nameForLog);

    settings.languageOverride = stringAt(document, "language", nameForLog);

    const std::string profile = stringAt(document, "deviceProfile", nameForLog);
    if (profile == "tablet")
        settings.deviceProfile = DeviceProfile::Tablet;
    else if (!profile.empty() && profile != "phone")
        warnUnknown("deviceProfile", profile, nameForLog);

    settings.cloudFolder = stringAt(document, "cloudFolder", nameForLog);
    settings.reachabilityHost = stringAt(document, "reachabilityHost", nameForLog);
    // An empty text counts as absent here and keeps the default identity, unlike cloudFolder and
    // reachabilityHost above, where empty is itself a meaningful setting.
    if (const std::string publisher = stringAt(document, "adPublisherId", nameForLog); !publisher.empty())
        settings.adPublisherId = publisher;
    if (const std::string banner = stringAt(document, "adBannerZone", nameForLog); !banner.empty())
        settings.adBannerZone = banner;
    if (const auto zones = document.find("adWallZones"); zones != document.end())
    {
        // All or nothing: every entry is checked before the first is copied, so defaults and file
        // values never mix. Seven entries with one empty text leave all seven defaults in place.
        bool usable = zones->is_array() && zones->size() == settings.adWallZones.size();
        for (std::size_t i = 0; usable && i < zones->size(); ++i)
            usable = (*zones)[i].is_string() && !(*zones)[i].get<std::string>().empty();
        if (usable)
            for (std::size_t i = 0; i < settings.adWallZones.size(); ++i)
                settings.adWallZones[i] = (*zones)[i].get<std::string>();
        else
            Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR,
                                  "%s: \"adWallZones\" is not seven texts; defaults used\n", nameForLog.c_str());
    }
    // Entries are taken one at a time: a page whose address is not a text is skipped without a log
    // line, and the rest are kept. Names are not checked against a list.
    if (const auto pages = document.find("pages"); pages != document.end() && pages->is_object())
        for (const auto& [name, address] : pages->items())
            if (address.is_string())
                settings.pages[name] = address.get<std::string>();
    return settings;
}

DesktopSettings DesktopSettings::load(const std::string& folder)
{
    // Without this test an empty folder would give the path "/settings.json", at the root of the
    // file system.
    if (folder.empty())
        return DesktopSettings();
    const std::string path = folder + "/" + kFileName;
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives the defaults silently. One that opens but is empty still
    // goes to parse, which logs it as not a JSON object.
    if (!file)
        return DesktopSettings();
    std::ostringstream text;
    text << file.rdbuf();
    return parse(text.str(), path);
}

} // namespace Dadez
