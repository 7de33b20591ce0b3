// Loading a level again into the same world (a reset, or the next level): the level file's regions
// and settings of the level before must not carry over.
#include <gtest/gtest.h>

#include "World/WorldHarness.h"

using namespace Dadez;
using TestSupport::WorldHarness;

namespace
{

// Two blocks of water; the regions of the cases cover one or the other.
std::vector<std::string> twoPools()
{
    std::vector<std::string> rows(12, std::string(12, '.'));
    for (int row : {2, 3, 8, 9})
        rows[size_t(row)] = "...www......";
    return rows;
}

struct RegionCase
{
    const char* name;
    std::vector<LevelWriter::Region> first;
    std::vector<LevelWriter::Region> second;
};

const LevelWriter::Region kUpperPool{{3, 2}, {5, 3}, {{"FluidType", "water"}, {"InitialVelocity", "6 -3"}}};
const LevelWriter::Region kLowerPool{{3, 8}, {5, 9}, {{"FluidType", "water"}, {"InitialVelocity", "-4 0"}}};

// The starting velocity of every live water particle above (upper) or below the middle row.
std::vector<Orvel::Vector2> velocities(WorldHarness& h, bool upper)
{
    std::vector<Orvel::Vector2> found;
    const float middle = h.centreOf({0, 6}).y;
    for (FluidParticle* p : h.particles(WorldDefs::FT_Water))
    {
        if ((p->mPos.y > middle) == upper)
            found.push_back((p->mPos - p->mOldPos) / WorldDefs::PhysicsUpdateRate);
    }
    return found;
}

void expectAll(const std::vector<Orvel::Vector2>& found, Orvel::Vector2 expected, const char* name)
{
    ASSERT_FALSE(found.empty()) << name;
    for (const Orvel::Vector2& v : found)
    {
        EXPECT_NEAR(v.x, expected.x, 1e-3f) << name;
        EXPECT_NEAR(v.y, expected.y, 1e-3f) << name;
    }
}

} // namespace

TEST(WorldReload, ReloadKeepsExactlyTheLevelsOwnRegions)
{
    const RegionCase cases[] = {
        {"same level again", {kUpperPool}, {kUpperPool}},
        {"regions to none", {kUpperPool, kLowerPool}, {}},
        {"none to regions", {}, {kLowerPool}},
        {"other region", {kUpperPool}, {kLowerPool}},
    };
    for (const RegionCase& c : cases)
    {
        WorldHarness h;
        h.map(twoPools());
        for (const LevelWriter::Region& r : c.first)
            h.region(r.topLeft, r.bottomRight, r.properties);
        ASSERT_TRUE(h.load()) << c.name;
        EXPECT_EQ(h.world().mRegions.size(), c.first.size()) << c.name;

        h.clearLevelFile();
        for (const LevelWriter::Region& r : c.second)
            h.region(r.topLeft, r.bottomRight, r.properties);
        ASSERT_TRUE(h.reload()) << c.name;

        const std::vector<World::RegionInfo>& regions = h.world().mRegions;
        ASSERT_EQ(regions.size(), c.second.size()) << c.name;
        for (size_t i = 0; i < regions.size(); ++i)
        {
            EXPECT_EQ(regions[i].topLeft, c.second[i].topLeft) << c.name;
            EXPECT_EQ(regions[i].bottomRight, c.second[i].bottomRight) << c.name;
        }
        // The fresh particles move as the second level's regions say, and only as they say.
        bool upperMoves = false;
        bool lowerMoves = false;
        for (const LevelWriter::Region& r : c.second)
        {
            upperMoves = upperMoves || r.topLeft == kUpperPool.topLeft;
            lowerMoves = lowerMoves || r.topLeft == kLowerPool.topLeft;
        }
        expectAll(velocities(h, true), upperMoves ? Orvel::Vector2(6, -3) : Orvel::Vector2(), c.name);
        expectAll(velocities(h, false), lowerMoves ? Orvel::Vector2(-4, 0) : Orvel::Vector2(), c.name);
    }
}

TEST(WorldReload, LevelSettingsOfTheLevelBeforeDoNotCarryOver)
{
    WorldHarness h;
    h.map(twoPools())
        .property("RandomSeed", "7")
        .property("BonusLevel", "1")
        .property("EnvironmentType", "xl_space")
        .property("NoReabsorbTimeout", "5");
    ASSERT_TRUE(h.load());
    World& world = h.world();
    ASSERT_EQ(world.mRandomSeed, 7);
    ASSERT_TRUE(world.mIsBonusLevel);
    ASSERT_TRUE(world.mSpaceEnvironment);
    world.mStarSeedDead = true; // a star of this level was startled to death

    h.clearLevelFile().property("LevelTag", "second");
    ASSERT_TRUE(h.reload());
    EXPECT_EQ(world.mRandomSeed, -1);
    EXPECT_FALSE(world.mIsBonusLevel);
    EXPECT_FALSE(world.mSpaceEnvironment);
    EXPECT_FALSE(world.mStarSeedDead);
    EXPECT_FLOAT_EQ(world.mNoReabsorbTimeout, 2.0f);
    for (const char* key : {"RandomSeed", "BonusLevel", "EnvironmentType", "NoReabsorbTimeout"})
        EXPECT_FALSE(world.mLevelProperties.keyExists(key)) << key;
    ASSERT_TRUE(world.mLevelProperties.keyExists("LevelTag"));
    EXPECT_EQ(world.mLevelProperties.getValueForKey("LevelTag")->asString(), "second");
}

TEST(WorldReload, AFailedLoadLeavesNothingOfTheLevelBefore)
{
    WorldHarness h;
    h.map(twoPools()).region(kUpperPool.topLeft, kUpperPool.bottomRight, kUpperPool.properties);
    h.property("RandomSeed", "7");
    ASSERT_TRUE(h.load());
    h.rawImage({'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    EXPECT_FALSE(h.reload());
    EXPECT_TRUE(h.failureReported());
    EXPECT_TRUE(h.world().mRegions.empty());
    EXPECT_TRUE(h.world().mLevelProperties.empty());
    EXPECT_EQ(h.world().mRandomSeed, -1);
    h.step(2); // a failed world still takes frames

    // A good load after the failed one reports no stale error.
    h.rawImage({});
    ASSERT_TRUE(h.reload());
    EXPECT_TRUE(h.world().getLoadError().empty());
    EXPECT_EQ(h.world().mRegions.size(), 1u);
}
