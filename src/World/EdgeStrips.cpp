/*
 * Turns the per-cell edge masks of a grid into smoothed outlines. walkStrips scans the rectangle
 * and starts a strip at a belonging cell with an open side that is not yet marked in visited; the
 * strip is walked forward and, if it stays open, backward too where the rectangle allows. Its
 * records then pass through three stages in fixed order: corners are classified, inner corners get
 * fillet points, and the points are joined into segments. The record and point arrays are members
 * that the next strip overwrites, so a strip sink must take what it needs before it returns.
 */
#include "World/EdgeStrips.h"

#include <algorithm>

#include "Utilities/Logger.h"

namespace Dadez
{

namespace
{

// Indexed by a 4-bit edge mask: walk directions (1 up, 2 right, 4 down, 8 left), the corner signs
// of the open side's start (A) and end (B) in world space, and the masks of the straight runs
// after and before an inner corner.
const EdgeStrips::WalkEntry kWalkTable[16] = {
    {1, 1, {1, 1}, {1, 1}, -1, -1},    {2, 8, {-1, 1}, {1, 1}, 8, 1},    {4, 1, {1, 1}, {1, -1}, 1, 2},
    {4, 8, {1, 1}, {1, 1}, 1, -1},     {8, 2, {1, -1}, {-1, -1}, 2, 4},  {2, 8, {-1, 1}, {1, 1}, 8, 1},
    {8, 1, {1, -1}, {1, -1}, 2, -1},   {8, 8, {1, -1}, {1, 1}, 2, -1},   {1, 4, {-1, -1}, {-1, 1}, 4, 8},
    {2, 4, {-1, 1}, {-1, 1}, 8, -1},   {4, 1, {1, 1}, {1, -1}, 1, -1},   {4, 4, {1, 1}, {-1, 1}, 1, -1},
    {1, 2, {-1, -1}, {-1, -1}, 4, -1}, {2, 2, {-1, 1}, {-1, -1}, 8, -1}, {1, 1, {-1, -1}, {1, -1}, 4, -1},
    {1, 1, {1, 1}, {1, 1}, -1, -1},
};

GridCell moved(const GridCell& cell, int direction)
{
    switch (direction)
    {
    case DIR_Up:
        return {cell.column, cell.row - 1};
    case DIR_Right:
        return {cell.column + 1, cell.row};
    case DIR_Down:
        return {cell.column, cell.row + 1};
    default:
        return {cell.column - 1, cell.row};
    }
}

// Forward walks turn anticlockwise on screen, backward walks clockwise.
int turned(int direction, bool forward)
{
    switch (direction)
    {
    case DIR_Right:
        return forward ? DIR_Up : DIR_Down;
    case DIR_Up:
        return forward ? DIR_Left : DIR_Right;
    case DIR_Left:
        return forward ? DIR_Down : DIR_Up;
    default:
        return forward ? DIR_Right : DIR_Left;
    }
}

bool isSolid(uint8_t m)
{
    return m == WorldDefs::MT_Dirt || m == WorldDefs::MT_Rock || m == WorldDefs::MT_Ice || m == WorldDefs::MT_Coal
        || m == WorldDefs::MT_ObjectFill;
}

// All solids form one: with a solid material every solid cell belongs; otherwise coal and the
// cells that are neither solid nor coal.
bool belongsAll(uint8_t cellMaterial, uint8_t material)
{
    // Coal passes both tests: it joins the strips of solids and also those of coal and non-solid
    // materials.
    if (material == WorldDefs::MT_Coal || !isSolid(material))
        return cellMaterial == WorldDefs::MT_Coal || !isSolid(cellMaterial);
    return isSolid(cellMaterial);
}

// Outer corners by the masks of the previous, current and next records.
bool isOuterCorner(int p, int c, int n)
{
    switch (c)
    {
    case 3:
        return (p == 1 && (n == 2 || n == 6)) || (p == 9 && n == 2);
    case 6:
        return (p == 2 && (n == 4 || n == 12)) || (p == 3 && n == 4);
    case 12:
        return (p == 4 && (n == 8 || n == 9)) || (p == 6 && n == 8);
    case 9:
        return (p == 8 && (n == 1 || n == 3)) || (p == 12 && n == 1);
    default:
        return false;
    }
}

// The single side an open strip ends on, by the last walked mask: forward and backward walks.
constexpr int kEndEdge[16][2] = {{0, 0}, {1, 1}, {2, 2}, {2, 1}, {4, 4}, {1, 1}, {4, 2}, {4, 1},
                                 {8, 8}, {1, 8}, {2, 2}, {2, 8}, {8, 4}, {1, 4}, {8, 2}, {0, 0}};

} // namespace

// What one walkStrips call shares with its helpers. It holds references to the caller's grid,
// marks and options, so it must not outlive that call.
struct EdgeStrips::WalkContext
{
    const IndexGrid<MaterialInfo>& grid;
    const Grid& geometry;
    IndexGrid<int>& visited;
    GridCell first;
    GridCell last;
    const WalkOptions& options;
    int stripSmoothing = 0;
    bool endRecords = false;

