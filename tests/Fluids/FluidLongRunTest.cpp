// A long run of a random blob of every fluid in a closed box, stepped the way the level world
// steps it: everything stays finite and inside the box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "FluidTestSupport.h"

namespace
{

using namespace FluidTest;
using Orvel::Vector2;

TEST(FluidLongRun, RandomBlobInABoxStaysFiniteAndInside)
{
    std::srand(2024);
    auto solver = makeSolver();
    const Vector2 low(5.0f, 5.0f);
    const Vector2 high(95.0f, 95.0f);
    auto fraction = [] { return static_cast<float>(std::rand() % 10001) * 0.0001f; };
    const int counts[5] = {80, 40, 300, 120, 60}; // steam, cloud water, water, acid, cloud
    for (int type = 0; type < 5; ++type)
        for (int i = 0; i < counts[type]; ++i)
        {
            const Vector2 at(30.0f + 40.0f * fraction(), 40.0f + 40.0f * fraction());
            const Vector2 kick(fraction() - 0.5f, fraction() - 0.5f);
            solver->addParticle(type, DadezConstants::FluidDescriptions[type].particleMass, at, at - kick, 0.0f);
        }
    const int live = solver->liveParticleCount();
    for (int step = 0; step < 4000; ++step)
    {
        worldStep(*solver, low, high);
        if (step % 3 == 0)
            solver->updatePerFrame(kStep * 3.0f);
        if (step == 2000)
            solver->mGravityDirection = Vector2(0.7f, -0.7f); // the device tilts
    }
    EXPECT_EQ(solver->liveParticleCount(), live);
    for (Dadez::Fluid& fluid : solver->mFluids)
    {
        Dadez::FluidParticleSet& pool = fluid.mParticleSet;
        for (unsigned int i = 0; i <= pool.mHighestIndex; ++i)
        {
            const FluidParticle& p = pool.mParticles[i];
            if (!p.mAlive)
                continue;
            ASSERT_TRUE(std::isfinite(p.mVelocity.x) && std::isfinite(p.mVelocity.y));
            ASSERT_GE(p.mPos.x, low.x);
            ASSERT_LE(p.mPos.x, high.x);
            ASSERT_GE(p.mPos.y, low.y);
            ASSERT_LE(p.mPos.y, high.y);
            ASSERT_TRUE(std::isfinite(p.mSize.x));
        }
    }
    // The water has settled to the floor: nothing is still falling fast.
    float fastest = 0.0f;
    Dadez::FluidParticleSet& water = solver->getParticlesForFluid(kWater);
    for (unsigned int i = 0; i <= water.mHighestIndex; ++i)
        fastest = std::max(fastest, water.mParticles[i].mVelocity.lengthSquared());
    EXPECT_LT(fastest, 400.0f);
}

} // namespace
