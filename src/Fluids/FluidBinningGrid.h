// The uniform grid the fluid solver bins its particles into: origin at the level's top-left corner,
// rows counted downward, positions outside clamped into the border cells.
#pragma once

#include "Math/Vector2.h"

namespace Dadez
{

struct FluidGridCell
{
    int column = 0;
    int row = 0;
};

class FluidBinningGrid
{
public:
    // floor(value) clamped to 0..count-1; NaN falls to 0. Clamping happens in float so that huge
    // values never overflow the integer conversion.
    static int clampedCell(float value, int count)
    {
        if (!(value >= 0.0f))
            return 0;
        if (value >= static_cast<float>(count))
            return count - 1;
        return static_cast<int>(value);
    }

    FluidBinningGrid() = default;
    // origin: top-left corner; width and height: positive extents; cellSize: side of a square cell.
    FluidBinningGrid(const Orvel::Vector2& origin, float width, float height, float cellSize);

    // The cell of a position, clamped into the grid (non-finite coordinates give the first cell).
    FluidGridCell getCellForPos(const Orvel::Vector2& position) const
    {
        FluidGridCell cell;
        cell.column = clampedCell((position.x - mOrigin.x) * mInvCellSize, mColumns);
        cell.row = clampedCell((mOrigin.y - position.y) * mInvCellSize, mRows);
        return cell;
    }
    int getCellIndexForPos(const Orvel::Vector2& position) const
    {
        const FluidGridCell cell = getCellForPos(position);
        return cell.column + cell.row * mColumns;
    }
    // The centre of a cell.
    Orvel::Vector2 getCellPos(const FluidGridCell& cell) const;
    bool contains(int column, int row) const { return column >= 0 && row >= 0 && column < mColumns && row < mRows; }

    int columns() const { return mColumns; }
    int rows() const { return mRows; }
    int cellCount() const { return mColumns * mRows; }
    float cellSize() const { return mCellSize; }
    float invCellSize() const { return mInvCellSize; }
    const Orvel::Vector2& origin() const { return mOrigin; }

private:
    Orvel::Vector2 mOrigin;
    float mCellSize = 1.0f;
    float mInvCellSize = 1.0f;
    int mColumns = 1;
    int mRows = 1;
};

} // namespace Dadez
