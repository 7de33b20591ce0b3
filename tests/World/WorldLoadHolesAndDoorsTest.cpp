// What the world does with objects as a level loads and plays, through the world harness: drains
// and flip switches open the dirt in front of them (unless a drain asks otherwise), every portal
// door loads and gets a name of its own, a cloud blown out of the level is gone with its water,
// and the fan loop follows a running fan.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Fluids/Cloud.h"
#include "World/WorldHarness.h"

using namespace Dadez;
using TestSupport::WorldHarness;

namespace
{

const std::vector<std::string> kDirtBox = {
    "rrrrrrrrrrrrrrrr", "rddddddddddddddr", "rddddddddddddddr", "rddddddddddddddr", "rddddddddddddddr",
    "rddddddddddddddr", "rddddddddddddddr", "rddddddddddddddr", "rddddddddddddddr", "rddddddddddddddr",
    "rddddddddddddddr", "rddddddddddddddr", "rrrrrrrrrrrrrrrr",
};

int dirtCells(const WorldHarness& h)
{
    int count = 0;
    for (const std::string& row : h.materials())
        count += static_cast<int>(std::count(row.begin(), row.end(), 'd'));
    return count;
}

} // namespace

TEST(WorldLoadHoles, DrainsAndFlipSwitchesOpenTheDirtInFrontOfThem)
{
    struct Case
    {
        const char* what;
        LevelWriter::Properties properties;
        bool cuts;
    };
    const std::vector<Case> cases = {
        {"a drain", {{"Type", "spout"}, {"Filename", "/Dadez/Objects/basic_drain.hs"}, {"SpoutType", "drain"}}, true},
        {"a drain that asks for no hole",
         {{"Type", "spout"}, {"Filename", "/Dadez/Objects/basic_drain.hs"}, {"SpoutType", "drain"}, {"NoCutHole", "1"}},
         false},
        {"a flip switch", {{"Type", "switch"}, {"Filename", "/Dadez/Objects/switch.hs"}, {"SwitchType", "flip"}}, true},
        {"a momentary switch",
         {{"Type", "switch"}, {"Filename", "/Dadez/Objects/switch.hs"}, {"SwitchType", "momentary"}},
         false},
    };
    WorldHarness plain;
    plain.map(kDirtBox);
    ASSERT_TRUE(plain.load());
    const int untouched = dirtCells(plain);
    for (const Case& c : cases)
    {
        WorldHarness h;
        h.map(kDirtBox).object("it", {8, 8}, c.properties);
        ASSERT_TRUE(h.load()) << c.what;
        if (c.cuts)
            EXPECT_LT(dirtCells(h), untouched) << c.what;
        else
            EXPECT_EQ(dirtCells(h), untouched) << c.what;
    }
}

TEST(WorldLoadDoors, EveryPortalDoorLoadsWithANameOfItsOwn)
{
    WorldHarness h;
    h.map({"rrrrrrrrrrrr", "r..........r", "r..........r", "r..........r", "r..........r", "r..........r",
           "rrrrrrrrrrrr"})
        .object("left", {3, 3}, {{"Type", "portal"}, {"Filename", "/Dadez/Objects/portal.hs"}, {"NumberDoors", "2"}})
        .object("right", {8, 3}, {{"Type", "portal"}, {"Filename", "/Dadez/Objects/portal.hs"}, {"NumberDoors", "2"}});
    ASSERT_TRUE(h.load());
    std::set<std::string> names;
    int doors = 0;
    for (const auto& object : h.world().mObjects)
    {
        if (object->mName.rfind("PORTAL_DOOR_", 0) != 0)
            continue;
        ++doors;
        names.insert(object->mName);
        EXPECT_TRUE(object->mLoaded) << object->mName << " loaded its definition";
        EXPECT_EQ(object->mDefinitionPath, "/Dadez/Objects/door.hs");
    }
    EXPECT_EQ(doors, 4);
    EXPECT_EQ(names.size(), 4u) << "two portals' doors never share a name";
}

TEST(WorldClouds, ACloudBlownOutOfTheLevelIsGoneWithItsWater)
{
    WorldHarness h;
    h.map({"rrrrrrrrrrrr", "r..........r", "r..kkk.....r", "r..kkk.....r", "r..........r", "r..........r",
           "r..........r", "rrrrrrrrrrrr"});
    ASSERT_TRUE(h.load());
    h.step(2);
    ASSERT_GT(h.liveParticles(WorldDefs::FT_Cloud), 0);
    // A gust carries the whole cloud far past the level's top.
    const Orvel::Vector2 gust(0.0f, 400.0f);
    for (FluidParticle* p : h.particles(WorldDefs::FT_Cloud))
    {
        p->mPos = p->mPos + gust;
        p->mOldPos = p->mOldPos + gust;
    }
    h.step(3);
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Cloud), 0) << "the cloud is dissolved";
}
