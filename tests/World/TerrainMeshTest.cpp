// Terrain meshing: rectangle growth, whole blocks, fillets and ribbons, and remeshing one dirty
// block against a full mesh, all through levels loaded headless by the world harness.
#include <gtest/gtest.h>

#include "World/WorldHarness.h"

namespace
{

using Dadez::GridCell;
using Dadez::World;
using Dadez::WorldDefs::MT_Dirt;
using Dadez::WorldDefs::MT_Empty;
using Dadez::WorldDefs::MT_Ice;
using Dadez::WorldDefs::MT_Rock;
using TestSupport::WorldHarness;

// One string per row, indexed as rows[row][column], which is the reverse of the (column, row)
// order of GridCell.
std::vector<std::string> filledMap(int columns, int rows, char symbol)
{
    return std::vector<std::string>(size_t(rows), std::string(size_t(columns), symbol));
}

// A 90 x 120 level: a rock floor and wall, a dirt body with pockets, an ice shelf.
std::vector<std::string> largeLevel()
{
    // The branches are tried in order, so rock wins over ice and ice over dirt. Pockets are 9 by
    // 11 cells where the two quotients add up to a multiple of 4: at row 44, column 36 gives 4 + 4
    // = 8 and stays empty, while column 45 gives 5 + 4 = 9 and becomes dirt.
    std::vector<std::string> rows = filledMap(90, 120, '.');
    for (int r = 0; r < 120; ++r)
    {
        for (int c = 0; c < 90; ++c)
        {
            char& cell = rows[size_t(r)][size_t(c)];
            if (r >= 110 || c < 3)
                cell = 'r';
            else if (r >= 40 && c >= 60 && c < 80 && r < 55)
                cell = 'i';
            else if (r >= 30 && ((c / 9 + r / 11) % 4 != 0))
                cell = 'd';
        }
    }
    return rows;
}

// Returns a reference into the world's live buffers, so a test that compares before and after must
// copy the vertices first. The lookup does not create entries: each material asked for needs one,
// even when nothing was meshed for it.
const World::VBOData& buffer(World& world, bool fill, GridCell block, int material)
{
    auto& grid = fill ? *world.mFillVBOs : *world.mOutlineVBOs;
    return grid.at(block).at(material);
}

// One start position for the rectangle search and the size in cells it must return, counted from
// the top-left cell.
struct QuadCase
{
    // Becomes part of the generated test name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    std::vector<std::string> patch; // placed at the grid's top-left, the rest empty
    GridCell used;                  // a cell already taken by an earlier rectangle, or (-1, -1)
    int width;
    int height;
};

// Empty on purpose: TEST_P needs a fixture class that carries the parameter type.
class RectangleGrowth : public ::testing::TestWithParam<QuadCase>
{
};

TEST_P(RectangleGrowth, GrowsRightThenDownUntilBothFail)
{
    WorldHarness h;
    h.map(filledMap(8, 6, '.'));
    ASSERT_TRUE(h.load());
    World& world = h.world();
    auto& grid = *world.mMaterialGrid;
    // Materials are written into the grid after loading, since the terrain pass of a load removes
    // terrain that is too thin, and the small patches here must reach the search unchanged.
    for (size_t r = 0; r < GetParam().patch.size(); ++r)
        for (size_t c = 0; c < GetParam().patch[r].size(); ++c)
            grid.at(int(c), int(r)).material = GetParam().patch[r][c] == 'd' ? MT_Dirt
                : GetParam().patch[r][c] == 'r'                              ? MT_Rock
                                                                             : MT_Empty;
    // Marks cells that earlier rectangles have taken, 1 for taken. It has the same 8 by 6 size as
    // the map, because both grids are read with the same cell.
    Dadez::IndexGrid<int> used(8, 6);
    used.setValueForEntireGrid(0);
    if (GetParam().used.column >= 0)
        used.at(GetParam().used) = 1;
    int width = 0;
    int height = 0;
    world._findLargestQuadFromStartingGridCell(&grid, used, GridCell(0, 0), MT_Dirt, width, height, 8, 6);
    EXPECT_EQ(width, GetParam().width);
    EXPECT_EQ(height, GetParam().height);
}

// The sizes follow from growing one column, then one row, in turn. With "ddd" over "dd." the
// search goes 1x1, 2x1, 2x2 and then stops, as the third column is incomplete. With (1,1) used,
// the second row fails at width 2, the width still grows to 3, and the second row fails again,
// leaving 3x1.
INSTANTIATE_TEST_SUITE_P(Cases, RectangleGrowth,
                         ::testing::Values(QuadCase{"three_by_two", {"ddd", "ddd"}, {-1, -1}, 3, 2},
                                           QuadCase{"extra_cell_right_of_top_row", {"ddd", "dd."}, {-1, -1}, 2, 2},
                                           QuadCase{"row_broken_by_rock", {"ddrdd"}, {-1, -1}, 2, 1},
                                           QuadCase{"never_over_a_used_cell", {"ddd", "ddd"}, {1, 1}, 3, 1},
                                           QuadCase{"single_cell", {"d.", ".."}, {-1, -1}, 1, 1}),
                         [](const ::testing::TestParamInfo<QuadCase>& info) { return std::string(info.param.name); });

TEST(TerrainMesh, DirtFillingABlockAndBeyondIsOneRectangle)
{
    WorldHarness h;
    // Larger than a block's 32 cells in both directions, so the rectangle has to stop at the
    // block's edge although the dirt goes on.
    h.map(filledMap(40, 40, 'd'));
    ASSERT_TRUE(h.load());
    World& world = h.world();
    // Six vertices are the two triangles of a single rectangle.
    EXPECT_EQ(buffer(world, true, {0, 0}, MT_Dirt).count, 6);
    // No ribbon at all, though the block touches the level's top and left border: dirt ending at
    // the border does not count as a surface.
    EXPECT_EQ(buffer(world, false, {0, 0}, MT_Dirt).count, 0);
    EXPECT_EQ(buffer(world, true, {0, 0}, MT_Rock).count, 0) << "no rock, nothing meshed";
    // The rectangle covers the block: 32 cells of 0.8 from the level's top-left corner.
    const auto& v = buffer(world, true, {0, 0}, MT_Dirt).vertices;
    const Orvel::Vector2 origin = world.mGrid->mOrigin;
    EXPECT_FLOAT_EQ(v[0].x, origin.x);
    EXPECT_FLOAT_EQ(v[0].y, origin.y);
    // The last vertex is the opposite corner, 32 * 0.8 = 25.6 units to the right and as far down.
    // Rows run downwards while y points up, hence the minus sign for y.
    EXPECT_NEAR(v[5].x, origin.x + 32 * 0.8f, 1e-4f);
    EXPECT_NEAR(v[5].y, origin.y - 32 * 0.8f, 1e-4f);
    EXPECT_EQ(v[0].r, 140) << "dirt's vertex colour";
}

TEST(TerrainMesh, InnerCornersGetFilletsAndEdgesGetRibbons)
{
    WorldHarness h;
    // An L of dirt: its inner corner at the top-right of the lower arm is smoothed.
    std::vector<std::string> rows = filledMap(30, 24, '.');
    // Columns 0 to 9 are filled from row 4 and all columns from row 14, so the open inner corner
    // is cell (10, 13). The 30 by 24 map fits into block (0, 0), and one buffer holds the whole
    // shape.
    for (int r = 4; r < 24; ++r)
        for (int c = 0; c < 30; ++c)
            if (c < 10 || r >= 14)
                rows[size_t(r)][size_t(c)] = 'd';
    h.map(rows);
    ASSERT_TRUE(h.load());
    World& world = h.world();
    const World::VBOData& fill = buffer(world, true, {0, 0}, MT_Dirt);
    const World::VBOData& outline = buffer(world, false, {0, 0}, MT_Dirt);
    // Two rectangles take 2 * 6 = 12 vertices, so anything beyond that has to come from additional
    // geometry such as the fillet.
    EXPECT_GT(fill.count, 12) << "more than the two arms' rectangles";
    EXPECT_GT(outline.count, 4) << "a ribbon along the surface";
    // The fillet reaches into the open corner: a fill vertex strictly inside the empty cells right
    // of column 9 and above row 14, where no rectangle has one.
    const Orvel::Vector2 corner = world.mGrid->getCellPos(GridCell(10, 13));
    // The cell's centre lies 0.4 from its sides. An offset of 0.39 therefore accepts only vertices
    // at least about 0.01 inside the open area and leaves out those lying on the edges of the
    // rectangles.
    bool filletInCorner = false;
    for (int i = 0; i < fill.count; ++i)
        filletInCorner
            |= fill.vertices[size_t(i)].x > corner.x - 0.39f && fill.vertices[size_t(i)].y > corner.y - 0.39f;
    EXPECT_TRUE(filletInCorner);
    for (int i = 0; i < outline.count; ++i)
    {
        EXPECT_FLOAT_EQ(outline.vertices[size_t(i)].u1, 0.5f) << "ribbons sample their texture's centre";
        EXPECT_FLOAT_EQ(outline.vertices[size_t(i)].v1, 0.5f);
    }
}

TEST(TerrainMesh, RemeshingTheDirtyBlocksMatchesAFullMeshAndLeavesOthersAlone)
{
    WorldHarness h;
    h.map(largeLevel());
    ASSERT_TRUE(h.load());
    World& world = h.world();
    // Loading meshes every block, so the upload flags are cleared first; those found set after the
    // drag then belong to the remesh.
    for (auto* grid : {world.mFillVBOs.get(), world.mOutlineVBOs.get()})
        for (int i = 0; i < grid->mCount; ++i)
            for (auto& [material, data] : grid->mData[i])
                data.uploadPending = false;
    const GridCell from(10, 35);
    const GridCell to(20, 38);
    h.drag(from, to);
    h.step(1);
    ASSERT_EQ(h.material(15, 36), MT_Empty) << "the finger cut";
    // Only the blocks near the cut were remeshed.
    int remeshed = 0;
    // Each flag adds 0 or 1, which counts the blocks whose dirt fill was rebuilt.
    for (int i = 0; i < world.mFillVBOs->mCount; ++i)
        remeshed += world.mFillVBOs->mData[i].at(MT_Dirt).uploadPending;
    // The drag runs through block column 0 and block row 1, as 35 / 32 = 1. The upper limit leaves
    // room for neighbouring blocks near the cut but rules out a remesh of the whole level.
    EXPECT_GE(remeshed, 1);
    EXPECT_LE(remeshed, 4);
    EXPECT_FALSE(world.mFillVBOs->at(2, 3).at(MT_Dirt).uploadPending) << "a block far from the cut";

    // Copies, not references, because the full rebuild below writes into the same buffers.
    std::vector<std::vector<World::TerrainVert>> partial;
    for (auto* grid : {world.mFillVBOs.get(), world.mOutlineVBOs.get()})
        for (int i = 0; i < grid->mCount; ++i)
            for (int material : {MT_Dirt, MT_Rock, MT_Ice})
                partial.push_back(grid->mData[i].at(material).vertices);
    // Meshes the whole level again from the unchanged cells, so any difference comes from the
    // partial remesh.
    world.rebuildPolygonsForGrid();
    // Walks the saved copies in the order they were stored, so these loops must match the ones
    // above exactly. Vertices are compared in sequence, which means a remeshed block must also
    // emit them in the same order.
    size_t k = 0;
    for (auto* grid : {world.mFillVBOs.get(), world.mOutlineVBOs.get()})
        for (int i = 0; i < grid->mCount; ++i)
            for (int material : {MT_Dirt, MT_Rock, MT_Ice})
                EXPECT_TRUE(partial[k++] == grid->mData[i].at(material).vertices)
                    << "block " << i << " material " << material;
}

TEST(TerrainMesh, MeshesStayWithinTheirCapacityAndContextRebuildGivesTheSameMeshes)
{
    WorldHarness h;
    h.map(largeLevel());
    ASSERT_TRUE(h.load());
    World& world = h.world();
    std::vector<std::vector<World::TerrainVert>> before;
    for (auto* grid : {world.mFillVBOs.get(), world.mOutlineVBOs.get()})
        for (int i = 0; i < grid->mCount; ++i)
            for (auto& [material, data] : grid->mData[i])
            {
                // The limits per block and material are 2000 vertices for fills and 1200 for
                // outlines.
                EXPECT_LE(data.vertices.size(), size_t(grid == world.mFillVBOs.get() ? 2000 : 1200));
                before.push_back(data.vertices);
            }
    // Must succeed without a real graphics device, and afterwards give back the same vertices from
    // the same cells.
    EXPECT_TRUE(world.recreateGraphicsContext());
    // The material maps keep their entries across the rebuild, so visiting them the same way again
    // pairs each buffer with its own copy.
    size_t k = 0;
    for (auto* grid : {world.mFillVBOs.get(), world.mOutlineVBOs.get()})
        for (int i = 0; i < grid->mCount; ++i)
            for (auto& [material, data] : grid->mData[i])
                EXPECT_TRUE(before[k++] == data.vertices);
    EXPECT_TRUE(world.mRockMaskDirty);
}

} // namespace
