// Pool temperature changes through the world: water resting on ice freezes into ice cells, water on
// coal boils into steam, steam on ice condenses; a pool is what is connected without terrain between.
#include <gtest/gtest.h>

#include <vector>

#include "World/WorldHarness.h"

using namespace Dadez;
using TestSupport::WorldHarness;

namespace
{

// A rock box whose floor is `floor`, with water (or steam) resting on it.
std::vector<std::string> poolOn(char floor, char fluid)
{
    // The grid is 24 columns by 16 rows. The fluid fills rows 9 to 11 in columns 6 to 17, directly
    // above the floor in rows 12 and 13. replace swaps twelve characters for twelve, so the walls
    // stay in place, and passing '.' as the fluid leaves the box empty.
    std::vector<std::string> rows(16, "r" + std::string(22, '.') + "r");
    rows.front() = std::string(24, 'r');
    rows[12] = rows[13] = "r" + std::string(22, floor) + "r";
    rows[14] = rows[15] = std::string(24, 'r');
    for (int r = 9; r <= 11; ++r)
        rows[size_t(r)].replace(6, 12, std::string(12, fluid));
    return rows;
}

int countMaterial(WorldHarness& h, uint8_t material)
{
    int n = 0;
    for (const std::string& row : h.materials())
        for (char c : row)
            n += c == ".driaco"[material] ? 1 : 0;
    // The string is indexed by the material's value, so its letters must stay in the order of the
    // material enum: value 0 is '.', value 1 is 'd', and so on.
    return n;
}

TEST(WorldTemperature, WaterRestingOnIceFreezesIntoIce)
{
    WorldHarness h;
    h.map(poolOn('i', 'w'));
    ASSERT_TRUE(h.load());
    const int water = h.liveParticles(WorldDefs::FT_Water);
    // Without this check the later count of zero would also pass for a level that never had water.
    ASSERT_GT(water, 5);
    // The floor is ice already, so only growth over this count shows that water froze.
    const int iceBefore = countMaterial(h, WorldDefs::MT_Ice);
    h.step(400);
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Water), 0);
    EXPECT_GT(countMaterial(h, WorldDefs::MT_Ice), iceBefore);
    EXPECT_TRUE(h.state().mMadeIce);
    EXPECT_FALSE(h.world().mIceSparkleCells.empty());
}

TEST(WorldTemperature, WaterOnCoalBoilsIntoSteam)
{
    WorldHarness h;
    h.map(poolOn('c', 'w'));
    ASSERT_TRUE(h.load());
    const int water = h.liveParticles(WorldDefs::FT_Water);
    ASSERT_GT(water, 5);
    h.step(200);
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Water), 0);
    EXPECT_GT(h.liveParticles(WorldDefs::FT_Steam), 0);
}

TEST(WorldTemperature, SteamRisingAgainstAnIceCeilingCondensesIntoWater)
{
    std::vector<std::string> rows = poolOn('r', '.');
    // The ice hangs in rows 1 and 2, under the rock lid, and the steam starts in rows 8 to 10. It
    // has to rise through five empty rows before it can touch the ice.
    rows[1] = rows[2] = "r" + std::string(22, 'i') + "r";
    for (int r = 8; r <= 10; ++r)
        rows[size_t(r)].replace(6, 12, std::string(12, 's'));
    WorldHarness h;
    h.map(rows);
    ASSERT_TRUE(h.load());
    ASSERT_GT(h.liveParticles(WorldDefs::FT_Steam), 5);
    h.step(400);
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Steam), 0);
    EXPECT_GT(h.liveParticles(WorldDefs::FT_Water), 0);
    EXPECT_TRUE(h.state().mSteamTouchedIce);
}

