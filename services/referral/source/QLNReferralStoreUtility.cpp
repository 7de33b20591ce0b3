/*
 * Checks store addresses against a narrow http/https pattern, escapes text for use in addresses,
 * and builds the address of the configuration request. The check cuts an address into host, path
 * and query and applies a separate rule to each. The request address is put together from the
 * device description and the stored identifier, then goes through the query builder, which escapes
 * every key and value it adds. The identifier is process-wide state, so its getter and setter take
 * the same mutex.
 */
#include "referral/source/QLNReferralStoreUtility.h"

#include <cctype>
#include <cstdio>
#include <mutex>

#include "referral/source/QLNReferralStoreDeviceInfo.h"

namespace Services
{
namespace
{
bool isLabelChar(char c)
{
    // isalnum follows the C locale and may accept bytes above 0x7F, which is why both callers
    // refuse those bytes themselves.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
}

bool isAsciiAlnum(unsigned char c)
{
    // Plain range tests keep the escaping independent of the C locale.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Host labels of letters, digits and hyphens joined by dots, at least two, the last "com" or "in".
bool isStoreHost(const std::string& host)
{
    size_t labels = 0;
    size_t start = 0;
    std::string last;
    // The test is "<=" so that a trailing dot yields one more, empty label: for "shop.com." start
    // ends up equal to the size and the host is refused.
    while (start <= host.size())
    {
        const size_t dot = host.find('.', start);
        const std::string label = host.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (label.empty())
            return false;
        for (char c : label)
            if (!isLabelChar(c) || static_cast<unsigned char>(c) > 0x7F)
                return false;
        ++labels;
        last = label;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    // The comparison is case-sensitive, so "shop.COM" fails. A host with a port has already
    // failed, because ':' is not a label character.
    return labels >= 2 && (last == "com" || last == "in");
}

// Path segments "/" + label, each with an optional "/" after it: runs of slashes are one long at
// the start and the end, at most two long between labels.
bool isStorePath(const std::string& path)
{
    if (path.empty())
        return true;
    size_t index = 0;
    bool first = true;
    while (index < path.size())
    {
        size_t slashes = 0;
        while (index < path.size() && path[index] == '/')
        {
            ++slashes;
            ++index;
        }
        const bool atEnd = index == path.size();
        // For "/a//b/" the runs are 1 (first), 2 (between labels) and 1 (at the end), so it
        // passes; "//a", "/a///b" and "/a//" each break one of the three limits.
        if (first ? slashes != 1 : (atEnd ? slashes != 1 : (slashes < 1 || slashes > 2)))
            return false;
        // A path of "/" alone arrives here with first still true and is refused, while an empty
        // path was accepted above.
        if (atEnd)
            return !first;
        size_t labelLength = 0;
        while (index < path.size() && path[index] != '/')
        {
            if (!isLabelChar(path[index]) || static_cast<unsigned char>(path[index]) > 0x7F)
                return false;
            ++labelLength;
            ++index;
        }
        if (labelLength == 0)
            return false;
        first = false;
    }
    return true;
}

// "." of the query does not match a line end (LF, VT, FF, CR, U+0085, U+2028, U+2029).
bool hasLineEnd(const std::string& text)
{
    for (size_t index = 0; index < text.size(); ++index)
    {
        const unsigned char c = static_cast<unsigned char>(text[index]);
        if (c == '\n' || c == '\v' || c == '\f' || c == '\r')
            return true;
        // U+0085 is C2 85 in UTF-8. The index tests, here and below, stop a sequence cut off at
        // the end of the text from being read past it.
        if (c == 0xC2 && index + 1 < text.size() && static_cast<unsigned char>(text[index + 1]) == 0x85)
            return true;
        if (c == 0xE2 && index + 2 < text.size() && static_cast<unsigned char>(text[index + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[index + 2]) == 0xA8 || static_cast<unsigned char>(text[index + 2]) == 0xA9))
            return true;
    }
    return false;
}

std::mutex& identifierMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& storedIdentifier()
{
    // As a function-local static it is built on first use, so it is ready even for a call made
    // during static initialisation.
    static std::string identifier = "dadez";
    return identifier;
}
} // namespace

bool QLNReferralStoreUtility::validateUrl(const std::string& text)
{
    if (text.size() > kMaxUrlLength)
        return false;
    size_t rest = 0;
    if (text.compare(0, 7, "http://") == 0)
        rest = 7;
    else if (text.compare(0, 8, "https://") == 0)
        rest = 8;
    else
        return false;
    const size_t question = text.find('?', rest);
    const std::string beforeQuery = text.substr(rest, question == std::string::npos ? std::string::npos : question - rest);
    // Only the query needs the line-end test; the host and path rules already exclude such bytes.
    if (question != std::string::npos && hasLineEnd(text.substr(question)))
        return false;
    const size_t slash = beforeQuery.find('/');
    const std::string host = beforeQuery.substr(0, slash);
    const std::string path = slash == std::string::npos ? std::string() : beforeQuery.substr(slash);
    return isStoreHost(host) && isStorePath(path);
}

std::string QLNReferralStoreUtility::urlEscapeString(const std::string& text)
{
    static constexpr const char* kKept = "-_.!~*'();/?:@&=+$,";
    std::string escaped;
    escaped.reserve(text.size());
    for (unsigned char byte : text)
    {
        // The length 19 leaves out the string's terminator. '%' is not in the list, so text that
        // is already escaped gets escaped again: "%20" becomes "%2520".
        if (isAsciiAlnum(byte) || (byte != 0 && std::char_traits<char>::find(kKept, 19, static_cast<char>(byte)) != nullptr))
        {
            escaped += static_cast<char>(byte);
        }
        else
        {
            // Room for '%', two digits and the terminator. A multi-byte character gives one code
            // per byte, so "é" becomes "%C3%A9".
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", byte);
            escaped += code;
        }
    }
    return escaped;
}

std::string QLNReferralStoreUtility::appendQueryToURL(const std::string& url,
                                                      const std::vector<std::pair<std::string, std::string>>& query)
{
    if (url.empty())
        return std::string();
    std::string result = url;
    for (const auto& [key, value] : query)
        if (!key.empty() && !value.empty())
            result += "&" + urlEscapeString(key) + "=" + urlEscapeString(value);
    return result;
}

std::string QLNReferralStoreUtility::generateUrlForGcsUrl(const std::string& gcsUrl, const std::string& userId)
{
    const QLNReferralStoreDeviceInfo device = QLNReferralStoreDeviceInfo::deviceInfo();
    char width[64];
    char height[64];
    std::snprintf(width, sizeof width, "%.0f", static_cast<double>(device.viewWidth));
    std::snprintf(height, sizeof height, "%.0f", static_cast<double>(device.viewHeight));
    std::vector<std::pair<std::string, std::string>> parameters = {
        {"product_id", bundleIdentifier()},
        {"locale", device.language},
        {"device_pixel_ratio", std::to_string(device.pixelDensityRatio)},
        {"view_height", height},
        {"view_width", width},
    };
    if (!userId.empty())
        parameters.emplace_back("quillan_id", userId);
    // Each pair brings its own leading '&', so the address reads "...?&product_id=...&locale=...".
    // Pairs with an empty value, such as an unknown language, are left out.
    return appendQueryToURL(gcsUrl + "?", parameters);
}

std::string QLNReferralStoreUtility::bundleIdentifier()
{
    // The copy is made while the lock is held, so the caller's string is unaffected by a later
    // set.
    std::lock_guard lock(identifierMutex());
    return storedIdentifier();
}

void QLNReferralStoreUtility::setBundleIdentifier(const std::string& identifier)
{
    std::lock_guard lock(identifierMutex());
    storedIdentifier() = identifier;
}
} // namespace Services
