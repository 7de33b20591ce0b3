// The terrain cell pass: which lone cells, thin bars and corners are removed, how holes and
// one-cell tunnels are widened, the edge masks, the redraw flags and the collision segments.
#include <gtest/gtest.h>

#include "World/WorldHarness.h"

using namespace Dadez;
using TestSupport::WorldHarness;

namespace
{

// A 12 x 12 empty level with `shape` drawn from cell (3, 3).
std::vector<std::string> withShape(const std::vector<std::string>& shape, int size = 14)
{
    std::vector<std::string> rows(size_t(size), std::string(size_t(size), '.'));
    for (size_t r = 0; r < shape.size(); ++r)
    {
        for (size_t c = 0; c < shape[r].size(); ++c)
            rows[3 + r][3 + c] = shape[r][c];
    }
    return rows;
}

std::vector<std::string> loadedMaterials(const std::vector<std::string>& rows)
{
    WorldHarness h;
    h.map(rows);
    EXPECT_TRUE(h.load());
    return h.materials();
}

TEST(TerrainPass, RemovesShapesTooThinOrSharpForTheFluid)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> shape;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"single dirt cell", {"d"}, {"."}},
        {"one-cell dirt bar", {"dddddd"}, {"......"}},
        {"two-cell dirt bar", {"dddddd", "dddddd"}, {"......", "......"}},
        {"lone 2 x 2 dirt", {"dd", "dd"}, {"..", ".."}},
        {"lone 2 x 2 rock", {"rr", "rr"}, {"..", ".."}},
        {"6 x 4 dirt loses its corners",
         {"dddddd", "dddddd", "dddddd", "dddddd"},
         {".dddd.", "dddddd", "dddddd", ".dddd."}},
        {"6 x 4 rock loses its corners",
         {"rrrrrr", "rrrrrr", "rrrrrr", "rrrrrr"},
         {".rrrr.", "rrrrrr", "rrrrrr", ".rrrr."}},
        {"lone coal", {"c"}, {"."}},
        {"coal pair", {"cc"}, {"cc"}},
        {"lone algae", {"a"}, {"."}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(loadedMaterials(withShape(c.shape)), withShape(c.kept)) << c.what;
    }
}

TEST(TerrainPass, EnclosedHoleOpensToThreeByThree)
{
    // Dirt to the level's border (whose cells the filled-cell rule never examines), one empty cell.
    std::vector<std::string> rows(15, std::string(15, 'd'));
    rows[7][7] = '.';
    std::vector<std::string> expected = rows;
    for (int r = 6; r <= 8; ++r)
        expected[size_t(r)].replace(6, 3, "...");
    EXPECT_EQ(loadedMaterials(rows), expected);
}

TEST(TerrainPass, OneCellShaftIsWidenedOnTheWalkersLeft)
{
    // A shaft one cell wide in dirt, closed at its top and open to the cave below.
    std::vector<std::string> rows(16, std::string(16, 'd'));
    for (int r = 10; r < 16; ++r)
        rows[size_t(r)] = std::string(16, '.');
    for (int r = 4; r <= 9; ++r)
        rows[size_t(r)][7] = '.';
    const std::vector<std::string> kept = loadedMaterials(rows);
    for (int r = 4; r <= 8; ++r)
    {
        EXPECT_EQ(kept[size_t(r)].substr(6, 4), "d..d") << "row " << r;
    }
    EXPECT_EQ(kept[3].substr(6, 4), "dddd");
}

TEST(TerrainPass, RockNextToDirtKeepsItsDirtSideClosedForCollision)
{
    WorldHarness h;
    h.map(withShape({"rrrrdddd", "rrrrdddd", "rrrrdddd", "rrrrdddd"}, 16));
    ASSERT_TRUE(h.load());
    const MaterialInfo& rock = h.world().mMaterialGrid->at(6, 5);
    EXPECT_EQ(rock.material, WorldDefs::MT_Rock);
    EXPECT_TRUE(rock.fillEdges & DIR_Right);
    EXPECT_TRUE(rock.outlineEdges & DIR_Right);
    EXPECT_FALSE(rock.collisionEdges & DIR_Right);
    const MaterialInfo& top = h.world().mMaterialGrid->at(5, 3);
    EXPECT_EQ(top.collisionEdges, DIR_Up);
}

