// The particle pools: slot order, the free list, the highest used slot and the Verlet step.
#include <gtest/gtest.h>

#include "Data/DadezConstants.h"
#include "Fluids/FluidParticleSet.h"

namespace
{

using Dadez::FluidParticle;
using Dadez::FluidParticleSet;
using Orvel::Vector2;

// Adds one water particle of mass 1 at (x, 0). A full pool makes it return null, so a test must
// check the pointer or know that a slot is free before using the result.
FluidParticle* add(FluidParticleSet& pool, float x = 0.0f)
{
    return pool.addParticle(DadezConstants::FT_Water, 1.0f, Vector2(x, 0.0f), Vector2(1.0f, 1.0f));
}

TEST(FluidPool, AcceptsExactlyItsCapacityAndRefusesTheNextWithoutChange)
{
    FluidParticleSet pool;
    pool.initParticles(3);
    for (int i = 0; i < 3; ++i)
    {
        FluidParticle* p = add(pool);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->mSlotIndex, i);
    }
    EXPECT_EQ(add(pool), nullptr);
    // The refused add must leave the count at 3 and the highest index at 2, the last of slots 0 to
    // 2.
    EXPECT_EQ(pool.mLiveCount, 3);
    EXPECT_EQ(pool.mHighestIndex, 2u);
    EXPECT_TRUE(pool.freeSlotsInOrder().empty());
}

