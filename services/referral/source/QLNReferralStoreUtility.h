#pragma once
// Small helpers of the referral store: the address check, the escaping of values put into addresses,
// and the building of the configuration request's address from the device description.

#include <string>
#include <utility>
#include <vector>

namespace Services
{
class QLNReferralStoreUtility
{
public:
    static constexpr size_t kMaxUrlLength = 4096;

    // An http or https address on a host ending in .com or .in, with path segments of letters,
    // digits and hyphens and an optional query; at most 4096 characters.
    static bool validateUrl(const std::string& text);
    // UTF-8 bytes kept when letters, digits or URI characters (- _ . ! ~ * ' ( ) ; / ? : @ & = + $ ,),
    // every other byte as "%" and two upper-case hexadecimal digits.
    static std::string urlEscapeString(const std::string& text);
    // The URL text followed by "&key=value" (both escaped) for every pair whose key and value are
    // not empty, in order; empty for an empty URL text.
    static std::string appendQueryToURL(const std::string& url,
                                        const std::vector<std::pair<std::string, std::string>>& query);
    // The configuration request's address for the configuration service's address and a user id
    // (empty: none): product, locale, pixel ratio, view size and, with an id, "quillan_id".
    static std::string generateUrlForGcsUrl(const std::string& gcsUrl, const std::string& userId);

    // The application's identifier sent as "product_id" (a setting; "dadez" unless set).
    static std::string bundleIdentifier();
    static void setBundleIdentifier(const std::string& identifier);
};
} // namespace Services
