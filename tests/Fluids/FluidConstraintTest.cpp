// The minimum-distance constraint reads each pair's fluids, masses and radii from the step's own
// arrays while no slot was taken since, and from the particle records otherwise: both give the
// same positions, and a slot taken again after the step is constrained as the new particle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "FluidTestSupport.h"

namespace
{

using namespace FluidTest;
using Orvel::Vector2;

// A blob of water and acid pressed together, stepped once.
std::unique_ptr<FluidSimulation> steppedBlob()
{
    auto solver = makeSolver();
    std::srand(7);
    for (int i = 0; i < 300; ++i)
    {
        const Vector2 at(40.0f + 0.01f * static_cast<float>(std::rand() % 1000),
                         40.0f + 0.01f * static_cast<float>(std::rand() % 1000));
        solver->addParticle(i % 3 == 0 ? kAcid : kWater, 1.0f + 0.5f * static_cast<float>(i % 2), at, 0.0f);
    }
    solver->update(kStep);
    return solver;
}

TEST(FluidConstraint, StepArraysAndRecordsMoveParticlesAlike)
{
    auto fromStep = steppedBlob();
    auto fromRecords = steppedBlob();
    ASSERT_GT(fromStep->mPairCount, 300);
    // Taking and freeing a slot nobody pairs with changes no record the pairs point to, but makes
    // the constraint read the records.
    FluidParticle* far = fromRecords->addParticle(kSteam, 0.25f, Vector2(5.0f, 95.0f), 0.0f);
    ASSERT_NE(far, nullptr);
    fromRecords->removeParticle(*far);
    for (int pass = 0; pass < 2; ++pass)
    {
        fromStep->applyParticleConstraints();
        fromRecords->applyParticleConstraints();
    }
    for (int type : {kWater, kAcid})
    {
        const Dadez::FluidParticleSet& a = fromStep->getParticlesForFluid(type);
        const Dadez::FluidParticleSet& b = fromRecords->getParticlesForFluid(type);
        for (unsigned int i = 0; i <= a.mHighestIndex; ++i)
        {
            ASSERT_EQ(a.mParticles[i].mPos.x, b.mParticles[i].mPos.x) << "fluid " << type << " slot " << i;
            ASSERT_EQ(a.mParticles[i].mPos.y, b.mParticles[i].mPos.y) << "fluid " << type << " slot " << i;
        }
    }
}

TEST(FluidConstraint, SlotTakenAgainAfterTheStepIsConstrainedAsTheNewParticle)
{
    auto solver = makeSolver();
    FluidParticle* a = solver->addParticle(kWater, 1.0f, Vector2(50.0f, 50.0f), 0.0f);
    FluidParticle* b = solver->addParticle(kWater, 1.0f, Vector2(50.4f, 50.0f), 0.0f);
    solver->update(kStep);
    ASSERT_EQ(solver->mPairCount, 1);
    // A reaction removes b and a heavier particle takes its slot (the same record) at once.
    const Vector2 at = b->mPos;
    solver->removeParticle(*b);
    FluidParticle* heavy = solver->addParticle(kWater, 10.0f, at, 0.0f);
    ASSERT_EQ(heavy, b) << "the most recently freed slot is taken first";
    const Vector2 aBefore = a->mPos;
    const Vector2 heavyBefore = heavy->mPos;
    solver->applyParticleConstraints();
    const float aMoved = (a->mPos - aBefore).length();
    const float heavyMoved = (heavy->mPos - heavyBefore).length();
    ASSERT_GT(heavyMoved, 0.0f);
    // The correction is shared by mass: the light particle moves ten times as far.
    EXPECT_NEAR(aMoved / heavyMoved, 10.0f, 0.01f);
}

} // namespace
