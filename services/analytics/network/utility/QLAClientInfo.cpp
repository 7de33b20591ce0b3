/*
 * Answers questions about the app and its system from one description that the shell sets. The
 * description sits behind a mutex and is handed out by copy, so getters work on their own copy
 * without holding the lock. clientInfo gathers the getters' answers into a dictionary, taking the
 * machine name from DeviceIdentity and the time zone from the system clock.
 */
#include "analytics/network/utility/QLAClientInfo.h"

#include <ctime>
#include <mutex>
#include <sys/utsname.h>

#include "analytics/network/utility/DeviceIdentity.h"

namespace Services
{
namespace
{
std::mutex gDescriptionMutex;
AppDescription gDescription;
} // namespace

void QLAClientInfo::setAppDescription(AppDescription description)
{
    std::lock_guard<std::mutex> lock(gDescriptionMutex);
    gDescription = std::move(description);
}

AppDescription QLAClientInfo::appDescription()
{
    std::lock_guard<std::mutex> lock(gDescriptionMutex);
    // The system version is filled into the copy, not into gDescription, so a description set
    // without one keeps being answered from the running system.
    AppDescription description = gDescription;
    if (description.osVersion.empty())
    {
        utsname names{};
        description.osVersion = uname(&names) == 0 ? std::string(names.release) : std::string("unknown");
    }
    return description;
}

PlistValue QLAClientInfo::clientInfo()
{
    PlistValue info = PlistValue::dictionary();
    info.set("machine_type", PlistValue::string(machineIdentifier()));
    info.set("language", PlistValue::string(locale()));
    info.set("time_zone", PlistValue::string(timeZone()));
    info.set("app_version", PlistValue::string(appVersion()));
    info.set("model", PlistValue::string(deviceModel()));
    info.set("os_version", PlistValue::string(osVersion()));
    return info;
}

std::string QLAClientInfo::machineIdentifier()
{
    return DeviceIdentity::machineIdentifier();
}

std::string QLAClientInfo::locale()
{
    return appDescription().languageCode;
}

std::string QLAClientInfo::timeZone()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Writes into the caller's own structure, unlike localtime with its shared one. The
    // abbreviation follows the present moment, so it changes with daylight saving time.
    localtime_r(&now, &local);
    return local.tm_zone != nullptr ? local.tm_zone : "";
}

std::string QLAClientInfo::appVersion()
{
    return appDescription().appVersion;
}

std::string QLAClientInfo::deviceModel()
{
    return appDescription().deviceModel;
}

std::string QLAClientInfo::osVersion()
{
    return appDescription().osVersion;
}

std::string QLAClientInfo::deviceInterfaceIdiom()
{
    // Compared exactly, case included; "Phone" gives "unknown".
    const std::string idiom = appDescription().interfaceIdiom;
    if (idiom == "phone")
        return "iPhone";
    if (idiom == "tablet")
        return "iPad";
    return "unknown";
}
} // namespace Services
