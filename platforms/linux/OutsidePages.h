// The game's outside pages (terms, privacy, support, the maker's pages, the social pages): their
// addresses come from the settings by name, and they open in the user's browser through `xdg-open`,
// started without a shell. A page the settings do not name falls back to the game's own page of
// that kind shipped in the content tree (Dadez/Pages: help, credits, privacy, terms). Only http and
// https addresses, and file addresses of the shipped pages, are opened; anything else is refused and
// logged. A page without any address opens nothing.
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
    // The folder of the shipped pages (the content tree's Dadez/Pages).
    void setShippedPagesFolder(std::string folder);
    // The address of a named page: the settings' one, else the file address of the shipped page
    // that stands for it; empty when there is neither.
    std::string address(const std::string& name) const;
    // The shipped page's file name for a page name ("support" -> "help.html"); empty for pages
    // the game has no page of its own for (the social pages, reviews, the gift page).
    static std::string shippedPageFor(const std::string& name);

    // The page names of the two page messages by index (empty for an index with no page). The
    // Russian variants of the social profile and the maker's home page stand for Russian players.
    static std::string pageForOpenURL(int index, bool russian);
    static std::string pageForLocalizedURL(int index, bool russian);

    // Opens the named page; false when it has no address or the address is refused.
    bool openPage(const std::string& name);
    // Opens an address; false when it is no http or https address, nor the file address of a
    // shipped page, or the launcher failed.
    bool openAddress(const std::string& address);

    // "http://" or "https://" (any letter case), a host, and no spaces or control characters.
    static bool isWebAddress(const std::string& address);
    // Starts `xdg-open` with the address as its one argument (no shell), reaped on a thread of its own.
    static bool openInBrowser(const std::string& address);

    // True for "file://" + a file that lies inside the shipped pages folder.
    bool isShippedPageAddress(const std::string& address) const;

    Launcher mLauncher;

private:
    std::map<std::string, std::string> mAddresses;
    std::string mShippedPagesFolder;
};

} // namespace Dadez
