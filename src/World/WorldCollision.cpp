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
    // The splash particles belong to the world's effects; here only the random draw and the timer
    // rule are kept so that the sequence of rand() matches when the effects arrive.
    (void)position;
    (void)offset;
    const int r = std::rand();
    if (r % 3 == 0 || mSplashTimer > 1.0f) ++mSplashCount;
}

void World::_applySegment(TerrainParticle& particle, const MaterialInfo& segmentCell)
{
    const Orvel::Vector2 a = segmentCell.pointA;
    Orvel::Vector2 d = segmentCell.pointB - a;
    const float length = d.length();
    if (length > 1e-8f) d /= length;
    const Orvel::Vector2 n(-d.y, d.x);
    const float s = n.dot(particle.position - a);
    if (!(s < WorldDefs::PARTICLE_COLLISION_RADIUS)) return;
    const float t = std::clamp(d.dot(particle.position - a), 0.0f, length);
    const Orvel::Vector2 newPosition = a + d * t + n * WorldDefs::PARTICLE_COLLISION_RADIUS;
    Orvel::Vector2 v = particle.position - particle.previousPosition;
    const float vn = v.dot(n);
    if (vn <= 0.0f)
    {
        const Orvel::Vector2 mirrored = v - n * (2.0f * vn);
        v = d * mirrored.dot(d) + n * (kRestitution * mirrored.dot(n));
    }
    particle.position = newPosition;
    particle.previousPosition = newPosition - v;
}

void World::_collideWithTerrain(TerrainParticle& particle, IndexGrid<MaterialInfo>* grid, const Grid& geometry)
{
    const GridCell cell = geometry.getCellForPos(particle.position);
    const MaterialInfo& k = grid->at(cell);
    if (k.collisionStatus == CS_Empty) return;
    const MaterialInfo* segment = nullptr;
    if (k.collisionStatus == CS_Solid)
    {
        for (int i = 0; i < 4 && segment == nullptr; ++i)
        {
            const MaterialInfo& trailCell = grid->at(geometry.getCellForPos(particle.trail[i]));
            if (trailCell.collisionStatus == CS_Empty)
            {
                particle.position = particle.trail[i];
                particle.previousPosition = particle.trail[i];
                return;
            }
            if (trailCell.collisionStatus == CS_Edge) segment = &trailCell;
        }
        if (segment == nullptr)
        {
            const Orvel::Vector2 t = particle.trail[3];
            const MaterialInfo& e = grid->at(geometry.getCellForPos(t));
            if (e.nearestEdge >= 0 && e.nearestEdge < grid->mCount)
            {
                segment = &grid->mData[e.nearestEdge];
            }
            else
            {
                const Orvel::Vector2 before = particle.position;
                particle.position = t;
                particle.previousPosition = t + (t - before);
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

void World::_applyTemperature(TerrainParticle& particle, const MaterialInfo& k)
{
    if (particle.fluidType != WorldDefs::FT_Steam && particle.fluidType != WorldDefs::FT_Water) return;
    const bool ice = k.material == WorldDefs::MT_Ice || (k.collisionStatus == CS_Edge && k.edgeMaterial == WorldDefs::MT_Ice);
    if (!ice || !(particle.velocity.length() < VEL_THRESHOLD_COOLING)) return;
    particle.temperature -= TEMP_INCREMENT;
    if (mGameState) mGameState->_notifySteamTouchedIce();
    if (particle.temperature <= -TEMP_THRESHOLD || particle.fluidType == WorldDefs::FT_Steam) particle.temperature = 0.0f;
}

void World::_resolveParticleCollisions()
{
    if (!mFluidSimulation || !mMaterialGrid) return;
    const Orvel::AABB& level = mLevelBounds;
    for (int fluid = 0; fluid < WorldDefs::FT_Count; ++fluid)
    {
        for (TerrainParticle& p : mFluidSimulation->getParticlesForFluid(fluid))
        {
            if (!p.alive || p.parked) continue;
            if (fluid == WorldDefs::FT_CloudWater) continue; // held by clouds; their own grid
            if (fluid == WorldDefs::FT_Cloud)
            {
                _collideWithTerrain(p, mMaterialGrid.get(), *mGrid);
                continue;
            }
            const Orvel::Vector2 pos = p.position;
            if (pos.x > level.mMax.x || pos.x < level.mMin.x)
            {
                if (fluid == WorldDefs::FT_Water) mSplashTimer = 0.0f;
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
        }
    }
}

} // namespace Dadez