TEST(WorldTemperature, PoolChangesAllAtOnceAndResetOnlyClearsTemperatures)
{
    WorldHarness h;
    h.map(poolOn('r', '.'));
    ASSERT_TRUE(h.load());
    World& w = h.world();
    w.setAccelerometer(Orvel::Vector2(0.0f, 0.0f));
    std::vector<FluidParticle*> pool;
    for (int i = 0; i < 6; ++i)
        pool.push_back(w.mFluidSimulation->addParticle(
            WorldDefs::FT_Water, 1.0f, h.centreOf({8, 8}) + Orvel::Vector2(1.5f * float(i), 0.0f), 0.0f));
    // A particle far away belongs to another pool.
    FluidParticle* lone = w.mFluidSimulation->addParticle(WorldDefs::FT_Water, 1.0f, h.centreOf({8, 3}), 0.0f);
    // A temperature other than zero makes the reset visible, and the same value on the lone
    // particle shows whether the reset reached too far.
    for (FluidParticle* p : pool)
        p->mTemperature = -2.0f;
    lone->mTemperature = -2.0f;
    w.changePoolTemperature(*pool.front(), World::TC_Reset, WorldDefs::POOL_H_SCALE_STANDARD, true);
    for (FluidParticle* p : pool)
        EXPECT_EQ(p->mTemperature, 0.0f);
    EXPECT_EQ(lone->mTemperature, -2.0f);
    // The heating starts from the other end of the row than the reset did. The pool has to come
    // out the same from either end: six particles turn to steam and the lone one stays water.
    w.changePoolTemperature(*pool.back(), World::TC_Heat, WorldDefs::POOL_H_SCALE_STANDARD, true);
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Steam), 6);
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Water), 1);
    // Heating steam (a combination without a change) only gathers.
    FluidParticle* steam = h.particles(WorldDefs::FT_Steam).front();
    w.changePoolTemperature(*steam, World::TC_Heat, WorldDefs::POOL_H_SCALE_STANDARD, true);
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Steam), 6);
    // Cooling steam condenses the whole pool into water.
    w.changePoolTemperature(*steam, World::TC_Cool, WorldDefs::POOL_H_SCALE_STANDARD, true);
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Steam), 0);
    // The six condensed particles and the lone one, which was water throughout, make seven.
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Water), 7);
}

struct NeighbourCase
{
    const char* name;
    // The distance is split evenly around the midpoint: 4 cells puts the particles 2 cells to
    // either side.
    float distance; // in cells
    char between;   // material at the midpoint
    bool neighbours;
};

class WorldPoolNeighbour : public ::testing::TestWithParam<NeighbourCase>
{
};

TEST_P(WorldPoolNeighbour, TerrainAtTheMidpointSeparatesFarParticles)
{
    const NeighbourCase& c = GetParam();
    // A 5 x 5 block of the material around the midpoint (a lone cell would not outlive the load).
    std::vector<std::string> rows(9, std::string(20, '.'));
    // Rows 2 to 6 and columns 8 to 12 are filled, which centres the block on cell (10, 4), the
    // midpoint used below.
    for (int r = 2; r <= 6; ++r)
        rows[size_t(r)].replace(8, 5, std::string(5, c.between));
    WorldHarness h;
    h.map(rows);
    ASSERT_TRUE(h.load());
    World& w = h.world();
    const float cell = WorldHarness::CELL_SIZE;
    const Orvel::Vector2 mid = h.centreOf({10, 4});
    // These particles never enter the simulation; the test sets only their alive flag and
    // position.
    FluidParticle a, b;
    a.mAlive = b.mAlive = true;
    a.mPos = mid - Orvel::Vector2(0.5f * c.distance * cell, 0.0f);
    b.mPos = mid + Orvel::Vector2(0.5f * c.distance * cell, 0.0f);
    const float reach = 10.0f * cell;
    // The reach is passed squared. At 10 cells, the pair 12 cells apart is refused even over open
    // air.
    EXPECT_EQ(w.isParticleNeighboring(w.mMaterialGrid.get(), a, b, reach * reach), c.neighbours);
}

INSTANTIATE_TEST_SUITE_P(Neighbours, WorldPoolNeighbour,
                         ::testing::Values(NeighbourCase{"close_through_dirt", 1.5f, 'd', true},
                                           NeighbourCase{"far_over_air", 4.0f, '.', true},
                                           NeighbourCase{"far_through_dirt", 4.0f, 'd', false},
                                           NeighbourCase{"beyond_reach", 12.0f, '.', false}),
                         [](const ::testing::TestParamInfo<NeighbourCase>& info)
                         { return std::string(info.param.name); });

} // namespace
