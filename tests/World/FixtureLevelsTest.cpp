// Every fixture level loads and runs a thousand steps with its particles inside the game bounds,
// touched now and then; the content tree's own test level loads through the same path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ContentMount.h"
#include "World/FixtureLevels.h"

using namespace Dadez;
using TestSupport::WorldHarness;

namespace
{

// The built content tree, mounted once for the whole program as every content test mounts it. It
// stays mounted: unmounting it would take it away from the fixtures that mounted it earlier.
bool contentMounted(const std::string& content)
{
    static const bool mounted = Dadez::mountContentTree(content);
    return mounted;
}

TEST(FixtureLevels, LoadAndRunAThousandStepsInsideTheGameBounds)
{
    for (const TestSupport::FixtureLevel& level : TestSupport::fixtureLevels())
    {
        WorldHarness h;
        h.map(level.rows);
        level.addObjects(h);
        ASSERT_TRUE(h.load()) << level.name;
        EXPECT_EQ(h.loadedCalls(), 1) << level.name;
        const Orvel::AABB bounds = h.world().mGameBounds;
        const int columns = h.world().mGrid->mColumns;
        for (int frame = 0; frame < 1000; ++frame)
        {
            if (frame % 250 == 100)
                h.drag({1, frame % 7 + 4}, {columns - 2, frame % 5 + 6});
            h.step(1);
            for (FluidParticle* p : h.particles())
            {
                ASSERT_TRUE(bounds.contains(p->mPos))
                    << level.name << " frame " << frame << " at " << p->mPos.x << "," << p->mPos.y;
            }
        }
        EXPECT_FALSE(h.state().isGameOver() && h.state().mLossReason == GameState::LR_Requirement) << level.name;
    }
}

TEST(FixtureLevels, ContentTestLevelLoadsFromTheBuiltTree)
{
    const std::string content = std::string(DADEZ_BUILD_DIR) + "/Content";
    if (!std::filesystem::exists(content + "/Dadez/Levels/test.png"))
        GTEST_SKIP() << "no content tree";
    ASSERT_TRUE(contentMounted(content));
    struct Loaded
    {
        int calls = 0;
        void onLoaded(void*) { ++calls; }
    } loaded;
    World world(WorldHarness::CELL_SIZE, 90);
    world.loadLevel("/Dadez/Levels/test.png", Orvel::CreateMemberCallbackPtr(loaded, &Loaded::onLoaded));
    ASSERT_EQ(world.getLoadState(), World::LS_Loaded) << world.getLoadError();
    EXPECT_EQ(loaded.calls, 1);
    EXPECT_EQ(world.mGrid->mColumns, 30);
    EXPECT_EQ(world.mGrid->mRows, 20);
    EXPECT_EQ(world.getWorldlocationTag(), "tutorial");
    EXPECT_EQ(world.mRandomSeed, 42);
    EXPECT_TRUE(world.mRockFloor);
    EXPECT_TRUE(world.mLevelHasDirt);
    EXPECT_GT(world.liveParticleCount(WorldDefs::FT_Water), 0);
    // The level is won only by the water the player brings to the portal.
    for (int step = 0; step < 120; ++step)
    {
        world.preUpdate(1.0f / 60.0f);
        world.update(1.0f / 60.0f);
        world.postUpdate(1.0f / 60.0f);
    }
    ASSERT_NE(world.mGameState, nullptr);
    EXPECT_FALSE(world.mGameState->isGameWon());
    EXPECT_FALSE(world.mGameState->isGameOver()) << "loss reason " << world.mGameState->mLossReason;
    EXPECT_FALSE(world.mPortals.empty());
}

// The content levels in name order, so that every shard takes the same ones on every run.
std::vector<std::string> contentLevelNames(const std::string& content)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(content + "/Dadez/Levels"))
    {
        if (entry.path().extension() == ".png")
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every content level runs a thousand steps; the levels are dealt into shards that ctest runs side
// by side, since one test running them all in turn took most of its time limit on a loaded machine.
constexpr int kContentLevelShards = 8;

class ContentLevelShard : public ::testing::TestWithParam<int>
{
};

TEST_P(ContentLevelShard, RunsAThousandStepsInsideTheGameBounds)
{
    const std::string content = std::string(DADEZ_BUILD_DIR) + "/Content";
    if (!std::filesystem::exists(content + "/Dadez/Levels"))
        GTEST_SKIP() << "no content tree";
    ASSERT_TRUE(contentMounted(content));
    const std::vector<std::string> names = contentLevelNames(content);
    ASSERT_GE(names.size(), static_cast<size_t>(kContentLevelShards));
    for (size_t index = static_cast<size_t>(GetParam()); index < names.size(); index += kContentLevelShards)
    {
        const std::string path = "/Dadez/Levels/" + names[index];
        World world(WorldHarness::CELL_SIZE, 90);
        world.loadLevel(path, Orvel::SharedPtr<Orvel::Callback>());
        ASSERT_EQ(world.getLoadState(), World::LS_Loaded) << path << ": " << world.getLoadError();
        for (int frame = 0; frame < 1000; ++frame)
        {
            world.preUpdate(WorldHarness::STEP);
            world.update(WorldHarness::STEP);
            world.postUpdate(WorldHarness::STEP);
        }
        for (int fluid = 0; fluid < WorldDefs::FT_Count; ++fluid)
        {
            for (const FluidParticle& p : world.mFluidSimulation->getParticlesForFluid(fluid).mParticles)
            {
                EXPECT_TRUE(!p.mAlive || world.mGameBounds.contains(p.mPos))
                    << path << " fluid " << fluid << " at " << p.mPos.x << "," << p.mPos.y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ContentLevels, ContentLevelShard, ::testing::Range(0, kContentLevelShards));

} // namespace
