#pragma once
// The analytics and promoter settings, typed, from the services settings file (ServicesSettings): endpoints, keys, secrets and credentials, read from "services.json"
// in the user's data folder. Nothing has a built-in value: with no analytics endpoint (the default)
// no client is made, nothing leaves the machine and nothing fails. Secrets are never logged; the file
// should be readable by its owner only, and a warning is logged when it is not.
//
// {
//   "analyticsEndpoint": "https://...", "analyticsKey": "...", "analyticsSecret": "...",
//   "analyticsUser": "...", "analyticsPassword": "...", "pushTokenEndpoint": "https://...",
//   "promoterEndpoint": "https://...", "promoterKey": "...", "promoterSecret": "...",
//   "trafficHost": "https://...", "downloadHelper": false, "allowLoopbackHttp": false,
//   "debugLogging": false
// }

#include <filesystem>
#include <string>

namespace Services
{
class ServicesSettings;

struct ServiceSettings
{
    static constexpr const char* kFileName = "services.json";

    std::string analyticsEndpoint;
    std::string analyticsKey;
    std::string analyticsSecret;
    std::string analyticsUser;
    std::string analyticsPassword;
    std::string pushTokenEndpoint;
    std::string promoterEndpoint;
    std::string promoterKey;
    std::string promoterSecret;
    std::string trafficHost;
    bool downloadHelper = false;
    bool allowLoopbackHttp = false;
    bool debugLogging = false;

    bool analyticsConfigured() const { return !analyticsEndpoint.empty(); }
    bool promoterConfigured() const { return !promoterEndpoint.empty(); }

    // Missing file: the defaults. A file that is not a JSON object is named in the log and ignored.
    static ServiceSettings load(const std::filesystem::path& folder);
    static bool parse(const std::string& text, ServiceSettings& settings);
    // The typed fields of the generic settings (texts and flags by key).
    static ServiceSettings from(const ServicesSettings& generic);
};
} // namespace Services
