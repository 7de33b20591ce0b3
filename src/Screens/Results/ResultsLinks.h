// Outside addresses the results screen opens. The short-film links of levels of the week come from
// the player database, which downloaded update scripts fill, so only https addresses with a host are
// opened; anything else is logged and refused.
#pragma once

#include <functional>
#include <string>

namespace Dadez
{

class ResultsLinks
{
public:
    using Opener = std::function<void(const std::string& address)>;

    // True for "https://" (any letter case) followed by a host without blanks or control characters.
    static bool isOpenableAddress(const std::string& address);
    // Opens the address through the game root when it is openable; false (and a log line) otherwise.
    static bool openShortFilmLink(const std::string& address);
    // Replaces how addresses are opened (tests); an empty opener restores the game root's.
    static void setOpener(Opener opener);
};

} // namespace Dadez
