// A level that cannot be loaded, loaded into a world that held a good level: every kind of bad level
// image ends the load with one logged failure and an empty world (nothing of either level left), the
// empty world takes frames and touches without effect, and the next good level loads in full. (A bad
// level file or object definition leaves the rest of the level loaded: WorldPartialLoadTest.cpp.)
#include <gtest/gtest.h>

#include <functional>

#include <GLES/gl.h>

#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/ProgrammaticTexture2D.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "World/WorldHarness.h"
#include "support/FrameCapture.h"
#include "support/GLTestContext.h"

using namespace Dadez;
using TestSupport::WorldHarness;

namespace
{

const char* const kPortal = "/Dadez/Objects/portal.hs";
const char* const kSpout = "/Dadez/Objects/spout.hs";
const char* const kStar = "/Dadez/Objects/star.hs";

// A rock box with dirt, a pool of water and a cloud.
std::vector<std::string> goodRows()
{
    // Twelve rows of twenty cells: a wall, eighteen open cells and a wall. Replacements must keep
    // that width, as the dirt does by filling columns 1 to 18 of row 6 from wall to wall.
    std::vector<std::string> rows(12, "r" + std::string(18, '.') + "r");
    rows.front() = rows.back() = std::string(20, 'r');
    rows[2].replace(4, 3, "ccc");
    rows[6].replace(1, 18, std::string(18, 'd'));
    rows[9].replace(3, 6, "wwwwww");
    return rows;
}

// The rock box with a portal, a spout and a star, a region and level-wide settings.
void buildGoodLevel(WorldHarness& h)
{
    // The tests count on these amounts: the single portal gives the one goal and the single region
    // the one entry they expect. The region spans columns 3 to 8 of row 9, exactly the six 'w'
    // cells of the map. The calls append to the harness, so its level file must be cleared before
    // building again.
    h.map(goodRows())
        .object("portal", {15, 9}, {{"Type", "portal"}, {"Filename", kPortal}})
        .object("spout", {10, 2}, {{"Type", "spout"}, {"Filename", kSpout}})
        .object("star", {5, 4}, {{"Type", "star"}, {"Filename", kStar}})
        .region({3, 9}, {8, 9}, {{"FluidType", "water"}, {"InitialVelocity", "2 0"}})
        .property("RandomSeed", "7")
        .property("LevelTag", "good");
}

// Encodes the good map apart from any harness, so that a test can damage real image bytes.
std::vector<uint8_t> goodImage()
{
    std::vector<uint8_t> png;
    std::string error;
    EXPECT_TRUE(LevelWriter::writeImage(goodRows(), png, error)) << error;
    return png;
}

// One way to spoil a level. breakLevel changes only what the harness serves at its next load; a
// world already loaded is not touched until then.
struct BadInput
{
    const char* what;
    // Looked for, with its exact case, in both the world's load error and the logged line, so
    // rewording a message can fail these tests.
    const char* reasonWord; // a word of the logged reason
    std::function<void(WorldHarness&)> breakLevel;
};

const std::vector<BadInput>& badInputs()
{
    static const std::vector<BadInput> inputs = {
        {"level image missing", "image", [](WorldHarness& h) { h.serveFiles(false, true); }},
        {"level image truncated", "decode",
         [](WorldHarness& h)
         {
             // The first half still holds the PNG signature, which is the first eight bytes, so
             // the data passes for a PNG and has to fail later, in decoding. The 64 'x' bytes of
             // the next case have no signature and must give a different reason.
             const std::vector<uint8_t> png = goodImage();
             h.rawImage(std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2)));
         }},
        {"level image not an image", "PNG", [](WorldHarness& h) { h.rawImage(std::vector<uint8_t>(64, 'x')); }},
    };
    return inputs;
}