    bool inGrid(const GridCell& c) const { return grid.contains(c.column, c.row); }
    bool belongs(const GridCell& c) const
    {
        // A turn in _walkDirection can name a cell outside the grid; this test catches it before
        // the cell is read.
        if (!inGrid(c))
            return false;
        const uint8_t m = grid.at(c).material;
        switch (options.rule)
        {
        case SR_Default:
            return m == options.material;
        case SR_RockOutline:
            return (m == WorldDefs::MT_Rock) == (options.material == WorldDefs::MT_Rock);
        default:
            return belongsAll(m, options.material);
        }
    }
    int mask(const GridCell& c) const
    {
        const MaterialInfo& info = grid.at(c);
        switch (options.edgeType)
        {
        case ET_Fill:
            return info.fillEdges & 15;
        case ET_Outline:
            return info.outlineEdges & 15;
        default:
            return info.collisionEdges & 15;
        }
    }
    int smoothingOf(const GridCell& c) const
    {
        return options.smoothing >= 0 ? options.smoothing : options.smoothingTable[grid.at(c).material];
    }
    bool isVisited(const GridCell& c) const { return visited.at(c) != 0; }
};

EdgeStrips::EdgeStrips() = default;

void EdgeStrips::clearRegion(IndexGrid<int>& visited, const GridCell& first, const GridCell& last)
{
    const int c0 = std::max(0, first.column);
    const int c1 = std::min(visited.mWidth - 1, last.column);
    for (int row = std::max(0, first.row); row <= std::min(visited.mHeight - 1, last.row); ++row)
    {
        // Filling by address relies on the cells of a row lying side by side in memory.
        if (c0 <= c1)
            std::fill(&visited.at(c0, row), &visited.at(c1, row) + 1, 0);
    }
}

const EdgeStrips::WalkEntry& EdgeStrips::walkEntry(int mask)
{
    return kWalkTable[mask & 15];
}

Orvel::Vector2 EdgeStrips::corner(const Grid& geometry, const GridCell& cell, int mask, bool cornerA)
{
    const WalkEntry& entry = walkEntry(mask);
    const float* sign = cornerA ? entry.cornerA : entry.cornerB;
    const Orvel::Vector2 centre = geometry.getCellPos(cell);
    return {centre.x + sign[0] * geometry.mAbsCellWidth * 0.5f, centre.y + sign[1] * geometry.mAbsCellHeight * 0.5f};
}

EdgeStrips::Record& EdgeStrips::_at(int position)
{
    // Position 0 is the far end of the backward walk. With two backward records mFirstBackward is
    // 1022, so positions 0, 1, 2 read entries 1022, 1023, 0. With none it is 1024, which wraps to
    // entry 0, the start cell.
    return mRecords[(mFirstBackward + position) % CAPACITY];
}

void EdgeStrips::walkCollisionStrips(const IndexGrid<MaterialInfo>& grid, const Grid& geometry, IndexGrid<int>& visited,
                                     GridCell first, GridCell last, uint8_t material, const int* smoothing,
                                     const SegmentSink& sink)
{
    WalkOptions options;
    options.material = material;
    options.smoothingTable = smoothing;
    options.segments = sink;
    walkStrips(grid, geometry, visited, first, last, options);
}

void EdgeStrips::walkStrips(const IndexGrid<MaterialInfo>& grid, const Grid& geometry, IndexGrid<int>& visited,
                            GridCell first, GridCell last, const WalkOptions& options)
{
    first.column = std::max(first.column, 0);
    first.row = std::max(first.row, 0);
    last.column = std::min(last.column, grid.mWidth - 1);
    last.row = std::min(last.row, grid.mHeight - 1);
    // A walk never leaves the rectangle by more than one cell, so only that much is cleared.
    clearRegion(visited, GridCell(first.column - 1, first.row - 1), GridCell(last.column + 1, last.row + 1));
    WalkContext context{grid, geometry, visited, first, last, options};
    // A negative options.smoothing means the table is read, so smoothingTable must be set in that
    // case. A value of 0 or more replaces the table for all materials.
    context.stripSmoothing = options.smoothing >= 0 ? options.smoothing : options.smoothingTable[options.material];
    context.endRecords = options.material == WorldDefs::MT_Dirt && (options.modes & OM_Collision) == 0;
    for (int column = first.column; column <= last.column; ++column)
    {
        for (int row = first.row; row <= last.row; ++row)
        {
            const GridCell cell(column, row);
            // Cells recorded by an earlier walk of this call are passed over, so a surface is not
            // traced again from each of its cells.
            if (context.belongs(cell) && context.mask(cell) != 0 && !context.isVisited(cell))
                _walkStrip(context, cell);
        }
    }
}

// One walk from `from` in one sense; false when the strip closed on its start.
bool EdgeStrips::_walkDirection(WalkContext& context, const GridCell& start, const GridCell& from, bool forward)
{
    GridCell current = from;
    int direction = DIR_Up;
    bool turnedLast = false;
    int lastMask = forward ? 0 : context.mask(start);
    while (true)
    {
        if (!context.belongs(current) || context.isVisited(current))
        {
            // A mesh's open strip ends with one record in the cell it stopped at.
            const int edge = kEndEdge[lastMask][forward ? 0 : 1];
            if (context.endRecords && edge != 0)
                _appendRecord(context, start, current, edge, forward);
            return true;
        }
        const int e = context.mask(current);
        // Mask 0 is a buried cell, met at an inner corner: it gets no record and the walk turns
        // towards the surface. From the top side of (5,7) going right, (6,7) is buried, and the
        // turn leads up to (6,6), open on its left. Two buried cells in a row end the walk.
        if (e == 0)
        {
            if (turnedLast)
                return true;
            direction = turned(direction, forward);
            turnedLast = true;
        }
        else
        {
            if (!_appendRecord(context, start, current, e, forward))
                return true;
            context.visited.at(current) = 1;
            lastMask = e;
            direction = forward ? walkEntry(e).forward : walkEntry(e).backward;
            turnedLast = false;
        }
        GridCell next = moved(current, direction);
        // One cell beyond the rectangle is the limit because walkStrips cleared visited just that
        // far; further out, old marks could still stand.
        if (next.column < context.first.column - 1 || next.column > context.last.column + 1
            || next.row < context.first.row - 1 || next.row > context.last.row + 1 || !context.inGrid(next))
            return true;
        // The next cell is taken only if a walk in the other sense would lead from it back here.
        // Going right from mask 1 to a cell with mask 4 fails: the backward direction of 4 is
        // right, away from the current cell, so that cell's open side is part of another surface.
        if (e != 0 && context.belongs(next) && context.mask(next) != 0)
        {
            const int eNext = context.mask(next);
            const GridCell back = moved(next, forward ? walkEntry(eNext).backward : walkEntry(eNext).forward);
            if (back != current)
            {
                if (turnedLast)
                    return true;
                direction = turned(direction, forward);
                next = moved(current, direction);
                turnedLast = true;
            }
        }
        if (next == start)
            return false;
        current = next;
    }
}

bool EdgeStrips::_appendRecord(WalkContext&, const GridCell& start, const GridCell& cell, int edge, bool forward)
{
    // Forward records fill the array from the front and backward ones from the back, so it is full
    // when the two meet. mStripCut keeps the warning and the count to one per strip, even if both
    // walks hit the limit.
    if (mForwardCount + (CAPACITY - mFirstBackward) >= CAPACITY)
    {
        if (!mStripCut)
        {
            ++mOverflows;
            Orvel::Logger::printf("KQJ", Orvel::Logger::LS_WARN,
                                  "edge strip at cell %d,%d longer than %d records: cut short\n", start.column,
                                  start.row, CAPACITY);
        }
        mStripCut = true;
        return false;
    }
    Record record;
    record.cell = cell;
    record.secondCell = cell;
    record.edge = edge;
    if (forward)
        mRecords[mForwardCount++] = record;
    else
        mRecords[--mFirstBackward] = record;
    return true;
}

void EdgeStrips::_walkStrip(WalkContext& context, const GridCell& start)
{
    mForwardCount = 0;
    mFirstBackward = CAPACITY;
    mStripCut = false;
    mClosed = !_walkDirection(context, start, start, true);
    if (!mClosed)
    {
        // The forward walk has already recorded and marked start, so the backward walk begins one
        // step behind it.
        const GridCell back = moved(start, walkEntry(context.mask(start)).backward);
        const bool inside = back.column >= context.first.column && back.row >= context.first.row
            && back.column < context.last.column && back.row < context.last.row;
        if (inside)
            _walkDirection(context, start, back, false);
    }
    mCount = mForwardCount + (CAPACITY - mFirstBackward);
    mPointCount = 0;
    if (mCount == 0)
        return;
    // The order matters: a fillet looks along the strip for other inner corners, so all kinds must
    // be set first, and the outline reads points that both earlier stages store in the records.
    _classifyCorners(context);
    _filletCorners(context);
    _emitOutline(context);
    if ((context.options.modes & OM_Outline) != 0 && context.options.strips)
        context.options.strips(*this);
}

void EdgeStrips::_classifyCorners(WalkContext& context)
{
    const int n = std::min(mCount, context.stripSmoothing);
    // The last record of an open strip has no successor and is left out. A closed strip runs on
    // past its end: with 10 records and n = 4, k goes to 13, and k = 10 is record 0 again, now
    // with record 9 as its predecessor, which the k > 0 test below denied it the first time.
    const int end = mClosed ? mCount + n : mCount - 1;
    for (int k = 0; k < end; ++k)
    {
        Record& c = _at(k % mCount);
        const Record& next = _at((k + 1) % mCount);
        const int d = walkEntry(c.edge).forward;
        // An inner corner shows as a diagonal step: a cell at (5,7) walked to the right, followed
        // by (6,6), has next row 6 < 7.
        const bool inner = (d == DIR_Up && next.cell.column < c.cell.column)
            || (d == DIR_Right && next.cell.row < c.cell.row) || (d == DIR_Down && next.cell.column > c.cell.column)
            || (d == DIR_Left && next.cell.row > c.cell.row);
        if (inner)
        {
            c.kind = 1;
        }
        else if (k > 0 && isOuterCorner(_at((k - 1) % mCount).edge, c.edge, next.edge))
        {
            c.kind = 0;
            c.pointB = corner(context.geometry, c.cell, c.edge, true);
            c.hasPointB = true;
        }
    }
}

void EdgeStrips::_filletCorners(WalkContext& context)
{
    const int n = std::min(mCount, context.stripSmoothing);
    const int end = mClosed ? mCount + n : mCount - 1;
    for (int k = 0; k < end; ++k)
    {
        if (_at(k % mCount).kind == 1)
            _filletCorner(context, k);
    }
}

void EdgeStrips::_filletCorner(WalkContext& context, int position)
{
    auto valid = [&](int p) { return mClosed || (p >= 0 && p < mCount); };
    auto at = [&](int p) -> Record& { return _at(((p % mCount) + mCount) % mCount); };
    Record& c = at(position);
    Record& nextRecord = at(position + 1);
    const int L = std::min(context.smoothingOf(nextRecord.cell), context.smoothingOf(c.cell));
    // The straight run after the corner.
    int a = 0;
    const int expectedAfter = walkEntry(c.edge).runAfter;
    // Counts the records after the corner, including the one that ends the run. It looks as far as
    // about 2 * L because a run that leads to another inner corner is halved between the two, and
    // half of a longer run would exceed L anyway.
    for (int p = position + 1; valid(p) && a <= 2 * L; ++p)
    {
        const Record& r = at(p);
        ++a;
        if (r.edge != expectedAfter)
            break;
        if (r.kind == 1)
        {
            a /= 2;
            break;
        }
    }
    // The straight run before it.
    int b = 0;
    const int expectedBefore = walkEntry(c.edge).runBefore;
    // Only the single-side masks 1, 2, 4 and 8 name themselves as the run before; for other masks
    // b stays 0.
    if (c.edge == expectedBefore)
    {
        for (int p = position - 1; valid(p) && b <= 2 * L; --p)
        {
            const Record& r = at(p);
            if (r.edge == expectedBefore)
            {
                ++b;
            }
            else if (r.kind != 1)
            {
                ++b;
                break;
            }
            else if (valid(p + 1) && at(p + 1).edge == expectedBefore)
            {
                // The other half of the sharing done for a. If the next inner corner is the fourth
                // record after this one, the first corner takes a = 4 / 2 = 2 and the second
                // counts three records back and takes b = (3 + 1) / 2 - 1 = 1, so records 1-2 and
                // 3-4 go to one each and the fillets do not overlap.
                b = (b + 1) / 2 - 1;
                break;
            }
        }
    }
    a = std::min(a, L);
    // C is itself a cell of the run before it, so b stops at L - 1 where a may reach L. With L = 0
    // both are 0, and the small fillet at the end still cuts the corner across one cell.
    b = std::max(std::min(b, L - 1), 0);
    if (!valid(position - b) || !valid(position + a))
        return;
    Record& r = at(position - b);
    Record& s = at(position + a);
    // The corner point: halfway between the centres of C and N.
    const Orvel::Vector2 m
        = (context.geometry.getCellPos(c.cell) + context.geometry.getCellPos(nextRecord.cell)) * 0.5f;
    const bool fillets = (context.options.modes & OM_Fillets) != 0 && context.options.fillets;
    // Large fillet of two triangles, bent at C's point. In grid units with rows counted downwards,
    // C = (5,7) with mask 1, a = 2 and b = 1: the run starts at (3.5,6.5), C's point is (4.5,5.5),
    // the run ends at (5.5,4.5), and m is the corner itself at (5.5,6.5). Longer runs move the two
    // ends away while C's point stays.
    if (a >= 2 && b >= 1)
    {
        // The cell across C's open side, the mask read as one direction (anything else is left).
        const int open = (c.edge == DIR_Up || c.edge == DIR_Right || c.edge == DIR_Down) ? c.edge : DIR_Left;
        const GridCell d = moved(c.cell, open);
        r.pointB = corner(context.geometry, r.cell, r.edge, true);
        r.hasPointB = true;
        s.pointA = corner(context.geometry, s.cell, s.edge, false);
        s.hasPointA = true;
        c.pointB = corner(context.geometry, d, c.edge, true);
        c.hasPointB = true;
        // The outline now passes through the row or column across the open side. In the example
        // above the first segment crosses cell (4,6), which the rectangle from (4,7) to (5,7)
        // would miss; with d = (5,6) it is covered.
        if (context.inGrid(d))
            c.secondCell = d;
        if (fillets)
        {
            context.options.fillets(r.pointB, c.pointB, m);
            context.options.fillets(c.pointB, s.pointA, m);
        }
        return;
    }
    // Small fillet of one triangle, from the start of C's side, or of the run before it, to the
    // end of the side of N or S. For C = (5,7), N = (6,6) and a = 1, b = 0 it joins (4.5,6.5) and
    // (5.5,5.5).
    Record& xRecord = b >= 1 ? r : c;
    xRecord.pointB = corner(context.geometry, xRecord.cell, xRecord.edge, true);
    xRecord.hasPointB = true;
    Record& yRecord = a < 2 ? nextRecord : s;
    yRecord.pointA = corner(context.geometry, yRecord.cell, yRecord.edge, false);
    yRecord.hasPointA = true;
    if (fillets)
        context.options.fillets(xRecord.pointB, yRecord.pointA, m);
}

void EdgeStrips::_emitOutline(WalkContext& context)
{
    // A closed strip visits its first records again, so that the outline runs on over the start.
    const int end = mClosed ? mCount + std::min(mCount, context.stripSmoothing) : mCount;
    const Record* earlier = nullptr;
    bool overflowed = false;
    const bool collision = (context.options.modes & OM_Collision) != 0 && context.options.segments;
    auto add = [&](const Orvel::Vector2& point, const Record& record, bool always)
    {
        // Points within 0.1 of the last one are dropped, as where two fillets meet. The early
        // return also leaves earlier at the record of the last point kept, which the next segment
        // starts from.
        if (mPointCount > 0 && !always && (point - mPoints[mPointCount - 1]).lengthSquared() <= 0.01f)
            return;
        if (mPointCount >= CAPACITY)
        {
            if (!overflowed)
            {
                ++mOverflows;
                Orvel::Logger::printf("KQJ", Orvel::Logger::LS_WARN,
                                      "edge strip outline longer than %d points: cut short\n", CAPACITY);
            }
            overflowed = true;
            return;
        }
        mPoints[mPointCount++] = point;
        if (mPointCount >= 2 && earlier != nullptr
            && (mPoints[mPointCount - 1] - mPoints[mPointCount - 2]).lengthSquared() > 0.01f)
        {
            // The segment goes to each cell of the rectangle between the two records, whether or
            // not it crosses that cell: from (4,7) to (5,6) that is four cells. Straight records
            // add no points, so a long flat run becomes one segment handed to all its cells.
            const GridCell& from = earlier->secondCell;
            const GridCell& to = record.secondCell;
            const int c0 = std::max(0, std::min(from.column, to.column));
            const int c1 = std::min(context.grid.mWidth - 1, std::max(from.column, to.column));
            const int r0 = std::max(0, std::min(from.row, to.row));
            const int r1 = std::min(context.grid.mHeight - 1, std::max(from.row, to.row));
            // Taken from cell, as secondCell may lie across the open side and hold another
            // material.
            const uint8_t material = context.grid.at(earlier->cell).material;
            for (int column = c0; column <= c1 && collision; ++column)
            {
                for (int row = r0; row <= r1; ++row)
                {
                    context.options.segments(GridCell(column, row), mPoints[mPointCount - 2], mPoints[mPointCount - 1],
                                             material);
                }
            }
        }
        earlier = &record;
    };
    for (int k = 0; k < end; ++k)
    {
        const Record& record = _at(k % mCount);
        if (record.hasPointA)
            add(record.pointA, record, false);
        if (record.hasPointB)
            add(record.pointB, record, false);
        if (!record.hasPointA && !record.hasPointB)
        {
            // The two ends of the outline need a point even on a straight record: corner A where
            // it starts, corner B where it stops.
            if (k == 0)
                add(corner(context.geometry, record.cell, record.edge, true), record, true);
            else if (k == end - 1)
                add(corner(context.geometry, record.cell, record.edge, false), record, true);
        }
    }
}

} // namespace Dadez