TEST(TerrainPass, SurfaceCellsCarrySegmentsAndInnerCellsPointAtThem)
{
    WorldHarness h;
    h.map(withShape(std::vector<std::string>(10, std::string(10, 'r')), 16));
    ASSERT_TRUE(h.load());
    const World& w = h.world();
    // The top surface at row 3: an edge cell whose segment runs along the top of the mass, open above.
    const MaterialInfo& top = w.mMaterialGrid->at(5, 3);
    EXPECT_EQ(top.collisionStatus, CS_Edge);
    EXPECT_FLOAT_EQ(top.pointA.y, w.mGrid->getCellPos({5, 3}).y + 0.4f);
    EXPECT_FLOAT_EQ(top.pointB.y, top.pointA.y);
    EXPECT_LT(top.pointA.x, top.pointB.x); // left of A->B is up: open
    // A cell under the surface links to an edge neighbour; the core has none within one ring.
    const MaterialInfo& under = w.mMaterialGrid->at(5, 4);
    EXPECT_EQ(under.collisionStatus, CS_Solid);
    EXPECT_EQ(under.nearestEdge, w.mMaterialGrid->indexOf(5, 3));
    EXPECT_EQ(w.mMaterialGrid->at(7, 7).nearestEdge, -1);
    // Empty cells touched by the outline's rectangle became edge cells too.
    EXPECT_EQ(w.mMaterialGrid->at(3, 3).collisionStatus, CS_Edge); // the removed corner
}

