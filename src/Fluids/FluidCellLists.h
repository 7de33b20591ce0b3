// The binning grid's cell lists, all in one array. The lists lie one after another in the order the
// layout reads them (column by column, each column's cells top to bottom), each list in the order
// its particles joined the cell, and beside each particle its key (fluid x slots per fluid + slot):
// the layout reads the lists in order, without a pointer per cell and without reaching a record.
//
// Removing a particle (the list keeps its order) and appending one take effect at once. The
// re-binning's moves (a particle leaving its cell for the end of another's list) are noted and made
// together by `settle()`, which writes the lists again in one pass: each list keeps the particles
// that stayed, in their order, followed by those that joined it, in the order they were noted. That
// is the list removing and appending each particle in turn gives.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Dadez
{

class FluidParticle;

class FluidCellLists
{
public:
    using List = std::span<FluidParticle* const>;

    // An empty list for every cell of a grid of columns x rows, for keys below `keys`.
    void reset(int columns, int rows, int keys);

    int cellCount() const { return static_cast<int>(mWalkOfCell.size()); }
    // The list of a cell (column + row x columns, inside the grid): valid until the lists change.
    List list(int cell) const { return listAt(mWalkOfCell[static_cast<size_t>(cell)]); }
    List list(int column, int row) const { return listAt(row + column * mRows); }

    // Removes the first occurrence of `particle` from the cell's list, keeping the order of the rest.
    void erase(int cell, const FluidParticle* particle);
    // Appends a particle to the end of the cell's list.
    void append(int cell, FluidParticle* particle, int32_t key);

    // The re-binning: `particle` leaves cell `from` (-1: it was in no list) for the end of the list
    // of cell `to`. Nothing changes until settle(); until then no list may be read or changed. Only
    // noted here: the lists' places are reached in settle(), away from the re-binning's walk over
    // the records, which would push them out of the cache.
    void noteMove(int from, int to, FluidParticle* particle, int32_t key) { mMoves.push_back({from, to, key, -1, particle}); }
    bool hasMoves() const { return !mMoves.empty(); }
    // Makes the noted moves, in the order they were noted, and packs the lists: from then on until
    // a list changes, they lie one after another with nothing between them.
    void settle();

    // The packed lists (after settle()) in the layout's order, in which the walk index of a cell is
    // row + column x rows: the keys of every list, and where each list begins among them.
    int walkCount() const { return static_cast<int>(mPlace.size()); }
    int size() const { return mLive; }
    const int32_t* keys() const { return mKeys.data(); }
    int firstAt(int walk) const { return mPlace[static_cast<size_t>(walk)].first; }

private:
    // Where a list lies in the arrays: `capacity` slots from `first`, the first `count` in use; how
    // many of its particles the noted moves take out of it, and the first and last noted move into
    // it (-1: none).
    struct Place
    {
        int32_t first = 0;
        int32_t count = 0;
        int32_t capacity = 0;
        int32_t leaving = 0;
        int32_t firstArrival = -1;
        int32_t lastArrival = -1;
    };
    struct Move
    {
        int32_t from = -1;
        int32_t to = 0;
        int32_t key = 0;
        int32_t nextArrival = -1; // the next move into the same cell
        FluidParticle* particle = nullptr;
    };
    // Marks the particles the moves take out of their lists and chains the moves into each cell.
    void _chainMoves();

    List listAt(int walk) const
    {
        const Place& place = mPlace[static_cast<size_t>(walk)];
        return {mParticles.data() + place.first, static_cast<size_t>(place.count)};
    }
    // Moves a full list to the end of the arrays with room to grow (settle() packs them again).
    void _makeRoom(Place& place);

    int mColumns = 1;
    int mRows = 1;
    std::vector<int32_t> mWalkOfCell;
    std::vector<Place> mPlace; // by walk index
    std::vector<FluidParticle*> mParticles;
    std::vector<int32_t> mKeys;
    int32_t mUsed = 0; // the slots from here on belong to no list
    int32_t mLive = 0; // particles in the lists
    bool mPacked = true;
    // settle() writes the lists into these, then trades them with the arrays above.
    std::vector<FluidParticle*> mNextParticles;
    std::vector<int32_t> mNextKeys;
    std::vector<Move> mMoves;
    // Per key: the walk index + 1 of the cell a noted move leaves, 0 for none.
    std::vector<int32_t> mLeaving;
};

} // namespace Dadez
