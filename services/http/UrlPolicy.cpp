/*
 * Addresses are taken apart by libcurl's URL parser, and isAllowedUrl judges the scheme and host
 * that splitUrl yields. Escaping is separate and works byte by byte without libcurl.
 */
#include "http/UrlPolicy.h"

#include <algorithm>
#include <cctype>

#include <curl/curl.h>

namespace Services
{
namespace
{
std::string takeUrlPart(CURLU* handle, CURLUPart part)
{
    char* value = nullptr;
    if (curl_url_get(handle, part, &value, 0) != CURLUE_OK || value == nullptr)
        return {};
    std::string text(value);
    // The text was allocated by libcurl, so it is copied first and then released with curl_free.
    curl_free(value);
    return text;
}
} // namespace

bool splitUrl(const std::string& url, UrlParts& parts)
{
    CURLU* handle = curl_url();
    if (handle == nullptr)
        return false;
    const bool parsed = curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    if (parsed)
    {
        parts.scheme = takeUrlPart(handle, CURLUPART_SCHEME);
        parts.host = takeUrlPart(handle, CURLUPART_HOST);
        parts.path = takeUrlPart(handle, CURLUPART_PATH);
        std::transform(parts.scheme.begin(), parts.scheme.end(), parts.scheme.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // An IPv6 host comes back bracketed: "[::1]" becomes "::1", the form isLoopbackHost
        // compares with.
        if (parts.host.size() >= 2 && parts.host.front() == '[' && parts.host.back() == ']')
            parts.host = parts.host.substr(1, parts.host.size() - 2);
    }
    curl_url_cleanup(handle);
    // A parsed address with no host still gives false, although parts has been written by then.
    return parsed && !parts.host.empty();
}

bool isLoopbackHost(std::string_view host)
{
    return host == "127.0.0.1" || host == "localhost" || host == "::1";
}

bool isAllowedUrl(const std::string& url, bool allowLoopbackHttp)
{
    UrlParts parts;
    if (!splitUrl(url, parts))
        return false;
    if (parts.scheme == "https")
        return true;
    return parts.scheme == "http" && allowLoopbackHttp && isLoopbackHost(parts.host);
}

std::string escapeUrlComponent(std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (unsigned char c : text)
    {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
        {
            escaped.push_back(static_cast<char>(c));
            continue;
        }
        escaped.push_back('%');
        // The high half comes first: a slash, 0x2F, has halves 2 and 15 and becomes %2F.
        escaped.push_back(digits[c >> 4]);
        escaped.push_back(digits[c & 0xF]);
    }
    return escaped;
}
} // namespace Services
