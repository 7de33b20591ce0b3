// The cloud grid: rock everywhere except around cloud particles, carved again every frame, with
// edge masks on the rock next to the carved cells; and the world's effect list and effects.
#include <gtest/gtest.h>

#include <cstdlib>

#include "World/WorldHarness.h"

namespace
{

using Dadez::CS_Empty;
using Dadez::CS_Solid;
using Dadez::GridCell;
using Dadez::World;
using Dadez::WorldDefs::FT_Cloud;
using Dadez::WorldDefs::MT_Empty;
using Dadez::WorldDefs::MT_Rock;
using TestSupport::WorldHarness;

// Builds a map of 20 rows by 30 columns: open sky over a rock floor in row 19. Each pair is column
// first, then row, and is not range-checked, so callers must stay within 0..29 and 0..19. A cloud
// placed in row 19 would replace the floor there.
std::vector<std::string> skyWith(const std::vector<std::pair<int, int>>& cloudCells)
{
    std::vector<std::string> rows(20, std::string(30, '.'));
    for (int c = 0; c < 30; ++c)
        rows[19][size_t(c)] = 'r';
    for (auto [c, r] : cloudCells)
        rows[size_t(r)][size_t(c)] = 'k';
    return rows;
}

// Counts by adding the comparison result, 1 for an empty cell and 0 otherwise. The cloud grid must
// exist, so callers check that first.
int carvedCells(const World& world)
{
    int n = 0;
    for (int i = 0; i < world.mCloudGrid->mCount; ++i)
        n += world.mCloudGrid->mData[i].material == MT_Empty;
    return n;
}

// The lookup goes through the game grid, yet callers use the result to index the cloud grid. That
// holds only while both grids share the same cell layout.
GridCell cloudCellOf(World& world, const Orvel::Vector2& p)
{
    return world.mGameGrid->getCellForPos(p);
}

TEST(CloudGrid, WithoutCloudsItStaysRock)
{
    WorldHarness h;
    h.map(skyWith({}));
    ASSERT_TRUE(h.load());
    h.step(3);
    World& world = h.world();
    ASSERT_TRUE(world.mCloudGrid);
    EXPECT_EQ(carvedCells(world), 0);
    // The trace counter stays at 0 even after three steps, so a map without clouds does no edge
    // tracing.
    EXPECT_EQ(world.mCloudGridTraces, 0);
    EXPECT_EQ(world.mCloudGrid->at(5, 5).collisionStatus, CS_Solid);
}

TEST(CloudGrid, ACloudParticleCarvesItsDiscAndTheRockAroundGetsEdges)
{
    WorldHarness h;
    h.map(skyWith({{15, 6}})); // column and row leave the same remainder by 3: one particle
    ASSERT_TRUE(h.load());
    World& world = h.world();
    // The exact count also makes the front() call below valid.
    ASSERT_EQ(h.liveParticles(FT_Cloud), 1);
    const Dadez::FluidParticle* p = h.particles(FT_Cloud).front();
    const GridCell c = cloudCellOf(world, p->mPos);
    // Radius 2.5 cells, squared reach 6.25: rows and columns c-2 .. c+1 (the far ones excluded).
    const auto& grid = *world.mCloudGrid;
    EXPECT_EQ(grid.at(c).material, MT_Empty);
    // In whole cells, two to the left is 2 * 2 = 4, within 6.25, while two left and two up or down
    // is 4 + 4 = 8, outside it. Two to the right is also 4, but the box stops before that column,
    // so the carved shape is lopsided.
    EXPECT_EQ(grid.at(c.column - 2, c.row).material, MT_Empty);
    EXPECT_EQ(grid.at(c.column + 1, c.row + 1).material, MT_Empty);
    EXPECT_EQ(grid.at(c.column + 2, c.row).material, MT_Rock) << "the box's far column is not carved";
    EXPECT_EQ(grid.at(c.column - 2, c.row - 2).material, MT_Rock) << "outside the disc";
    EXPECT_EQ(grid.at(c).collisionStatus, CS_Empty);
    // The rock cell right of the carved region has its left side open in all three masks.
    const Dadez::MaterialInfo& edge = grid.at(c.column + 2, c.row);
    // Masking with DIR_Left checks that one bit and lets the cell have other open sides.
    EXPECT_EQ(edge.fillEdges & Dadez::DIR_Left, Dadez::DIR_Left);
    EXPECT_EQ(edge.outlineEdges & Dadez::DIR_Left, Dadez::DIR_Left);
    EXPECT_EQ(edge.collisionEdges & Dadez::DIR_Left, Dadez::DIR_Left);
    EXPECT_GT(world.mCloudGridTraces, 0);
}

TEST(CloudGrid, AMovedCloudLeavesNoTrailAndBurningParticlesDoNotCarve)
{
    WorldHarness h;
    h.map(skyWith({{15, 6}}));
    ASSERT_TRUE(h.load());
    World& world = h.world();
    Dadez::FluidParticle* p = h.particles(FT_Cloud).front();
    const GridCell before = cloudCellOf(world, p->mPos);
    const Orvel::Vector2 shift(6.0f, 0.0f);
    p->mPos += shift;
    // Shifting the old position by the same amount keeps the difference between the two, so the
    // jump does not look like motion.
    p->mOldPos += shift;
    // These calls stand in for a full step, so no simulation moves the particle between the shift
    // and the checks. The order matters: the tracker is cleared, finds the pools again from the
    // new positions, and only then is the grid carved.
    world.mCloudTracker.reset();
    world.mCloudTracker.detectCloudPools();
    world.updateCloudGrid();
    const GridCell after = cloudCellOf(world, p->mPos);
    // If the shift left the particle in the same cell, the two checks below would contradict each
    // other.
    ASSERT_NE(before, after);
    EXPECT_EQ(world.mCloudGrid->at(before).material, MT_Rock) << "the old place is rock again";
    EXPECT_EQ(world.mCloudGrid->at(after).material, MT_Empty);

    // The particle stays where it is, so the burning flag alone accounts for its cell turning back
    // to rock.
    p->mBurning = true;
    world.mCloudTracker.reset();
    world.mCloudTracker.detectCloudPools();
    world.updateCloudGrid();
    EXPECT_EQ(world.mCloudGrid->at(after).material, MT_Rock);
}

TEST(WorldEffects, EffectListHoldsTheEmbersAndTheGlowAndIsNeverReadPastItsEnd)
{
    const std::vector<std::string> paths = World::effectTexturePaths(false);
    // An assert rather than an expect, because the fixed indices below would read past the end of
    // a shorter list.
    ASSERT_EQ(int(paths.size()), World::EFFECT_TEXTURE_COUNT);
    EXPECT_EQ(paths[36], "/Dadez/Textures/part_smoke_white.png");
    EXPECT_EQ(paths[48], "/Dadez/Textures/part_water_spray_large.png");
    EXPECT_EQ(paths[55], "/Dadez/Textures/obj_pulse_0.png");
    EXPECT_EQ(paths[57], "/Dadez/Textures/part_acid_smoke_1.png");
    EXPECT_EQ(paths[60], "/Dadez/Textures/part_acid_crackle.png");
    EXPECT_EQ(paths[61], "/Dadez/Textures/part_acid_corrupt_bubble.png");
    EXPECT_EQ(paths[77], "/Dadez/Textures/part_sparkle_1.png");
    EXPECT_EQ(paths[79], "/Dadez/Textures/part_sparkle_3.png");
    EXPECT_EQ(paths[World::EFFECT_TEXTURE_EMBER], "/Dadez/Textures/part_ember_1.png");
    EXPECT_EQ(paths[World::EFFECT_TEXTURE_EMBER + 1], "/Dadez/Textures/part_ember_2.png");
    EXPECT_EQ(paths[World::EFFECT_TEXTURE_GLOW], "/Dadez/Textures/part_coal_glow.png");
    // Passing true swaps in other artwork for some entries; entry 38 is then a sludge spray.
    EXPECT_EQ(World::effectTexturePaths(true)[38], "/Dadez/Textures/part_spray_sludge_1.png");

    WorldHarness h;
    h.map(skyWith({}));
    ASSERT_TRUE(h.load());
    // Giving the texture list its full length makes EFFECT_TEXTURE_COUNT exactly one past the last
    // entry, so the boundary itself is tested.
    h.world().mParticleTextures.resize(size_t(World::EFFECT_TEXTURE_COUNT));
    EXPECT_FALSE(h.world().effectTexture(World::EFFECT_TEXTURE_COUNT)) << "past the list: none, logged";
    EXPECT_FALSE(h.world().effectTexture(-1));
}

TEST(WorldEffects, CoalEmbersUseTheirOwnEntriesAndTheGlowFollowsThePhase)
{
    std::vector<std::string> rows = skyWith({});
    // The coal fills columns 5 to 24 of row 18, resting directly on the rock floor.
    for (int c = 5; c < 25; ++c)
        rows[18][size_t(c)] = 'c';
    WorldHarness h;
    h.map(rows);
    ASSERT_TRUE(h.load());
    // A fixed seed makes the random draws repeat from run to run, which matters because the test
    // needs at least one ember alive after 600 steps.
    std::srand(7);
    h.step(600);
    World& world = h.world();
    ASSERT_FALSE(world.mCoalDotInfo.empty());
    int embers = 0;
    for (const Orvel::Particle& p : world.mSplashParticles->mParticles)
    {
        // The particle set keeps dead entries in its array, and their fields say nothing about
        // current effects.
        if (!p.alive)
            continue;
        ++embers;
        EXPECT_TRUE(p.textureIndex == 80 || p.textureIndex == 81) << p.textureIndex;
        EXPECT_LT(p.textureIndex, World::EFFECT_TEXTURE_COUNT);
    }
    // Without this count the loop above would pass even if no ember was alive.
    EXPECT_GT(embers, 0);
    // The glow sprite's colour at phases 0 and 0.4.
    auto same = [](Orvel::Color a, Orvel::Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
    EXPECT_TRUE(same(World::coalGlowDrawColour(0.0f), Orvel::Color(61, 52, 35, 39)));
    EXPECT_TRUE(same(World::coalGlowDrawColour(0.4f), Orvel::Color(57, 49, 31, 35)));
    // The dot's own colour runs pale yellow, orange, dark red over 2.5 of phase.
    EXPECT_TRUE(same(World::coalGlowColour(0.0f), Orvel::Color(255, 218, 148, 255)));
    // 1.25 is half of 2.5, so this lands on the middle colour itself rather than a blend.
    EXPECT_TRUE(same(World::coalGlowColour(1.25f), Orvel::Color(255, 167, 0, 255)));
    EXPECT_TRUE(same(World::coalGlowColour(2.5f), Orvel::Color(150, 10, 0, 255)));
}

TEST(WorldEffects, WaterSprayAndSparklesAndTheCollectibleBurst)
{
    std::vector<std::string> rows = skyWith({});
    WorldHarness h;
    h.map(rows);
    ASSERT_TRUE(h.load());
    World& world = h.world();
    // A spray asked for without a velocity drifts at most 0.1 per step on each axis.
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(world._spawnWaterSpray(*world.mSmokeParticles, Orvel::Vector2(1.0f, 1.0f), Orvel::Vector2()));
    // The sprays were requested with the smoke set but are looked for here in the crackle set,
    // where they end up.
    for (const Orvel::Particle& p : world.mCrackleParticles->mParticles)
    {
        if (!p.alive)
            continue;
        // A particle's speed is held as the gap between its current and previous position, so the
        // difference is its motion per step.
        const Orvel::Vector2 motion = p.position - p.oldPosition;
        EXPECT_LE(std::fabs(motion.x), 0.1f + 1e-6f);
        EXPECT_LE(std::fabs(motion.y), 0.1f + 1e-6f);
        EXPECT_GE(p.textureIndex, 48);
        EXPECT_LE(p.textureIndex, 50);
    }
    EXPECT_EQ(world.mSmokeParticles->mLiveCount, 0) << "sprays always go to the crackle set";

    // Acid crackle and contamination fall and shrink to a quarter unit; smoke rises.
    ASSERT_TRUE(world.spawnAcidCrackle(*world.mSmokeParticles, Orvel::Vector2(), Orvel::Vector2(3.0f, 3.0f)));
    ASSERT_TRUE(world.spawnAcidContamination(*world.mSmokeParticles, Orvel::Vector2(), Orvel::Vector2(3.0f, 3.0f)));
    ASSERT_TRUE(
        world.spawnAcidSmoke(*world.mSmokeParticles, Orvel::Vector2(), 3.0f, 3.5f, Orvel::Vector2(3.0f, 3.0f), true));
    // Collected in array order, which matches the order of the three spawns because the smoke set
    // was empty before them. The index checks after the loop depend on that.
    std::vector<int> textures;
    for (const Orvel::Particle& p : world.mSmokeParticles->mParticles)
    {
        if (!p.alive)
            continue;
        textures.push_back(p.textureIndex);
        // Crackle uses 60 and contamination 61, while smoke picks from 57 to 59, so this threshold
        // tells the falling effects from the rising one.
        if (p.textureIndex >= 60)
        {
            EXPECT_TRUE(p.useGravity);
            EXPECT_FLOAT_EQ(p.endSize.x, 0.25f);
        }
        else
        {
            EXPECT_FALSE(p.useGravity);
            EXPECT_NEAR(p.position.y - p.oldPosition.y, 0.025f, 1e-6f) << "rising";
            EXPECT_FLOAT_EQ(p.alpha, 0.15f) << "faint";
        }
    }
    ASSERT_EQ(textures.size(), 3u);
    EXPECT_EQ(textures[0], 60);
    EXPECT_EQ(textures[1], 61);
    EXPECT_GE(textures[2], 57);
    EXPECT_LE(textures[2], 59);
    world.mSmokeParticles->initParticles(100);

    // No ice, no sparkles.
    world.mCrackleParticles->initParticles(100);
    // Taken after the set is initialised again, so sprays from the first part of the test cannot
    // affect the comparison.
    const int before = world.mCrackleParticles->mLiveCount;
    h.step(120);
    EXPECT_EQ(world.mCrackleParticles->mLiveCount, before);

    // A collectible collected in one step bursts two steps later, ten puffs.
    world.mCollectibleEvent = 2;
    world.mLastCollectiblePos = Orvel::Vector2(0.0f, 0.0f);
    // The baseline is read before stepping. The first step only brings the countdown from 2 nearer
    // its end; the second releases the ten puffs and leaves the event at -1, its idle value.
    const int splashes = world.mSplashParticles->mLiveCount;
    h.step(1);
    EXPECT_EQ(world.mSplashParticles->mLiveCount, splashes);
    h.step(1);
    EXPECT_EQ(world.mSplashParticles->mLiveCount, splashes + 10);
    EXPECT_EQ(world.mCollectibleEvent, -1);
}

} // namespace

namespace
{

// A cloud holding its water in a closed box of sky.
std::vector<std::string> cloudWithWater()
{
    // Rows are 40 wide with rock at both ends, and the first and last are solid rock, which closes
    // the box. The cloud covers columns 12 to 26 of rows 3 to 8; each replacement is as long as
    // the 15 characters it removes, so the rows keep their width.
    std::vector<std::string> rows(30, "r" + std::string(38, '.') + "r");
    rows.front() = rows.back() = std::string(40, 'r');
    for (int r = 3; r <= 8; ++r)
        rows[size_t(r)].replace(12, 15, std::string(15, 'K'));
    return rows;
}

} // namespace

TEST(CloudGrid, CloudWaterStaysInsideItsCloud)
{
    std::srand(7);
    WorldHarness h;
    h.map(cloudWithWater());
    ASSERT_TRUE(h.load());
    h.step(300);
    World& world = h.world();
    const std::vector<Dadez::FluidParticle*> clouds = h.particles(FT_Cloud);
    const std::vector<Dadez::FluidParticle*> water = h.particles(Dadez::WorldDefs::FT_CloudWater);
    // Both lists must hold something: front() below needs a cloud particle, and the final loop
    // would prove nothing without water.
    ASSERT_FALSE(clouds.empty());
    ASSERT_FALSE(water.empty());
    // World y grows upward, so the smallest y belongs to the lowest cloud particle.
    float lowestCloud = clouds.front()->mPos.y;
    for (const Dadez::FluidParticle* p : clouds)
        lowestCloud = std::min(lowestCloud, p->mPos.y);
    // Every drop is in a carved (open) cell of the cloud grid, within the carved margin under the cloud.
    for (const Dadez::FluidParticle* p : water)
    {
        // The limit is measured from the lowest cloud particle anywhere, so it catches drops
        // falling out below. The cell check that follows is stricter: it also catches a drop that
        // left sideways or upward into uncarved rock.
        EXPECT_GT(p->mPos.y, lowestCloud - 3.5f);
        EXPECT_NE(world.mCloudGrid->at(cloudCellOf(world, p->mPos)).collisionStatus, CS_Solid);
    }
}
