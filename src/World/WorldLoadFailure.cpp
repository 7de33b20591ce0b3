// A level that cannot be loaded (its image or level file missing or unreadable, an object definition
// missing or malformed) leaves the world empty: no grids, simulations, objects, particles, goals or
// level settings, of this level or of the one loaded before. Such a world takes frames, touches and
// draws without effect until a good level is loaded into it.
#include "World/World.h"

namespace Dadez
{

void World::_emptyAfterFailedLoad()
{
    // An object whose definition load is still on the stack must outlive this call: every object
    // goes with the failed ones, deleted at the end of the next frame or with the world.
    std::vector<std::unique_ptr<WorldObject>> held = std::move(mFailedObjects);
    for (std::unique_ptr<WorldObject>& object : mObjects)
        held.push_back(std::move(object));
    mObjects.clear();
    mFailedObjects.clear();
    _resetForLoad();
    mFailedObjects = std::move(held);
    // The rules start again with no goals: the goals of the level held its objects.
    mGameState = std::make_unique<GameState>(this);
    mSkippedObjects.clear();
    mLevelFileProblem.clear();
    mTouchEvents.clear();
    stopSounds();
    _retireLevelGrids();
}

void World::_retireLevelGrids()
{
    mGrid.reset();
    mGameGrid.reset();
    mVisBlockGrid.reset();
    mMaterialGrid.reset();
    mStripStateGrid.reset();
    mVisited.reset();
    mVisBlockDirty.reset();
    mCloudGrid.reset();
    mCloudGridBoxes.clear();
    mLevelBounds = Orvel::AABB();
    mGameBounds = Orvel::AABB();
    mCroppedColumns = 0;
    mRockFloor = false;
    mLevelHasDirt = false;
    mIceSparkleCells.clear();
    mDigParticleCells.clear();
    mAlgaeDots.clear();
    mCoalDots.clear();
    mAlgaeDotInfo.clear();
    mCoalDotInfo.clear();
    for (std::unique_ptr<Orvel::ParticleSet>* set :
         {&mRainPuffParticles, &mSplashParticles, &mCrackleParticles, &mGlowParticles, &mSmokeParticles,
          &mExtraParticlesA, &mExtraParticlesB})
        set->reset();
    // The terrain's GL names belong to the drawing thread (a level may load on the loading thread):
    // they are released by the next draw or with the world.
    _retireTerrainNames();
    mFillVBOs.reset();
    mOutlineVBOs.reset();
    mTerrainGraphicsReady = false;
    mCutStrokeCount = 0;
    mStrokeCut = false;
}

} // namespace Dadez
