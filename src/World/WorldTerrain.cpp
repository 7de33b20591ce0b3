// Collision edges of the material grid: redraw flags per drawing block, the cell pass that removes
// cells too thin or sharp for the fluid and widens one-cell tunnels, the edge masks, the collision
// segments from the edge strips and the nearest-edge links of solid cells.
#include <algorithm>

#include "World/World.h"

namespace Dadez
{

namespace
{

using namespace WorldDefs;

constexpr int kBlock = VIS_BLOCK_SIZE;
// Weights run row by row from the upper left to the lower right, with 0 for the cell itself. Up is
// 2, left 8, right 16 and down 64; the diagonals are 1, 4, 32 and 128.
constexpr int kNeighbourWeights[9] = {1, 2, 4, 8, 0, 16, 32, 64, 128};
// A filled cell whose neighbour mask is listed here gets removed. Mask 0 is a cell with no filled
// neighbour, and 24 (8 + 16) is one held only from the left and right.
const std::set<int> kBadNeighbourMasks
    = {0,   1,   2,   3,   4,   5,   6,   8,   9,   10,  12,  13,  16,  17,  18,  19,  20,  24,  30,  32,  33,  34,
       36,  40,  42,  48,  54,  57,  60,  62,  64,  65,  66,  68,  71,  72,  75,  80,  84,  96,  102, 108, 110, 120,
       126, 128, 129, 130, 132, 136, 139, 144, 153, 156, 160, 189, 192, 195, 200, 203, 209, 210, 219, 226, 231};
// Maximum fillet length in cells per material.
constexpr const int* kSmoothingLength = World::mSmoothingLength;

bool isFilled(uint8_t m)
{
    return m != MT_Empty;
}
// Solid for shape checks and tunnels: neither empty, algae nor coal.
bool isHard(uint8_t m)
{
    return m != MT_Empty && m != MT_Algae && m != MT_Coal;
}
// Algae counts as open, coal does not. Since `isHard` also rejects coal, coal is neither open nor
// hard.
bool isOpenSide(uint8_t m)
{
    return m == MT_Empty || m == MT_Algae;
}

// Bit set when the neighbour on that side lies in the grid and `open` holds for its material.
template <typename Open>
uint8_t sideMask(const IndexGrid<MaterialInfo>& g, int c, int r, Open open)
{
    // A side that faces out of the grid leaves its bit clear, so border cells get no edge there.
    uint8_t mask = 0;
    if (r > 0 && open(g.at(c, r - 1).material))
        mask |= DIR_Up;
    if (c + 1 < g.mWidth && open(g.at(c + 1, r).material))
        mask |= DIR_Right;
    if (r + 1 < g.mHeight && open(g.at(c, r + 1).material))
        mask |= DIR_Down;
    if (c > 0 && open(g.at(c - 1, r).material))
        mask |= DIR_Left;
    return mask;
}

} // namespace

// Adds up the weights of the filled neighbours, where any material but empty counts and cells
// outside the grid count as empty. Filled cells at upper left, up and left give 1 + 2 + 8 = 11.
int World::neighbourMask(const IndexGrid<MaterialInfo>* grid, int column, int row) const
{
    int mask = 0;
    int i = 0;
    for (int dr = -1; dr <= 1; ++dr)
    {
        for (int dc = -1; dc <= 1; ++dc, ++i)
        {
            const int c = column + dc;
            const int r = row + dr;
            if ((dc != 0 || dr != 0) && grid->contains(c, r) && isFilled(grid->at(c, r).material))
                mask += kNeighbourWeights[i];
        }
    }
    return mask;
}

// Flags the cell's block and also any adjoining block the cell lies close to, because neighbour
// masks and nearest-edge searches read across block borders.
void World::_flagCellForRedraw(const GridCell& cell)
{
    if (!mVisBlockDirty)
        return;
    const int bx = cell.column >> VIS_BLOCK_SHIFT_SIZE;
    const int by = cell.row >> VIS_BLOCK_SHIFT_SIZE;
    const int columns = mVisBlockDirty->mWidth;
    const int rows = mVisBlockDirty->mHeight;
    auto flag = [&](int x, int y)
    {
        if (mVisBlockDirty->contains(x, y))
            mVisBlockDirty->at(x, y) = 1;
    };
    flag(bx, by);
    // The near margin covers offsets 0 to 10 in the block, the far margin the last 10 cells.
    // Blocks at the rim of the block grid have no neighbour to flag on that side.
    const bool left = cell.column - kBlock * bx < 11 && bx > 0;
    const bool right = kBlock * (bx + 1) - cell.column <= 10 && bx < columns - 1;
    const bool top = cell.row - kBlock * by < 11 && by > 0;
    const bool bottom = kBlock * (by + 1) - cell.row <= 10 && by < rows - 1;
    if (top)
    {
        // A diagonal block is flagged only when the cell lies in both margins that meet at that
        // corner.
        flag(bx, by - 1);
        if (left)
            flag(bx - 1, by - 1);
        if (right)
            flag(bx + 1, by - 1);
    }
    if (left)
        flag(bx - 1, by);
    if (right)
        flag(bx + 1, by);
    if (bottom)
    {
        flag(bx, by + 1);
        if (left)
            flag(bx - 1, by + 1);
        if (right)
            flag(bx + 1, by + 1);
    }
}

// Empties a cell along with the bookkeeping kept for its material, so that no dig, sparkle or dot
// entry outlives the terrain it belongs to. `recheck` is left as it was, which `_removeFilledCell`
// relies on.
void World::_clearCell(IndexGrid<MaterialInfo>* grid, const GridCell& cell)
{
    MaterialInfo& info = grid->at(cell);
    switch (info.material)
    {
    case MT_Dirt:
        mDigParticleCells.erase(cell);
        break;
    case MT_Ice:
        mIceSparkleCells.erase(cell);
        break;
    case MT_Algae:
        mAlgaeDots.erase(cell);
        break;
    case MT_Coal:
        mCoalDots.erase(cell);
        break;
    default:
        break;
    }
    info.material = MT_Empty;
    info.collisionStatus = CS_Empty;
    info.fillEdges = info.outlineEdges = info.collisionEdges = 0;
    _flagCellForRedraw(cell);
}

void World::rebuildPolygonsForGrid()
{
    _remeshBlocks(true);
}

// The argument is ignored: the work is done on `mMaterialGrid`, and only for blocks flagged dirty.
void World::createPolygonsForGrid(IndexGrid<MaterialInfo>* grid)
{
    (void)grid;
    _remeshBlocks(false);
}

// Runs each stage over all chosen blocks before starting the next, since a stage reads cells
// beyond its own block that the stage before must have finished.
void World::_remeshBlocks(bool all)
{
    if (!mMaterialGrid || !mVisBlockDirty)
        return;
    IndexGrid<MaterialInfo>* grid = mMaterialGrid.get();
    // The list is fixed before any cell is cleared. Blocks flagged by clearing during this run do
    // not join it.
    std::vector<GridCell> blocks;
    for (int by = 0; by < mVisBlockDirty->mHeight; ++by)
    {
        for (int bx = 0; bx < mVisBlockDirty->mWidth; ++bx)
        {
            if (all || mVisBlockDirty->at(bx, by) != 0)
                blocks.emplace_back(bx, by);
        }
    }
    // Old edge marks have to go first, otherwise `_considerOutlineForCollision` would weigh new
    // segments against those of the previous run.
    for (const GridCell& b : blocks)
        _resetBlockStatus(grid, b.column, b.row);
    for (const GridCell& b : blocks)
    {
        // The last cell is inclusive here, so the pass reaches one row and column into the next
        // block, or stops at the grid's final cell.
        _calculateCollisionGrid(grid, GridCell(kBlock * b.column, kBlock * b.row),
                                GridCell(std::min(grid->mWidth - 1, kBlock * b.column + kBlock),
                                         std::min(grid->mHeight - 1, kBlock * b.row + kBlock)));
    }
    const EdgeStrips::SegmentSink sink
        = [this, grid](const GridCell& cell, const Orvel::Vector2& a, const Orvel::Vector2& b, uint8_t material)
    { _considerOutlineForCollision(grid, cell, a, b, material); };
    for (const GridCell& b : blocks)
    {
        // The strip walker's counter is read before and after the call, so only the overflows
        // added by this block go into the total.
        const int overflows = mStrips.mOverflows;
        mStrips.walkCollisionStrips(*grid, *mGrid, *mVisited, GridCell(kBlock * b.column, kBlock * b.row),
                                    GridCell(std::min(kBlock * b.column + kBlock, grid->mWidth),
                                             std::min(kBlock * b.row + kBlock, grid->mHeight)),
                                    MT_Dirt, kSmoothingLength, sink);
        mStripOverflows += mStrips.mOverflows - overflows;
    }
    // Needs the edge marks of all chosen blocks, because the nearest edge of a cell may lie in
    // another block.
    for (const GridCell& b : blocks)
        _calculateClosestEdgeCellsForVisBlock(grid, b.column, b.row);
    _meshBlocks(blocks);
}

void World::_resetBlockStatus(IndexGrid<MaterialInfo>* grid, int bx, int by)
{
    for (int c = kBlock * bx; c < std::min(grid->mWidth, kBlock * bx + kBlock); ++c)
    {
        for (int r = kBlock * by; r < std::min(grid->mHeight, kBlock * by + kBlock); ++r)
        {
            MaterialInfo& info = grid->at(c, r);
            // Every filled cell starts as plain solid; the strip walk later raises those that
            // receive a segment to CS_Edge.
            info.collisionStatus = info.material != MT_Empty ? CS_Solid : CS_Empty;
            info.edgeMaterial = 0;
        }
    }
}

void World::_removeFilledCell(IndexGrid<MaterialInfo>* grid, const GridCell& cell)
{
    // The mark makes the scan treat the emptied cell as a possible hole when it passes here again.
    grid->at(cell).recheck = 1;
    _clearCell(grid, cell);
}

// Decides whether a filled cell is too thin or sharp to stay, by corner shape, then rock support,
// then the mask table. Returns true on removal, which makes the caller step back and look at the
// neighbours again.
bool World::_processCollisionFilledCell(IndexGrid<MaterialInfo>* grid, const GridCell& cell)
{
    const int c = cell.column;
    const int r = cell.row;
    const int columns = grid->mWidth;
    const int rows = grid->mHeight;
    const uint8_t m = grid->at(cell).material;
    const int mask = neighbourMask(grid, c, r);
    auto hard = [&](int x, int y) { return grid->contains(x, y) && isHard(grid->at(x, y).material); };
    bool remove = false;
    if (m == MT_Dirt || m == MT_Rock || m == MT_Ice)
    {
        switch (mask)
        {
        // Filled only at upper left, up and left, the cell is the lower right corner of a 2 x 2
        // group. It goes if hard material continues two cells up or two cells left; masks 22 and
        // 104 mirror this for the lower left and upper right corners.
        case 11:
            remove = c >= 2 && r >= 2 && (hard(c, r - 2) || hard(c - 2, r));
            break;
        case 22:
            remove = c < columns - 2 && r >= 2 && (hard(c + 2, r) || hard(c, r - 2));
            break;
        case 104:
            remove = c >= 2 && r < rows - 2 && (hard(c - 2, r) || hard(c, r + 2));
            break;
        case 208:
            // The upper left corner of such a group, with right, down and lower right filled, is
            // removed without further conditions.
            remove = true;
            // If the other three cells show masks 104, 22 and 11, the four form a square with
            // nothing around it. Then all of it is removed, provided this cell is dirt; the
            // materials of the other three are not checked.
            if (m == MT_Dirt && c < columns - 2 && r < rows - 2 && neighbourMask(grid, c + 1, r) == 104
                && neighbourMask(grid, c, r + 1) == 22 && neighbourMask(grid, c + 1, r + 1) == 11)
            {
                for (const GridCell& other : {GridCell(c + 1, r), GridCell(c, r + 1), GridCell(c + 1, r + 1)})
                    _removeFilledCell(grid, other);
            }
            break;
        default:
            break;
        }
    }
    if (!remove && m == MT_Rock)
    {
        auto rock = [&](int x, int y) { return grid->contains(x, y) && grid->at(x, y).material == MT_Rock; };
        // Rock needs another rock cell directly above, below, left or right. Diagonal rock and
        // other materials do not hold it.
        remove = !rock(c, r - 1) && !rock(c + 1, r) && !rock(c, r + 1) && !rock(c - 1, r);
    }
    if (!remove)
        remove = kBadNeighbourMasks.count(mask) != 0;
    if (remove)
        _removeFilledCell(grid, cell);
    return remove;
}

// Handles one step of a tunnel: clears dirt on one side and tells the caller whether to walk on.
// The walk goes on only while both sides were hard, and it ends at a hard cell.
bool World::_expandTunnel(IndexGrid<MaterialInfo>* grid, const GridCell& t, int direction)
{
    if (isHard(grid->at(t).material))
        return false;
    GridCell l, r;
    // `l` and `r` are left and right as seen when facing along the tunnel. Facing right, left is
    // the row above, since rows grow downward.
    switch (direction)
    {
    case DIR_Up:
        l = {t.column - 1, t.row};
        r = {t.column + 1, t.row};
        break;
    case DIR_Right:
        l = {t.column, t.row - 1};
        r = {t.column, t.row + 1};
        break;
    case DIR_Down:
        l = {t.column + 1, t.row};
        r = {t.column - 1, t.row};
        break;
    default:
        l = {t.column, t.row + 1};
        r = {t.column, t.row - 1};
        break;
    }
    // Both sides are read before the clearing below, which would otherwise change the answer.
    const bool lSolid = grid->contains(l.column, l.row) && isHard(grid->at(l).material);
    const bool rSolid = grid->contains(r.column, r.row) && isHard(grid->at(r).material);
    // At most one side is cleared, so a one-cell tunnel becomes two cells wide. Rock and ice walls
    // stay, but the walk still continues between them.
    if (grid->contains(l.column, l.row) && grid->at(l).material == MT_Dirt)
        _clearCell(grid, l);
    else if (grid->contains(r.column, r.row) && grid->at(r).material == MT_Dirt)
        _clearCell(grid, r);
    return lSolid && rSolid;
}

// Sorts an empty cell by its open sides. A closed pit loses the dirt around it, a dead end or
// straight passage is widened along its length, and bends or wider openings are left alone.
bool World::_processCollisionHole(IndexGrid<MaterialInfo>* grid, const GridCell& cell, const GridCell& first,
                                  const GridCell& last)
{
    const int c = cell.column;
    const int r = cell.row;
    auto open = [&](int x, int y) { return grid->contains(x, y) && isOpenSide(grid->at(x, y).material); };
    const bool up = open(c, r - 1), right = open(c + 1, r), down = open(c, r + 1), left = open(c - 1, r);
    const int n = int(up) + int(right) + int(down) + int(left);
    int direction = 0;
    // With no open side, all dirt among the eight neighbours is cleared. True is returned only if
    // some was found, so a pit in pure rock does not make the scan step back.
    if (n == 0)
    {
        bool cleared = false;
        for (int dr = -1; dr <= 1; ++dr)
        {
            for (int dc = -1; dc <= 1; ++dc)
            {
                if ((dc != 0 || dr != 0) && grid->contains(c + dc, r + dr)
                    && grid->at(c + dc, r + dr).material == MT_Dirt)
                {
                    _clearCell(grid, GridCell(c + dc, r + dr));
                    cleared = true;
                }
            }
        }
        return cleared;
    }
    // A dead end is followed towards its one open side. A passage open at two opposite sides is
    // followed only upwards or to the left.
    if (n == 1)
        direction = up ? DIR_Up : right ? DIR_Right : down ? DIR_Down : DIR_Left;
    else if (n == 2 && up && down)
        direction = DIR_Up;
    else if (n == 2 && left && right)
        direction = DIR_Left;
    if (direction == 0)
        return false;
    GridCell walker = cell;
    while (_expandTunnel(grid, walker, direction))
    {
        switch (direction)
        {
        case DIR_Up:
            --walker.row;
            break;
        case DIR_Right:
            ++walker.column;
            break;
        case DIR_Down:
            ++walker.row;
            break;
        default:
            --walker.column;
            break;
        }
        // The walk stays inside the rectangle and treats `last` as exclusive, unlike the scan in
        // `_calculateCollisionGrid`, which includes it.
        if (walker.column < first.column || walker.row < first.row || walker.column >= last.column
            || walker.row >= last.row || !grid->contains(walker.column, walker.row))
            break;
    }
    return false;
}

// Scans the rectangle column by column and cleans up cells marked for recheck. A removal can make
// neighbours thin in turn, so the scan then steps back. It still ends, because each step back
// follows a cell being emptied and nothing here fills one.
void World::_calculateCollisionGrid(IndexGrid<MaterialInfo>* grid, GridCell first, GridCell last)
{
    first.column = std::max(first.column, 0);
    first.row = std::max(first.row, 0);
    last.column = std::min(last.column, grid->mWidth - 1);
    last.row = std::min(last.row, grid->mHeight - 1);
    int column = first.column;
    while (column <= last.column)
    {
        int row = first.row;
        while (row <= last.row)
        {
            bool movedBack = false;
            if (column >= 0 && row >= 0)
            {
                MaterialInfo& info = grid->at(column, row);
                const GridCell cell(column, row);
                if (info.recheck)
                {
                    if (info.material == MT_Coal || info.material == MT_Algae)
                    {
                        // Coal and algae need at least one of their eight neighbours to be of the
                        // same material; a lone cell is cleared without stepping back.
                        bool twin = false;
                        for (int dr = -1; dr <= 1 && !twin; ++dr)
                            for (int dc = -1; dc <= 1 && !twin; ++dc)
                                twin = (dc != 0 || dr != 0) && grid->contains(column + dc, row + dr)
                                    && grid->at(column + dc, row + dr).material == info.material;
                        if (!twin)
                            _clearCell(grid, cell);
                    }
                    else if (info.material != MT_Empty)
                    {
                        // Filled cells on the outer rim of the grid are never removed by the shape
                        // tests.
                        if (column > 0 && row > 0 && column < grid->mWidth - 1 && row < grid->mHeight - 1)
                            movedBack = _processCollisionFilledCell(grid, cell);
                    }
                    else
                    {
                        movedBack = _processCollisionHole(grid, cell, first, last);
                    }
                }
            }
            // After the increment below, the scan resumes two columns back and one row up: from
            // (10, 7) it goes to (8, 6). The limit is the grid and not `first`, so it may visit
            // cells before the rectangle.
            if (movedBack)
            {
                if (column > 1)
                    column -= 2;
                if (row > 1)
                    row -= 2;
            }
            ++row;
        }
        ++column;
    }
    // Edge masks depend on neighbouring materials, so they are filled in only once the scan has
    // stopped changing cells.
    _fillCollisionEdgeTypes(grid, first, last);
}

// Gives each cell three side masks: fill, outline and collision. Every solid material uses the
// same collision rule, a side open to empty or algae, while fill and outline differ so that a
// border between two materials can belong to one of them.
void World::_fillCollisionEdgeTypes(IndexGrid<MaterialInfo>* grid, const GridCell& first, const GridCell& last)
{
    for (int c = first.column; c <= last.column; ++c)
    {
        for (int r = first.row; r <= last.row; ++r)
        {
            MaterialInfo& info = grid->at(c, r);
            const uint8_t m = info.material;
            auto notSame = [m](uint8_t n) { return n != m; };
            switch (m)
            {
            // Dirt leaves its borders with rock and ice to those materials, whose own masks
            // include dirt. A side towards coal gets a fill and outline edge but no collision
            // edge.
            case MT_Dirt:
                info.fillEdges
                    = sideMask(*grid, c, r, [](uint8_t n) { return n == MT_Empty || n == MT_Algae || n == MT_Coal; });
                info.outlineEdges = info.fillEdges;
                info.collisionEdges = sideMask(*grid, c, r, isOpenSide);
                break;
            case MT_Rock:
                info.fillEdges = sideMask(*grid, c, r, notSame);
                // Ice is missing from this list because the ice cell outlines that border itself.
                info.outlineEdges = sideMask(
                    *grid, c, r,
                    [](uint8_t n) { return n == MT_Empty || n == MT_Dirt || n == MT_Algae || n == MT_Coal; });
                info.collisionEdges = sideMask(*grid, c, r, isOpenSide);
                break;
            case MT_Ice:
                info.fillEdges = sideMask(*grid, c, r,
                                          [](uint8_t n) {
                                              return n == MT_Empty || n == MT_Dirt || n == MT_Rock || n == MT_Algae
                                                  || n == MT_Coal;
                                          });
                info.outlineEdges = info.fillEdges;
                info.collisionEdges = sideMask(*grid, c, r, isOpenSide);
                break;
            case MT_Coal:
            case MT_ObjectFill:
                info.fillEdges = sideMask(*grid, c, r, notSame);
                info.outlineEdges = info.fillEdges;
                info.collisionEdges = sideMask(*grid, c, r, isOpenSide);
                break;
            // Algae has no collision edges and is outlined only against empty cells.
            case MT_Algae:
                info.fillEdges = 0;
                info.outlineEdges = sideMask(*grid, c, r, [](uint8_t n) { return n == MT_Empty; });
                info.collisionEdges = 0;
                break;
            default:
                info.fillEdges = info.outlineEdges = info.collisionEdges = 0;
                break;
            }
        }
    }
}

namespace
{

// Parameter (0..1) of the point of segment a-b nearest to p.
float nearestParameter(const Orvel::Vector2& a, const Orvel::Vector2& b, const Orvel::Vector2& p)
{
    // Projects p onto the line and clamps to the ends. For a = (0, 0), b = (4, 0) and p = (1, 3)
    // this gives 4 / 16 = 0.25. A segment of almost no length yields 0 instead of dividing by
    // zero.
    const Orvel::Vector2 d = b - a;
    const float l2 = d.lengthSquared();
    if (l2 <= 1e-16f)
        return 0.0f;
    return std::clamp((p - a).dot(d) / l2, 0.0f, 1.0f);
}

} // namespace

// Called for each collision segment of the strip walk. A cell stores just one segment, so when
// several arrive, the one whose middle lies best opposite the cell centre is kept.
void World::_considerOutlineForCollision(IndexGrid<MaterialInfo>* grid, const GridCell& cell, const Orvel::Vector2& a,
                                         const Orvel::Vector2& b, uint8_t material)
{
    MaterialInfo& info = grid->at(cell);
    const uint8_t was = info.collisionStatus;
    info.collisionStatus = CS_Edge;
    if (was == CS_Edge)
    {
        // The cloud grid has its own cell geometry, so the centre must come from the grid that
        // matches.
        const Grid& geometry = grid == mCloudGrid.get() ? *mGameGrid : *mGrid;
        const Orvel::Vector2 centre = geometry.getCellPos(cell);
        const float tOld = nearestParameter(info.pointA, info.pointB, centre);
        const float tNew = nearestParameter(a, b, centre);
        // The parameter closer to 0.5 wins, and a tie keeps the stored segment. With 0.1 stored
        // and 0.4 offered, the distances are 0.4 and 0.1, so the new one replaces it.
        if (std::fabs(0.5f - tOld) <= std::fabs(0.5f - tNew))
            return;
    }
    info.pointA = a;
    info.pointB = b;
    info.edgeMaterial = material;
}

// Searches square rings of growing size around `from` and returns the first match, so distance
// means the larger of the column and row offsets. `radius` itself is not searched. Returning
// `from`, which is never tested, means nothing was found.
GridCell World::_getClosestGridCellFromColStatus(IndexGrid<MaterialInfo>* grid, const GridCell& from, int radius,
                                                 uint8_t wanted) const
{
    auto matches = [&](int c, int r) { return grid->contains(c, r) && grid->at(c, r).collisionStatus == wanted; };
    for (int ring = 1; ring < radius; ++ring)
    {
        for (int dr = -ring; dr <= ring; ++dr)
        {
            const int r = from.row + dr;
            // The top and bottom rows of a ring are searched in full, from the middle outwards.
            // The rows between need only their two end cells, as the inner ones belonged to
            // smaller rings.
            if (dr == -ring || dr == ring)
            {
                if (matches(from.column, r))
                    return {from.column, r};
                for (int dc = 1; dc <= ring; ++dc)
                {
                    if (matches(from.column + dc, r))
                        return {from.column + dc, r};
                    if (matches(from.column - dc, r))
                        return {from.column - dc, r};
                }
            }
            else
            {
                if (matches(from.column + ring, r))
                    return {from.column + ring, r};
                if (matches(from.column - ring, r))
                    return {from.column - ring, r};
            }
        }
    }
    return from;
}

void World::_calculateClosestEdgeCellsForVisBlock(IndexGrid<MaterialInfo>* grid, int bx, int by)
{
    for (int c = kBlock * bx; c < std::min(grid->mWidth, kBlock * bx + kBlock); ++c)
    {
        for (int r = kBlock * by; r < std::min(grid->mHeight, kBlock * by + kBlock); ++r)
        {
            MaterialInfo& info = grid->at(c, r);
            // Only solid cells without a segment of their own get a link; for edge and empty cells
            // `nearestEdge` is not updated.
            if (info.collisionStatus != CS_Solid)
                continue;
            const GridCell found
                = _getClosestGridCellFromColStatus(grid, GridCell(c, r), GRID_NEAREST_EDGE_SEARCH_MAX_RADIUS, CS_Edge);
            // Stores the linear index of the edge cell, or -1 when no edge lies within the search
            // radius.
            info.nearestEdge = found == GridCell(c, r) ? -1 : grid->indexOf(found.column, found.row);
        }
    }
}

uint8_t World::getMaterialForPosition(IndexGrid<MaterialInfo>* grid, const Orvel::Vector2& p) const
{
    // The cell is worked out with `mGrid`, whichever grid is passed in, so `grid` must share its
    // cell layout. The position is not checked against the grid bounds here.
    return grid->at(mGrid->getCellForPos(p)).material;
}

} // namespace Dadez
