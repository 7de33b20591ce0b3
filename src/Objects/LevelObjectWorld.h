#pragma once

// Joins level objects to the level world: its material grid and cell size behind ObjectWorld, with
// the fluids the caller hands in (the level's solver through SolverObjectFluids).

#include "Objects/ObjectWorld.h"

namespace Dadez
{

class World;

class LevelObjectWorld : public ObjectWorld
{
public:
    LevelObjectWorld(World& world, ObjectFluids* fluids);

    ObjectFluids* getObjectFluids() override { return mFluids; }
    int getMaterialForPosition(const Orvel::Vector2& position) const override;
    Orvel::Vector2 getCellSize() const override;
    WindSimulation* getWindSimulation() override;

private:
    World& mWorld;
    ObjectFluids* mFluids;
};

} // namespace Dadez
