/*
 * Carries out object requests on the fluid solver. Particles are handed over as views pointing
 * into solver records, and the cloud operations act on the cloud that owns the particle set by
 * setTouchingParticle, so that must be set before they are called.
 */
#include "Objects/SolverObjectFluids.h"

#include "Data/DadezConstants.h"
#include "Fluids/Cloud.h"
#include "Fluids/FluidParticle.h"
#include "Fluids/FluidSimulation.h"

namespace Dadez
{

ObjectParticle objectParticleOf(FluidParticle& particle)
{
    // Position, previous position and the alive flag are pointers, so writes reach the solver;
    // fluid type and temperature are copies that go stale if the record changes later.
    ObjectParticle view;
    view.position = &particle.mPos;
    view.previousPosition = &particle.mOldPos;
    view.alive = &particle.mAlive;
    view.fluidType = particle.mFluidType;
    view.temperature = particle.mTemperature;
    view.record = &particle;
    return view;
}

SolverObjectFluids::SolverObjectFluids(FluidSimulation& solver)
    : mDeleteLater([&solver](FluidParticle& particle) { solver.removeParticle(particle); })
    , mSolver(solver)
{
}

ObjectParticle SolverObjectFluids::addParticle(int fluidType, const Orvel::Vector2& position,
                                               const Orvel::Vector2& previousPosition, float temperature)
{
    // The type indexes FluidDescriptions, so it is checked first. A bad type and a refused
    // particle both give an empty view, whose position callers test.
    if (fluidType < 0 || fluidType >= DadezConstants::NUM_FLUID_TYPES)
        return ObjectParticle();
    const float mass = DadezConstants::FluidDescriptions[fluidType].particleMass;
    FluidParticle* particle = mSolver.addParticle(fluidType, mass, position, previousPosition, temperature);
    return particle ? objectParticleOf(*particle) : ObjectParticle();
}

float SolverObjectFluids::interactionRadiusSquared(int fluidType) const
{
    if (fluidType < 0 || fluidType >= DadezConstants::NUM_FLUID_TYPES)
        return 0.0f;
    return DadezConstants::FluidDescriptions[fluidType].interactionRadiusSquared;
}

Cloud* SolverObjectFluids::touchingCloud() const
{
    // The cast gives null when the particle's pool is not a cloud.
    return mTouching ? dynamic_cast<Cloud*>(mTouching->mPool) : nullptr;
}

bool SolverObjectFluids::touchingCloudHasWater()
{
    Cloud* cloud = touchingCloud();
    return cloud && cloud->hasWater();
}

void SolverObjectFluids::magnetTouchingCloudWater(const Orvel::Vector2& point, float radius)
{
    if (Cloud* cloud = touchingCloud())
        cloud->magnetFluidsToPosition(point, radius);
}

bool SolverObjectFluids::consumeTouchingCloudLowestWater()
{
    Cloud* cloud = touchingCloud();
    FluidParticle* water = cloud ? cloud->consumeLowestWaterParticle() : nullptr;
    if (!water)
        return false;
    if (mDeleteLater)
        mDeleteLater(*water);
    return true;
}

bool SolverObjectFluids::changeParticleFluid(const ObjectParticle& particle, int from, int to)
{
    FluidParticle* record = particle.record;
    // A stale view fails here, because the record's present type must still equal from.
    if (record == nullptr || !record->mAlive || record->mFluidType != from || to < 0
        || to >= DadezConstants::NUM_FLUID_TYPES)
        return false;
    mSolver.changeParticleToFluidType(*record, to);
    // A particle that died during the change also counts as success.
    return !record->mAlive || record->mFluidType == to;
}

} // namespace Dadez
