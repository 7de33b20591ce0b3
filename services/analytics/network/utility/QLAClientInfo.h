#pragma once
// The client description the promoter sends: machine type, language, time zone, version, model and
// system version, as texts.

#include <optional>
#include <string>

#include "plist/PropertyList.h"

namespace Services
{
struct AppDescription
{
    std::string appVersion = "1";
    std::string bundleIdentifier = "com.dadez.game";
    std::string deviceModel = "Linux desktop";
    std::string osVersion;
    // The language code of the user's locale ("en").
    std::string languageCode = "en";
    // "phone" or "tablet" or other.
    std::string interfaceIdiom = "phone";
};

class QLAClientInfo
{
public:
    // Set by the shell at start; the system version is read from the machine when left empty.
    static void setAppDescription(AppDescription description);
    static AppDescription appDescription();

    static PlistValue clientInfo();
    static std::string machineIdentifier();
    static std::string locale();
    static std::string timeZone();
    static std::string appVersion();
    static std::string deviceModel();
    static std::string osVersion();
    // "iPhone", "iPad" or "unknown".
    static std::string deviceInterfaceIdiom();
    static std::optional<std::string> appInterfaceOrientation() { return std::nullopt; }
};
} // namespace Services
