// The fluids a goal portal accepts, once the level's links are made: the fluids its doors' converters
// accept (steam for a steam converter). The rules judge whether the goal fluid can still arrive from
// this set, so a portal left at the file's default (water) on a steam level was lost at once for want
// of water. A portal without fed doors keeps what the level file gave it.
#include "World/World.h"

#include "Objects/Portal.h"
#include "World/GameState.h"
#include "World/WorldObject.h"

namespace Dadez
{

void World::_takePortalFluidsFromDoors()
{
    bool changed = false;
    for (WorldObject* record : mPortals)
    {
        const auto* portal = record && record->mObject ? dynamic_cast<const Portal*>(record->mObject.get()) : nullptr;
        if (portal == nullptr)
            continue;
        const std::set<int> fluids = portal->getAcceptableFluids();
        if (fluids.empty() || fluids == record->mAcceptableFluids)
            continue;
        record->mAcceptableFluids = fluids;
        changed = true;
    }
    if (!changed || !mGameState)
        return;
    mGameState->mAcceptedFluids.clear();
    for (const WorldObject* record : mPortals)
        mGameState->mAcceptedFluids.insert(record->mAcceptableFluids.begin(), record->mAcceptableFluids.end());
}

} // namespace Dadez
