// Objects joined to the level world: a spout placed in a level pours only once the player has cut
// the dirt away from its mouth (the world's material grid through LevelObjectWorld).

#include <gtest/gtest.h>

#include "ObjectTestWorld.h"
#include "World/LevelObjects/LevelObjectWorld.h"
#include "Objects/Spout.h"
#include "World/WorldHarness.h"

using Orvel::Vector2;

TEST(WorldObjects, SpoutPoursOnceTheDirtAtItsMouthIsCut)
{
    TestSupport::WorldHarness h;
    h.map({"rrrrrrrrrrrr", "r..........r", "r..........r", "r...ddd....r", "r...ddd....r", "r...ddd....r",
           "r..........r", "r..........r", "rrrrrrrrrrrr"});
    ASSERT_TRUE(h.load());
    ObjectTest::TestFluids fluids;
    Dadez::LevelObjectWorld world(h.world(), &fluids);
    const Vector2 cell = world.getCellSize();
    ASSERT_GT(cell.x, 0.0f);

    Dadez::Spout spout(h.centreOf({3, 4}), 0.0f, Vector2::One);
    spout.setWorld(&world);
    Orvel::PropertyList properties;
    properties.setValueForKey("FluidType", "water");
    properties.setValueForKey("ParticlesPerSecond", 60);
    properties.setValueForKey("OffsetToMouth", Vector2(2.0f * cell.x, 0.0f));
    spout.setProperties(properties);

    ObjectTest::step(spout, 10);
    EXPECT_TRUE(spout.isMouthBlocked());
    EXPECT_TRUE(fluids.particles.empty());

    for (int row = 3; row <= 5; ++row)
        h.drag({4, row}, {6, row});
    h.step(1);
    for (int row = 3; row <= 5; ++row)
        for (int column = 4; column <= 6; ++column)
            ASSERT_EQ(h.material(column, row), 0) << column << "," << row;
    ObjectTest::step(spout, 10);
    EXPECT_FALSE(spout.isMouthBlocked());
    EXPECT_EQ(fluids.particles.size(), 10u);
    EXPECT_NEAR(fluids.particles.front().position.x, h.centreOf({5, 4}).x, 1e-4f);
}
