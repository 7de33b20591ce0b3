/*
 * Answers level objects' questions about material, cell size, wind and effect textures from the
 * world it holds by reference, so that world must outlive it.
 */
#include "World/LevelObjects/LevelObjectWorld.h"

#include "World/World.h"

namespace Dadez
{

LevelObjectWorld::LevelObjectWorld(World& world, ObjectFluids* fluids)
    : mWorld(world)
    , mFluids(fluids)
{
}

int LevelObjectWorld::getMaterialForPosition(const Orvel::Vector2& position) const
{
    // Until the material grid exists, every position reads as material 0.
    if (!mWorld.mMaterialGrid)
        return 0;
    return mWorld.getMaterialForPosition(mWorld.mMaterialGrid.get(), position);
}

Orvel::Vector2 LevelObjectWorld::getCellSize() const
{
    // Without a grid, a cell counts as 1 by 1, never zero.
    if (!mWorld.mGrid)
        return Orvel::Vector2(1.0f, 1.0f);
    return Orvel::Vector2(mWorld.mGrid->mCellWidth, mWorld.mGrid->mCellHeight);
}

WindSimulation* LevelObjectWorld::getWindSimulation()
{
    return mWorld.mWindSimulation.get();
}

const std::vector<Orvel::SharedPtr<Orvel::Texture>>* LevelObjectWorld::getEffectTextures() const
{
    return &mWorld.mParticleTextures;
}

} // namespace Dadez
