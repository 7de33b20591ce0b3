/*
 * Checks short-film addresses and hands accepted ones to the installed opener or, when there is
 * none, to the game root. The check comes first, so neither route receives a refused address.
 */
#include "Screens/Results/ResultsLinks.h"

#include <algorithm>
#include <cctype>

#include "Flow/GameRoot.h"
#include "Utilities/Logger.h"

namespace Dadez
{

namespace
{

// The function-local static is built on first use, so setOpener works even during another unit's
// static initialisation.
ResultsLinks::Opener& installedOpener()
{
    static ResultsLinks::Opener opener;
    return opener;
}

bool startsWithHttps(const std::string& address)
{
    static const std::string scheme = "https://";
    if (address.size() <= scheme.size())
        return false;
    return std::equal(scheme.begin(), scheme.end(), address.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(b)) == a; });
}

} // namespace

bool ResultsLinks::isOpenableAddress(const std::string& address)
{
    if (!startsWithHttps(address))
        return false;
    const bool clean = std::none_of(address.begin(), address.end(),
                                    [](char c) { return std::iscntrl(static_cast<unsigned char>(c)) || c == ' '; });
    const char first = address[8];
    return clean && first != '/' && first != '?' && first != '#' && first != '@';
}

bool ResultsLinks::openShortFilmLink(const std::string& address)
{
    if (!isOpenableAddress(address))
    {
        Orvel::Logger::printf("KQJ", Orvel::Logger::LS_ERROR,
                              "Refusing to open a short-film link that is not an https address (%zu characters)\n",
                              address.size());
        return false;
    }
    if (installedOpener())
        installedOpener()(address);
    else if (GameRoot* root = GameRoot::getInstance())
        root->openURL(address, false);
    else
        Orvel::Logger::printf("KQJ", Orvel::Logger::LS_WARN, "No game root to open a link with\n");
    return true;
}

void ResultsLinks::setOpener(Opener opener)
{
    installedOpener() = std::move(opener);
}

} // namespace Dadez
