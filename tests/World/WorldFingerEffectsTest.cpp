// What a finger and the level's edges do in play, through the world harness: stars follow the
// finger while it is down; on bonus levels a finger in open air blows a breeze (a tap at once, a
// moving finger at most every quarter second; on rock from just outside the nearest surface, deep
// in rock not at all), whose short-lived fans go one per step once they have run out; a toadstool
// counts water at most once in 5 s of play; and fluid leaving the level splashes inside its border.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Fluids/WindSimulation.h"
#include "Objects/Star.h"
#include "Objects/WindGenerator.h"
#include "World/WorldHarness.h"
#include "World/WorldTestFixtures.h"

using namespace Dadez;
using TestSupport::room;
using TestSupport::WorldHarness;

namespace
{

const char* const kStar = "/Dadez/Objects/star.hs";

int breezes(WorldHarness& h)
{
    int count = 0;
    for (const auto& record : h.world().mObjects)
    {
        const auto* fan = dynamic_cast<const WindGenerator*>(record->mObject.get());
        count += fan != nullptr && fan->isBreeze();
    }
    return count;
}

// A bonus level: an open room with a thick rock block on its floor.
bool loadBonusRoom(WorldHarness& h, const std::string& bonus = "1")
{
    std::vector<std::string> rows = room(60, 40);
    for (int row = 14; row < 39; ++row)
        rows[size_t(row)].replace(5, 30, std::string(30, 'r'));
    h.map(rows).property("BonusLevel", bonus).property("NumOfRays", "5");
    return h.load();
}

} // namespace

TEST(WorldFinger, StarsFollowTheFingerWhileItIsDown)
{
    WorldHarness h;
    ASSERT_TRUE(h.serveContentDefinition(kStar)) << "build the dadez_content target first";
    h.map(room(30, 20)).object("star", {15, 15}, {{"Type", "star"}, {"Filename", kStar}});
    ASSERT_TRUE(h.load());
    auto* star = dynamic_cast<StarSeed*>(h.findObject("star")->mObject.get());
    ASSERT_NE(star, nullptr);
    EXPECT_FALSE(star->mFingerTracked);

    const Orvel::Vector2 a = h.centreOf({5, 5});
    const Orvel::Vector2 b = h.centreOf({9, 6});
    h.world().handleTouchDown(1, a);
    EXPECT_FALSE(star->mFingerTracked) << "touches wait for the next frame";
    h.step(1);
    EXPECT_TRUE(star->mFingerTracked);
    EXPECT_EQ(star->mFingerPosition, a);
    h.world().handleTouchMoved(1, b, a);
    h.step(1);
    EXPECT_TRUE(star->mFingerTracked);
    EXPECT_EQ(star->mFingerPosition, b);
    h.world().handleTouchUp(1, b);
    h.step(1);
    EXPECT_FALSE(star->mFingerTracked);
}

TEST(WorldBreeze, ATapInOpenAirOnABonusLevelBlowsARingOfBreezesThatGoOnePerStep)
{
    std::srand(3);
    WorldHarness h;
    ASSERT_TRUE(loadBonusRoom(h));
    const size_t levelObjects = h.world().mObjects.size();
    h.tap({45, 10});
    h.step(1);
    ASSERT_EQ(breezes(h), 5) << "NumOfRays fans at once";
    for (const auto& record : h.world().mObjects)
    {
        if (const auto* fan = dynamic_cast<const WindGenerator*>(record->mObject.get()); fan && fan->isBreeze())
        {
            EXPECT_EQ(fan->getWorldPosition2D(), h.centreOf({45, 10}));
        }
    }
    h.step(5);
    EXPECT_GT(h.world().mWindSimulation->mParticleSet->mLiveCount, 0) << "the breeze blows wind";

    // They run out after half a second and go one per step.
    int lastCount = breezes(h);
    for (int frame = 0; frame < 60; ++frame)
    {
        h.step(1);
        const int now = breezes(h);
        EXPECT_GE(now, lastCount - 1) << "at most one breeze goes per step";
        lastCount = now;
    }
    EXPECT_EQ(breezes(h), 0);
    EXPECT_EQ(h.world().mObjects.size(), levelObjects);
}

TEST(WorldBreeze, OnlyBonusLevelsBlowAndNotOverFluid)
{
    WorldHarness plain;
    ASSERT_TRUE(loadBonusRoom(plain, "0"));
    plain.tap({45, 10});
    plain.step(2);
    EXPECT_EQ(breezes(plain), 0) << "not a bonus level";

    WorldHarness wet;
    std::vector<std::string> rows = room(60, 40);
    rows[10].replace(40, 12, std::string(12, 'k'));
    rows[11].replace(40, 12, std::string(12, 'k'));
    wet.map(rows).property("BonusLevel", "1");
    ASSERT_TRUE(wet.load());
    wet.tap({45, 10});
    wet.step(1);
    EXPECT_EQ(breezes(wet), 0) << "a finger on a cloud rains, it does not blow";
}

