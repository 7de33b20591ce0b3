/*
 * Polls without keeping state of its own, so a world that replaces another mid-wait is simply
 * asked afresh.
 */
#include "World/WorldLoadWait.h"

#include "World/World.h"

namespace Dadez
{

bool Action_WaitForWorldLoad::execute(float /*dt*/)
{
    const World* world = World::mInstance;
    return world != nullptr && world->getLoadState() == World::LS_Loaded;
}

} // namespace Dadez
