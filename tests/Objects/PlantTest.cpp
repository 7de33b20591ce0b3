// The plant: water reaching it grows the stem one segment at a time toward its full length, where it
// blooms; acid kills it, drops its leaves and flowers, withers it and destroys it once short. Played
// through the level world, and on a stand-alone plant for its set-up rules.
#include <gtest/gtest.h>

#include <cmath>

#include "ObjectTestWorld.h"
#include "Objects/Plant.h"
#include "World/WorldHarness.h"

using namespace Dadez;
using TestSupport::WorldHarness;

namespace
{

const char* const kPlant = "/Dadez/Objects/plant.hs";
const Orvel::Vector2 kAt(10.0f, 10.0f);

// A plant loaded from the built content's definition, without a level around it.
struct LonePlant
{
    explicit LonePlant(const Orvel::PropertyList& properties, const std::string& definition = std::string())
    {
        if (definition.empty())
            EXPECT_TRUE(files.serveContentDefinition(kPlant)) << "build the dadez_content target first";
        else
            files.mFiles.addFile(kPlant, definition);
        plant = std::make_unique<Plant>(kAt, 0.0f, Orvel::Vector2::One);
        plant->setWorld(&world);
        plant->init(kPlant, properties, Orvel::CreateMemberCallbackPtr(log, &ObjectTest::LoadLog::loaded));
    }

    // A particle of a fluid inside the plant's shapes; true when the plant took it.
    bool touch(int fluid)
    {
        world.fluids.particles.push_back({kAt, kAt, true, fluid, 0.0f});
        ObjectTest::TestParticle& record = world.fluids.particles.back();
        ObjectParticle particle = ObjectTest::TestFluids::view(record);
        bool consumed = false;
        plant->particleHasCollided(world.fluids, particle, 0, consumed);
        return consumed;
    }

    WorldHarness files;
    ObjectTest::TestWorld world;
    ObjectTest::LoadLog log;
    std::unique_ptr<Plant> plant;
};

// A rock box of 20 x 20 cells with a plant standing on the floor and `fluid` poured above it.
void buildPlantLevel(WorldHarness& h, char fluid, const std::string& maxLength, const std::string& startLength)
{
    std::vector<std::string> rows(20, "r" + std::string(18, '.') + "r");
    rows.front() = rows.back() = std::string(20, 'r');
    for (int row = 1; row <= 6; ++row)
        rows[size_t(row)].replace(6, 8, std::string(8, fluid));
    h.map(rows).object(
        "plant", {10, 14},
        {{"Type", "plant"}, {"Filename", kPlant}, {"MaxLength", maxLength}, {"StartLength", startLength}});
}

Plant& plantOf(WorldHarness& h)
{
    return dynamic_cast<Plant&>(*h.findObject("plant")->mObject);
}

} // namespace

TEST(PlantInWorld, WaterGrowsTheStemUntilItBlooms)
{
    WorldHarness h;
    buildPlantLevel(h, 'w', "10", "2");
    ASSERT_TRUE(h.load());
    Plant& plant = plantOf(h);
    ASSERT_EQ(plant.getLength(), 2);
    ASSERT_FALSE(plant.isFullyGrown());
    const float startTip = plant.getTip().y;
    const int water = h.liveParticles(WorldDefs::FT_Water);
    ASSERT_GE(water, 8);
    EXPECT_TRUE(plant.getFlowers().empty());

    int frames = 0;
    for (; !plant.isFullyGrown() && frames < 900; ++frames)
        h.step(1);
    ASSERT_TRUE(plant.isFullyGrown()) << "length " << plant.getLength() << " after " << frames << " frames";
    EXPECT_EQ(plant.getLength(), 10);
    // One particle per segment, eight segments of 1.5 units; particles that arrive while the last
    // segment still grows are taken as well.
    EXPECT_LE(h.liveParticles(WorldDefs::FT_Water), water - 8);
    EXPECT_NEAR(plant.getTip().y - startTip, 8 * 1.5f, 1e-3f);
    EXPECT_NEAR(plant.getStem()->getPointPositions().back().y, plant.getTip().y, 1e-3f);
    EXPECT_NEAR(plant.getWidth(), 5.85f, 1e-3f);
    h.step(1);
    EXPECT_FALSE(plant.getFlowers().empty());

    // Water on a fully grown plant is not taken.
    const int left = h.liveParticles(WorldDefs::FT_Water);
    h.step(120);
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Water), left);
}