// Nothing of any level: no grids, simulations, objects, particles, goals or settings.
void expectEmpty(WorldHarness& h, const char* what)
{
    // All checks are EXPECT, so one run lists everything a failed load left behind and not just
    // the first remnant. The harness must have a world, but that world's grids and simulations are
    // expected to be null, so only members that do without them may be asked here.
    World& w = h.world();
    EXPECT_EQ(w.getLoadState(), World::LS_Failed) << what;
    EXPECT_EQ(w.mGrid, nullptr) << what;
    EXPECT_EQ(w.mGameGrid, nullptr) << what;
    EXPECT_EQ(w.mMaterialGrid, nullptr) << what;
    EXPECT_EQ(w.mCloudGrid, nullptr) << what;
    EXPECT_EQ(w.mVisBlockDirty, nullptr) << what;
    EXPECT_EQ(w.mFluidSimulation, nullptr) << what;
    EXPECT_EQ(w.mWindSimulation, nullptr) << what;
    EXPECT_EQ(w.mObjectWorld, nullptr) << what;
    for (int fluid = 0; fluid < WorldDefs::FT_Count; ++fluid)
        EXPECT_EQ(w.liveParticleCount(fluid), 0) << what;
    EXPECT_TRUE(w.mObjects.empty()) << what;
    EXPECT_TRUE(w.mSpouts.empty() && w.mPortals.empty() && w.mStarSeeds.empty() && w.mSwitches.empty()) << what;
    EXPECT_TRUE(h.state().mGoals.empty()) << what;
    EXPECT_TRUE(h.state().mSecondaryGoals.empty()) << what;
    EXPECT_TRUE(w.mRegions.empty()) << what;
    EXPECT_TRUE(w.mLevelProperties.empty()) << what;
    EXPECT_EQ(w.getWorldlocationTag(), "") << what;
    // The position reported when the world has no portal.
    EXPECT_EQ(w.getPortalPosition(), Orvel::Vector2(-1.0f, -1.0f)) << what;
    EXPECT_TRUE(w.mDigParticleCells.empty() && w.mAlgaeDots.empty()) << what;
    EXPECT_FALSE(w.mLevelHasDirt) << what;
}

