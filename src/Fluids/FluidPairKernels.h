// The fluid solver's hot data and the pair kernels that run on it.
//
// Each step the particles are copied into flat arrays (one array per value) in the order of a
// fine grid as wide as the largest reach: column by column, each column's cells top to bottom and
// each cell's particles by height, so that every column is ordered by height. A particle then
// meets every later particle it may pair with in two contiguous runs: the rest of its own column
// down to one reach below it, and the next column from one reach above it to one reach below. The
// pair search walks those runs eight entries at a time, so each pair is found once; the pairs of a
// step are kept as blocks (a particle, the first of eight entries, and a bit per pair), and the
// pressure-and-viscosity pass and the constraint read the same blocks. Neither needs gathers: the
// eight entries of a block are contiguous, and each entry occurs at most once in a block.
//
// The pair kernels exist per vector path (one, four or eight lanes, the last also built with the
// AVX-512 instructions); every path computes the same formulas, the wider ones with the order of
// float sums that suits them. None fuses a multiply and an add (the file is built without
// contraction), so the AVX-512 path moves exactly as the AVX2 one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fluids/FluidVectorPath.h"

namespace Dadez
{

// The step's particles in the layout order, one array per value. Entries past `count` are
// padding, so a block of eight may start at any entry.
struct FluidSortedParticles
{
    static constexpr int kPadding = 16;

    int count = 0;
    std::vector<float> x;
    std::vector<float> y;
    std::vector<float> vx;
    std::vector<float> vy;
    std::vector<float> density;
    std::vector<float> nearDensity;
    std::vector<float> fx;
    std::vector<float> fy;
    std::vector<float> invRadius;
    // As the pair's owner (the lower key): its fluid's squared interaction radius, or -1 when it
    // is frozen and so searches for no pair; its fluid's bubble speed squared, or infinity when
    // the fluid throws no collision bubbles; its fluid's stiffness terms.
    std::vector<float> reachSquared;
    std::vector<float> bubbleSpeedSquared;
    std::vector<float> stiffness;
    std::vector<float> nearStiffness;
    std::vector<float> twoRestDensity;
    std::vector<float> speedSquared;
    // Its own fluid's viscosity times its mass.
    std::vector<float> viscosityMass;
    // Fluid x slots per fluid + slot: the owner of a pair is the particle with the lower key.
    std::vector<int32_t> key;
    // The key times 8 plus the fluid (keys below kMostKeys): ordered as the keys are, and the low
    // three bits pick the fluid's lane of the per-fluid lanes below. The eight-lane pressure pass
    // reads this one array for the owner test and a neighbour's stiffness terms instead of four.
    std::vector<int32_t> keyAndFluid;
    static constexpr int32_t kMostKeys = 1 << 28;
    // Per fluid, lane f the value every entry of fluid f holds (lanes past the fluids 0).
    struct FluidLanes
    {
        alignas(32) float stiffness[8] = {};
        alignas(32) float nearStiffness[8] = {};
        alignas(32) float twoRestDensity[8] = {};
    };
    FluidLanes fluidLanes;
    // The entry's place in the 4-unit cell order (columns, each column's cells top to bottom,
    // each cell's list in order), which orders a particle's neighbours as the neighbour table does.
    std::vector<int32_t> rank;
    // 1 << fluid, and the fluids (as bits) with which it makes a density pair, with which a pair
    // may make a record or a clouds-join call, and with which it is not skipped outright.
    std::vector<int32_t> typeBit;
    std::vector<int32_t> densityWith;
    std::vector<int32_t> eventWith;
    std::vector<int32_t> meetsWith;
    // The fluids (as bits) with which a record needs the pair closer than `recordDistance`
    // (every recording pair but cloud - cloud, whose records take the owner's radius): a pair
    // no closer is kept as an event only for a bubble.
    std::vector<int32_t> recordNearWith;
    float recordDistance = 0.0f;
    // The search's count of the entries before each one that are faster than the slowest bubble
    // speed (one more than the entries), so that a run holds a fast entry when the counts at its
    // two ends differ. Filled column by column as the search reaches them.
    std::vector<int32_t> fastBefore;

    void resize(int capacity);
};

// Eight contiguous entries from `first`; bit k set: entry `first + k` pairs with entry `i`.
struct FluidPairBlock
{
    int32_t i = 0;
    int32_t first = 0;
    uint32_t mask = 0;
};

// The pairs that may make a collision record, a clouds-join call or a collision bubble, kept to
// be replayed in the order of the slot-by-slot search: by the owner's key, then the neighbour's
// rank (the 4-unit cell order is the order of the neighbour cells and of their lists). Each event
// is one word, the owner's key in its high half and the neighbour's rank in its low one, so that
// words compare as their events' orders: of 32 bits while keys and ranks fit in 16 (at most
// 65,536 slots in all), else of 64. The step's events are the first `count`, and the storage only
// grows (room is made for a block's events before they are written), so a step allocates nothing
// once it has grown. Every entry from `count` to the storage's end may be written.
//
// The search notes a block of eight entries with events as a block of the pair list is noted, a
// bit per event (`blocks`, the first `blockCount`; the storage grows as the words' does, room made
// for a particle's blocks before its walk), and the words are made from those blocks once it ends,
// in the same order: the search's loop then holds neither the words' owner and rank selects nor
// their count.
struct FluidPairEvents
{
    // The most slots (keys, and so ranks) for which an event's word is of 32 bits.
    static constexpr int kMostNarrowSlots = 65536;

