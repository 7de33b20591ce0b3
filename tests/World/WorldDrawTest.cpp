// World drawing, headless: a fixture level drawn with solid-colour material and outline textures,
// checked by its pixels (terrain, outlines, fluid, empty space), the rock mask drawn only when
// dirty, a frame before and after a cut differing only around the cut, and a pressed switch's pulse
// ring drawn from the effect textures.
#include "Graphics/GraphicsTestSupport.h"

#include <algorithm>

#include "Graphics/Textures/ProgrammaticTexture2D.h"
#include "World/WorldHarness.h"

namespace
{

using Dadez::GridCell;
using Dadez::Rgba8;
using Dadez::World;
using TestSupport::WorldHarness;

// 20 x 16 cells of 0.8: 16 x 12.8 units seen at 10 pixels a unit.
constexpr int kColumns = 20;
constexpr int kRows = 16;
constexpr int kPixelWidth = 160;
constexpr int kPixelHeight = 128;
constexpr float kPixelsPerUnit = 10.0f;

const Rgba8 kDirt{150, 90, 40, 255};
const Rgba8 kRock{100, 100, 110, 255};
const Rgba8 kIce{170, 220, 250, 255};
const Rgba8 kDirtOutline{60, 200, 60, 255};
const Rgba8 kRockOutline{220, 60, 200, 255};
const Rgba8 kIceOutline{250, 250, 40, 255};
const Rgba8 kClear{0, 0, 0, 255};

std::vector<std::string> fixtureRows(bool water)
{
    std::vector<std::string> rows(size_t(kRows), std::string(size_t(kColumns), '.'));
    for (int r = 4; r < kRows; ++r)
    {
        for (int c = 0; c < kColumns; ++c)
        {
            char& cell = rows[size_t(r)][size_t(c)];
            if (c <= 8)
                cell = 'd';
            else if (c >= 11 && c <= 14)
                cell = 'i';
            else if (c >= 15)
                cell = 'r';
        }
    }
    if (water)
        for (int r = 0; r < 3; ++r)
            for (int c = 2; c < 6; ++c)
                rows[size_t(r)][size_t(c)] = 'w';
    return rows;
}

Orvel::SharedPtr<Orvel::Texture> solid(const char* name, Rgba8 colour)
{
    return Orvel::createProgrammaticSolidColorTexture2D(
        name, 4, 4, Orvel::Color(colour.r, colour.g, colour.b, colour.a), Orvel::TIMC_R8G8B8A8);
}

class WorldDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mContext = std::make_unique<TestSupport::GLTestContext>(kPixelWidth, kPixelHeight);
        ASSERT_TRUE(mContext->isValid()) << mContext->error();
        Orvel::GraphicsGL::resetState();
        Orvel::TextureManager::getManager()->resetForNewContext();
        GraphicsTest::useTablet();
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(float(kPixelWidth), float(kPixelHeight));
        Orvel::GraphicsGL::setViewport(0, 0, kPixelWidth, kPixelHeight);
        Orvel::PlatformManager::getInstancePtr()->mMemoryClass = 1024;
    }

    void TearDown() override
    {
        Orvel::PlatformManager::getInstancePtr()->mMemoryClass = mSavedMemoryClass;
        mHarness.reset();
        Orvel::TextureManager::getManager()->resetForNewContext();
        mContext.reset();
    }

    World& load(bool water)
    {
        // The fluid and the effects draw from rand(): the picture must not depend on earlier tests.
        std::srand(7);
        mHarness = std::make_unique<WorldHarness>();
        mHarness->map(fixtureRows(water));
        EXPECT_TRUE(mHarness->load());
        World& world = mHarness->world();
        world.mFillTextures = {solid("dirt", kDirt), solid("rock", kRock), solid("ice", kIce)};
        world.mDirtOutlineTexture = solid("dirt_outline", kDirtOutline);
        world.mRockOutlineTexture = solid("rock_outline", kRockOutline);
        world.mIceOutlineTexture = solid("ice_outline", kIceOutline);
        // Material coordinates depend on the fill textures' extents: mesh again with them.
        world.rebuildPolygonsForGrid();
        return world;
    }

    TestSupport::FrameCapture drawFrame(World& world, int flags)
    {
        Orvel::SpriteBatch::setCameraProjectionMatrix(mCamera, mView);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        mBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        world.draw(&mBatch, mCamera, mCamera, mView, flags);
        mBatch.flush();
        EXPECT_EQ(Orvel::GraphicsGL::checkForError(), 0u);
        return TestSupport::FrameCapture::read();
    }

    // Pixel at a world position.
    static Rgba8 at(const TestSupport::FrameCapture& frame, float x, float y)
    {
        const int column = int((x + 8.0f) * kPixelsPerUnit);
        const int row = int((6.4f - y) * kPixelsPerUnit);
        return frame.pixel(column, row);
    }

    // World position of a point inside a cell: (fx, fy) in 0..1 from its top-left corner.
    Orvel::Vector2 inCell(int column, int row, float fx = 0.5f, float fy = 0.5f) const
    {
        return {-8.0f + (float(column) + fx) * 0.8f, 6.4f - (float(row) + fy) * 0.8f};
    }

    std::unique_ptr<TestSupport::GLTestContext> mContext;
    std::unique_ptr<WorldHarness> mHarness;
    Orvel::SpriteBatch mBatch;
    const Orvel::Vector2 mCamera{0.0f, 0.0f};
    const Orvel::Vector2 mView{16.0f, 12.8f};
    int mSavedMemoryClass = Orvel::PlatformManager::getInstancePtr()->mMemoryClass;
};

