// Particle collision against the terrain: each live particle is tested against the collision data
// of its cell, pushed out along the cell's segment with a damped bounce; particles leaving the
// level rectangle are removed.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "World/World.h"

namespace Dadez
{

namespace
{

constexpr float kRestitution = 0.2f;
constexpr float VEL_THRESHOLD_COOLING = 3.0f;
constexpr float TEMP_INCREMENT = 0.2f;
constexpr float TEMP_THRESHOLD = 4.0f;

} // namespace

void World::_splash(const Orvel::Vector2& position, const Orvel::Vector2& offset)
{
    // A particle that left the level shows a small splash just inside the border it crossed: one
    // time in three, or always once no water has left for more than a second. Splashes hang where
    // they appear (no gravity) and fade within about half a second.
    const int r = std::rand();
    if ((r % 3 != 0 && !(mSplashTimer > 1.0f)) || !mSplashParticles)
        return;
    const float dx = 0.0006f * float(std::rand() % 10001) - 3.0f;
    const float dy = 0.0006f * float(std::rand() % 10001) - 3.0f;
    const Orvel::Vector2 at = position + offset + Orvel::Vector2(dx, dy);
    const float angle = 150.0f + 0.004f * float(std::rand() % 10001);
    const float life = 0.4f + 0.00002f * float(std::rand() % 10001);
    int32_t index = -1;
    if (!mSplashParticles->addParticle(1.0f, at, at, angle, Orvel::Vector2(5.0f, 5.0f), Orvel::Vector2(),
                                       Orvel::Vector2(), life, 0.0f, EXIT_SPLASH_TEXTURE, index))
        return;
    mSplashParticles->mParticles[size_t(index)].useGravity = false;
    ++mSplashCount;
}

void World::_applySegment(FluidParticle& particle, const MaterialInfo& segmentCell)
{
    const Orvel::Vector2 a = segmentCell.pointA;
    Orvel::Vector2 d = segmentCell.pointB - a;
    const float length = d.length();
    if (length > 1e-8f)
        d /= length;
    const Orvel::Vector2 n(-d.y, d.x);
    const float s = n.dot(particle.mPos - a);
    if (!(s < WorldDefs::PARTICLE_COLLISION_RADIUS))
        return;
    const float t = std::clamp(d.dot(particle.mPos - a), 0.0f, length);
    const Orvel::Vector2 newPosition = a + d * t + n * WorldDefs::PARTICLE_COLLISION_RADIUS;
    Orvel::Vector2 v = particle.mPos - particle.mOldPos;
    const float vn = v.dot(n);
    if (vn <= 0.0f)
    {
        const Orvel::Vector2 mirrored = v - n * (2.0f * vn);
        v = d * mirrored.dot(d) + n * (kRestitution * mirrored.dot(n));
    }
    particle.mPos = newPosition;
    particle.mOldPos = newPosition - v;
}

void World::_collideWithTerrain(FluidParticle& particle, IndexGrid<MaterialInfo>* grid, const Grid& geometry)
{
    const GridCell cell = geometry.getCellForPos(particle.mPos);
    const MaterialInfo& k = grid->at(cell);
    if (k.collisionStatus == CS_Empty)
        return;
    const MaterialInfo* segment = nullptr;
    if (k.collisionStatus == CS_Solid)
    {
        for (int i = 0; i < 4 && segment == nullptr; ++i)
        {
            const MaterialInfo& trailCell = grid->at(geometry.getCellForPos(particle.mTrail[i]));
            if (trailCell.collisionStatus == CS_Empty)
            {
                particle.mPos = particle.mTrail[i];
                particle.mOldPos = particle.mTrail[i];
                return;
            }
            if (trailCell.collisionStatus == CS_Edge)
                segment = &trailCell;
        }
        if (segment == nullptr && particle.mFluidType == WorldDefs::FT_CloudWater)
        {
            _returnCloudWaterToItsPool(particle, *grid, geometry, cell);
            return;
        }
        if (segment == nullptr)
        {
            const Orvel::Vector2 t = particle.mTrail[3];
            const MaterialInfo& e = grid->at(geometry.getCellForPos(t));
            if (e.nearestEdge >= 0 && e.nearestEdge < grid->mCount)
            {
                segment = &grid->mData[e.nearestEdge];
            }
            else
            {
                const Orvel::Vector2 before = particle.mPos;
                particle.mPos = t;
                particle.mOldPos = t + (t - before);
                segment = &k;
            }
        }
    }
    else
    {
        segment = &k;
    }
    _applySegment(particle, *segment);
    _applyTemperature(particle, k);
}

void World::_returnCloudWaterToItsPool(FluidParticle& particle, const IndexGrid<MaterialInfo>& grid,
                                       const Grid& geometry, const GridCell& cell)
{
    // Cloud water buried in the cloud grid's rock walks back toward its cloud: to the first open
    // cell on the line to the pool's first particle, keeping its motion.
    if (particle.mPool == nullptr || particle.mPool->mParticles.empty()
        || particle.mPool->mParticles.front() == nullptr)
        return;
    const GridCell target = geometry.getCellForPos(particle.mPool->mParticles.front()->mPos);
    for (const GridCell& step : geometry.getCellsIntersectingLine(cell, target))
    {
        if (grid.at(step).collisionStatus != CS_Empty)
            continue;
        const Orvel::Vector2 centre = geometry.getCellPos(step);
        particle.mOldPos = particle.mOldPos + (centre - particle.mPos);
        particle.mPos = centre;
        return;
    }
}

void World::_applyTemperature(FluidParticle& particle, const MaterialInfo& k)
{
    if (particle.mFluidType != WorldDefs::FT_Steam && particle.mFluidType != WorldDefs::FT_Water)
        return;
    const bool ice
        = k.material == WorldDefs::MT_Ice || (k.collisionStatus == CS_Edge && k.edgeMaterial == WorldDefs::MT_Ice);
    const bool coal
        = k.material == WorldDefs::MT_Coal || (k.collisionStatus == CS_Edge && k.edgeMaterial == WorldDefs::MT_Coal);
    const bool slow = particle.mVelocity.length() < VEL_THRESHOLD_COOLING;
    if (ice && slow)
    {
        particle.mTemperature -= TEMP_INCREMENT;
        if (mGameState)
            mGameState->_notifySteamTouchedIce();
        if (particle.mTemperature <= -TEMP_THRESHOLD || particle.mFluidType == WorldDefs::FT_Steam)
        {
            particle.mTemperature = 0.0f;
            changePoolTemperature(particle, TC_Cool, WorldDefs::POOL_H_SCALE_STANDARD, true);
        }
    }
    else if (!ice && coal && slow)
    {
        changePoolTemperature(particle, TC_Heat, WorldDefs::POOL_H_SCALE_STANDARD, true);
    }
}

void World::_limitParticleMotion()
{
    if (!mFluidSimulation)
        return;
    const float limitSquared = MAX_STEP_MOTION * MAX_STEP_MOTION;
    _forEachLiveParticle(
        [&](FluidParticle& p, int)
        {
            const Orvel::Vector2 motion = p.mPos - p.mOldPos;
            const float lengthSquared = motion.lengthSquared();
            if (lengthSquared > limitSquared)
                p.mPos = p.mOldPos + motion * (MAX_STEP_MOTION / std::sqrt(lengthSquared));
        });
}

void World::_resolveParticleCollisions()
{
    if (!mFluidSimulation || !mMaterialGrid)
        return;
    const Orvel::AABB& level = mLevelBounds;
    // A cloud blown wholly out of the level is gone, with the water it holds: the level can then
    // end with no fluid left.
    for (int i = 0; i <= mCloudTracker.mLastCloudIndex && i < mCloudTracker.slotCount(); ++i)
    {
        Cloud& cloud = mCloudTracker.mClouds[static_cast<size_t>(i)];
        if (!cloud.mActive || cloud.mParticles.empty() || cloud.mBounds.mValid == 0 || cloud.mBounds.intersects(level))
            continue;
        mFluidSimulation->killFluidPool(&cloud);
        const std::vector<FluidParticle*> water = cloud.mWaterParticles;
        for (FluidParticle* held : water)
            if (held != nullptr && held->mAlive)
                mFluidSimulation->removeParticle(*held);
    }
    _forEachLiveParticle(
        [&](FluidParticle& p, int fluid)
        {
            // Parked particles (held by a vacuum) are out of play until they are let go.
            if (p.mFrozen)
                return;
            if (fluid == WorldDefs::FT_CloudWater)
            {
                // Held by clouds, not by the terrain: cloud water collides with the cloud grid, open
                // only around cloud particles, wherever the cloud drifts; loose cloud water that has
                // fallen out of the level's sides or bottom is gone.
                if (_liveCloudOf(&p) == nullptr
                    && !level.contains(Orvel::Vector2(p.mPos.x, std::min(p.mPos.y, level.mMax.y))))
                {
                    mFluidSimulation->removeParticle(p);
                    return;
                }
                if (mCloudGrid && mGameGrid)
                    _collideWithTerrain(p, mCloudGrid.get(), *mGameGrid);
                return;
            }
            if (fluid == WorldDefs::FT_Cloud)
            {
                _collideWithTerrain(p, mMaterialGrid.get(), *mGrid);
                return;
            }
            const Orvel::Vector2 pos = p.mPos;
            if (pos.x > level.mMax.x || pos.x < level.mMin.x)
            {
                if (fluid == WorldDefs::FT_Water)
                    mSplashTimer = 0.0f;
                mFluidSimulation->removeParticle(p);
                _splash(pos, Orvel::Vector2(pos.x > level.mMax.x ? -3.5f : 3.5f, 1.5f));
            }
            else if (pos.y < level.mMin.y)
            {
                mFluidSimulation->removeParticle(p);
                _splash(pos, Orvel::Vector2(0.0f, 3.5f));
            }
            else if (pos.y <= level.mMax.y)
            {
                _collideWithTerrain(p, mMaterialGrid.get(), *mGrid);
            }
            else if (mIsBonusLevel && pos.y > (mRockFloor ? mGameBounds.mMax.y : mRockBandTop))
            {
                mFluidSimulation->removeParticle(p);
                _splash(pos, Orvel::Vector2(0.0f, -3.5f));
            }
            else if (pos.y > mGameBounds.mMax.y)
            {
                // The top of the game bounds is a wall: nothing climbs away out of the level.
                p.mPos.y = mGameBounds.mMax.y;
                p.mOldPos.y = std::max(p.mOldPos.y, p.mPos.y);
            }
        });
}

} // namespace Dadez
