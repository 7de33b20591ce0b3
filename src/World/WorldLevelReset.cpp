// Starting a level afresh: what the level file set and the lists that point into the level before
// (its objects and particles), so that a reset or a second load into the same world keeps nothing
// of the previous level. The settings the caller gives before loading (the level requirements) stay.
#include "World/World.h"

#include <algorithm>

namespace Dadez
{

void World::_clearPerLevelState()
{
    // What the level file sets.
    mRegions.clear();
    mLevelProperties = Orvel::PropertyList();
    mRandomSeed = -1;
    mIsBonusLevel = false;
    mSpaceEnvironment = false;
    mEnvironmentWord.clear();
    mNoReabsorbTimeout = 2.0f;
    // What happened in the level before, and why it failed to load.
    mStarSeedDead = false;
    mLoadError.clear();
    // Records of the level before: its objects and particles (which the load deletes), the cloud
    // water magnets and the fingers' travel.
    mWindObjects.clear();
    mCloudWaterMagnets.clear();
    mAnnihilationList.clear();
    _forgetLevelParticles();
    mTouchTravel.clear();
    mBreezeCooldown = 0.0f;
    mConvertersGotAllowedFluids = false;
    mToadstoolReady = true;
    mToadstoolRearmTimer = 0.0f;
    _resetObjectEffects();
}

void World::_forgetLevelParticles()
{
    mAcidHits.clear();
    mNoReabsorb.clear();
    std::fill(std::begin(mRecentDrops), std::end(mRecentDrops), nullptr);
    mRecentDropNext = 0;
    mRainParticle = nullptr;
}

} // namespace Dadez