TEST(TerrainPass, LoneRectangleWalksAsOneClosedStripOfSixPoints)
{
    Grid geometry(Orvel::Vector2(0.0f, 14.0f), 14.0f, -14.0f, 14, 14);
    IndexGrid<MaterialInfo> grid(14, 14);
    IndexGrid<int> visited(14, 14);
    for (int r = 0; r < 14; ++r)
    {
        for (int c = 0; c < 14; ++c)
        {
            MaterialInfo& info = grid.at(c, r);
            info.material = (c >= 3 && c < 9 && r >= 3 && r < 7) ? WorldDefs::MT_Dirt : WorldDefs::MT_Empty;
        }
    }
    for (int r = 0; r < 14; ++r)
    {
        for (int c = 0; c < 14; ++c)
        {
            if (grid.at(c, r).material == WorldDefs::MT_Empty)
                continue;
            uint8_t mask = 0;
            if (grid.at(c, r - 1).material == 0)
                mask |= DIR_Up;
            if (grid.at(c + 1, r).material == 0)
                mask |= DIR_Right;
            if (grid.at(c, r + 1).material == 0)
                mask |= DIR_Down;
            if (grid.at(c - 1, r).material == 0)
                mask |= DIR_Left;
            grid.at(c, r).collisionEdges = mask;
        }
    }
    static EdgeStrips strips;
    const int smoothing[7] = {0, 5, 5, 1, 1, 1, 2};
    int segments = 0;
    strips.walkCollisionStrips(grid, geometry, visited, {0, 0}, {13, 13}, WorldDefs::MT_Dirt, smoothing,
                               [&](const GridCell&, const Orvel::Vector2&, const Orvel::Vector2&, uint8_t)
                               { ++segments; });
    EXPECT_TRUE(strips.mClosed);
    EXPECT_EQ(strips.mCount, 16);
    ASSERT_EQ(strips.mPointCount, 6);
    const Orvel::Vector2 expected[6] = {{3, 11}, {9, 11}, {9, 7}, {3, 7}, {3, 11}, {8, 11}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(strips.mPoints[i], expected[i]) << i;
    EXPECT_GT(segments, 0);
    EXPECT_EQ(strips.mOverflows, 0);
}

TEST(TerrainPass, RedrawFlagsReachNeighbourBlocksNearTheBorder)
{
    WorldHarness h;
    h.map(std::vector<std::string>(96, std::string(96, '.')));
    ASSERT_TRUE(h.load());
    World& w = h.world();
    struct Case
    {
        GridCell cell;
        GridCell flaggedBlock;
        bool flagged;
    };
    const Case cases[] = {
        {{32 + 22, 40}, {2, 1}, true},  // 10 cells from the block's right border
        {{32 + 21, 40}, {2, 1}, false}, // 11 cells from it
        {{40, 32 + 10}, {1, 0}, true},  // 10 cells below the block's top border
        {{40, 32 + 11}, {1, 0}, false},
        {{32 + 10, 32 + 10}, {0, 0}, true}, // near the top-left corner: the diagonal block too
    };
    for (const Case& c : cases)
    {
        std::fill(w.mVisBlockDirty->mData, w.mVisBlockDirty->mData + w.mVisBlockDirty->mCount, 0);
        w._flagCellForRedraw(c.cell);
        EXPECT_EQ(w.mVisBlockDirty->at(c.cell.column >> 5, c.cell.row >> 5), 1);
        EXPECT_EQ(w.mVisBlockDirty->at(c.flaggedBlock) == 1, c.flagged) << c.cell.column << "," << c.cell.row;
    }
}

TEST(TerrainPass, RingSearchOrderAndRadiusOne)
{
    WorldHarness h;
    h.map(withShape({"rrrrrr", "rrrrrr", "rrrrrr", "rrrrrr", "rrrrrr"}, 16));
    ASSERT_TRUE(h.load());
    World& w = h.world();
    IndexGrid<MaterialInfo>* grid = w.mMaterialGrid.get();
    EXPECT_EQ(w._getClosestGridCellFromColStatus(grid, {5, 5}, 1, CS_Edge), GridCell(5, 5));
    // From (4, 4) the up neighbour (4, 3) is an edge and comes before the left one.
    EXPECT_EQ(w._getClosestGridCellFromColStatus(grid, {4, 4}, 2, CS_Edge), GridCell(4, 3));
}

} // namespace

namespace
{

TEST(TerrainPass, StripLongerThanTheRingIsCutShortNotWrittenPastIt)
{
    // A 280 x 280 solid square: its border strip has 1,116 cells, more than the ring's 1,024.
    const int size = 300;
    Grid geometry(Orvel::Vector2(0.0f, float(size)), float(size), -float(size), size, size);
    IndexGrid<MaterialInfo> grid(size, size);
    IndexGrid<int> visited(size, size);
    for (int r = 10; r < 290; ++r)
    {
        for (int c = 10; c < 290; ++c)
        {
            MaterialInfo& info = grid.at(c, r);
            info.material = WorldDefs::MT_Rock;
            info.collisionEdges = uint8_t((r == 10 ? DIR_Up : 0) | (c == 289 ? DIR_Right : 0)
                                          | (r == 289 ? DIR_Down : 0) | (c == 10 ? DIR_Left : 0));
        }
    }
    static EdgeStrips strips;
    const int smoothing[7] = {0, 5, 5, 1, 1, 1, 2};
    int segments = 0;
    strips.walkCollisionStrips(grid, geometry, visited, {0, 0}, {size - 1, size - 1}, WorldDefs::MT_Rock, smoothing,
                               [&](const GridCell& cell, const Orvel::Vector2&, const Orvel::Vector2&, uint8_t)
                               {
                                   EXPECT_TRUE(grid.contains(cell.column, cell.row));
                                   ++segments;
                               });
    EXPECT_EQ(strips.mOverflows, 1);
    EXPECT_LE(strips.mCount, EdgeStrips::CAPACITY);
    EXPECT_LE(strips.mPointCount, EdgeStrips::CAPACITY);
    EXPECT_GT(segments, 0);
}

} // namespace
