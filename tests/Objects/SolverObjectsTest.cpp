// Objects joined to the real fluid solver: a spout pours into the solver's water pool and a drain
// below takes the falling water out of it. The stream is sparse (a drop every 3 units) so that the
// drops fall apart rather than pressing each other.

#include <gtest/gtest.h>

#include "Fluids/FluidParticle.h"
#include "Fluids/FluidParticleSet.h"
#include "Fluids/FluidSimulation.h"

#include "ObjectTestWorld.h"
#include "Objects/SolverObjectFluids.h"
#include "Objects/Spout.h"

using Orvel::Vector2;

namespace
{

using ObjectTest::list;

// A stand-alone world whose fluids are the real solver.
class SolverWorld : public ObjectTest::TestWorld
{
public:
    explicit SolverWorld(Dadez::FluidSimulation& solver)
        : solverFluids(solver)
    {
    }
    Dadez::ObjectFluids* getObjectFluids() override { return &solverFluids; }
    Dadez::SolverObjectFluids solverFluids;
};

} // namespace

TEST(SolverObjects, SpoutPoursIntoTheSolverAndADrainTakesItOut)
{
    const Orvel::AABB level(Vector2(0, 0), Vector2(100, 100));
    const Orvel::AABB extended(Vector2(-50, -50), Vector2(150, 150));
    Dadez::FluidSimulation solver(400, extended, level);
    SolverWorld world(solver);
    world.cellSize = Vector2(200, 200); // one empty cell round the mouth

    Dadez::Spout pourer(Vector2(50, 60), -1.5707963f, Vector2::One);
    pourer.setWorld(&world);
    pourer.setProperties(list({{"FluidType", "water"},
                               {"NumberParticles", 30},
                               {"ParticlesPerSecond", 5},
                               {"OffsetToMouth", Vector2(3, 0)},
                               {"ParticleSpeed", 15.0f}}));
    Dadez::Spout drain(Vector2(50, 20), 0.0f, Vector2::One);
    drain.setWorld(&world);
    drain.setProperties(list({{"SpoutType", "drain"}}));
    drain.addShape({Vector2(-40, -20), Vector2(40, -20), Vector2(40, 28), Vector2(-40, 28)});

    Dadez::FluidParticleSet& water = solver.getParticlesForFluid(Dadez::OFT_Water);
    int taken = 0;
    for (int step = 0; step < 600; ++step)
    {
        pourer.update(1.0f / 60.0f);
        solver.update(1.0f / 60.0f);
        for (unsigned i = 0; i <= water.mHighestIndex && i < water.mParticles.size(); ++i)
        {
            Dadez::FluidParticle& particle = water.mParticles[i];
            int shape = -1;
            if (!particle.mAlive || !drain.contains(particle.mPos, shape))
                continue;
            Dadez::ObjectParticle view = Dadez::objectParticleOf(particle);
            bool consumed = false;
            world.solverFluids.setTouchingParticle(&particle);
            drain.particleHasCollided(world.solverFluids, view, shape, consumed);
            if (consumed)
            {
                solver.removeParticle(particle);
                ++taken;
            }
        }
    }
    EXPECT_EQ(pourer.getQueueLength(), 0u);
    EXPECT_EQ(taken, 30) << "every poured particle reached the drain";
    EXPECT_EQ(water.mLiveCount, 0);
}
