// The game's outside pages (terms, privacy, support, the maker's pages, the social pages): their
// addresses come from the settings by name, and they open in the user's browser through `xdg-open`,
// started without a shell. Only http and https addresses are opened; anything else is refused and
// logged. A page without an address opens nothing.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace Dadez
{

class OutsidePages
{
public:
    // Opens one checked address; true when it was handed on. Tests replace it.
    using Launcher = std::function<bool(const std::string& address)>;

    OutsidePages();

    void setAddresses(std::map<std::string, std::string> addresses) { mAddresses = std::move(addresses); }
    // The address of a named page; empty when the settings give none.
    std::string address(const std::string& name) const;

    // The page names of the two page messages by index (empty for an index with no page). The
    // Russian variants of the social profile and the maker's home page stand for Russian players.
    static std::string pageForOpenURL(int index, bool russian);
    static std::string pageForLocalizedURL(int index, bool russian);

    // Opens the named page; false when it has no address or the address is refused.
    bool openPage(const std::string& name);
    // Opens an address; false when it is no http or https address or the launcher failed.
    bool openAddress(const std::string& address);

    // "http://" or "https://" (any letter case), a host, and no spaces or control characters.
    static bool isWebAddress(const std::string& address);
    // Starts `xdg-open` with the address as its one argument (no shell), reaped on a thread of its own.
    static bool openInBrowser(const std::string& address);

    Launcher mLauncher;

private:
    std::map<std::string, std::string> mAddresses;
};

} // namespace Dadez
