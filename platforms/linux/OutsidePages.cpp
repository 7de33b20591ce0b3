/*
 * Turns a page number or page name into an address and hands it to the user's browser. Numbers
 * become names through two index tables, and a name becomes an address through address(), which
 * prefers the settings and otherwise looks for a shipped file. openPage() and openAddress() then
 * check the address before mLauncher gets it. The addresses and the shipped folder have to be set
 * first, as without both of them every name resolves to an empty address.
 */
#include "OutsidePages.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <thread>

#include "Utilities/Logger.h"

extern char** environ;

namespace Dadez
{

using Orvel::Logger;

namespace
{

constexpr const char* kTag = "Orvel";
constexpr const char* kFileScheme = "file://";

bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size()
        && std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char expected, char actual) { return std::tolower(static_cast<unsigned char>(actual)) == expected; });
}

} // namespace

OutsidePages::OutsidePages()
    : mLauncher(&OutsidePages::openInBrowser)
{
}

void OutsidePages::setShippedPagesFolder(std::string folder)
{
    std::error_code error;
    // Kept in canonical form because isShippedPageAddress() compares it as text with a canonical
    // page path; a symbolic link left in it would make shipped pages look outside. If resolving
    // fails, the given text is kept.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, error);
    mShippedPagesFolder = error ? std::move(folder) : canonical.string();
}

std::string OutsidePages::shippedPageFor(const std::string& name)
{
    if (name == "support")
        return "help.html";
    if (name == "home" || name == "homeRussian")
        return "credits.html";
    if (name == "privacy")
        return "privacy.html";
    if (name == "terms")
        return "terms.html";
    return std::string();
}

std::string OutsidePages::address(const std::string& name) const
{
    const auto found = mAddresses.find(name);
    // An empty address in the settings counts as none, so the shipped page still gets its turn.
    if (found != mAddresses.end() && !found->second.empty())
        return found->second;
    const std::string shipped = shippedPageFor(name);
    if (shipped.empty() || mShippedPagesFolder.empty())
        return std::string();
    const std::filesystem::path page = std::filesystem::path(mShippedPagesFolder) / shipped;
    std::error_code error;
    // A missing file gives an empty address instead of a link the browser could not open.
    if (!std::filesystem::is_regular_file(page, error))
        return std::string();
    return kFileScheme + page.string();
}

bool OutsidePages::isShippedPageAddress(const std::string& link) const
{
    if (mShippedPagesFolder.empty() || link.compare(0, std::char_traits<char>::length(kFileScheme), kFileScheme) != 0)
        return false;
    std::error_code error;
    const std::filesystem::path page
        = std::filesystem::weakly_canonical(link.substr(std::char_traits<char>::length(kFileScheme)), error);
    if (error || !std::filesystem::is_regular_file(page, error))
        return false;
    // Inside the folder: the page's canonical path starts with the folder's and a separator.
    const std::string inside = mShippedPagesFolder + "/";
    // With the separator, a folder "/a/Pages" does not take in "/a/PagesOld/help.html".
    return page.string().compare(0, inside.size(), inside) == 0;
}

std::string OutsidePages::pageForOpenURL(int index, bool russian)
{
    switch (index)
    {
    case 0:
        return russian ? "socialProfileRussian" : "socialProfile";
    case 1:
        return "microblog";
    case 2:
        return "gift";
    case 3:
        return "reviews";
    case 4:
        return "terms";
    case 5:
        return "privacy";
    case 6:
        return "support";
    case 7:
        return russian ? "homeRussian" : "home";
    default:
        return std::string();
    }
}

// The numbering differs from pageForOpenURL(): index 2 is "terms" here and "gift" there, so an
// index must go to the table of its own message.
std::string OutsidePages::pageForLocalizedURL(int index, bool russian)
{
    switch (index)
    {
    case 0:
        return "socialProfile";
    case 1:
        return "microblog";
    case 2:
        return "terms";
    case 3:
        return "privacy";
    case 4:
        return "support";
    case 5:
        return russian ? "homeRussian" : "home";
    default:
        return std::string();
    }
}

bool OutsidePages::openPage(const std::string& name)
{
    const std::string link = address(name);
    if (link.empty())
    {
        Logger::printf(kTag, Logger::LS_INFO, "outside page \"%s\" has no address in the settings\n", name.c_str());
        return false;
    }
    return openAddress(link);
}

bool OutsidePages::openAddress(const std::string& link)
{
    if (!isWebAddress(link) && !isShippedPageAddress(link))
    {
        Logger::printf(kTag, Logger::LS_ERROR, "refused to open an address that is not http, https or a shipped page\n");
        return false;
    }
    return mLauncher && mLauncher(link);
}

bool OutsidePages::isWebAddress(const std::string& link)
{
    size_t hostStart = 0;
    if (startsWithNoCase(link, "https://"))
        hostStart = 8;
    else if (startsWithNoCase(link, "http://"))
        hostStart = 7;
    else
        return false;
    if (hostStart >= link.size() || link[hostStart] == '/')
        return false;
    return std::none_of(link.begin(), link.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' || byte == 0x7f;
    });
}

bool OutsidePages::openInBrowser(const std::string& link)
{
    std::string program = "xdg-open";
    std::string argument = link;
    char* arguments[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    const int error = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments, environ);
    if (error != 0)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "cannot start xdg-open to open an outside page (error %d)\n", error);
        return false;
    }
    // Without the wait the ended child would stay as a zombie. The thread takes the process id by
    // value because this function does not wait for it.
    std::thread([child] {
        int status = 0;
        ::waitpid(child, &status, 0);
    }).detach();
    // True means xdg-open was started, not that a page was shown.
    return true;
}

} // namespace Dadez
