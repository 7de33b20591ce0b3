// Fluid pair reactions through the world's fixed step: a table of two particles placed touching in
// an empty box, and what each pair becomes; the clouds rebuilt every step, held water staying with
// its cloud, and the bounded cloud slots.
#include <gtest/gtest.h>

#include <vector>

#include "World/WorldHarness.h"

using namespace Dadez;
using TestSupport::WorldHarness;

namespace
{

std::vector<std::string> emptyBox()
{
    std::vector<std::string> rows(24, "r" + std::string(28, '.') + "r");
    rows.front() = rows.back() = std::string(30, 'r');
    return rows;
}

// The empty box loaded without gravity, so that placed particles stay where they are put.
bool loadStillBox(WorldHarness& h)
{
    h.map(emptyBox());
    if (!h.load())
        return false;
    h.world().setAccelerometer(Orvel::Vector2(0.0f, 0.0f));
    return true;
}

FluidParticle* place(World& w, int fluid, const Orvel::Vector2& pos)
{
    return w.mFluidSimulation->addParticle(fluid, WorldDefs::particleMass(fluid), pos, 0.0f);
}

struct PairCase
{
    const char* name;
    int first;
    int second;
    // Live particles of each fluid after the reaction (steam, cloud water, water, acid, cloud).
    std::vector<int> after;
};

class WorldPairReaction : public ::testing::TestWithParam<PairCase>
{
};

TEST_P(WorldPairReaction, TouchingPairBecomesWhatItsReactionMakes)
{
    const PairCase& c = GetParam();
    WorldHarness h;
    ASSERT_TRUE(loadStillBox(h));
    World& w = h.world();
    const Orvel::Vector2 centre = h.centreOf({15, 12});
    ASSERT_NE(place(w, c.first, centre), nullptr);
    ASSERT_NE(place(w, c.second, centre + Orvel::Vector2(0.4f, 0.0f)), nullptr);
    h.step(4);
    for (int fluid = 0; fluid < WorldDefs::FT_Count; ++fluid)
        EXPECT_EQ(h.liveParticles(fluid), c.after[size_t(fluid)]) << "fluid " << fluid;
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, WorldPairReaction,
    ::testing::Values(
        PairCase{"water_with_acid_turns_acid", WorldDefs::FT_Water, WorldDefs::FT_AcidWater, {0, 0, 0, 2, 0}},
        PairCase{"water_reaching_a_cloud_is_absorbed", WorldDefs::FT_Water, WorldDefs::FT_Cloud, {0, 1, 0, 0, 1}},
        PairCase{"cloud_water_stays_with_its_cloud", WorldDefs::FT_CloudWater, WorldDefs::FT_Cloud, {0, 1, 0, 0, 1}},
        PairCase{"steam_beside_water_does_not_react", WorldDefs::FT_Steam, WorldDefs::FT_Water, {1, 0, 1, 0, 0}}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

TEST(WorldReactions, CloudWaterJoinsItsCloudAndIsHeldWhereverTheCloudIs)
{
    WorldHarness h;
    ASSERT_TRUE(loadStillBox(h));
    World& w = h.world();
    const Orvel::Vector2 centre = h.centreOf({15, 12});
    FluidParticle* cloud = place(w, WorldDefs::FT_Cloud, centre);
    place(w, WorldDefs::FT_Cloud, centre + Orvel::Vector2(1.0f, 0.0f));
    FluidParticle* water = place(w, WorldDefs::FT_CloudWater, centre + Orvel::Vector2(0.5f, 0.2f));
    h.step(3);
    ASSERT_GE(w.mCloudTracker.mCloudCount, 1);
    Cloud* held = w._liveCloudOf(cloud);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->mParticles.size(), 2u);
    EXPECT_TRUE(held->hasWater());
    EXPECT_EQ(w._liveCloudOf(water), held);
    // Water a cloud holds is not removed when the cloud drifts out of the level's side.
    for (FluidParticle* p : h.particles())
    {
        p->mPos.x += 13.0f;
        p->mOldPos = p->mPos;
        for (Orvel::Vector2& t : p->mTrail)
            t = p->mPos;
    }
    w._resolveParticleCollisions();
    EXPECT_TRUE(water->mAlive);
}

TEST(WorldReactions, AcidBurnsACloudAndIsSpentAfterTwoHits)
{
    WorldHarness h;
    ASSERT_TRUE(loadStillBox(h));
    World& w = h.world();
    const Orvel::Vector2 centre = h.centreOf({15, 12});
    for (int i = 0; i < 4; ++i)
        place(w, WorldDefs::FT_Cloud, centre + Orvel::Vector2(0.6f * float(i), 0.0f));
    FluidParticle* acid = place(w, WorldDefs::FT_AcidWater, centre + Orvel::Vector2(0.9f, -0.3f));
    h.step(6);
    EXPECT_TRUE(w.mAcidTouchedCloud);
    EXPECT_TRUE(w.bonusFail());
    EXPECT_FALSE(acid->mAlive && acid->mFluidType == WorldDefs::FT_AcidWater);
    EXPECT_EQ(w.mAcidHitCount, WorldDefs::ACID_CLOUDKILL_STRENGTH);
    // The marked cloud particles go once their cloud no longer burns.
    h.step(4);
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Cloud), 4 - WorldDefs::ACID_CLOUDKILL_STRENGTH);
}

