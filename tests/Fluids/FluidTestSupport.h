// Small helpers of the fluid tests: a solver over a 100 x 100 level, behaviours that keep their
// records, and a stand-in for the level world's terrain that keeps particles in a box.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "Fluids/FluidMath.h"
#include "Fluids/FluidSimulation.h"
#include "Utilities/ValueTweaker.h"

namespace FluidTest
{

using Dadez::FluidParticle;
using Dadez::FluidSimulation;

inline constexpr float kStep = 1.0f / 60.0f;
inline constexpr int kSteam = DadezConstants::FT_Steam;
inline constexpr int kCloudWater = DadezConstants::FT_CloudWater;
inline constexpr int kWater = DadezConstants::FT_Water;
inline constexpr int kAcid = DadezConstants::FT_AcidWater;
inline constexpr int kCloud = DadezConstants::FT_Cloud;

// The level spans (0, 0) to (100, 100); the grid grows 50 units beyond it on every side.
// No tweak file: the solver runs on its built-in gravity, collision distance and size range.
inline std::unique_ptr<FluidSimulation> makeSolver(int particlesPerFluid = 400)
{
    for (const char* name : {"GRAVITY", "COLLISION_DISTANCE", "PARTICLE_SIZE_DENSITY_MIN", "PARTICLE_SIZE_DENSITY_MAX"})
        Orvel::ValueTweaker::mTweakables.erase(name);
    const Orvel::AABB level(Orvel::Vector2(0.0f, 0.0f), Orvel::Vector2(100.0f, 100.0f));
    const Orvel::AABB extended(Orvel::Vector2(-50.0f, -50.0f), Orvel::Vector2(150.0f, 150.0f));
    return std::make_unique<FluidSimulation>(particlesPerFluid, extended, level);
}

// A cell's list of particles, copied.
inline std::vector<FluidParticle*> cellList(const FluidSimulation& solver, unsigned int cell)
{
    const Dadez::FluidCellLists::List list = solver.getParticleListForFluidCellIndex(cell);
    return {list.begin(), list.end()};
}

// A behaviour that copies the records it is handed, step by step.
struct RecordingBehavior : FluidSimulation::CollisionBehavior
{
    std::vector<std::vector<FluidSimulation::FluidCollisionRecord>> deliveries;

    static void receive(void* parameters)
    {
        auto* behavior = static_cast<RecordingBehavior*>(
            static_cast<FluidSimulation::CollisionBehaviorParameters*>(parameters)->behavior);
        behavior->deliveries.push_back(behavior->mRecords);
    }

    RecordingBehavior() { mCallback = Orvel::CreateCallbackPtr(&RecordingBehavior::receive); }

    std::vector<FluidSimulation::FluidCollisionRecord> last() const
    {
        return deliveries.empty() ? std::vector<FluidSimulation::FluidCollisionRecord>() : deliveries.back();
    }
};

// Registers a recording behaviour for a pair (the solver owns it) and returns it.
inline RecordingBehavior* record(FluidSimulation& solver, int a, int b)
{
    auto* behavior = new RecordingBehavior();
    solver.addCollisionBehavior(a, b, behavior);
    return behavior;
}

// Keeps every live particle inside the box, as the level world's terrain does.
inline void keepInBox(FluidSimulation& solver, const Orvel::Vector2& low, const Orvel::Vector2& high)
{
    for (Dadez::Fluid& fluid : solver.mFluids)
    {
        Dadez::FluidParticleSet& pool = fluid.mParticleSet;
        if (pool.mLiveCount == 0)
            continue;
        for (unsigned int i = 0; i <= pool.mHighestIndex; ++i)
        {
            FluidParticle& p = pool.mParticles[i];
            if (!p.mAlive)
                continue;
            auto clampAxis = [](float& position, float& old, float lowValue, float highValue)
            {
                // An inelastic wall: the particle stops on it along that axis.
                if (position < lowValue || position > highValue)
                {
                    position = std::clamp(position, lowValue, highValue);
                    old = position;
                }
            };
            clampAxis(p.mPos.x, p.mOldPos.x, low.x, high.x);
            clampAxis(p.mPos.y, p.mOldPos.y, low.y, high.y);
        }
    }
}

// One fixed step the way the level world runs it: the fluid step, then twice the constraint and
// the terrain.
inline void worldStep(FluidSimulation& solver, const Orvel::Vector2& low, const Orvel::Vector2& high)
{
    solver.update(kStep);
    for (int pass = 0; pass < 2; ++pass)
    {
        solver.applyParticleConstraints();
        keepInBox(solver, low, high);
    }
}

} // namespace FluidTest
