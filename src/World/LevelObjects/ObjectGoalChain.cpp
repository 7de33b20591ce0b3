// The goal chain from a level's goal doors to the world's listeners (the play screen, which shows
// the drops on the results screen's meter and starts its success ending).
#include <algorithm>

#include "Objects/Door.h"
#include "Objects/Portal.h"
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
    // A door reports when it fills. In a level with several portals the level is won when the
    // last of all their doors fills: the first full door does not end it.
    const bool everyDoorFull = std::all_of(mWorld.mPortals.begin(), mWorld.mPortals.end(), [](const WorldObject* record) {
        const auto* portal = record != nullptr ? dynamic_cast<const Portal*>(record->mObject.get()) : nullptr;
        return portal == nullptr
            || std::all_of(portal->getDoors().begin(), portal->getDoors().end(),
                           [](const Door* door) { return door == nullptr || door->isFull(); });
    });
    if (!everyDoorFull)
        return;
    if (mWorld.mGoalReachedListener)
        mWorld.mGoalReachedListener();
}

} // namespace Dadez
