#pragma once

// What the play-state operations need of the screen flow and the game root: starting the play
// screen, opening the pack chooser or level list, the pack intro movie, and analytics events.
// The game root installs one (GameSettings::playFlow); without one these requests are logged and
// dropped, which is what tests of the database front end rely on.

#include "Containers/PropertyList.h"

#include <string>

namespace Dadez
{

class PlayFlow
{
public:
    virtual ~PlayFlow() = default;

    // Starts the story play screen (id 518) with these properties; a play screen already stacked is
    // replaced. "PerformanceTest" is set for a performance run.
    virtual void goGame(const Orvel::PropertyList& properties) = 0;
    // Opens the pack chooser.
    virtual void goChapterSelect() = 0;
    // Opens the level list of GameSettings::currentLevelPackName.
    virtual void goLevelSelect() = 0;
    // Plays the intro movie of the pack, then the level file.
    virtual void goPreoff(int packIndex, const std::string& levelFile) = 0;
    // Hands an analytics event to the game root.
    virtual void sendAnalyticsEvent(const std::string& name, const Orvel::PropertyList& parameters) = 0;
};

} // namespace Dadez