    std::vector<uint32_t> narrowWords; // (key << 16) | rank
    std::vector<uint64_t> wideWords;   // (key << 32) | rank, past kMostNarrowSlots slots
    bool wide = false;
    int count = 0;
    std::vector<FluidPairBlock> blocks;
    int blockCount = 0;
    // The order of the first event met once the pair list was full (the exact search only; it
    // meets them in order, after every other): the replay ends there.
    uint64_t firstAfterLimit = UINT64_MAX;

    static uint64_t orderOf(int32_t ownerKey, int32_t neighbor)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(ownerKey)) << 32) | static_cast<uint32_t>(neighbor);
    }
    static int32_t keyOf(uint64_t order) { return static_cast<int32_t>(order >> 32); }
    static int32_t rankOf(uint64_t order) { return static_cast<int32_t>(order & 0xffffffffu); }
    static uint32_t narrowWordOf(int32_t ownerKey, int32_t neighbor)
    {
        return (static_cast<uint32_t>(ownerKey) << 16) | static_cast<uint32_t>(neighbor);
    }
    // The order of event e, whatever the width of its word.
    uint64_t orderAt(std::size_t e) const
    {
        if (wide)
            return wideWords[e];
        return orderOf(static_cast<int32_t>(narrowWords[e] >> 16), static_cast<int32_t>(narrowWords[e] & 0xffffu));
    }
    // The words, of the width the events are kept in (Word: uint32_t or uint64_t).
    template <class Word>
    const Word* words() const
    {
        if constexpr (sizeof(Word) == sizeof(uint32_t))
            return narrowWords.data();
        else
            return wideWords.data();
    }

    // Keys and ranks below `slots`: the width of the words. Clears the events and their storage.
    void setSlots(int slots);
    std::size_t room() const { return wide ? wideWords.size() : narrowWords.size(); }
    void clear()
    {
        count = 0;
        blockCount = 0;
        firstAfterLimit = UINT64_MAX;
    }
    // At least `more` entries of room past the current storage (doubling it).
    void grow(std::size_t more);
    // At least `more` blocks of room past the current block storage (doubling it).
    void growBlocks(std::size_t more);
    void add(int32_t key, int32_t rank);
};

// The grid as the pair search sees the layout.
struct FluidLayoutGrid
{
    const int32_t* cellStart = nullptr; // per layout cell (column x rows + row), plus one end
    int columns = 0;
    int rows = 0;
    float originX = 0.0f; // left edge of column 0
    float originY = 0.0f; // top edge of row 0 (rows go down)
    float cellSize = 0.0f;
    float maxReach = 0.0f; // the largest interaction radius, plus a margin for the cell lookup
    int32_t bubbleFluids = 0; // the fluids (as bits) that throw collision bubbles
    float slowestBubbleSpeedSquared = 0.0f; // the lowest bubble speed of those fluids, squared
};

struct FluidPairList
{
    std::vector<FluidPairBlock> blocks; // capacity: the pair capacity, never grown
    int blockCount = 0;
    int pairCount = 0;
    FluidPairEvents events;
};

namespace FluidPairKernels
{

// Finds every pair of the layout once: densities accumulate in `sorted`, pairs go to `pairs` as
// blocks, the pairs that may record, join or bubble to `pairs.events` (unsorted). False when more
// than `capacity` - 1 pairs would be made: the caller then runs the exact search.
bool findPairs(FluidVectorPath path, FluidSortedParticles& sorted, const FluidLayoutGrid& grid, FluidPairList& pairs,
               int capacity);

// Pressure (double-density relaxation) and viscosity of every pair, added to fx, fy.
void applyPressureAndViscosity(FluidVectorPath path, FluidSortedParticles& sorted, const FluidPairList& pairs,
                               float halfOverDt);

// The minimum-distance constraint over the pair blocks, on copies of the positions: a pair closer
// than halfReach_i + halfReach_j (by more than 10 units in the last place) is pushed apart by
// `resolution` of the overlap, split by mass. Entries of mass -infinity (cloud particles, removed
// ones) are never moved, and no other mass is negative. Block by block, the list visited as four
// interleaved streams (the first block of each quarter, then the second of each, ...), each
// stream in space order; within a block the particle's own position is that at the block's start
// and its corrections are added at the block's end.
struct FluidConstraintArrays
{
    float* x = nullptr;
    float* y = nullptr;
    const float* halfReach = nullptr;
    const float* mass = nullptr;
};
void applyConstraint(FluidVectorPath path, const FluidConstraintArrays& arrays, const FluidPairList& pairs,
                     float resolution);

// Whether the path's pressure pass reads the entries' copies of their fluid's stiffness terms
// (`stiffness`, `nearStiffness`, `twoRestDensity`); the eight-lane passes read `fluidLanes` instead.
bool readsEntryStiffness(FluidVectorPath path);

} // namespace FluidPairKernels

} // namespace Dadez
