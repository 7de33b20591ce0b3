/*
 * Turns the generic key and value settings into the typed ServiceSettings, from a text with parse
 * or from a folder with load; both go through from.
 */
#include "analytics/ServiceSettings.h"

#include <sys/stat.h>

#include "ServicesSettings.h"
#include "Utilities/Logger.h"

namespace Services
{
// Pure copying by key, without checks of its own; a new setting needs its line here to reach the
// services.
ServiceSettings ServiceSettings::from(const ServicesSettings& generic)
{
    ServiceSettings settings;
    settings.analyticsEndpoint = generic.text("analyticsEndpoint");
    settings.analyticsKey = generic.text("analyticsKey");
    settings.analyticsSecret = generic.text("analyticsSecret");
    settings.analyticsUser = generic.text("analyticsUser");
    settings.analyticsPassword = generic.text("analyticsPassword");
    settings.pushTokenEndpoint = generic.text("pushTokenEndpoint");
    settings.promoterEndpoint = generic.text("promoterEndpoint");
    settings.promoterKey = generic.text("promoterKey");
    settings.promoterSecret = generic.text("promoterSecret");
    settings.trafficHost = generic.text("trafficHost");
    settings.downloadHelper = generic.flag("downloadHelper");
    settings.allowLoopbackHttp = generic.flag(ServicesSettings::kAllowLoopbackHttp);
    settings.debugLogging = generic.flag("debugLogging");
    return settings;
}

bool ServiceSettings::parse(const std::string& text, ServiceSettings& settings)
{
    const ServicesSettings generic = ServicesSettings::parse(text, kFileName);
    // On failure the caller's settings keep their earlier values.
    if (!generic.readable())
        return false;
    settings = from(generic);
    return true;
}

ServiceSettings ServiceSettings::load(const std::filesystem::path& folder)
{
    const ServicesSettings generic = ServicesSettings::load(folder.string());
    // Unreadable settings give a default-constructed object, so callers get no separate failure
    // signal.
    if (!generic.readable())
        return ServiceSettings();
    const std::filesystem::path path = folder / kFileName;
    struct stat status{};
    // The mask 0077 picks the permission bits of group and others: mode 0640 leaves 0040 and
    // warns, 0600 leaves 0 and does not. The warning does not stop the settings from being used.
    if (!folder.empty() && ::stat(path.c_str(), &status) == 0 && (status.st_mode & 0077) != 0)
        Orvel::Logger::printf("[libDRAV]", Orvel::Logger::LS_WARN,
                              "%s holds secrets and can be read by other users\n", path.c_str());
    return from(generic);
}
} // namespace Services