TEST(WorldBreeze, AMovingFingerBlowsAtMostEveryQuarterSecond)
{
    WorldHarness h;
    ASSERT_TRUE(loadBonusRoom(h));
    Orvel::Vector2 at = h.centreOf({40, 5});
    h.world().handleTouchDown(1, at);
    h.step(1);
    const int afterDown = h.world().mBreezeCount;
    EXPECT_EQ(afterDown, 5);
    // 30 frames (half a second) of moving in open air.
    for (int frame = 0; frame < 30; ++frame)
    {
        const Orvel::Vector2 next = at + Orvel::Vector2(frame % 2 == 0 ? 0.5f : -0.5f, 0.0f);
        h.world().handleTouchMoved(1, next, at);
        at = next;
        h.step(1);
    }
    h.world().handleTouchUp(1, at);
    h.step(1);
    const int moved = (h.world().mBreezeCount - afterDown) / 5;
    EXPECT_GE(moved, 2);
    EXPECT_LE(moved, 3);
}

TEST(WorldBreeze, OnRockItBlowsFromJustOutsideTheSurfaceAndDeepInRockNot)
{
    WorldHarness h;
    ASSERT_TRUE(loadBonusRoom(h));
    // Two cells under the block's top surface (row 14).
    h.tap({20, 16});
    h.step(1);
    ASSERT_EQ(breezes(h), 5);
    for (const auto& record : h.world().mObjects)
    {
        const auto* fan = dynamic_cast<const WindGenerator*>(record->mObject.get());
        if (fan == nullptr || !fan->isBreeze())
            continue;
        const Orvel::Vector2 at = fan->getWorldPosition2D();
        EXPECT_GT(at.y, h.centreOf({20, 14}).y) << "above the surface";
        const GridCell cell = h.world().mGrid->getCellForPos(at);
        EXPECT_NE(h.material(cell.column, cell.row), WorldDefs::MT_Rock) << "in open air";
    }
    h.step(80);
    ASSERT_EQ(breezes(h), 0);

    // Deep inside the block: more than eleven cells from any surface.
    h.tap({20, 27});
    h.step(1);
    EXPECT_EQ(breezes(h), 0);
}

TEST(WorldToadstool, WaterOnAToadstoolCountsAtMostOnceInFiveSeconds)
{
    // Water poured on a mushroom now, after 3 s and after 7 s: the first and the last count.
    WorldHarness h;
    h.map(room(16, 24)).object("mushroom", {8, 21},
                               {{"Type", "toadstool"}, {"Filename", "/Dadez/Objects/toadstool.hs"}});
    ASSERT_TRUE(h.load());
    auto pour = [&]
    {
        // The acid of the pour before is cleared away, so the new water reaches the mushroom.
        for (FluidParticle* acid : h.particles(WorldDefs::FT_AcidWater))
            h.world().mFluidSimulation->removeParticle(*acid);
        for (int i = 0; i < 6; ++i)
            h.world().mFluidSimulation->addParticle(WorldDefs::FT_Water, 1.0f,
                                                    h.centreOf({6 + i % 3, 17 - i / 3}), 0.0f);
    };
    std::vector<int> closedAt;
    bool wasReady = h.world().mToadstoolReady;
    for (int frame = 0; frame < 60 * 10; ++frame)
    {
        if (frame == 0 || frame == 180 || frame == 420)
            pour();
        h.step(1);
        const bool ready = h.world().mToadstoolReady;
        if (wasReady && !ready)
            closedAt.push_back(frame);
        wasReady = ready;
    }
    ASSERT_EQ(closedAt.size(), 2u) << "the pour at 3 s found the gate closed";
    EXPECT_LT(closedAt[0], 180);
    EXPECT_GE(closedAt[1], 420);
    EXPECT_GE(closedAt[1] - closedAt[0], 300) << "five seconds of steps between counts";
}

TEST(WorldExitSplash, FluidLeavingTheLevelSplashesInsideItsBorder)
{
    std::srand(5);
    // No wall on the left: a pool there runs out of the level.
    std::vector<std::string> rows = room(30, 14);
    for (std::string& row : rows)
        row[0] = '.';
    rows.back() = std::string(30, 'r');
    for (int row = 8; row < 12; ++row)
        rows[size_t(row)].replace(0, 10, std::string(10, 'w'));
    WorldHarness h;
    h.map(rows).region({0, 8}, {9, 11}, {{"FluidType", "water"}, {"InitialVelocity", "-3 0"}});
    ASSERT_TRUE(h.load());
    const int before = h.liveParticles(WorldDefs::FT_Water);
    const Orvel::ParticleSet& splashes = *h.world().mSplashParticles;
    const Orvel::AABB& level = h.world().mLevelBounds;
    int seen = 0;
    for (int frame = 0; frame < 120; ++frame)
    {
        h.step(1);
        for (int i = 0; i <= splashes.mHighestIndex; ++i)
        {
            const Orvel::Particle& p = splashes.mParticles[size_t(i)];
            if (!p.alive || p.textureIndex != World::EXIT_SPLASH_TEXTURE)
                continue;
            ++seen;
            EXPECT_FALSE(p.useGravity) << "splashes hang where they show";
            EXPECT_GE(p.position.x, level.mMin.x) << "shown back inside the level";
            EXPECT_LE(p.lifeTime, 0.6f + 1e-4f);
        }
    }
    ASSERT_LT(h.liveParticles(WorldDefs::FT_Water), before) << "water ran out of the level";
    EXPECT_GT(h.world().mSplashCount, 0);
    EXPECT_GT(seen, 0) << "splashes show while drops leave";
}
