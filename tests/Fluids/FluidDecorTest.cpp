// Decorative sprites: the limits of the three sets, bubbles fading where their fluid left, puffs
// that never pile up, and when bubbles are thrown at all.
#include <gtest/gtest.h>

#include <cstdlib>

#include "FluidTestSupport.h"

namespace
{

using namespace FluidTest;
using Orvel::Vector2;

// A companion belongs to a slot, not to a particle: slot indexes divisible by 4 have one, so 400
// slots give 100. Random removals free slots in a mixed order, and the refills must give each such
// slot its companion back, whichever particle lands there.
TEST(FluidDecor, EveryFourthAcidSlotKeepsFindingACompanionAfterAnyChurn)
{
    std::srand(7);
    auto solver = makeSolver();
    std::vector<FluidParticle*> acid;
    for (int i = 0; i < 400; ++i)
        acid.push_back(solver->addParticle(kAcid, 1.0f, Vector2(5.0f + (i % 40) * 2.0f, 5.0f + (i / 40) * 2.0f), 0.0f));
    EXPECT_EQ(solver->mAcidCompanionSet.mLiveCount, 100) << "a full pool exactly fills the set";
    Dadez::FluidParticleSet& pool = solver->getParticlesForFluid(kAcid);
    for (int round = 0; round < 50; ++round)
    {
        int removed = 0;
        for (int k = 0; k < 40; ++k)
        {
            // The same slot can be drawn twice in a round, so only live particles are removed and
            // counted. The refill then adds exactly as many as left and brings the pool back to
            // 400.
            FluidParticle& p = pool.mParticles[static_cast<size_t>(std::rand() % 400)];
            if (p.mAlive)
            {
                solver->removeParticle(p);
                ++removed;
            }
        }
        for (int k = 0; k < removed; ++k)
            ASSERT_NE(solver->addParticle(kAcid, 1.0f, Vector2(50.0f, 50.0f), 0.0f), nullptr);
    }
    EXPECT_EQ(solver->mAcidCompanionSet.mLiveCount, 100);
    for (FluidParticle& particle : pool.mParticles)
    {
        FluidParticle* p = &particle;
        EXPECT_EQ(solver->mAcidCompanionIndex.count(p) == 1, p->mSlotIndex % 4 == 0) << p->mSlotIndex;
    }
    EXPECT_EQ(solver->mAcidCompanionOf.size(), 100u);
}

// The test relies on a new pool handing out slots in order: 61 clouds take slots 0 to 60, and 0,
// 30 and 60 carry puffs. clouds[30] sits in slot 30, so its removal must take one puff and its
// index entry along.
TEST(FluidDecor, CloudPuffsRideEveryThirtiethCloudSlotAndLeaveWithTheirParticle)
{
    auto solver = makeSolver();
    std::vector<FluidParticle*> clouds;
    for (int i = 0; i < 61; ++i)
        clouds.push_back(solver->addParticle(kCloud, 1.0f, Vector2(5.0f + i, 50.0f), 0.0f));
    EXPECT_EQ(solver->mCloudPuffSet.mLiveCount, 3);
    EXPECT_EQ(solver->mCloudPuffSet.mParticles[0].alpha, 0.0f) << "puffs fade in";
    solver->removeParticle(*clouds[30]);
    EXPECT_EQ(solver->mCloudPuffSet.mLiveCount, 2);
    EXPECT_EQ(solver->mCloudPuffIndex.count(clouds[30]), 0u);
}

TEST(FluidDecor, OverlappingPuffsShowTheLowerIndexAndFadeTheOther)
{
    auto solver = makeSolver();
    std::vector<FluidParticle*> clouds;
    for (int i = 0; i < 31; ++i)
        clouds.push_back(solver->addParticle(kCloud, 1.0f, Vector2(5.0f + 2.0f * i, 50.0f), 0.0f));
    clouds[30]->mPos = clouds[0]->mPos;
    Orvel::Particle& first = solver->mCloudPuffSet.mParticles[0];
    Orvel::Particle& second = solver->mCloudPuffSet.mParticles[1];
    solver->updateCloudSuspendedParticles(0.0f, false); // puffs catch up with their particles
    // The second puff starts fully shown so that its fade can be seen. A pass of 1.0 changes alpha
    // by 0.05, so the first rises from 0 to 0.05 and the second falls from 1 to 0.95.
    second.alpha = 1.0f;
    solver->updateCloudSuspendedParticles(1.0f, false);
    EXPECT_FLOAT_EQ(first.alpha, 0.05f);
    EXPECT_FLOAT_EQ(second.alpha, 0.95f);
    EXPECT_EQ(second.position, first.position);
    // Apart again: the puff follows its particle one pass late, then shows.
    clouds[30]->mPos = Vector2(90.0f, 90.0f);
    // This pass still judges the overlap at the old place, so alpha drops once more, from 0.95 to
    // 0.9; the next pass finds the puffs apart and raises it again.
    solver->updateCloudSuspendedParticles(1.0f, false);
    EXPECT_FLOAT_EQ(second.alpha, 0.9f);
    solver->updateCloudSuspendedParticles(1.0f, false);
    EXPECT_FLOAT_EQ(second.alpha, 0.95f);
}

TEST(FluidDecor, BubbleWhoseFluidLeftFadesWithinAFifthOfASecond)
{
    auto solver = makeSolver();
    int32_t index = -1;
    ASSERT_TRUE(solver->mBubbleSet.addParticle(1.0f, Vector2(50.0f, 50.0f), Vector2(50.0f, 50.0f), 0.0f,
                                               Vector2(1.0f, -1.0f), Vector2::Zero, Vector2::Zero, 1.5f, 0.0f, 0,
                                               index));
    solver->updatePerFrame(kStep);
    EXPECT_LE(solver->mBubbleSet.mParticles[static_cast<size_t>(index)].lifeLeft, 0.2f);
    // With the pass above this makes 14 passes, enough to use up the 0.2 left at most and free the
    // slot.
    for (int frame = 0; frame < 13; ++frame)
        solver->updatePerFrame(kStep);
    EXPECT_EQ(solver->mBubbleSet.mLiveCount, 0);
}

// Places particles of two fluids in the middle of one binning cell and bins them.
void fillCell(FluidSimulation& solver, int water, int acid)
{
    solver.mGravityDirection = Vector2::Zero;
    const Vector2 centre = solver.mGrid.getCellPos({12, 12});
    int placed = 0;
    // The count in placed runs on over both fluids, so no two particles share a spot. With 3 and
    // 3, water fills the row at the centre's height and acid the row 0.3 above.
    for (int type : {kWater, kAcid})
        for (int i = 0; i < (type == kWater ? water : acid); ++i, ++placed)
            solver.addParticle(type, 1.0f, centre + Vector2(0.3f * (placed % 3) - 0.3f, 0.3f * (placed / 3)), 0.0f);
    solver.update(kStep);
}

TEST(FluidDecor, CellWithTooFewOfEachFluidNeverThrowsAmbientBubbles)
{
    std::srand(3);
    auto solver = makeSolver();
    fillCell(*solver, 2, 2);
    for (int pass = 0; pass < 300; ++pass)
    {
        // A counter of 0 makes the ambient pass run in this call instead of once in 22. Bubbles
        // are thrown by chance, so many passes are needed before their absence means anything.
        solver->mAmbientCounter = 0;
        solver->updatePerFrame(kStep);
    }
    EXPECT_EQ(solver->mBubbleSet.mLiveCount, 0);
}

TEST(FluidDecor, TiedCellThrowsBubblesOfTheHigherFluid)
{
    std::srand(3);
    auto solver = makeSolver();
    fillCell(*solver, 3, 3);
    // Stopping at the first bubble leaves exactly one, in slot 0, where its texture can be
    // checked.
    for (int pass = 0; pass < 300 && solver->mBubbleSet.mLiveCount == 0; ++pass)
    {
        solver->mAmbientCounter = 0;
        solver->updatePerFrame(kStep);
    }
    ASSERT_EQ(solver->mBubbleSet.mLiveCount, 1);
    const Orvel::Particle& bubble = solver->mBubbleSet.mParticles[0];
    EXPECT_TRUE(bubble.textureIndex == 12 || bubble.textureIndex == 13) << bubble.textureIndex;
    EXPECT_FLOAT_EQ(bubble.fadeInTime, 0.5f);
    EXPECT_TRUE(bubble.extraFlag) << "acid bubbles rise";
}

TEST(FluidDecor, AmbientPassRunsOnceEveryTwentyTwoFrames)
{
    auto solver = makeSolver();
    std::vector<int> runs;
    for (int frame = 0; frame < 50; ++frame)
    {
        if (solver->mAmbientCounter == 0)
            runs.push_back(frame);
        solver->updatePerFrame(kStep);
    }
    EXPECT_EQ(runs, (std::vector<int>{0, 22, 44}));
}

// Two water particles, one unit apart, moving at the given velocities every step.
int bubblesFromWaterPair(const Vector2& velocityA, const Vector2& velocityB)
{
    std::srand(11);
    auto solver = makeSolver();
    solver->mGravityDirection = Vector2::Zero;
    FluidParticle* a = solver->addParticle(kWater, 1.0f, Vector2(50.0f, 50.0f), 0.0f);
    FluidParticle* b = solver->addParticle(kWater, 1.0f, Vector2(51.0f, 50.0f), 0.0f);
    int thrown = 0;
    for (int step = 0; step < 200; ++step)
    {
        // The step moves the particles, so places and velocities are set again each time;
        // otherwise later steps would test a different pair.
        a->mPos = Vector2(50.0f, 50.0f);
        b->mPos = Vector2(51.0f, 50.0f);
        a->mVelocity = velocityA;
        b->mVelocity = velocityB;
        const int before = solver->mBubbleSet.mLiveCount;
        solver->update(kStep);
        thrown += solver->mBubbleSet.mLiveCount - before;
    }
    return thrown;
}

// A pair needs one particle above the speed limit and a dot product of velocities that is not
// positive. The first pair is fast but its product is 10000; the second has -1 but squared speeds
// of only 1; the third has -100 and squared speeds of 100. Chance decides too, so the last case
// asks only for some bubble in 200 steps.
TEST(FluidDecor, FastWaterPairsThrowBubblesOnlyWhenTheyMeet)
{
    EXPECT_EQ(bubblesFromWaterPair(Vector2(100.0f, 0.0f), Vector2(100.0f, 0.0f)), 0) << "same way";
    EXPECT_EQ(bubblesFromWaterPair(Vector2(1.0f, 0.0f), Vector2(-1.0f, 0.0f)), 0) << "too slow";
    EXPECT_GT(bubblesFromWaterPair(Vector2(10.0f, 0.0f), Vector2(-10.0f, 0.0f)), 0) << "head on";
}

} // namespace
