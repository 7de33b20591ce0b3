/*
 * Keeps a fixed pool of slots for each fluid and moves the live particles by position differences:
 * the motion of a step is position minus previousPosition, so the two positions given to
 * addParticle also set the starting speed. Removal only marks a slot as free, and a later
 * addParticle may give the same slot to another particle. The live counts are kept in step with
 * the alive flags by those two methods, while update leaves both alone.
 */
#include "World/WorldParticles.h"

#include <algorithm>
#include <cmath>

namespace Dadez
{

WorldParticles::WorldParticles(int capacityPerFluid, const Orvel::AABB& bounds)
    : mBounds(bounds)
{
    for (auto& pool : mPools) pool.resize(size_t(capacityPerFluid > 0 ? capacityPerFluid : 0));
}

TerrainParticle* WorldParticles::addParticle(int fluid, float mass, const Orvel::Vector2& position,
                                             const Orvel::Vector2& previousPosition)
{
    if (fluid < 0 || fluid >= WorldDefs::FT_Count) return nullptr;
    for (TerrainParticle& particle : mPools[size_t(fluid)])
    {
        if (particle.alive) continue;
        // The reset wipes what the slot's former particle left behind, such as holdSteps, parked
        // and temperature.
        particle = TerrainParticle();
        particle.alive = true;
        particle.fluidType = fluid;
        particle.mass = mass;
        particle.position = position;
        particle.previousPosition = previousPosition;
        for (Orvel::Vector2& t : particle.trail) t = position;
        ++mLive[size_t(fluid)];
        return &particle;
    }
    return nullptr;
}

void WorldParticles::removeParticle(TerrainParticle& particle)
{
    // Without this check a second removal would lower the live count twice.
    if (!particle.alive) return;
    particle.alive = false;
    particle.parked = false;
    --mLive[size_t(particle.fluidType)];
}

int WorldParticles::totalLive() const
{
    int total = 0;
    for (int live : mLive) total += live;
    return total;
}

void WorldParticles::update(float step)
{
    // Clouds float: only the liquids and steam (which rises) feel gravity here.
    const float fluidGravity[WorldDefs::FT_Count] = {-0.6f, 1.0f, 1.0f, 1.0f, 0.0f};
    const Orvel::Vector2 gravity(GRAVITY * mGravityDirection.x, GRAVITY * mGravityDirection.y);
    for (int fluid = 0; fluid < WorldDefs::FT_Count; ++fluid)
    {
        // The pull is a distance per step, hence the squared step: at 0.02 s a factor of 1 adds
        // 0.004 units.
        const Orvel::Vector2 pull = gravity * (fluidGravity[fluid] * step * step);
        for (TerrainParticle& p : mPools[fluid])
        {
            if (!p.alive || p.parked) continue;
            for (int i = TerrainParticle::TRAIL_LENGTH - 1; i > 0; --i) p.trail[i] = p.trail[i - 1];
            p.trail[0] = p.position;
            Orvel::Vector2 motion = p.position - p.previousPosition;
            if (p.holdSteps > 0)
            {
                // A held particle also loses its earlier speed, as both positions end up equal; it
                // starts again from rest.
                --p.holdSteps;
                motion = Orvel::Vector2();
            }
            else
            {
                motion += pull;
            }
            const float length = motion.length();
            // Scaling keeps the direction: a motion of length 0.7 is halved to 0.35.
            if (length > MAX_STEP_MOTION) motion *= MAX_STEP_MOTION / length;
            p.previousPosition = p.position;
            p.position += motion;
            if (mBounds.isValid())
            {
                p.position.x = std::clamp(p.position.x, mBounds.mMin.x, mBounds.mMax.x);
                p.position.y = std::clamp(p.position.y, mBounds.mMin.y, mBounds.mMax.y);
            }
            p.velocity = motion / step;
        }
    }
}

} // namespace Dadez