TEST(FluidPool, ReusesTheMostRecentlyFreedSlotFirst)
{
    FluidParticleSet pool;
    pool.initParticles(5);
    FluidParticle* p0 = add(pool);
    FluidParticle* p1 = add(pool);
    FluidParticle* p2 = add(pool);
    ASSERT_TRUE(p0 && p1 && p2);

    // Slots 3 and 4 were never used; the freed slot 1 goes in front of them, giving 1, 3, 4.
    pool.removeParticle(*p1);
    EXPECT_EQ(pool.freeSlotsInOrder(), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(add(pool)->mSlotIndex, 1);

    // p1 is live again here, because the add above took slot 1 back. Freeing 2 and then 1 puts 1
    // in front, so the next two adds get 1 and then 2.
    pool.removeParticle(*p2);
    pool.removeParticle(*p1);
    EXPECT_EQ(pool.freeSlotsInOrder(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(add(pool)->mSlotIndex, 1);
    EXPECT_EQ(add(pool)->mSlotIndex, 2);
}

TEST(FluidPool, HighestIndexFollowsRemovalsFromTheTopButNeverSlotZero)
{
    FluidParticleSet pool;
    pool.initParticles(6);
    std::vector<FluidParticle*> particles;
    for (int i = 0; i < 5; ++i)
        particles.push_back(add(pool));
    pool.removeParticle(*particles[3]);
    EXPECT_EQ(pool.mHighestIndex, 4u);
    pool.removeParticle(*particles[4]);
    EXPECT_EQ(pool.mHighestIndex, 2u) << "lowered past the free slot 3 to the next live slot";
    // Slot 1 goes first, so that removing slot 2 has to step down over a free slot to reach slot
    // 0.
    pool.removeParticle(*particles[1]);
    pool.removeParticle(*particles[2]);
    EXPECT_EQ(pool.mHighestIndex, 0u);
    // Index 0 stands both for a live slot 0 and for an empty pool; mLiveCount tells the two apart.
    pool.removeParticle(*particles[0]);
    EXPECT_EQ(pool.mHighestIndex, 0u);
    EXPECT_EQ(pool.mLiveCount, 0);
}

TEST(FluidPool, RemovingTwiceOrAForeignParticleChangesNothing)
{
    FluidParticleSet pool;
    pool.initParticles(4);
    FluidParticle* a = add(pool);
    add(pool);
    ASSERT_TRUE(pool.removeParticle(*a));
    const std::vector<int> freeBefore = pool.freeSlotsInOrder();
    EXPECT_FALSE(pool.removeParticle(*a));
    // Marked alive so that a check of mAlive alone would let it through; it has to be refused
    // because it is not one of the pool's slots.
    FluidParticle stranger;
    stranger.mAlive = true;
    EXPECT_FALSE(pool.removeParticle(stranger));
    EXPECT_EQ(pool.freeSlotsInOrder(), freeBefore);
    EXPECT_EQ(pool.mLiveCount, 1);
}

TEST(FluidPool, TakingASlotResetsTheStepStateAndKeepsTheSlotsLook)
{
    FluidParticleSet pool;
    pool.initParticles(1);
    FluidParticle* p = add(pool, 3.0f);
    p->mFrozen = true;
    p->mTargetSize = Vector2(4.0f, 4.0f);
    p->mDensity = 7.0f;
    p->mConsumed = true;
    pool.removeParticle(*p);
    FluidParticle* again = add(pool, 5.0f);
    ASSERT_EQ(again, p);
    EXPECT_EQ(again->mDensity, 0.0f);
    EXPECT_FALSE(again->mConsumed);
    EXPECT_EQ(again->mOrphanTimer, -1.0f);
    EXPECT_EQ(again->mTrail[7], Vector2(5.0f, 0.0f));
    EXPECT_TRUE(again->mFrozen) << "frozen and target size stay with the slot";
    EXPECT_EQ(again->mTargetSize, Vector2(4.0f, 4.0f));
}

TEST(FluidPool, FrozenParticlesKeepPositionAndForce)
{
    FluidParticleSet pool;
    pool.initParticles(1);
    FluidParticle* p = add(pool, 2.0f);
    p->mFrozen = true;
    // Integration would move the particle and clear this force, so the two checks show that it was
    // skipped.
    p->mForce = Vector2(0.0f, -50.0f);
    pool.updateParticles(1.0f / 60.0f);
    EXPECT_EQ(p->mPos, Vector2(2.0f, 0.0f));
    EXPECT_EQ(p->mForce, Vector2(0.0f, -50.0f));
}

TEST(FluidPool, RadiusGrowsAtMostOnePointEightPerSecond)
{
    FluidParticleSet pool;
    pool.initParticles(1);
    FluidParticle* p = add(pool);
    p->mRadius = 1.0f;
    p->mTargetRadius = 2.5f;
    pool.updateParticles(0.1f);
    EXPECT_FLOAT_EQ(p->mRadius, 1.18f);
    EXPECT_FLOAT_EQ(p->mInvRadius, 1.0f / 1.18f);
    // Each step may add 1.8 x 0.1 = 0.18, so from 1.18 the eighth step reaches 2.5 and the other
    // twelve must not overshoot it.
    for (int i = 0; i < 20; ++i)
        pool.updateParticles(0.1f);
    EXPECT_EQ(p->mRadius, 2.5f) << "stops at the target";
}

struct DampingCase
{
    float damping;
    float kept;
};

class FluidPoolDamping : public ::testing::TestWithParam<DampingCase>
{
};

TEST_P(FluidPoolDamping, ForceFreeParticleKeepsItsShareOfTheDisplacement)
{
    FluidParticleSet pool;
    pool.initParticles(1);
    pool.mIntegrator.mDamping = GetParam().damping;
    // Old position 0 and position 1 give a displacement of 1, so the next move equals the kept
    // share: damping 0.01 moves it by 0.99, and the velocity is that over the step, 0.99 x 60 =
    // 59.4.
    FluidParticle* p = pool.addParticle(DadezConstants::FT_Steam, 1.0f, Vector2(1.0f, 0.0f), Vector2(0.0f, 0.0f),
                                        Vector2(1.0f, 1.0f), Vector2::Zero, Vector2::Zero);
    pool.updateParticles(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(p->mPos.x - 1.0f, GetParam().kept);
    EXPECT_FLOAT_EQ(p->mVelocity.x, GetParam().kept * 60.0f);
}

INSTANTIATE_TEST_SUITE_P(SteamCloudAndOthers, FluidPoolDamping,
                         ::testing::Values(DampingCase{0.01f, 0.99f}, DampingCase{0.0001f, 0.9999f}));

} // namespace
