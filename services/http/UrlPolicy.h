#pragma once
// Which addresses the network clients may fetch, and the escaping of values put into addresses.
// Outside tests every address is https; plain http is allowed only to the loopback host, and only when
// the setting says so (the test servers listen there).

#include <string>
#include <string_view>

namespace Services
{
struct UrlParts
{
    std::string scheme; // lower case
    std::string host;   // without brackets
    std::string path;
};

// False for text that is not an absolute address.
bool splitUrl(const std::string& url, UrlParts& parts);
bool isLoopbackHost(std::string_view host);
// https anywhere; http only to a loopback host with allowLoopbackHttp.
bool isAllowedUrl(const std::string& url, bool allowLoopbackHttp);
// Percent-encodes every byte but the unreserved ones (letters, digits, "-", ".", "_", "~").
std::string escapeUrlComponent(std::string_view text);
} // namespace Services
