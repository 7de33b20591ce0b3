// The cloud grid: a second material grid over the game bounds that is rock everywhere except
// where cloud particles are. Every frame the neighbourhood of each cloud returns to rock, the
// cloud particles carve it empty again, and collision segments are traced along the carved
// region's edge, so that water held by a cloud bounces off the inside of its cloud.
#include <algorithm>

#include "World/World.h"

namespace Dadez
{

namespace
{

using namespace WorldDefs;

// Cells around a cloud's box: 3 world units, then this many cells.
constexpr float kCloudBoxMargin = 3.0f;
constexpr int kCloudCellMargin = 5;

MaterialInfo rockRecord()
{
    MaterialInfo info;
    info.material = MT_Rock;
    info.collisionStatus = CS_Solid;
    return info;
}

MaterialInfo carvedRecord()
{
    MaterialInfo info;
    info.recheck = 1;
    info.material = MT_Empty;
    info.collisionStatus = CS_Empty;
    return info;
}

} // namespace

void World::_initCloudGrid()
{
    if (!mGameGrid)
        return;
    if (!mCloudGrid || mCloudGrid->mWidth != mGameGrid->mColumns || mCloudGrid->mHeight != mGameGrid->mRows)
        mCloudGrid = std::make_unique<IndexGrid<MaterialInfo>>(mGameGrid->mColumns, mGameGrid->mRows);
    mCloudGrid->setValueForEntireGrid(rockRecord());
}

GridCell World::_cloudGridCellsAround(const Orvel::AABB& box, GridCell& last) const
{
    const GridCell first
        = mGameGrid->getCellForPos(Orvel::Vector2(box.mMin.x - kCloudBoxMargin, box.mMax.y + kCloudBoxMargin));
    last = mGameGrid->getCellForPos(Orvel::Vector2(box.mMax.x + kCloudBoxMargin, box.mMin.y - kCloudBoxMargin));
    last.column = std::min(last.column, mCloudGrid->mWidth);
    last.row = std::min(last.row, mCloudGrid->mHeight);
    return first;
}

void World::updateCloudGrid()
{
    if (!mCloudGrid || !mFluidSimulation)
        return;
    IndexGrid<MaterialInfo>* grid = mCloudGrid.get();
    GridCell last;
    // The areas carved last time return to rock: the tracker's archive of the previous step's
    // clouds, and the boxes this grid carved (the tracker archives only the clouds it opened).
    for (const std::vector<Orvel::AABB>* boxes : {&mCloudTracker.mPreviousBounds, &mCloudGridBoxes})
    {
        for (const Orvel::AABB& box : *boxes)
        {
            if (!box.isValid())
                continue;
            const GridCell first = _cloudGridCellsAround(box, last);
            _resetCollisionCloudGrid(grid, first, last);
        }
    }
    mCloudGridBoxes.clear();
    if (mCloudTracker.mCloudCount == 0)
        return;
    clearCloudGridWhereCloudParticlesExist();
    mFillVerts.clear();
    mOutlineVerts.clear();
    // Clouds the load's flood fill found fill the first slots without being marked open; clouds
    // joined during play are marked open up to the last used index.
    const int clouds
        = std::min(std::max(mCloudTracker.mLastCloudIndex + 1, mCloudTracker.mCloudCount), mCloudTracker.slotCount());
    auto inUse = [this](int i)
    {
        const Cloud& cloud = mCloudTracker.mClouds[size_t(i)];
        return (cloud.mActive || !cloud.mParticles.empty()) && cloud.mBounds.isValid();
    };
    for (int i = 0; i < clouds; ++i)
    {
        if (!inUse(i))
            continue;
        mCloudGridBoxes.push_back(mCloudTracker.mClouds[size_t(i)].mBounds);
        const GridCell first = _cloudGridCellsAround(mCloudGridBoxes.back(), last);
        _calculateCollisionCloudGrid(grid, first, last);
    }
    for (int i = 0; i < clouds; ++i)
    {
        if (!inUse(i))
            continue;
        const GridCell first = _cloudGridCellsAround(mCloudTracker.mClouds[size_t(i)].mBounds, last);
        _processSmoothingStripsForCloudGrid(grid, first, last);
    }
}

void World::_resetCollisionCloudGrid(IndexGrid<MaterialInfo>* grid, GridCell first, GridCell last)
{
    const int c0 = std::max(0, first.column - kCloudCellMargin);
    const int c1 = std::min(grid->mWidth - 1, last.column + kCloudCellMargin);
    const int r0 = std::max(0, first.row - kCloudCellMargin);
    const int r1 = std::min(grid->mHeight - 1, last.row + kCloudCellMargin);
    const MaterialInfo rock = rockRecord();
    for (int row = r0; row <= r1; ++row)
    {
        for (int column = c0; column <= c1; ++column)
            grid->at(column, row) = rock;
    }
}

void World::clearCloudGridWhereCloudParticlesExist()
{
    IndexGrid<MaterialInfo>& grid = *mCloudGrid;
    const FluidParticleSet& clouds = mFluidSimulation->getParticlesForFluid(FT_Cloud);
    if (clouds.mLiveCount == 0)
        return;
    const int columns = grid.mWidth;
    const int rows = grid.mHeight;
    const MaterialInfo carved = carvedRecord();
    for (unsigned int i = 0; i <= clouds.mHighestIndex && i < clouds.mParticles.size(); ++i)
    {
        const FluidParticle& p = clouds.mParticles[i];
        if (!p.mAlive || p.mBurning)
            continue;
        const GridCell cell = mGameGrid->getCellForPos(p.mPos);
        const float c = float(cell.column);
        const float r = float(cell.row);
        const float h = p.mRadius;
        const float reachSquared = FluidDescriptions[p.mFluidType].interactionRadiusSquared;
        const int rowEnd = std::min(rows - 1, int(r + h));
        const int columnEnd = std::min(columns - 1, int(c + h));
        for (int j = std::max(0, int(r - h)); j < rowEnd; ++j)
        {
            for (int k = std::max(0, int(c - h)); k < columnEnd; ++k)
            {
                MaterialInfo& info = grid.at(k, j);
                const float dr = float(j) - r;
                const float dc = float(k) - c;
                if (info.collisionStatus != CS_Empty && dr * dr + dc * dc < reachSquared)
                    info = carved;
            }
        }
    }
}

void World::_calculateCollisionCloudGrid(IndexGrid<MaterialInfo>* grid, GridCell first, GridCell last)
{
    first.column = std::max(0, first.column - kCloudCellMargin);
    first.row = std::max(0, first.row - kCloudCellMargin);
    last.column = std::min(grid->mWidth - 1, last.column + kCloudCellMargin);
    last.row = std::min(grid->mHeight - 1, last.row + kCloudCellMargin);
    // Only carved cells are marked for a recheck, and the hole rule clears only dirt, which the
    // cloud grid does not hold: the cell rules leave the cloud grid as it is, so only the edge
    // masks are worked out.
    _fillCloudCollisionEdgeTypes(grid, first, last, grid->mWidth, grid->mHeight);
}

void World::_fillCloudCollisionEdgeTypes(IndexGrid<MaterialInfo>* grid, const GridCell& first, const GridCell& last,
                                         int columns, int rows)
{
    for (int row = std::max(1, first.row); row < std::min(last.row, rows - 1); ++row)
    {
        for (int column = std::max(1, first.column); column < std::min(last.column, columns - 1); ++column)
        {
            MaterialInfo& info = grid->at(column, row);
            if (info.material != MT_Rock)
            {
                info.fillEdges = info.outlineEdges = info.collisionEdges = 0;
                continue;
            }
            uint8_t notRock = 0;
            uint8_t empty = 0;
            auto side = [&](int c, int r, uint8_t bit)
            {
                const uint8_t m = grid->at(c, r).material;
                if (m != MT_Rock)
                    notRock |= bit;
                if (m == MT_Empty)
                    empty |= bit;
            };
            side(column, row - 1, DIR_Up);
            side(column + 1, row, DIR_Right);
            side(column, row + 1, DIR_Down);
            side(column - 1, row, DIR_Left);
            info.fillEdges = notRock;
            info.outlineEdges = empty;
            info.collisionEdges = empty;
        }
    }
}

void World::_processSmoothingStripsForCloudGrid(IndexGrid<MaterialInfo>* grid, GridCell first, GridCell last)
{
    first.column = std::max(0, first.column - kCloudCellMargin);
    first.row = std::max(0, first.row - kCloudCellMargin);
    last.column = std::min(grid->mWidth - 1, last.column + kCloudCellMargin);
    last.row = std::min(grid->mHeight - 1, last.row + kCloudCellMargin);
    EdgeStrips::WalkOptions options;
    options.material = MT_Rock;
    options.rule = EdgeStrips::SR_Default;
    options.edgeType = ET_Collision;
    options.modes = EdgeStrips::OM_Collision;
    options.smoothingTable = mSmoothingLength;
    options.segments = [this, grid](const GridCell& cell, const Orvel::Vector2& a, const Orvel::Vector2& b,
                                    uint8_t material) { _considerOutlineForCollision(grid, cell, a, b, material); };
    const int overflows = mStrips.mOverflows;
    mStrips.walkStrips(*grid, *mGameGrid, *mVisited, first, last, options);
    mStripOverflows += mStrips.mOverflows - overflows;
    ++mCloudGridTraces;
}

} // namespace Dadez
