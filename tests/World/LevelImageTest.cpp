// The level image: header checks, the image-to-grid mapping with its column choice, the palette
// effects and the failure result of an image that cannot be read.
#include <gtest/gtest.h>

#include <algorithm>

#include "World/LevelImage.h"
#include "World/WorldHarness.h"

using namespace Dadez;
using TestSupport::WorldHarness;

namespace
{

// A PNG signature and IHDR announcing the given size, followed by nothing decodable.
std::vector<uint8_t> pngHeader(uint32_t width, uint32_t height)
{
    // Sixteen fixed bytes: the 8-byte signature, the chunk length 13 as a big-endian number, and
    // the chunk type. Width and height follow at offsets 16 and 20.
    std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {width, height})
    {
        // PNG stores integers with the highest byte first, so 90 goes out as 0, 0, 0, 90.
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(v >> shift));
    }
    // Bit depth 8 and colour type 6 (RGBA), three zero method bytes, then four zeros where the
    // chunk's checksum belongs. The checksum is not computed, so the accepted sizes below also
    // need readHeader to pass a header without a matching one.
    bytes.insert(bytes.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return bytes;
}

TEST(LevelImage, HeaderRefusesSizesOutsideTheGridRules)
{
    struct Case
    {
        uint32_t width, height;
        bool accepted;
    };
    // 720 is accepted and 721 refused, which pins the widest image. 0xFFFFFFFF would turn into -1
    // if it were stored in an int before the range check, so it has to be refused as well.
    const Case cases[] = {{90, 120, true}, {1, 1, true},        {720, 480, true}, {0, 120, false},
                          {90, 0, false},  {90, 100000, false}, {721, 40, false}, {0xFFFFFFFFu, 3, false}};
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> bytes = pngHeader(c.width, c.height);
        int w = 0, h = 0;
        std::string error;
        EXPECT_EQ(LevelImage::readHeader(bytes.data(), bytes.size(), w, h, error), c.accepted)
            << c.width << "x" << c.height;
        if (!c.accepted)
        {
            EXPECT_FALSE(error.empty());
        }
    }
    int w = 0, h = 0;
    std::string error;
    // All 24 bytes up to the end of the height field are present, so the wrong signature is what
    // sets this input apart, not a short length.
    const uint8_t notPng[24] = {'G', 'I', 'F', '8'};
    EXPECT_FALSE(LevelImage::readHeader(notPng, sizeof notPng, w, h, error));
    // Twenty bytes end right after the width, so the height would have to be read past the given
    // size. The temporary vector lives until the end of the full expression, which keeps data()
    // valid during the call.
    EXPECT_FALSE(LevelImage::readHeader(pngHeader(4, 4).data(), 20, w, h, error)); // truncated
}

TEST(LevelImage, ImagesThatCannotBeReadEndTheLoadWithAFailure)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Three stages of failure: a size the header rules refuse, a plausible 30 by 20 header with no
    // pixel data after it, and 64 bytes without a signature.
    const Case cases[] = {
        {"absurd height", pngHeader(90, 1000000)},
        {"header without pixels", pngHeader(30, 20)},
        {"not an image", std::vector<uint8_t>(64, 'x')},
    };
    for (const Case& c : cases)
    {
        WorldHarness h;
        h.rawImage(c.bytes);
        EXPECT_FALSE(h.load()) << c.what;
        EXPECT_EQ(h.world().getLoadState(), World::LS_Failed) << c.what;
        // A failed load still reports its end, and exactly once, so a caller waiting for the
        // callback neither hangs nor handles the result twice.
        EXPECT_EQ(h.loadedCalls(), 1) << c.what;
        EXPECT_TRUE(h.failureReported()) << c.what;
        EXPECT_FALSE(h.world().getLoadError().empty());
    }
}

TEST(LevelImage, WideImagesAreCroppedEvenly)
{
    struct Case
    {
        int imageWidth;
        int maxWidth;
        bool tablet;
        int columns;
        int firstImageColumn;
    };
    // The surplus is halved with integer division: 100 - 90 leaves 10, so the first column used is
    // 5, while 91 - 90 leaves 1, which halves to 0 and drops only the rightmost column. The tablet
    // rows expect up to twice the maximum width, 2 * 85 = 170. An image narrower than the limit
    // keeps its own width.
    const Case cases[] = {{100, 90, false, 90, 5},
                          {91, 90, false, 90, 0},
                          {60, 90, false, 60, 0},
                          {171, 85, true, 170, 0},
                          {170, 85, true, 170, 0}};
    for (const Case& c : cases)
    {
        // Column i of the image holds rock when i is the first used column, dirt elsewhere on row 1.
        std::vector<std::string> rows(4, std::string(size_t(c.imageWidth), '.'));
        rows[1] = std::string(size_t(c.imageWidth), 'd');
        rows[1][size_t(c.firstImageColumn)] = 'r';
        rows[2][size_t(c.firstImageColumn)] = 'i';
        WorldHarness h;
        h.map(rows);
        ASSERT_TRUE(h.load(c.maxWidth, c.tablet));
        EXPECT_EQ(h.world().mGrid->mColumns, c.columns) << c.imageWidth;
        // Only columns are cropped; the row count stays that of the image.
        EXPECT_EQ(h.world().mGrid->mRows, 4);
        EXPECT_EQ(h.world().mMaterialGrid->at(0, 1).material, WorldDefs::MT_Rock) << c.imageWidth;
    }
}

