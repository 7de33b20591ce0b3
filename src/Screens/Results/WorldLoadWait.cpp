/*
 * Polls the play screen until its level is ready.
 */
#include "Screens/Results/WorldLoadWait.h"

#include "Screens/Results/ResultsPlayHost.h"

namespace Dadez
{

bool Action_WaitForWorldLoad::execute(float /*dt*/)
{
    return mGame.isWorldLoaded();
}

} // namespace Dadez
