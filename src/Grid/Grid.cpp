/*
 * Maps world positions to cells and back by scaling the offset from the origin with precomputed
 * cell sizes, and walks cell by cell between two cells. Indices derived from positions or met on a
 * walk pass through clampIndex, so callers get cells inside the grid even for far-off points. The
 * cell sizes keep the sign of the width and height, which lets rows run downwards.
 */
#include "Grid/Grid.h"

#include <cmath>
#include <cstdlib>

namespace Dadez
{

namespace
{

int clampIndex(int value, int count)
{
    if (value < 1)
        return 0;
    if (value >= count)
        return count - 1;
    return value;
}

// Truncation toward zero, kept inside the int range for positions far outside the grid.
int truncated(float value)
{
    // Written as a negated comparison so that NaN also lands here and ends up in cell 0 after
    // clamping. Converting an out-of-range float to int would be undefined.
    if (!(value > -1.0e9f))
        return -1000000000;
    if (value > 1.0e9f)
        return 1000000000;
    return static_cast<int>(value);
}

} // namespace

Grid::Grid(const Orvel::Vector2& origin, float width, float height, int columns, int rows)
{
    _setGridResolution(origin, width, height, columns, rows);
}

void Grid::_setGridResolution(const Orvel::Vector2& origin, float width, float height, int columns, int rows)
{
    // The later fields derive from these, so a resize must set them all together. Columns, rows,
    // width and height must be non-zero, since each takes part in a division.
    mOrigin = origin;
    mWidth = width;
    mHeight = height;
    mColumns = columns;
    mRows = rows;
    mCellWidth = width / float(columns);
    mCellHeight = height / float(rows);
    mInvCellWidth = 1.0f / mCellWidth;
    mInvCellHeight = 1.0f / mCellHeight;
    mAbsCellWidth = std::fabs(mCellWidth);
    mAbsCellHeight = std::fabs(mCellHeight);
    mHalfCellWidth = mCellWidth * 0.5f;
    mHalfCellHeight = mCellHeight * 0.5f;
}

GridCell Grid::getCellForPos(const Orvel::Vector2& p) const
{
    // With origin y 100, height -100 and 10 rows, y 75 gives -25 * -0.1 = 2.5, so row 2, whose
    // centre getCellPos puts back at 75.
    const int column = truncated((p.x - mOrigin.x) * mInvCellWidth);
    const int row = truncated((p.y - mOrigin.y) * mInvCellHeight);
    return {clampIndex(column, mColumns), clampIndex(row, mRows)};
}

Orvel::Vector2 Grid::getCellPos(const GridCell& c) const
{
    return {mOrigin.x + mHalfCellWidth + float(c.column) * mCellWidth,
            mOrigin.y + mHalfCellHeight + float(c.row) * mCellHeight};
}

std::vector<GridCell> Grid::getCellsIntersectingLine(GridCell from, GridCell to) const
{
    const int dx = std::abs(to.column - from.column);
    const int dy = std::abs(to.row - from.row);
    const int stepX = to.column > from.column ? 1 : -1;
    const int stepY = to.row > from.row ? 1 : -1;
    std::vector<GridCell> cells;
    cells.reserve(static_cast<size_t>(dx) + static_cast<size_t>(dy) + 1);
    GridCell current(clampIndex(from.column, mColumns), clampIndex(from.row, mRows));
    // The sign of error picks the axis of the next step, and a tie moves along the row axis. From
    // (0,0) to (2,1) it runs 1, -1, 3, 1 and visits (0,0), (1,0), (1,1), (2,1).
    int error = dx - dy;
    for (int i = 0; i <= dx + dy; ++i)
    {
        current.column = clampIndex(current.column, mColumns);
        current.row = clampIndex(current.row, mRows);
        cells.push_back(current);
        if (error > 0)
        {
            current.column += stepX;
            error -= 2 * dy;
        }
        else
        {
            current.row += stepY;
            error += 2 * dx;
        }
    }
    return cells;
}

} // namespace Dadez