TEST(LevelImage, PaletteCellsBecomeMaterialsAndSpawnOnThirdCells)
{
    WorldHarness h;
    h.map({
        "..........",
        ".www..kkk.",
        ".www..kkk.",
        ".www..kkk.",
        "..........",
        ".KKK......",
        ".KKK......",
        ".KKK......",
        "..........",
    });
    ASSERT_TRUE(h.load());
    // Cells whose column and row leave the same remainder by 3: (1,1), (2,2), (3,3) in each block.
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Water), 3);
    // The k block qualifies at (7,1), (8,2) and (6,3), the K block at (2,5), (3,6) and (1,7). That
    // gives three clouds each, while the cloud water amounts to a single block's worth.
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Cloud), 3 + 3);
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_CloudWater), 3);
    std::vector<Orvel::Vector2> water;
    for (FluidParticle* p : h.particles(WorldDefs::FT_Water))
        water.push_back(p->mPos);
    // An exact comparison, order included: the particles must sit on the cell centres without any
    // offset and be listed row by row.
    EXPECT_EQ(water, (std::vector<Orvel::Vector2>{h.centreOf({1, 1}), h.centreOf({2, 2}), h.centreOf({3, 3})}));
    // Fresh clouds and their water hold still for 30 steps.
    const auto& damping = h.world().mFluidSimulation->mDampingList;
    for (FluidParticle* p : h.particles(WorldDefs::FT_Cloud))
    {
        const auto it = std::find_if(damping.begin(), damping.end(), [p](const auto& e) { return e.mParticle == p; });
        ASSERT_NE(it, damping.end());
        EXPECT_EQ(it->mFactor, 0.0f);
        EXPECT_EQ(it->mSteps, 30);
    }
    // Fluid symbols leave no terrain behind; their cells must read as empty in both material and
    // collision status.
    for (int r = 0; r < 9; ++r)
    {
        for (int c = 0; c < 10; ++c)
        {
            EXPECT_EQ(h.material(c, r), WorldDefs::MT_Empty);
            EXPECT_EQ(h.status(c, r), CS_Empty);
        }
    }
}

TEST(LevelImage, RockFloorDirtAndDecorationsFromTheirCells)
{
    WorldHarness h;
    h.map({"r.........", "..........", "...dd.....", "...dd.....", "..........", ".......aa.", ".......cc."});
    ASSERT_TRUE(h.load());
    EXPECT_TRUE(h.world().mRockFloor);
    // The flag holds although cell (3,3) of that dirt has no dig entry left once loading is done.
    EXPECT_TRUE(h.world().mLevelHasDirt);
    EXPECT_EQ(h.world().mDigParticleCells.count(GridCell(3, 3)), 0u); // removed by the terrain pass

    WorldHarness g;
    // The same rock symbol one column further right: the rock floor depends on the top-left cell,
    // not on rock being somewhere in the row.
    g.map({".r........", "..........", "..........", ".........."});
    ASSERT_TRUE(g.load());
    EXPECT_FALSE(g.world().mRockFloor);
    EXPECT_FALSE(g.world().mLevelHasDirt);
}

TEST(LevelImage, BoundsAndGridsFollowTheCellCount)
{
    WorldHarness h;
    h.map(std::vector<std::string>(12, std::string(20, '.')));
    ASSERT_TRUE(h.load());
    const World& w = h.world();
    // 20 by 12 cells of 0.8 measure 16 by 9.6 units centred on the origin, hence -8 on the left
    // and 4.8 at the top.
    EXPECT_FLOAT_EQ(w.mLevelBounds.mMin.x, -8.0f);
    EXPECT_FLOAT_EQ(w.mLevelBounds.mMax.y, 4.8f);
    EXPECT_FLOAT_EQ(w.mGameBounds.mMax.x, (20 + 56) * 0.8f / 2.0f);
    // The game grid adds 56 cells to each dimension: 20 + 56 = 76 columns and 12 + 56 = 68 rows.
    EXPECT_EQ(w.mGameGrid->mColumns, 76);
    EXPECT_EQ(w.mGameGrid->mRows, 68);
    EXPECT_EQ(w.mVisBlockDirty->mWidth, 1);
    EXPECT_EQ(w.mStripStateGrid->at(5, 5), 3);
    // In a level without terrain a cell's nearest edge is its own row-major index, here 3 * 20 + 4
    // = 64, and its segment point is its own position.
    EXPECT_EQ(w.mMaterialGrid->at(4, 3).nearestEdge, 3 * 20 + 4);
    EXPECT_EQ(w.mMaterialGrid->at(4, 3).pointA, w.mGrid->getCellPos({4, 3}));
}

} // namespace
