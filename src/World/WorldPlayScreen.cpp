// What the play screen asks of the world beyond the frame: the touch gate after a load or a
// replay, where the clouds are, and whether the first cloud still holds fluid.
#include "World/World.h"

namespace Dadez
{

namespace
{
constexpr float kTouchGateDelay = 1.0f;
}

void World::allowTouches()
{
    mTouchEvents.clear();
    mTouchesAllowed = false;
    mTouchGateDelay = kTouchGateDelay;
}

void World::_updateTouchGate(float dt)
{
    if (mTouchGateDelay < 0.0f)
        return;
    mTouchGateDelay -= dt;
    if (mTouchGateDelay <= 0.0f)
    {
        mTouchGateDelay = -1.0f;
        mTouchesAllowed = true;
    }
}

Orvel::Vector2 World::getCloudPos()
{
    Orvel::Vector2 sum(0.0f, 0.0f);
    int count = 0;
    _forEachLiveParticle(
        [&](FluidParticle& particle, int fluid)
        {
            if (fluid == WorldDefs::FT_Cloud || fluid == WorldDefs::FT_CloudWater)
            {
                sum = sum + particle.mPos;
                ++count;
            }
        });
    if (count == 0)
        return Orvel::Vector2((mLevelBounds.mMin.x + mLevelBounds.mMax.x) / 2.0f,
                              (mLevelBounds.mMin.y + mLevelBounds.mMax.y) / 2.0f);
    return sum * (1.0f / static_cast<float>(count));
}

bool World::hasFluidInTutorialCloud() const
{
    return liveParticleCount(WorldDefs::FT_Cloud) + liveParticleCount(WorldDefs::FT_CloudWater) > 0;
}

} // namespace Dadez
