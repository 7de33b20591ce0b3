// The few settings a desktop needs in place of a phone's own answers, from one small JSON file in the
// user's data folder ("settings.json"): the network connectivity screens see, a language override and
// the device profile. Every value has a default, taken when the file or the key is missing or wrong.
#pragma once

#include <string>

namespace Dadez
{

struct DesktopSettings
{
    enum class Connectivity
    {
        Offline,  // "offline" (the default): screens take their offline paths
        Cellular, // "cellular": connected, not through Wi-Fi
        Wifi,     // "wifi"
    };
    enum class DeviceProfile
    {
        Phone,  // "phone" (the default)
        Tablet, // "tablet"
    };

    static constexpr const char* kFileName = "settings.json";

    Connectivity connectivity = Connectivity::Offline;
    // An ISO 639-1 code ("fr"); empty for the content's own choice.
    std::string languageOverride;
    DeviceProfile deviceProfile = DeviceProfile::Phone;

    // The settings of the file in `folder`; defaults for what is absent, a logged error for what is
    // malformed.
    static DesktopSettings load(const std::string& folder);
    // Parses the file's text (the part of load after reading).
    static DesktopSettings parse(const std::string& text, const std::string& nameForLog);
};

} // namespace Dadez