// The error lines of a stretch of log that name the level.
std::vector<std::string> errorLinesNaming(const std::string& log, const std::string& level)
{
    // Cuts the log at line ends and keeps a line only if it holds both "ERROR" and the level's
    // name.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < log.size())
    {
        size_t end = log.find('\n', start);
        // A last line without a line end is still taken. For "a\nb" the first line ends at 1 and
        // the second starts at 2; with no further line end it stops at 3, start becomes 4 and the
        // loop is done.
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(start, end - start);
        if (line.find("ERROR") != std::string::npos && line.find(level) != std::string::npos)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The log threshold is shared by the whole process. It is set to warnings so that the error line
// reaches the captured output whatever threshold was in force, and the old value is put back for
// the tests that follow.
class FailedLevelLoad : public ::testing::Test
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

TEST_F(FailedLevelLoad, EveryBadInputLeavesAnEmptyWorldAndTheNextGoodLevelLoads)
{
    for (const BadInput& bad : badInputs())
    {
        WorldHarness h;
        buildGoodLevel(h);
        ASSERT_TRUE(h.load()) << bad.what;
        ASSERT_GT(h.liveParticles(WorldDefs::FT_Water), 0) << bad.what;
        ASSERT_EQ(h.state().mGoals.size(), 1u) << bad.what;
        // Taken before any frame is stepped, so that the later good load can be compared with the
        // same untouched moment.
        const std::vector<std::string> goodMaterials = h.materials();
        const size_t goodObjects = h.world().mObjects.size();
        const int goodWater = h.liveParticles(WorldDefs::FT_Water);

        bad.breakLevel(h);
        // Only the failing reload is captured, which keeps the messages of the good loads out of
        // the count. The check inside is an EXPECT because leaving the test here would skip the
        // call that ends the capture.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(h.reload()) << bad.what;
        const std::string log = testing::internal::GetCapturedStderr();

        // One call from the good load and one from the failed one.
        EXPECT_EQ(h.loadedCalls(), 2) << bad.what << ": the loaded callback runs once per load";
        EXPECT_TRUE(h.failureReported()) << bad.what;
        EXPECT_NE(h.world().getLoadError().find(bad.reasonWord), std::string::npos)
            << bad.what << ": " << h.world().getLoadError();
        const std::vector<std::string> lines = errorLinesNaming(log, h.levelPath());
        // An ASSERT, as the next line reads the first element.
        ASSERT_EQ(lines.size(), 1u) << bad.what << ": logged once, naming the level\n" << log;
        EXPECT_NE(lines[0].find(bad.reasonWord), std::string::npos) << bad.what << ": " << lines[0];
        expectEmpty(h, bad.what);

        // The empty world takes frames and touches as a world with nothing in it.
        h.world().handleTouchDown(1, Orvel::Vector2(0.0f, 0.0f));
        h.world().handleTouchMoved(1, Orvel::Vector2(2.0f, 1.0f), Orvel::Vector2(0.0f, 0.0f));
        h.world().handleTouchUp(1, Orvel::Vector2(2.0f, 1.0f));
        h.step(3);
        // Called directly because it works on the grid, which is null in this world. The second
        // expectEmpty then shows that neither this nor the frames and touches created anything.
        h.world().rebuildPolygonsForGrid();
        expectEmpty(h, bad.what);

        // The good level again, into the same world: complete, with nothing of the failure.
        h.serveFiles(true, true).rawImage({}).clearLevelFile();
        // Works only after the clearing above: the harness still held the first portal and region,
        // and a second set would break the counts of one below. The emptied raw image makes the
        // map the source again.
        buildGoodLevel(h);
        ASSERT_TRUE(h.reload()) << bad.what;
        // A good load must also wipe the reason left by the failed one.
        EXPECT_TRUE(h.world().getLoadError().empty()) << bad.what;
        EXPECT_EQ(h.world().mObjects.size(), goodObjects) << bad.what;
        EXPECT_EQ(h.state().mGoals.size(), 1u) << bad.what;
        EXPECT_EQ(h.world().mRegions.size(), 1u) << bad.what;
        EXPECT_EQ(h.world().getWorldlocationTag(), "good") << bad.what;
        // Water and materials are compared before the steps below, since stepping may move the
        // fluid.
        EXPECT_EQ(h.liveParticles(WorldDefs::FT_Water), goodWater) << bad.what;
        EXPECT_EQ(h.materials(), goodMaterials) << bad.what;
        h.step(5);
        EXPECT_EQ(h.world().getLoadState(), World::LS_Loaded) << bad.what;
    }
}

// Here the world never held a level, so the empty state cannot come from clearing a good one: what
// the constructor set up and what the failed load had begun must together pass the same checks.
TEST_F(FailedLevelLoad, AFreshWorldThatFailsIsEmptyToo)
{
    for (const BadInput& bad : badInputs())
    {
        WorldHarness h;
        buildGoodLevel(h);
        // Broken before the first load, so a single callback is expected, and it must report the
        // failure.
        bad.breakLevel(h);
        EXPECT_FALSE(h.load()) << bad.what;
        EXPECT_EQ(h.loadedCalls(), 1) << bad.what;
        EXPECT_TRUE(h.failureReported()) << bad.what;
        expectEmpty(h, bad.what);
        h.step(2);
    }
}

// Drawn: a failed load shows nothing (no terrain or fluid of the level before, no GL error) and the
// next good level draws exactly as it did the first time.
TEST(FailedLevelLoadDrawing, NothingIsDrawnAndTheNextLevelDrawsAsBefore)
{
    // Declared first so that it is destroyed last: the batch, the worlds and their textures need a
    // live context until they are gone.
    TestSupport::GLTestContext context(160, 128);
    ASSERT_TRUE(context.isValid()) << context.error();
    // GL names and state belong to one context, so what was remembered from an earlier test's
    // context must not be used in this one.
    Orvel::GraphicsGL::resetState();
    Orvel::TextureManager::getManager()->resetForNewContext();
    Orvel::PlatformManager* platform = Orvel::PlatformManager::getInstancePtr();
    const auto savedTextureSize = platform->mMaxTextureSize;
    const auto savedMemoryClass = platform->mMemoryClass;
    platform->mMaxTextureSize = Orvel::PlatformManager::TS_4096;
    platform->mMemoryClass = 1024;
    Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(160.0f, 128.0f);
    Orvel::GraphicsGL::setViewport(0, 0, 160, 128);
    Orvel::SpriteBatch batch;
    const Orvel::Vector2 camera(0.0f, 0.0f);
    // The view has the size of the level: 20 cells of 0.8 make 16 across and 16 cells make 12.8
    // down. On 160 by 128 pixels that is ten pixels per unit both ways.
    const Orvel::Vector2 view(16.0f, 12.8f);
    // Draws one frame on opaque black and reads it back. Black is what the tests take for nothing
    // drawn, so the clear must come first, and the flush must come before the read or batched
    // sprites would be missing from the capture.
    auto draw = [&](World& world)
    {
        Orvel::SpriteBatch::setCameraProjectionMatrix(camera, view);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        batch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        world.draw(&batch, camera, camera, view, 7);
        batch.flush();
        EXPECT_EQ(Orvel::GraphicsGL::checkForError(), 0u);
        return TestSupport::FrameCapture::read();
    };
    {
        // The inner scope ends the harness and the dirt texture before the texture manager is
        // reset below.
        WorldHarness h;
        std::vector<std::string> rows(16, "r" + std::string(18, '.') + "r");
        rows.front() = rows.back() = std::string(20, 'r');
        rows[8].replace(1, 18, std::string(18, 'd'));
        h.map(rows);
        ASSERT_TRUE(h.load());
        auto dirt = Orvel::createProgrammaticSolidColorTexture2D("failed_load_dirt", 4, 4,
                                                                 Orvel::Color(150, 90, 40, 255), Orvel::TIMC_R8G8B8A8);
        // Gives the terrain one plain colour for fills and outlines alike, so that it can be
        // counted by colour. The polygons are rebuilt after the textures are set. It runs after
        // both good loads, so that the two frames are drawn from the same setup.
        auto dress = [&](World& world)
        {
            world.mFillTextures = {dirt, dirt, dirt};
            world.mDirtOutlineTexture = world.mRockOutlineTexture = world.mIceOutlineTexture = dirt;
            world.rebuildPolygonsForGrid();
        };
        dress(h.world());
        const TestSupport::FrameCapture good = draw(h.world());
        // Without this the black frame expected after the failure would prove nothing, as a scene
        // that never draws would pass too.
        ASSERT_FALSE(good.isUniform(Dadez::Rgba8{0, 0, 0, 255}, 2)) << "the good level draws its terrain";

        h.serveFiles(false, true);
        EXPECT_FALSE(h.reload());
        // The world is drawn just as the failure left it, without being dressed again.
        EXPECT_TRUE(draw(h.world()).isUniform(Dadez::Rgba8{0, 0, 0, 255}, 2)) << "nothing of any level";

        // Serving the image again is enough here: the harness still holds the map, and this level
        // has no objects or regions that could double.
        h.serveFiles(true, true);
        ASSERT_TRUE(h.reload());
        dress(h.world());
        const TestSupport::FrameCapture again = draw(h.world());
        // Compares how many pixels have the dirt colour in the two frames, not the frames pixel by
        // pixel.
        EXPECT_EQ(again.countPixels(Dadez::Rgba8{150, 90, 40, 255}, 8),
                  good.countPixels(Dadez::Rgba8{150, 90, 40, 255}, 8));
    }
    Orvel::TextureManager::getManager()->resetForNewContext();
    platform->mMaxTextureSize = savedTextureSize;
    platform->mMemoryClass = savedMemoryClass;
}
