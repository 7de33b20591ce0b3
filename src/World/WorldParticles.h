// The least of the fluid solver that the level world needs while the fluid simulation is built
// beside it: per-fluid particle pools with position-based motion, gravity, a speed limit, a trail of
// recent positions and the "hold still" damping of freshly spawned clouds. The terrain passes only
// touch particles through `TerrainParticle`, so the real solver can take this class's place.
#pragma once

#include <cstdint>
#include <vector>

#include "Math/AABB.h"
#include "Math/Vector2.h"
#include "World/WorldTypes.h"

namespace Dadez
{

struct TerrainParticle
{
    static constexpr int TRAIL_LENGTH = 8;

    Orvel::Vector2 position;
    Orvel::Vector2 previousPosition;
    Orvel::Vector2 velocity;
    Orvel::Vector2 trail[TRAIL_LENGTH]; // most recent first: trail[0] is the position before this step
    float temperature = 0.0f;
    float mass = 1.0f;
    int32_t fluidType = WorldDefs::FT_Water;
    int32_t holdSteps = 0; // steps during which the motion is cancelled
    bool alive = false;
    bool parked = false; // waiting in the world's deletion list
};

class WorldParticles
{
public:
    // Motion per fixed step is limited to this length (world units), under half a cell of the
    // play screen's 0.8 cell size, so a particle cannot cross a terrain cell within one step.
    static constexpr float MAX_STEP_MOTION = 0.35f;
    static constexpr float GRAVITY = -10.0f;

    // Particles are kept inside `bounds` (the game bounds), as the solver's walls keep them.
    explicit WorldParticles(int capacityPerFluid = WorldDefs::NUM_PARTICLES, const Orvel::AABB& bounds = Orvel::AABB());

    // A new live particle in the fluid's pool, or null when the pool is full.
    TerrainParticle* addParticle(int fluid, float mass, const Orvel::Vector2& position,
                                 const Orvel::Vector2& previousPosition);
    // Cancels the particle's motion for the next `steps` fixed steps.
    void holdStill(TerrainParticle& particle, int steps) { particle.holdSteps = steps; }
    // Removes a live particle; a particle no longer alive is left alone.
    void removeParticle(TerrainParticle& particle);

    std::vector<TerrainParticle>& getParticlesForFluid(int fluid) { return mPools[size_t(fluid)]; }
    const std::vector<TerrainParticle>& getParticlesForFluid(int fluid) const { return mPools[size_t(fluid)]; }
    int liveCount(int fluid) const { return mLive[size_t(fluid)]; }
    int totalLive() const;

    // One fixed step: trail, gravity along the gravity direction, speed limit.
    void update(float step);
    void setGravityDirection(const Orvel::Vector2& direction) { mGravityDirection = direction; }
    const Orvel::Vector2& gravityDirection() const { return mGravityDirection; }

private:
    std::vector<TerrainParticle> mPools[WorldDefs::FT_Count];
    int mLive[WorldDefs::FT_Count] = {};
    Orvel::Vector2 mGravityDirection{0.0f, 1.0f};
    Orvel::AABB mBounds;
};

} // namespace Dadez
