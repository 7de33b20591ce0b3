// The few settings a desktop needs in place of a phone's own answers, from one small JSON file in the
// user's data folder ("settings.json"): the network connectivity screens see, a language override, the
// device profile, the cloud folder, the host the network probe reaches and the addresses of the outside
// pages. Every value has a default, taken when the file or the key is missing or wrong. The addresses
// and identifiers are never logged.
#pragma once

#include <array>
#include <map>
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
        Measured, // "auto": measured from the machine's network (Reachability)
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
    // The folder the cloud records file is kept in (a folder a file-sync service keeps alike on the
    // player's machines); empty: no cloud store.
    std::string cloudFolder;
    // "host:port" the network probe connects to when the connectivity is measured; empty: the
    // network's interfaces alone decide.
    std::string reachabilityHost;
    // Addresses of the outside pages by name ("terms", "privacy", "support", "home", "homeRussian",
    // "reviews", "socialProfile", "socialProfileRussian", "microblog", "redirect", "siblingStore");
    // a page without an address opens nothing.
    std::map<std::string, std::string> pages;
    // The ad-mediation identities: the publisher application id shared by every banner and tile, the
    // main menu's banner zone and the offer wall's seven tile zones ("adPublisherId", "adBannerZone",
    // "adWallZones", an array of seven texts). The defaults are the game's own.
    std::string adPublisherId = "Kq8_ZrTm2WfYx_Ue4DjNoS";
    std::string adBannerZone = "0714382950637158249";
    std::array<std::string, 7> adWallZones = {"0913847205563791204", "0482915036617729350", "0174093352864105793",
                                              "0930527418846013275", "0218764093305481697", "0847205913371602548",
                                              "0390571826407915962"};

    // The settings of the file in `folder`; defaults for what is absent, a logged error for what is
    // malformed.
    static DesktopSettings load(const std::string& folder);
    // Parses the file's text (the part of load after reading).
    static DesktopSettings parse(const std::string& text, const std::string& nameForLog);
};

} // namespace Dadez
