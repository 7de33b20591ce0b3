// What objects ask of the level world, played through the world harness: a spout freed from the
// dirt by the finger joins the tables of fluids that spouts can deliver (and leaves them while
// buried); a converter fed a wrong fluid breaks and the world tells its listener once, while one fed
// its own fluid raises the just-added flag in the villain's storyline only; a collectible the player
// already owns, in the collection or as this level's find, loads as a ghost.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Data/PlayerDatabaseFixture.h"
#include "Objects/Collectible.h"
#include "Objects/Generator.h"
#include "World/WorldHarness.h"
#include "World/WorldTestFixtures.h"

namespace
{

using Dadez::GridCell;
using Dadez::World;
using TestSupport::room;
using TestSupport::WorldHarness;
namespace WorldDefs = Dadez::WorldDefs;

// ---- spout tables -------------------------------------------------------------------------------

// A spout at (6, 5) whose right side is buried in a block of dirt (columns 7 to 9, rows 3 to 7).
std::vector<std::string> buriedSpoutRoom()
{
    std::vector<std::string> rows = room(30, 12);
    for (int row = 3; row <= 7; ++row)
        rows[size_t(row)].replace(7, 3, "ddd");
    return rows;
}

TEST(WorldSpoutTables, ASpoutCountsOnlyWhileItsMouthIsFree)
{
    for (const bool touch : {false, true})
    {
        SCOPED_TRACE(touch ? "touch spout" : "endless open spout");
        WorldHarness h;
        h.map(buriedSpoutRoom())
            .object("spout", {6, 5},
                    {{"Type", "spout"},
                     {"Filename", "/Dadez/Objects/spout.hs"},
                     {"SpoutType", touch ? "touchspout" : "openspout"},
                     {"FluidType", "steam"}});
        ASSERT_TRUE(h.load());
        World& w = h.world();
        const uint8_t* own = touch ? w.mTouchSpoutFluids : w.mInfiniteSpoutFluids;
        const uint8_t* other = touch ? w.mInfiniteSpoutFluids : w.mTouchSpoutFluids;
        const int steam = WorldDefs::FT_Steam;

        // The first step finds the mouth under the dirt: the spout can deliver nothing.
        h.step(1);
        EXPECT_EQ(own[steam], 0);
        EXPECT_FALSE(w.canProduce(steam));

        // The finger cuts the dirt away (the stroke starts far from the spout, so it cuts).
        h.drag({26, 5}, {10, 5});
        h.step(2);
        ASSERT_EQ(h.material(7, 5), WorldDefs::MT_Empty);
        EXPECT_EQ(own[steam], 1);
        EXPECT_TRUE(w.canProduce(steam));
        for (int fluid = 0; fluid < WorldDefs::FT_Count; ++fluid)
        {
            EXPECT_EQ(other[fluid], 0) << fluid;
            EXPECT_EQ(own[fluid], fluid == steam ? 1 : 0) << fluid;
        }
    }
}

// ---- converters ---------------------------------------------------------------------------------

// A spout pouring ten particles of a fluid straight onto a drain that feeds a water converter.
void buildConverterLevel(WorldHarness& h, const std::string& fluid)
{
    h.map(room(14, 12))
        .object("spout", {5, 3},
                {{"Type", "spout"},
                 {"Filename", "/Dadez/Objects/spout.hs"},
                 {"FluidType", fluid},
                 {"NumberParticles", "10"},
                 {"ParticlesPerSecond", "30"},
                 {"Angle", "-90"}})
        .object("drain", {5, 10},
                {{"Type", "spout"},
                 {"Filename", "/Dadez/Objects/connected_drain.hs"},
                 {"SpoutType", "connecteddrain"},
                 {"ConnectedGenerator0", "converter"},
                 {"AllowedFluids", "water"}})
        .object("converter", {10, 10},
                {{"Type", "generator"}, {"Filename", "/Dadez/Objects/converter.hs"}, {"AllowedFluids", "water"}});
}

class WorldConverterHooks : public ::testing::Test
{
protected:
    void TearDown() override { Dadez::GameSettings::currentStoryline = mStoryline; }
    int mStoryline = Dadez::GameSettings::currentStoryline;
};

TEST_F(WorldConverterHooks, AWrongFluidBreaksTheConverterOnceAndTheVillainsConverterMarksWhatItTook)
{
    struct Case
    {
        const char* fluid;
        int storyline;
        bool broken;
        bool justAdded;
    };
    const Case table[] = {
        {"water", DadezConstants::ST_Vexler, false, true},
        {"water", DadezConstants::ST_Dadez, false, false},
        {"acidwater", DadezConstants::ST_Dadez, true, false},
        {"acidwater", DadezConstants::ST_Vexler, true, false},
    };
    for (const Case& c : table)
    {
        SCOPED_TRACE(std::string(c.fluid) + " in storyline " + std::to_string(c.storyline));
        Dadez::GameSettings::currentStoryline = c.storyline;
        WorldHarness h;
        buildConverterLevel(h, c.fluid);
        ASSERT_TRUE(h.load());
        int brokenReports = 0;
        h.world().mConverterBrokenListener = [&brokenReports] { ++brokenReports; };
        auto& converter = dynamic_cast<Dadez::Generator&>(*h.findObject("converter")->mObject);
        auto reached = [&] { return converter.isBroken() || h.world().mJustAddedParticleToGenerator; };
        int frames = 0;
        for (; frames < 600 && !reached(); ++frames)
            h.step(1);
        // Let the rest of the particles arrive: a broken converter swallows them without a word.
        h.step(120);
        EXPECT_EQ(converter.isBroken(), c.broken) << "after " << frames << " frames";
        EXPECT_EQ(brokenReports, c.broken ? 1 : 0);
        EXPECT_EQ(h.world().mJustAddedParticleToGenerator, c.justAdded);
    }
}

// ---- collectibles -------------------------------------------------------------------------------

class WorldCollectibleHooks : public PlayerDatabaseFixture
{
protected:
    void SetUp() override
    {
        PlayerDatabaseFixture::SetUp();
        // No promotion: the level's collectible definition is the one the harness serves.
        Dadez::GameSettings::promotionSuffix.clear();
    }

