// The mushroom that poisons water: water falling on it in a level turns into acid water (other
// fluids pass through), a particle whose slot was reused before the mushroom's step is left alone,
// and the soup achievement counts once per level.

#include <gtest/gtest.h>

#include "ObjectTestWorld.h"
#include "Objects/ObjectRegistry.h"
#include "Objects/Toadstool.h"
#include "World/WorldHarness.h"

using namespace Dadez;
using Orvel::Vector2;
using TestSupport::WorldHarness;

namespace
{

// A box with a block of one fluid above a mushroom standing on the floor.
int liveAfterFalling(char fluid, int fluidType, int& acid, int& before)
{
    std::vector<std::string> rows(14, "r" + std::string(10, '.') + "r");
    rows.front() = rows.back() = std::string(12, 'r');
    for (int row = 2; row <= 5; ++row)
        rows[size_t(row)].replace(4, 4, std::string(4, fluid));
    WorldHarness h;
    h.map(rows).object("mushroom", {5, 11}, {{"Type", "toadstool"}, {"Filename", "/Dadez/Objects/toadstool.hs"}});
    EXPECT_TRUE(h.load());
    EXPECT_NE(dynamic_cast<Toadstool*>(h.findObject("mushroom")->mObject.get()), nullptr);
    before = h.liveParticles(fluidType);
    h.step(240);
    acid = fluidType == WorldDefs::FT_AcidWater ? 0 : h.liveParticles(WorldDefs::FT_AcidWater);
    return h.liveParticles(fluidType);
}

} // namespace

TEST(Toadstool, WaterFallingOnAMushroomTurnsIntoAcidWater)
{
    int acid = 0;
    int before = 0;
    const int water = liveAfterFalling('w', WorldDefs::FT_Water, acid, before);
    ASSERT_GT(before, 3);
    EXPECT_LT(water, before);
    EXPECT_GT(acid, 0);
    EXPECT_EQ(water + acid, before) << "each poisoned drop becomes one drop of acid";
}

TEST(Toadstool, AcidWaterPassesThroughUnchanged)
{
    int acid = 0;
    int before = 0;
    const int after = liveAfterFalling('x', WorldDefs::FT_AcidWater, acid, before);
    ASSERT_GT(before, 3);
    EXPECT_EQ(after, before);
}

TEST(Toadstool, OnlyTheParticleThatTouchedIsPoisoned)
{
    ObjectTest::TestWorld world;
    auto mushroom = createInteractiveObject("toadstool", Vector2(0, 0), 0.0f, Vector2(1, 1));
    ASSERT_TRUE(mushroom);
    mushroom->setWorld(&world);
    mushroom->addShape({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
    world.fluids.addParticle(OFT_Water, Vector2(0.2f, 0.0f), Vector2(0.2f, 0.1f), 0.0f);
    world.fluids.addParticle(OFT_Water, Vector2(-0.3f, 0.0f), Vector2(-0.3f, 0.1f), 0.0f);
    world.fluids.addParticle(OFT_Cloud, Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f), 0.0f);
    ObjectTest::resolveContacts(world, *mushroom);
    auto& toadstool = dynamic_cast<Toadstool&>(*mushroom);
    EXPECT_EQ(toadstool.waitingWater(), 2u);
    EXPECT_EQ(world.fluids.particles[2].position, Vector2(0.0f, 0.5f)) << "nothing bounces off a mushroom";

    // Before the mushroom's step the second drop is removed and its slot handed to a new drop far away.
    ObjectTest::TestParticle& reused = world.fluids.particles[1];
    reused = ObjectTest::TestParticle{Vector2(9.0f, 9.0f), Vector2(9.0f, 9.0f), true, OFT_Water, 0.0f};
    mushroom->update(ObjectTest::kStep);
    EXPECT_EQ(world.fluids.particles[0].fluidType, OFT_AcidWater);
    EXPECT_EQ(world.fluids.particles[1].fluidType, OFT_Water) << "the slot's new particle never touched";
    EXPECT_EQ(world.fluids.particles[2].fluidType, OFT_Cloud);
    EXPECT_EQ(toadstool.waitingWater(), 0u);

    // The soup counts once per level, however much water and however many mushrooms.
    auto second = createInteractiveObject("toadstool", Vector2(5, 0), 0.0f, Vector2(1, 1));
    second->setWorld(&world);
    second->addShape({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
    world.fluids.addParticle(OFT_Water, Vector2(5.0f, 0.0f), Vector2(5.0f, 0.0f), 0.0f);
    ObjectTest::resolveContacts(world, *second);
    ObjectTest::resolveContacts(world, *mushroom);
    EXPECT_EQ(world.achievementCounts[Toadstool::kSoupAchievement], 1);
    EXPECT_TRUE(dynamic_cast<Toadstool&>(*second).wasTouched());
}
