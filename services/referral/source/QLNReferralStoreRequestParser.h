#pragma once
// Reads the store page's analytics links ("qlaanalytics://...?key=value&...") into the event context
// they carry, and the configuration service's answer into the argument handed to the page's script.
// Both read outside bytes: nothing they read becomes script or an address that was not checked.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Services
{
class QLNReferralStoreRequestParser
{
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    static constexpr size_t kMaxConfigBytes = 1024 * 1024;

    // The pairs of the link's query (percent escapes decoded, every value escaped again); a later key
    // replaces an earlier one. Empty when the whole query looks like an address, or when a "URL"
    // value fails the address check. A field without "=" is a key with an empty value.
    static Pairs analyticsDataDict(const std::string& url);
    // Escaped as the store's address values are (QLNReferralStoreUtility::urlEscapeString).
    static std::string encodeString(const std::string& text);

    // The configuration answer as the script argument given to the page: the JSON text checked to be
    // one JSON value and passed as a string literal the page parses ("JSON.parse(\"...\")"), so no
    // text of the answer runs as script. Nothing (with the reason) for an empty, oversized, non-UTF-8
    // or malformed answer.
    static std::optional<std::string> configScriptArgument(const std::string& answer, std::string& reason);
    // The script that hands the configuration to the page: "getGCSData(" argument ")".
    static std::string configScript(const std::string& argument);
};
} // namespace Services