    // Loads a level holding one collectible of the id; true when it loaded as a ghost.
    bool loadsAsGhost(WorldHarness& h, const std::string& id)
    {
        h.map(room(12, 10))
            .object("treasure", {5, 5},
                    {{"Type", "collectible"}, {"Filename", "/Dadez/Objects/collectible.hs"}, {"CollectibleID", id}});
        EXPECT_TRUE(h.load());
        return ghostIn(h.world());
    }

    static bool ghostIn(World& world)
    {
        for (const auto& record : world.mObjects)
        {
            if (const auto* item = dynamic_cast<const Dadez::Collectible*>(record->mObject.get()))
                return item->mIsGhost;
        }
        ADD_FAILURE() << "no collectible in the level";
        return false;
    }
};

TEST_F(WorldCollectibleHooks, ACollectibleInThePlayersCollectionLoadsAsAGhost)
{
    exec("INSERT INTO CollectibleInfo (BaseName, Unlocked) VALUES ('pearl_owned', 1), ('pearl_locked', 0), "
         "('o''shell', 1)");
    struct Case
    {
        const char* id;
        bool ghost;
    };
    for (const Case& c : {Case{"pearl_owned", true}, Case{"pearl_locked", false}, Case{"pearl_unknown", false},
                          Case{"o'shell", true}, Case{"x' OR '1'='1", false}})
    {
        WorldHarness h;
        EXPECT_EQ(loadsAsGhost(h, c.id), c.ghost) << c.id;
    }
}

// A storyline that keeps no collection still remembers the find in the level's row: playing the
// level again shows its collectible as a ghost, and another level's find does not.
TEST_F(WorldCollectibleHooks, TheCollectibleThisLevelGaveLoadsAsAGhostWhenTheLevelIsPlayedAgain)
{
    WorldHarness h;
    ASSERT_FALSE(loadsAsGhost(h, "pearl_found"));
    World& world = h.world();
    const std::string level = world.levelRecordName();
    ASSERT_FALSE(level.empty());
    EXPECT_EQ(level + ".png", world.mImagePath);

    exec("INSERT INTO LevelInfo (Name, Filename, PackName, CollectibleFound) VALUES ('elsewhere', "
         "'/Dadez/Levels/elsewhere', 'LP_WORKSHOP', 'pearl_found')");
    world.loadLevel(world.mImagePath, Orvel::SharedPtr<Orvel::Callback>());
    ASSERT_EQ(world.getLoadState(), World::LS_Loaded);
    EXPECT_FALSE(ghostIn(world)) << "another level's find";

    exec("INSERT INTO LevelInfo (Name, Filename, PackName, CollectibleFound) VALUES ('again', '" + level
         + "', 'LP_WORKSHOP', 'pearl_found')");
    world.loadLevel(world.mImagePath, Orvel::SharedPtr<Orvel::Callback>());
    ASSERT_EQ(world.getLoadState(), World::LS_Loaded);
    EXPECT_TRUE(ghostIn(world));
}

// Digging a buried collectible free collects it once: the world bursts its puffs where it lay and
// the play screen's listener hears its id, place and colour; the item then fades and is removed.
TEST(WorldCollectiblePickup, UncoveringABuriedCollectibleReportsItOnceAndRemovesIt)
{
    std::vector<std::string> rows = room(24, 12);
    for (int row = 3; row <= 7; ++row)
        rows[size_t(row)].replace(4, 5, "ddddd");
    Dadez::GameSettings::promotionSuffix.clear();
    WorldHarness h;
    h.map(rows).object(
        "treasure", {6, 5},
        {{"Type", "collectible"}, {"Filename", "/Dadez/Objects/collectible.hs"}, {"CollectibleID", "pearl"}});
    ASSERT_TRUE(h.load());
    World& world = h.world();
    std::vector<World::CollectiblePickup> pickups;
    struct Listener
    {
        std::vector<World::CollectiblePickup>* heard;
        void onPickup(void* data) { heard->push_back(*static_cast<const World::CollectiblePickup*>(data)); }
    } listener{&pickups};
    world.mCollectibleCallback = Orvel::CreateMemberCallbackPtr(listener, &Listener::onPickup);

    h.step(30);
    EXPECT_TRUE(pickups.empty()) << "still buried";
    // Two strokes from the open side clear the dirt around it; the first stroke only uncovers part.
    h.drag({20, 5}, {9, 5});
    h.step(2);
    EXPECT_TRUE(pickups.empty());
    for (int row = 2; row <= 8; row += 3)
        h.drag({20, row}, {3, row});
    for (int frame = 0; frame < 10 && pickups.empty(); ++frame)
        h.step(1);
    ASSERT_EQ(pickups.size(), 1u);
    EXPECT_EQ(pickups[0].name, "pearl");
    EXPECT_LT((pickups[0].position - h.centreOf({6, 5})).length(), 1e-3f);
    EXPECT_EQ(pickups[0].colour, Orvel::Color::White);
    h.step(3);
    int puffs = 0;
    for (const Orvel::Particle& p : world.mSplashParticles->mParticles)
        puffs += p.alive && p.textureIndex == 36 && (p.position - pickups[0].position).length() < 4.0f ? 1 : 0;
    EXPECT_EQ(puffs, 10) << "the ring of puffs where it lay";
    h.step(90);
    EXPECT_EQ(pickups.size(), 1u);
    EXPECT_EQ(h.findObject("treasure"), nullptr) << "faded out and removed";
}

} // namespace
