// The timeline step that waits for the level in play: an action that finishes once the play screen
// has loaded its level, run its final load step and is ready to play.
#pragma once

#include "ActionTimeline.h"

namespace Dadez
{

class ResultsPlayHost;

// Waits until the play screen it was given reports its level loaded and ready
// (`ResultsPlayHost::isWorldLoaded`, the play screen's `finishedLoading`). A level still
// loading, one that failed, or a next level that was never started (the pack's last level leads
// to its payoff instead) keeps it waiting. The play screen outlives the results screen above it,
// whose timeline runs the action.
class Action_WaitForWorldLoad : public Orvel::IAction
{
public:
    explicit Action_WaitForWorldLoad(const ResultsPlayHost& game)
        : mGame(game)
    {
    }
    bool execute(float dt) override;

private:
    const ResultsPlayHost& mGame;
};

} // namespace Dadez
