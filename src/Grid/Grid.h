// Uniform rectangular grids laid over a region of the world: the cell coordinate, the grid's
// position-to-cell arithmetic and a value-per-cell container. Every spatial structure of a level
// (material grid, game-bounds grid, drawing blocks) is built from these.
#pragma once

#include <cstdint>
#include <vector>

#include "Math/Vector2.h"

namespace Dadez
{

// An integer cell: column along x, row along y (row 0 at the grid's origin).
struct GridCell
{
    int32_t column = 0;
    int32_t row = 0;

    GridCell() = default;
    GridCell(int32_t c, int32_t r)
        : column(c)
        , row(r)
    {
    }

    bool operator==(const GridCell& o) const { return column == o.column && row == o.row; }
    bool operator!=(const GridCell& o) const { return !(*this == o); }
    // Ordered by row first, then column, for ordered maps.
    bool operator<(const GridCell& o) const { return row < o.row || (row == o.row && column < o.column); }
};

// The world grids pass a negative height, so rows run downwards in world space.
class Grid
{
public:
    Grid(const Orvel::Vector2& origin, float width, float height, int columns, int rows);

    void _setGridResolution(const Orvel::Vector2& origin, float width, float height, int columns, int rows);

    // The cell containing p, clamped into the grid.
    GridCell getCellForPos(const Orvel::Vector2& p) const;
    // World position of the centre of the cell (not clamped).
    Orvel::Vector2 getCellPos(const GridCell& c) const;
    // The 4-connected walk from `from` to `to`: |dx| + |dy| + 1 cells, each clamped into the grid.
    std::vector<GridCell> getCellsIntersectingLine(GridCell from, GridCell to) const;

    Orvel::Vector2 mOrigin;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
    int mColumns = 0;
    int mRows = 0;
    float mCellWidth = 0.0f;
    float mCellHeight = 0.0f;
    float mInvCellWidth = 0.0f;
    float mInvCellHeight = 0.0f;
    float mAbsCellWidth = 0.0f;
    float mAbsCellHeight = 0.0f;
    float mHalfCellWidth = 0.0f;
    float mHalfCellHeight = 0.0f;
};

// One value of T per cell, stored row by row: cell (c, r) is mData[r * mWidth + c]. Callers keep
// their cells inside the grid; the Grid operations clamp for them.
template <typename T>
class IndexGrid
{
public:
    IndexGrid(int width, int height)
        : mWidth(width)
        , mHeight(height)
        , mCount(width * height)
        , mStorage(static_cast<size_t>(width) * static_cast<size_t>(height))
        , mData(mStorage.data())
    {
    }

    IndexGrid(const IndexGrid&) = delete;
    IndexGrid& operator=(const IndexGrid&) = delete;

    void setValueForEntireGrid(const T& value)
    {
        for (T& cell : mStorage)
            cell = value;
    }

    bool contains(int column, int row) const { return column >= 0 && row >= 0 && column < mWidth && row < mHeight; }
    T& at(int column, int row) { return mData[row * mWidth + column]; }
    const T& at(int column, int row) const { return mData[row * mWidth + column]; }
    T& at(const GridCell& c) { return at(c.column, c.row); }
    const T& at(const GridCell& c) const { return at(c.column, c.row); }
    int indexOf(int column, int row) const { return row * mWidth + column; }

    int mWidth;
    int mHeight;
    int mCount;

private:
    std::vector<T> mStorage;

public:
    T* mData;
};

} // namespace Dadez
