/*
 * Derives the grid's dimensions from the level's extents and converts cells back to positions.
 */
#include "Fluids/FluidBinningGrid.h"

#include <algorithm>
#include <cmath>

namespace Dadez
{

FluidBinningGrid::FluidBinningGrid(const Orvel::Vector2& origin, float width, float height, float cellSize)
    : mOrigin(origin)
    , mCellSize(cellSize)
    , mInvCellSize(1.0f / cellSize)
{
    // Whole cells only, and at least one: width 105 with cell size 10 gives 10 columns, and
    // clamping puts the last 5 units into column 9.
    mColumns = std::max(1, static_cast<int>(std::floor(std::fabs(width) / cellSize)));
    mRows = std::max(1, static_cast<int>(std::floor(std::fabs(height) / cellSize)));
}

Orvel::Vector2 FluidBinningGrid::getCellPos(const FluidGridCell& cell) const
{
    return Orvel::Vector2(mOrigin.x + (static_cast<float>(cell.column) + 0.5f) * mCellSize,
                          mOrigin.y - (static_cast<float>(cell.row) + 0.5f) * mCellSize);
}

} // namespace Dadez
