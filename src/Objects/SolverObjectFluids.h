#pragma once

// Joins level objects to the level's fluid solver: the solver's particles as objects see them, and
// the solver's operations behind ObjectFluids.

#include <functional>

#include "Objects/ObjectWorld.h"

namespace Dadez
{

class FluidParticle;
class FluidSimulation;

// The object's view of a solver particle (pointers into the particle's record).
ObjectParticle objectParticleOf(FluidParticle& particle);

class SolverObjectFluids : public ObjectFluids
{
public:
    explicit SolverObjectFluids(FluidSimulation& solver);

    ObjectParticle addParticle(int fluidType, const Orvel::Vector2& position, const Orvel::Vector2& previousPosition,
                               float temperature) override;
    float interactionRadiusSquared(int fluidType) const override;
    bool touchingCloudHasWater() override;
    void magnetTouchingCloudWater(const Orvel::Vector2& point, float radius) override;
    bool consumeTouchingCloudLowestWater() override;
    bool changeParticleFluid(const ObjectParticle& particle, int from, int to) override;

    FluidParticle* touchingSolverParticle() override { return mTouching; }

    // The particle being handed to an object now (its cloud is the touching cloud); the collision
    // pass sets it before each particleHasCollided.
    void setTouchingParticle(FluidParticle* particle) { mTouching = particle; }
    // Where particles taken from clouds go; by default they are removed from the solver at once.
    std::function<void(FluidParticle&)> mDeleteLater;

private:
    class Cloud* touchingCloud() const;

    FluidSimulation& mSolver;
    FluidParticle* mTouching = nullptr;
};

} // namespace Dadez