TEST(PlantInWorld, AcidKillsWithersAndDestroysThePlant)
{
    WorldHarness h;
    buildPlantLevel(h, 'x', "24", "6");
    ASSERT_TRUE(h.load());
    Plant& plant = plantOf(h);
    ASSERT_FALSE(plant.getIsDead());
    const size_t leaves = plant.getLeaves().size();
    ASSERT_EQ(leaves, 4u); // three leaves and the top marker
    const float fullLength = (plant.getGrowthTarget() - plant.getRoot()).length();

    int frames = 0;
    for (; !plant.getIsDead() && frames < 240; ++frames)
        h.step(1);
    ASSERT_TRUE(plant.getIsDead());
    for (const LeafInfo& leaf : plant.getLeaves())
        EXPECT_TRUE(leaf.falling);

    for (frames = 0; !plant.isDestroyed() && frames < 900; ++frames)
        h.step(1);
    ASSERT_TRUE(plant.isDestroyed());
    EXPECT_LT((plant.getGrowthTarget() - plant.getRoot()).length(), fullLength);
    EXPECT_TRUE(plant.getShapes().empty());
    EXPECT_FALSE(plant.getStem()->isVisible());
    EXPECT_GT(plant.getLiveEffectParticles(), 0);
    // The fallen leaves fade out and are dropped.
    h.step(300);
    EXPECT_TRUE(plant.getLeaves().empty());
}

TEST(Plant, SetUpFollowsItsLengths)
{
    struct Case
    {
        const char* name;
        int maxLength, startLength;
        int length; // after set-up
        bool fullyGrown;
        size_t leaves; // leaf records, the top marker included
    };
    const Case cases[] = {
        {"forty segments", 40, 4, 4, false, 6},
        {"capped at 63", 100, 4, 4, false, 8},
        {"start of at least one", 16, 0, 1, false, 3},
        {"start at the full length", 8, 8, 8, true, 2},
        {"start beyond the full length", 8, 12, 8, true, 2},
    };
    for (const Case& c : cases)
    {
        LonePlant p(ObjectTest::list({{"MaxLength", c.maxLength}, {"StartLength", c.startLength}}));
        ASSERT_EQ(p.log.results, std::vector<int>{OLR_Loaded}) << c.name;
        EXPECT_EQ(p.plant->getLength(), c.length) << c.name;
        EXPECT_EQ(p.plant->isFullyGrown(), c.fullyGrown) << c.name;
        EXPECT_EQ(p.plant->getLeaves().size(), c.leaves) << c.name;
        EXPECT_EQ(p.plant->getFlowers().empty(), !c.fullyGrown) << c.name; // blooms at once, no animation
        EXPECT_NEAR((p.plant->getTip() - p.plant->getRoot()).length(), 1.5f + 1.5f * c.length, 1e-4f) << c.name;
    }
}

TEST(Plant, EachWaterParticleGrowsOneSegmentAndAcidKills)
{
    LonePlant p(ObjectTest::list({{"MaxLength", 16}, {"StartLength", 4}}));
    const Orvel::Vector2 tip = p.plant->getTip();
    EXPECT_TRUE(p.touch(OFT_Water));
    EXPECT_FALSE(p.touch(OFT_Steam)); // other fluids only bounce
    ObjectTest::step(*p.plant, 1);
    EXPECT_EQ(p.plant->getLength(), 5);
    ObjectTest::step(*p.plant, 8); // 0.12 s per segment
    EXPECT_NEAR(p.plant->getTip().y - tip.y, 1.5f, 1e-4f);

    EXPECT_TRUE(p.touch(OFT_AcidWater));
    EXPECT_TRUE(p.plant->getIsDead());
    EXPECT_EQ(p.world.soundCount(120), 1);
    EXPECT_FALSE(p.touch(OFT_Water)); // a dead plant takes no more water
}