TEST_F(WorldDrawTest, TerrainOutlinesAndFluidShowTheirColoursWhereTheyLie)
{
    World& world = load(true);
    const TestSupport::FrameCapture frame = drawFrame(world, 7);
    frame.saveForInspection("world_draw_fixture");
    auto near = [](Rgba8 a, Rgba8 b) { return TestSupport::colourNear(a, b, 12); };
    auto p = [&](int column, int row, float fx = 0.5f, float fy = 0.5f)
    {
        const Orvel::Vector2 w = inCell(column, row, fx, fy);
        return at(frame, w.x, w.y);
    };
    EXPECT_TRUE(near(p(3, 10), kDirt)) << "dirt far from rock shows its plain texture";
    EXPECT_TRUE(near(p(12, 10), kIce)) << "ice";
    EXPECT_TRUE(near(p(18, 12), kRock)) << "rock inside";
    EXPECT_TRUE(near(p(4, 3, 0.5f, 0.75f), kDirtOutline)) << "dirt's outline just above its surface";
    EXPECT_TRUE(near(p(17, 3, 0.5f, 0.75f), kRockOutline)) << "rock's outline just above its surface";
    EXPECT_TRUE(near(p(12, 3, 0.5f, 0.75f), kIceOutline)) << "ice's outline just above its surface";
    EXPECT_EQ(p(9, 10, 0.95f), kClear) << "the empty gap between the dirt's and the ice's outlines";
    EXPECT_EQ(p(15, 1), kClear) << "the empty sky";
    const Orvel::Vector2 drop = mHarness->particles(Dadez::WorldDefs::FT_Water).front()->mPos;
    const Rgba8 water = at(frame, drop.x, drop.y);
    EXPECT_GT(int(water.b), int(water.r) + 60) << "a water particle";
    EXPECT_TRUE(world.mDirtDrawn);
    EXPECT_EQ(world.mRockMaskRedraws, 1);
}

namespace
{
// The crumbs a cut throws live at most a second: they are aged out (the rest of the level stands
// still) so that the frame shows the terrain alone.
void letCutDebrisFade(World& world)
{
    for (int i = 0; i < 70 && world.mSplashParticles; ++i)
        world.mSplashParticles->updateParticles(1.0f / 60.0f);
}
} // namespace

TEST_F(WorldDrawTest, RockMaskIsDrawnOnceAndAgainOnlyWhenRockChanges)
{
    World& world = load(false);
    drawFrame(world, 1);
    drawFrame(world, 1);
    EXPECT_EQ(world.mRockMaskRedraws, 1);
    // Cutting dirt remeshes its blocks but leaves the rock's meshes, so the mask stays.
    mHarness->drag(GridCell(2, 9), GridCell(4, 9));
    mHarness->step(1);
    ASSERT_EQ(mHarness->material(3, 9), Dadez::WorldDefs::MT_Empty);
    letCutDebrisFade(world);
    drawFrame(world, 1);
    EXPECT_EQ(world.mRockMaskRedraws, 1);
    // A context rebuild makes everything again, the mask included.
    world.recreateGraphicsContext();
    const TestSupport::FrameCapture frame = drawFrame(world, 1);
    EXPECT_EQ(world.mRockMaskRedraws, 2);
    EXPECT_TRUE(TestSupport::colourNear(at(frame, inCell(3, 15).x, inCell(3, 15).y), kDirt, 12))
        << "drawn again from new buffers";
    EXPECT_EQ(at(frame, inCell(3, 9).x, inCell(3, 9).y), kClear) << "with the cut";
}

