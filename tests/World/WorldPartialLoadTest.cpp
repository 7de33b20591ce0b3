// A level whose level file is missing or broken, or one of whose object definitions fails, still
// loads: the level image alone gives a level without objects, regions or level settings (judged by
// the bonus rules, since it has no portal), and a failed object is left out while the rest of the
// level loads and plays. Each is logged once as an error naming the file.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "Utilities/Logger.h"
#include "World/WorldHarness.h"

using namespace Dadez;
using TestSupport::WorldHarness;

namespace
{

const char* const kPortal = "/Dadez/Objects/portal.hs";
const char* const kSpout = "/Dadez/Objects/spout.hs";
const char* const kGone = "/Dadez/Objects/gone.hs";
const char* const kMalformed = "/Dadez/Objects/malformed.hs";

// A rock box with dirt, a pool of water and a cloud, a portal and a spout, a region and settings.
void buildLevel(WorldHarness& h)
{
    std::vector<std::string> rows(12, "r" + std::string(18, '.') + "r");
    rows.front() = rows.back() = std::string(20, 'r');
    rows[2].replace(4, 3, "kkk");
    rows[6].replace(1, 18, std::string(18, 'd'));
    rows[9].replace(3, 6, "wwwwww");
    h.map(rows)
        .object("portal", {15, 9}, {{"Type", "portal"}, {"Filename", kPortal}})
        .object("spout", {10, 2}, {{"Type", "spout"}, {"Filename", kSpout}})
        .region({3, 9}, {8, 9}, {{"FluidType", "water"}, {"InitialVelocity", "2 0"}})
        .property("LevelTag", "good");
}

struct Damage
{
    const char* what;
    const char* logged; // a text of the one logged error line
    bool objectsLeft;   // the level file's other objects are loaded
    std::function<void(WorldHarness&)> apply;
};

const std::vector<Damage>& damages()
{
    static const std::vector<Damage> list = {
        {"level file missing", "not found", false, [](WorldHarness& h) { h.serveFiles(true, false); }},
        {"level file truncated", "malformed", false,
         [](WorldHarness& h)
         {
             const std::string text = LevelWriter::writeLevelFile(
                 {{"portal", {15, 9}, false, {}, {{"Type", "portal"}, {"Filename", kPortal}}}}, {}, {});
             h.rawLevelFile(text.substr(0, text.size() / 2));
         }},
        {"level file of another kind", "Objects", false,
         [](WorldHarness& h) { h.rawLevelFile("<Level><Object/></Level>"); }},
        {"object definition missing", kGone, true,
         [](WorldHarness& h) { h.object("lost", {12, 9}, {{"Type", "door"}, {"Filename", kGone}}, false); }},
        {"object definition malformed", kMalformed, true,
         [](WorldHarness& h)
         {
             h.mFiles.addFile(kMalformed, std::string("<InteractiveObject><Shapes><Shape><Point pos=\"0 0\"/>"));
             h.object("broken", {12, 9}, {{"Type", "switch"}, {"Filename", kMalformed}}, false);
         }},
    };
    return list;
}

int errorLinesHolding(const std::string& log, const std::string& text)
{
    int count = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        count += line.find("ERROR") != std::string::npos && line.find(text) != std::string::npos;
    return count;
}

class PartialLevelLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSeverity = Orvel::Logger::mMinimalSeverityToLog;
        Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_WARN;
    }
    void TearDown() override { Orvel::Logger::mMinimalSeverityToLog = mSeverity; }
    int32_t mSeverity = 0;
};

} // namespace

TEST_F(PartialLevelLoad, WhatCanBeLoadedIsLoadedAndPlays)
{
    for (const Damage& damage : damages())
    {
        WorldHarness good;
        buildLevel(good);
        ASSERT_TRUE(good.load()) << damage.what;
        const std::vector<std::string> goodMaterials = good.materials();
        const int goodWater = good.liveParticles(WorldDefs::FT_Water);

        WorldHarness h;
        buildLevel(h);
        damage.apply(h);
        testing::internal::CaptureStderr();
        const bool loaded = h.load();
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded) << damage.what << "\n" << log;
        World& w = h.world();
        EXPECT_EQ(w.getLoadState(), World::LS_Loaded) << damage.what;
        EXPECT_EQ(h.loadedCalls(), 1) << damage.what;
        EXPECT_FALSE(h.failureReported()) << damage.what;
        EXPECT_TRUE(w.getLoadError().empty()) << damage.what;
        if (damage.objectsLeft)
        {
            EXPECT_GE(errorLinesHolding(log, damage.logged), 1) << damage.what << ": the definition named\n" << log;
        }
        else
        {
            EXPECT_EQ(errorLinesHolding(log, "loads without objects"), 1) << damage.what << "\n" << log;
        }

        // The level image is whole either way: terrain and the image's fluids.
        EXPECT_EQ(h.materials(), goodMaterials) << damage.what;
        EXPECT_EQ(h.liveParticles(WorldDefs::FT_Water), goodWater) << damage.what;
        EXPECT_GT(h.liveParticles(WorldDefs::FT_Cloud), 0) << damage.what;
        if (damage.objectsLeft)
        {
            ASSERT_EQ(w.getSkippedObjects().size(), 1u) << damage.what;
            EXPECT_NE(w.getSkippedObjects()[0].find(damage.logged), std::string::npos) << damage.what;
            EXPECT_TRUE(w.getLevelFileProblem().empty()) << damage.what;
            EXPECT_EQ(w.mObjects.size(), good.world().mObjects.size()) << damage.what << ": only the failed one is out";
            EXPECT_EQ(w.mPortals.size(), 1u) << damage.what;
            EXPECT_EQ(w.mSpouts.size(), 1u) << damage.what;
            EXPECT_EQ(h.state().mGoals.size(), 1u) << damage.what;
            EXPECT_EQ(w.mRegions.size(), 1u) << damage.what;
            EXPECT_EQ(w.getWorldlocationTag(), "good") << damage.what;
            EXPECT_EQ(h.findObject("lost"), nullptr);
            EXPECT_EQ(h.findObject("broken"), nullptr);
        }
        else
        {
            EXPECT_NE(w.getLevelFileProblem().find(damage.logged), std::string::npos) << damage.what;
            EXPECT_TRUE(w.mObjects.empty()) << damage.what;
            EXPECT_TRUE(w.mRegions.empty()) << damage.what;
            EXPECT_TRUE(w.mLevelProperties.empty()) << damage.what;
            EXPECT_TRUE(h.state().mGoals.empty()) << damage.what;
            EXPECT_EQ(h.state().mPreset, GameState::SP_Bonus) << damage.what << ": no portal, the bonus rules";
            EXPECT_EQ(w.getPortalPosition(), Orvel::Vector2(-1.0f, -1.0f)) << damage.what;
        }

        // It plays: the water falls onto the dirt and a finger cuts.
        const FluidParticle* drop = h.particles(WorldDefs::FT_Water).front();
        const float before = drop->mPos.y;
        h.step(30);
        EXPECT_EQ(w.getLoadState(), World::LS_Loaded) << damage.what;
        EXPECT_LT(drop->mPos.y, before) << damage.what;
        h.drag({2, 6}, {8, 6});
        h.step(2);
        EXPECT_EQ(h.material(5, 6), WorldDefs::MT_Empty) << damage.what;
    }
}
