// The goal chain from a level's goal doors to the world's listeners (the play screen, which shows
// the drops on the results screen's meter and starts its success ending).
#include "World/LevelObjects/LevelObjectWorld.h"
#include "World/World.h"

namespace Dadez
{

void LevelObjectWorld::addGoalDrop()
{
    if (mWorld.mGoalDropListener)
        mWorld.mGoalDropListener();
}

void LevelObjectWorld::reportGoalReached()
{
    if (mWorld.mGoalReachedListener)
        mWorld.mGoalReachedListener();
}

} // namespace Dadez