TEST_F(WorldDrawTest, AFrameAfterACutDiffersOnlyAroundTheCut)
{
    World& world = load(false);
    const TestSupport::FrameCapture before = drawFrame(world, 5);
    const GridCell from(2, 8);
    const GridCell to(5, 8);
    mHarness->drag(from, to);
    mHarness->step(1);
    ASSERT_EQ(mHarness->material(3, 8), Dadez::WorldDefs::MT_Empty);
    letCutDebrisFade(world);
    const TestSupport::FrameCapture after = drawFrame(world, 5);
    after.saveForInspection("world_draw_after_cut");
    EXPECT_EQ(at(after, inCell(3, 8).x, inCell(3, 8).y), kClear) << "the cut shows the empty space";
    // Every changed pixel lies within the cut's reach: the finger's radius of 3 units (under four
    // cells) either side of the stroke, the thin remains the cell pass clears, and the outline
    // ribbon along the new surface; the ice and rock beyond column 10 stay as they were.
    const Orvel::Vector2 lo = inCell(0, kRows - 1, 0.0f, 1.0f);
    const Orvel::Vector2 hi = inCell(to.column + 4, 0, 1.0f, 0.0f);
    int changed = 0;
    int outside = 0;
    for (int row = 0; row < kPixelHeight; ++row)
    {
        for (int column = 0; column < kPixelWidth; ++column)
        {
            if (TestSupport::colourNear(before.pixel(column, row), after.pixel(column, row), 8))
                continue;
            ++changed;
            const float x = float(column) / kPixelsPerUnit - 8.0f;
            const float y = 6.4f - float(row) / kPixelsPerUnit;
            outside += x < lo.x || x > hi.x || y < lo.y || y > hi.y;
        }
    }
    EXPECT_GT(changed, 100);
    EXPECT_EQ(outside, 0);
    // The far side of the level is untouched: the rock and the ice.
    EXPECT_EQ(at(before, inCell(18, 12).x, inCell(18, 12).y), at(after, inCell(18, 12).x, inCell(18, 12).y));
}

TEST_F(WorldDrawTest, APressedSwitchShowsItsPulseRing)
{
    std::srand(7);
    mHarness = std::make_unique<WorldHarness>();
    const GridCell cell(4, 1);
    mHarness->map(fixtureRows(false))
        .object("sw", cell,
                {{"Type", "switch"},
                 {"Filename", "/Dadez/Objects/test_switch.hs"},
                 {"SwitchType", "flip"},
                 {"SpoutCollisionIndex", "0"}});
    ASSERT_TRUE(mHarness->load());
    World& world = mHarness->world();
    // The pulse rings in one colour; every other effect texture draws nothing.
    const Rgba8 kPulse{240, 40, 160, 255};
    const Orvel::SharedPtr<Orvel::Texture> pulse = solid("fx_pulse", kPulse);
    const Orvel::SharedPtr<Orvel::Texture> nothing = solid("fx_nothing", Rgba8{0, 0, 0, 0});
    world.mParticleTextures.assign(size_t(World::EFFECT_TEXTURE_COUNT), nothing);
    world.mParticleTextures[55] = pulse;
    world.mParticleTextures[56] = pulse;
    // Three units right of the switch: inside the ring (ten cells wide), clear of the switch.
    const Orvel::Vector2 probe = mHarness->centreOf(cell) + Orvel::Vector2(3.0f, 0.0f);
    EXPECT_EQ(at(drawFrame(world, 7), probe.x, probe.y), kClear) << "nothing before the press";

    ASSERT_NE(world.mFluidSimulation->addParticle(Dadez::WorldDefs::FT_Water, 1.0f, mHarness->centreOf(cell), 0.0f),
              nullptr);
    mHarness->step(1);
    const TestSupport::FrameCapture frame = drawFrame(world, 7);
    frame.saveForInspection("world_draw_switch_pulse");
    EXPECT_TRUE(TestSupport::colourNear(at(frame, probe.x, probe.y), kPulse, 16)) << "the first ring";
    // Past the ring's reach the sky stays clear.
    const Orvel::Vector2 beyond = mHarness->centreOf(cell) + Orvel::Vector2(6.0f, 0.0f);
    EXPECT_EQ(at(frame, beyond.x, beyond.y), kClear);
}

} // namespace
