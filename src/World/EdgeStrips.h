// The terrain's surface traced as strips: chains of neighbouring cells that each have an open side
// in the collision edge mask. A walk smooths inner corners with fillets (outer corners stay sharp)
// and turns the smoothed outline into collision segments handed to a sink, cell by cell.
//
// Strip records and outline points live in two fixed rings of CAPACITY entries. A strip or an
// outline that would need more is cut short (logged and counted), never written past the end.
#pragma once

#include <cstdint>
#include <functional>

#include "Math/Vector2.h"
#include "Grid/Grid.h"
#include "World/WorldTypes.h"

namespace Dadez
{

class EdgeStrips
{
public:
    static constexpr int CAPACITY = 1024;

    struct Record
    {
        GridCell cell;
        GridCell secondCell; // cell of collision rectangles; differs at a large inner corner
        int32_t edge = 0;
        int32_t kind = 2; // 2 straight, 1 inner corner, 0 outer corner
        bool hasPointA = false;
        bool hasPointB = false;
        Orvel::Vector2 pointA;
        Orvel::Vector2 pointB;
    };

    struct WalkEntry
    {
        int forward;
        int backward;
        float cornerA[2];
        float cornerB[2];
        int runAfter;
        int runBefore;
    };

    // Receives each collision segment for one cell, with the material of the cell that made it.
    using SegmentSink
        = std::function<void(const GridCell& cell, const Orvel::Vector2& a, const Orvel::Vector2& b, uint8_t material)>;
    // Receives each fillet triangle that smooths an inner corner.
    using FilletSink = std::function<void(const Orvel::Vector2& a, const Orvel::Vector2& b, const Orvel::Vector2& c)>;
    // Called once a strip's outline points (mPoints, mPointCount) are complete.
    using StripSink = std::function<void(const EdgeStrips& strips)>;

    // Which cells belong to a strip of a material.
    enum SamenessRule
    {
        SR_Default,     // the cell's material is the strip's
        SR_RockOutline, // the cell is rock exactly when the strip's material is rock
        SR_All,         // all solids alike (see belongsAll)
    };

    // Output-mode bits of a walk.
    enum OutputMode
    {
        OM_Fillets = 1,   // fillet triangles
        OM_Outline = 2,   // outline points handed to the strip sink
        OM_Collision = 4, // collision segments
    };

    struct WalkOptions
    {
        uint8_t material = WorldDefs::MT_Dirt;
        SamenessRule rule = SR_All;
        int edgeType = ET_Collision;
        int modes = OM_Collision;
        int smoothing = -1; // -1: the per-material table
        const int* smoothingTable = nullptr;
        SegmentSink segments;
        FilletSink fillets;
        StripSink strips;
    };

    EdgeStrips();

    // Walks every collision strip of `material` (all solids alike) starting inside the rectangle
    // first..last of the grid, and hands the outline's segments to the sink. `smoothing` holds the
    // maximum fillet length per material (indices 0..6). `visited` is cleared first.
    void walkCollisionStrips(const IndexGrid<MaterialInfo>& grid, const Grid& geometry, IndexGrid<int>& visited,
                             GridCell first, GridCell last, uint8_t material, const int* smoothing,
                             const SegmentSink& sink);

    // The general walk: every strip of the options' material, rule and edge type starting inside
    // first..last, with the outputs the modes ask for. `visited` is cleared first.
    void walkStrips(const IndexGrid<MaterialInfo>& grid, const Grid& geometry, IndexGrid<int>& visited, GridCell first,
                    GridCell last, const WalkOptions& options);

    static const WalkEntry& walkEntry(int mask);
    // Zeroes the cells first..last (both included, clamped into the grid).
    static void clearRegion(IndexGrid<int>& visited, const GridCell& first, const GridCell& last);
    // The corner point of a mask's open side at a cell: corner A (start) or B (end).
    static Orvel::Vector2 corner(const Grid& geometry, const GridCell& cell, int mask, bool cornerA);

    // Strips or outlines cut short because a ring was full, since construction.
    int mOverflows = 0;
    // Records and points of the last strip (for tests and tools).
    int mCount = 0;
    bool mClosed = false;
    int mPointCount = 0;
    Record mRecords[CAPACITY];
    Orvel::Vector2 mPoints[CAPACITY];

private:
    struct WalkContext;
    void _walkStrip(WalkContext& context, const GridCell& start);
    bool _walkDirection(WalkContext& context, const GridCell& start, const GridCell& from, bool forward);
    Record& _at(int position);
    void _classifyCorners(WalkContext& context);
    void _filletCorners(WalkContext& context);
    void _filletCorner(WalkContext& context, int position);
    void _emitOutline(WalkContext& context);
    int mFirstBackward = CAPACITY;
    bool mStripCut = false; // the current strip filled the ring
    int mForwardCount = 0;
    bool _appendRecord(WalkContext& context, const GridCell& start, const GridCell& cell, int edge, bool forward);
};

} // namespace Dadez
