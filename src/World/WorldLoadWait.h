// The timeline step that waits for the level world: an action that finishes once the world in play
// has loaded its level and every object definition.
#pragma once

#include "ActionTimeline.h"

namespace Dadez
{

// Waits until the level world in play (`World::mInstance`) has finished loading its level and
// every object definition. No world, or a world still loading, keeps it waiting.
class Action_WaitForWorldLoad : public Orvel::IAction
{
public:
    bool execute(float dt) override;
};

} // namespace Dadez
