// Grid geometry: cells of positions, cell centres, the 4-connected line walk and index grids.
#include <gtest/gtest.h>

#include "Grid/Grid.h"
#include "World/World.h"
#include "World/WorldTypes.h"

using Dadez::Grid;
using Dadez::GridCell;

namespace
{

// 10 x 5 cells of 1 unit, origin at the top-left (0, 5), rows running downwards.
Grid makeGrid()
{
    return Grid(Orvel::Vector2(0.0f, 5.0f), 10.0f, -5.0f, 10, 5);
}

struct CellCase
{
    float x, y;
    int column, row;
};

TEST(WorldGrid, CellForPositionClampsIntoTheGrid)
{
    const Grid grid = makeGrid();
    const CellCase cases[] = {
        {0.0f, 5.0f, 0, 0},    // the origin
        {-50.0f, 2.5f, 0, 2},  // far left
        {3.5f, 500.0f, 3, 0},  // far above
        {500.0f, 2.5f, 9, 2},  // far right
        {3.5f, -500.0f, 3, 4}, // far below
        {-0.5f, 5.5f, 0, 0},   // less than a cell outside truncates to the first cell
        {9.99f, 0.01f, 9, 4},  // last cell
        {4.5f, 2.5f, 4, 2},
    };
    for (const CellCase& c : cases)
    {
        const GridCell cell = grid.getCellForPos({c.x, c.y});
        EXPECT_EQ(cell, GridCell(c.column, c.row)) << c.x << "," << c.y;
    }
}

TEST(WorldGrid, CellCentreLiesHalfACellRightAndBelowTheOrigin)
{
    const Grid grid = makeGrid();
    EXPECT_FLOAT_EQ(grid.getCellPos({0, 0}).x, 0.5f);
    EXPECT_FLOAT_EQ(grid.getCellPos({0, 0}).y, 4.5f);
    EXPECT_FLOAT_EQ(grid.getCellPos({3, 2}).x, 3.5f);
    EXPECT_FLOAT_EQ(grid.getCellPos({3, 2}).y, 2.5f);
    EXPECT_FLOAT_EQ(grid.mAbsCellHeight, 1.0f);
    EXPECT_FLOAT_EQ(grid.mHalfCellHeight, -0.5f);
}

TEST(WorldGrid, LineWalkIsFourConnectedWithTiesToTheRow)
{
    const Grid grid = makeGrid();
    struct LineCase
    {
        GridCell from, to;
        std::vector<GridCell> cells;
    };
    const LineCase cases[] = {
        {{2, 2}, {2, 2}, {{2, 2}}},
        {{0, 0}, {2, 1}, {{0, 0}, {1, 0}, {1, 1}, {2, 1}}},
        {{0, 0}, {1, 1}, {{0, 0}, {0, 1}, {1, 1}}},
        {{3, 3}, {0, 3}, {{3, 3}, {2, 3}, {1, 3}, {0, 3}}},
        // Ends outside the grid repeat border cells instead of leaving it.
        {{8, 4}, {11, 4}, {{8, 4}, {9, 4}, {9, 4}, {9, 4}}},
    };
    for (const LineCase& c : cases)
    {
        EXPECT_EQ(grid.getCellsIntersectingLine(c.from, c.to), c.cells)
            << c.from.column << "," << c.from.row << " -> " << c.to.column << "," << c.to.row;
    }
}

TEST(WorldGrid, GridWidthFromTheScreen)
{
    struct Case
    {
        float width, height;
        int columns;
    };
    // Width in 120ths of the height, rounded, kept within 80..90.
    const Case cases[] = {{320, 480, 80}, {480, 640, 90},   {1024, 1536, 80}, {640, 900, 85},
                          {643, 900, 86}, {1920, 1080, 90}, {0, 480, 80}};
    for (const Case& c : cases)
        EXPECT_EQ(Dadez::World::maxGridWidthForScreen(c.width, c.height), c.columns) << c.width;
}

TEST(WorldGrid, CellsOrderByRowThenColumn)
{
    EXPECT_TRUE(GridCell(5, 0) < GridCell(0, 1));
    EXPECT_TRUE(GridCell(0, 1) < GridCell(1, 1));
    EXPECT_FALSE(GridCell(1, 1) < GridCell(1, 1));
}

TEST(WorldGrid, NewMaterialIndexGridHoldsZeroRecordsUntilFilled)
{
    Dadez::IndexGrid<Dadez::MaterialInfo> grid(3, 2);
    EXPECT_EQ(grid.mCount, 6);
    for (int i = 0; i < grid.mCount; ++i)
    {
        EXPECT_EQ(grid.mData[i].material, 0);
        EXPECT_EQ(grid.mData[i].nearestEdge, 0);
        EXPECT_EQ(grid.mData[i].pointA, Orvel::Vector2());
    }
    Dadez::MaterialInfo rock;
    rock.material = Dadez::WorldDefs::MT_Rock;
    rock.collisionStatus = Dadez::CS_Solid;
    grid.setValueForEntireGrid(rock);
    for (int i = 0; i < grid.mCount; ++i)
        EXPECT_EQ(grid.mData[i].material, Dadez::WorldDefs::MT_Rock);
    EXPECT_EQ(&grid.at(2, 1), &grid.mData[5]);
}

} // namespace
