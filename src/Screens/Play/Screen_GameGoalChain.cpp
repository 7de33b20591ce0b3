// The goal chain's last link: a story level's goal doors report to the results screen stacked above
// the play screen. Without it on the stack (the sandbox play screen, the editor's test play, a bonus
// level) the doors count and fill, and nothing is shown.
#include "Screens/Common/ResultsPortalLink.h"
#include "Screens/Play/Screen_Game.h"
#include "World/World.h"

namespace Dadez
{

namespace
{
constexpr int kPortalWon = 0;
} // namespace

void Screen_Game::_listenToTheGoal()
{
    if (!mWorld)
        return;
    mWorld->mGoalDropListener = [this] { _goalDrop(); };
    mWorld->mGoalReachedListener = [this] { _goalReached(); };
    // A converter broken by a wrong fluid loses the level: pause and reset stay locked until it ends.
    mWorld->mConverterBrokenListener = [this] { setEnabledPauseAndReset(false); };
}

void Screen_Game::_goalDrop()
{
    if (!mUseResultsPortal)
        return;
    if (ResultsPortalLink* results = _resultsLink())
        results->addFluidToMeter(true);
}

void Screen_Game::_goalReached()
{
    if (!mUseResultsPortal)
        return;
    if (ResultsPortalLink* results = _resultsLink())
    {
        mGoalReachedUnderPortal = true;
        results->gameEnded(kPortalWon);
    }
}

} // namespace Dadez
