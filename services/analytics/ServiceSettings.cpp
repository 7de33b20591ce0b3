#include "analytics/ServiceSettings.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "Utilities/Logger.h"
#include "analytics/ServiceStorage.h"

namespace Services
{
bool ServiceSettings::parse(const std::string& text, ServiceSettings& settings)
{
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return false;
    auto readText = [&document](const char* key, std::string& field) {
        const auto found = document.find(key);
        if (found != document.end() && found->is_string())
            field = found->get<std::string>();
    };
    auto readFlag = [&document](const char* key, bool& field) {
        const auto found = document.find(key);
        if (found != document.end() && found->is_boolean())
            field = found->get<bool>();
    };
    readText("analyticsEndpoint", settings.analyticsEndpoint);
    readText("analyticsKey", settings.analyticsKey);
    readText("analyticsSecret", settings.analyticsSecret);
    readText("analyticsUser", settings.analyticsUser);
    readText("analyticsPassword", settings.analyticsPassword);
    readText("pushTokenEndpoint", settings.pushTokenEndpoint);
    readText("promoterEndpoint", settings.promoterEndpoint);
    readText("promoterKey", settings.promoterKey);
    readText("promoterSecret", settings.promoterSecret);
    readText("trafficHost", settings.trafficHost);
    readFlag("downloadHelper", settings.downloadHelper);
    readFlag("allowLoopbackHttp", settings.allowLoopbackHttp);
    readFlag("debugLogging", settings.debugLogging);
    return true;
}

ServiceSettings ServiceSettings::load(const std::filesystem::path& folder)
{
    ServiceSettings settings;
    const std::filesystem::path path = folder / kFileName;
    std::error_code error;
    if (folder.empty() || !std::filesystem::exists(path, error))
        return settings;
    const std::optional<std::string> text = readWholeFile(path, 64 * 1024);
    ServiceSettings read;
    if (!text || !parse(*text, read))
    {
        Orvel::Logger::printf("[libDRAV]", Orvel::Logger::LS_ERROR, "%s is not a settings object: ignored\n",
                              path.c_str());
        return settings;
    }
    struct stat status{};
    if (::stat(path.c_str(), &status) == 0 && (status.st_mode & 0077) != 0)
        Orvel::Logger::printf("[libDRAV]", Orvel::Logger::LS_WARN,
                              "%s holds secrets and can be read by other users\n", path.c_str());
    return read;
}
} // namespace Services