TEST(WorldReactions, OnABonusLevelAcidDestroysTheWholeCloudOneByOneAndHoldsTheLossTestOff)
{
    WorldHarness h;
    h.property("BonusLevel", "1");
    ASSERT_TRUE(loadStillBox(h));
    World& w = h.world();
    ASSERT_TRUE(w.mIsBonusLevel);
    const Orvel::Vector2 centre = h.centreOf({15, 12});
    for (int i = 0; i < 6; ++i)
        place(w, WorldDefs::FT_Cloud, centre + Orvel::Vector2(0.6f * float(i), 0.0f));
    place(w, WorldDefs::FT_AcidWater, centre + Orvel::Vector2(0.9f, -0.3f));
    bool lossHeld = false;
    for (int i = 0; i < 6 && !lossHeld; ++i)
    {
        h.step(1);
        lossHeld = !h.state().mLossAllowed;
    }
    EXPECT_TRUE(lossHeld);
    EXPECT_FALSE(w.mAnnihilationList.empty());
    h.step(12); // one particle per 0.01 s of step time
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Cloud), 0);
    EXPECT_TRUE(w.mAnnihilationList.empty());
    EXPECT_TRUE(h.state().mLossAllowed);
}

TEST(WorldReactions, TenFreshCloudParticlesAreDealtTheirPuffSizes)
{
    WorldHarness h;
    ASSERT_TRUE(loadStillBox(h));
    World& w = h.world();
    const Orvel::Vector2 centre = h.centreOf({10, 12});
    for (int i = 0; i < 10; ++i)
        place(w, WorldDefs::FT_Cloud, centre + Orvel::Vector2(0.5f * float(i), 0.0f))->mTargetSize
            = Orvel::Vector2(1.0f, 1.0f);
    h.step(2);
    int sizes[7] = {};
    for (FluidParticle* p : h.particles(WorldDefs::FT_Cloud))
    {
        ASSERT_EQ(p->mTargetSize.x, p->mTargetSize.y);
        ASSERT_LT(int(p->mTargetSize.x), 7);
        ++sizes[int(p->mTargetSize.x)];
    }
    EXPECT_EQ(sizes[3], 4);
    EXPECT_EQ(sizes[4], 5);
    EXPECT_EQ(sizes[6], 1);
}

// The cloud slots are a fixed array: with every slot taken a further cloud of the step is dropped
// (its particles stay without a cloud for that step) and said once, never written past the end.
TEST(WorldReactions, CloudSlotsAreBoundedAndAFurtherCloudIsDropped)
{
    struct SlotLimit
    {
        int saved = CloudTracker::MAXIMUM_CLOUD_POOLS;
        SlotLimit() { CloudTracker::MAXIMUM_CLOUD_POOLS = 1; }
        ~SlotLimit() { CloudTracker::MAXIMUM_CLOUD_POOLS = saved; }
    } limit;
    WorldHarness h;
    ASSERT_TRUE(loadStillBox(h));
    World& w = h.world();
    ASSERT_EQ(w.mCloudTracker.slotCount(), 1);
    for (float x : {-8.0f, 8.0f})
    {
        place(w, WorldDefs::FT_Cloud, Orvel::Vector2(x, 0.0f));
        place(w, WorldDefs::FT_Cloud, Orvel::Vector2(x + 0.5f, 0.0f));
    }
    h.step(3);
    EXPECT_EQ(w.mCloudTracker.mCloudCount, 1);
    EXPECT_EQ(w.mCloudTracker.mLastCloudIndex, 0);
    EXPECT_GE(w.mCloudTracker.mDroppedClouds, 1);
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Cloud), 4);
}

} // namespace
