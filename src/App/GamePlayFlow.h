// What the play state asks of the screen flow and the game root (starting the play screen, the pack
// chooser, the level list, the pack intro movie, analytics), answered by navigation and the root.
#pragma once

#include "Data/PlayFlow.h"

namespace Dadez
{

class GamePlayFlow : public PlayFlow
{
public:
    // The one flow the game root installs as GameSettings::playFlow.
    static GamePlayFlow& instance();

    void goGame(const Orvel::PropertyList& properties) override;
    void goChapterSelect() override;
    void goLevelSelect() override;
    void goPreoff(int packIndex, const std::string& levelFile) override;
    void sendAnalyticsEvent(const std::string& name, const Orvel::PropertyList& parameters) override;
};

} // namespace Dadez