TEST(Plant, WithoutAMaxLengthNothingDividesByZero)
{
    const std::string definition
        = R"(<InteractiveObject><Shapes><Shape><Point pos="-1 -4"/><Point pos="1 -4"/><Point pos="1 1"/>)"
          R"(<Point pos="-1 1"/></Shape></Shapes><Sprites>)"
          R"(<Sprite filename="/Dadez/Sprites/obj_plant_root.xml" pos="0 -3.6" angle="0" gridSize="4 2"/>)"
          R"(<Sprite filename="/Dadez/Sprites/obj_plant_bud.xml" pos="0 1.3" angle="0" gridSize="1.6 1.6"/>)"
          R"(</Sprites></InteractiveObject>)";
    LonePlant p(Orvel::PropertyList(), definition);
    ASSERT_EQ(p.log.results, std::vector<int>{OLR_Loaded});
    EXPECT_TRUE(p.plant->isFullyGrown());
    EXPECT_EQ(p.plant->getLength(), 0);
    EXPECT_EQ(p.plant->getWidthStep(), 0.0f);
    EXPECT_TRUE(std::isfinite(p.plant->getWidth()));
    EXPECT_FALSE(p.touch(OFT_Water));
    ObjectTest::step(*p.plant, 60);
    EXPECT_TRUE(std::isfinite(p.plant->getStem()->getMaxWidth()));
}

TEST(Plant, LevelWidthsReachOnlyTheStem)
{
    LonePlant p(ObjectTest::list({{"MaxLength", 16}, {"StartLength", 4}}));
    const float width = p.plant->getWidth();
    p.plant->setLevelProperties(9.0f, 2.0f, 0.12f, 0.04f, 3.0f, 5.0f);
    EXPECT_EQ(p.plant->getStem()->getMinWidth(), 2.0f);
    EXPECT_EQ(p.plant->getStem()->getMaxWidth(), 9.0f);
    EXPECT_EQ(p.plant->getWidth(), width);
    ObjectTest::step(*p.plant, 1); // the next stem refresh sets the plant's own width again
    EXPECT_EQ(p.plant->getStem()->getMaxWidth(), width);
    EXPECT_TRUE(p.touch(OFT_Water));
    ObjectTest::step(*p.plant, 9);
    EXPECT_NEAR((p.plant->getTip() - p.plant->getRoot()).length(), 1.5f + 1.5f * 5, 1e-4f); // segments stay 1.5
}

TEST(Plant, WindMakesALeafSwingFurther)
{
    LonePlant calm(ObjectTest::list({{"MaxLength", 40}, {"StartLength", 40}}));
    LonePlant windy(ObjectTest::list({{"MaxLength", 40}, {"StartLength", 40}}));
    auto swing = [](LonePlant& p, bool wind)
    {
        float most = 0.0f;
        for (int i = 0; i < 60; ++i)
        {
            if (wind)
                p.plant->windHitLeaf(0, Orvel::Vector2(1.0f, 0.0f));
            p.plant->update(ObjectTest::kStep);
            const LeafInfo leaf = p.plant->getLeaves()[0];
            most = std::max(most, std::fabs(leaf.sprite->getLocalAngleZ() - leaf.restAngle));
        }
        return most;
    };
    const float still = swing(calm, false);
    const float blown = swing(windy, true);
    EXPECT_GT(blown, still);
    EXPECT_LE(blown, 0.72f + 1e-5f);
    windy.plant->windHitLeaf(99, Orvel::Vector2(1.0f, 0.0f)); // no such leaf: ignored
}
