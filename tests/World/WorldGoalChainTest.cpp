// The goal chain level of the content tree, loaded through the level world: the player cuts the
// dirt under the spout, the poured water falls through the solver into the drain, the drain hands
// it to the converter and the converter fills the portal's door.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Objects/Generator.h"
#include "World/WorldHarness.h"

using namespace Dadez;
using TestSupport::WorldHarness;

namespace
{

const std::string kContent = std::string(DADEZ_BUILD_DIR) + "/Content";

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(WorldGoalChain, ThePouredWaterFillsThePortal)
{
    const std::string image = readText(kContent + "/Dadez/Levels/goal_chain.png");
    if (image.empty())
        GTEST_SKIP() << "build the dadez_content target first";
    WorldHarness h;
    h.rawImage(std::vector<uint8_t>(image.begin(), image.end()))
        .rawLevelFile(readText(kContent + "/Dadez/Levels/goal_chain.xml"));
    for (const char* folder : {"/Dadez/Objects", "/Dadez/Sprites"})
    {
        for (const auto& entry : std::filesystem::directory_iterator(kContent + folder))
            h.mFiles.addFile(std::string(folder) + "/" + entry.path().filename().string(), readText(entry.path()));
    }
    ASSERT_TRUE(h.load());
    WorldObject* portal = h.findObject("goal");
    ASSERT_NE(portal, nullptr);
    ASSERT_NE(h.findObject("PORTAL_DOOR_0"), nullptr);
    ASSERT_NE(h.findObject("converter"), nullptr);

    // The dirt under the spout holds the water back until the player cuts it.
    h.step(60);
    EXPECT_FALSE(portal->mComplete);
    for (int row = 6; row <= 7; ++row)
        h.drag({3, row}, {8, row});
    int frames = 0;
    for (; frames < 3600 && !portal->mComplete; ++frames)
        h.step(1);
    EXPECT_TRUE(portal->mComplete) << "after " << frames << " frames";
    EXPECT_FALSE(dynamic_cast<Generator&>(*h.findObject("converter")->mObject).isBroken());
    EXPECT_TRUE(h.state().isGameWon());
}

// A portal accepts the fluids of the converters that feed its door: a level whose goal is steam is
// judged by steam, not by the water a portal defaults to (it used to be lost at once: no water).
TEST(WorldGoalChain, APortalTakesItsGoalFluidFromItsDoorsConverter)
{
    struct Case
    {
        const char* fluid;
        int fluidType;
    };
    for (const Case& c : {Case{"water", WorldDefs::FT_Water}, Case{"steam", WorldDefs::FT_Steam}})
    {
        WorldHarness h;
        h.map({"rrrrrrrrrrrr", "r..........r", "r..........r", "r..........r", "r..........r", "rrrrrrrrrrrr"})
            .object("spout", {2, 2},
                    {{"Type", "spout"},
                     {"Filename", "/Dadez/Objects/spout.hs"},
                     {"FluidType", c.fluid},
                     {"NumberParticles", "5"},
                     {"Angle", "90"}})
            .object("drain", {9, 1},
                    {{"Type", "spout"},
                     {"Filename", "/Dadez/Objects/connected_drain.hs"},
                     {"SpoutType", "connecteddrain"},
                     {"ConnectedGenerator0", "converter"},
                     {"AllowedFluids", c.fluid}})
            .object("converter", {6, 4},
                    {{"Type", "generator"},
                     {"Filename", "/Dadez/Objects/converter.hs"},
                     {"ConnectedDoor0", "PORTAL_DOOR_0"},
                     {"AllowedFluids", c.fluid}})
            .object("portal", {9, 4}, {{"Type", "portal"}, {"Filename", "/Dadez/Objects/portal.hs"}});
        ASSERT_TRUE(h.load()) << c.fluid;
        ASSERT_NE(h.findObject("PORTAL_DOOR_0"), nullptr) << c.fluid;
        EXPECT_EQ(h.findObject("portal")->mAcceptableFluids, std::set<int>{c.fluidType}) << c.fluid;
        EXPECT_EQ(h.state().mAcceptedFluids, std::set<int>{c.fluidType}) << c.fluid;
        h.step(60);
        EXPECT_FALSE(h.state().isGameOver()) << c.fluid << ": loss reason " << h.state().mLossReason;
    }
}

} // namespace
