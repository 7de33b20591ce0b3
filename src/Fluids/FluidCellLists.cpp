/*
 * Keeps one particle list per grid cell, all packed into two parallel arrays of particles and
 * keys. Lists lie in walk order, column by column, and mWalkOfCell translates a cell index into
 * that order. erase() and append() change a list at once, while moves noted in mMoves wait for
 * settle(), which rewrites every list in one pass into a second pair of arrays and swaps the
 * pairs. Both routes keep the order of the particles that stay.
 */
#include "Fluids/FluidCellLists.h"

#include <algorithm>

namespace Dadez
{

namespace
{

// Room a list moved to the end of the arrays is given beyond what it holds.
constexpr int32_t kGrowthRoom = 8;

} // namespace

void FluidCellLists::reset(int columns, int rows, int keys)
{
    mColumns = std::max(1, columns);
    mRows = std::max(1, rows);
    const auto cells = static_cast<size_t>(mColumns) * static_cast<size_t>(mRows);
    mWalkOfCell.resize(cells);
    // In a grid of 4 columns and 3 rows, column 2 of row 1 is cell 6 and gets walk number 1 + 2 *
    // 3 = 7.
    for (int column = 0; column < mColumns; ++column)
        for (int row = 0; row < mRows; ++row)
            mWalkOfCell[static_cast<size_t>(column + row * mColumns)] = row + column * mRows;
    mPlace.assign(cells, Place());
    // Every key is in one list at most; the room beyond is for lists moved to grow.
    const size_t slots = static_cast<size_t>(std::max(0, keys)) + cells + 64;
    mParticles.assign(slots, nullptr);
    mKeys.assign(slots, 0);
    mNextParticles.assign(slots, nullptr);
    mNextKeys.assign(slots, 0);
    mUsed = 0;
    mLive = 0;
    mPacked = true;
    mMoves.clear();
    mMoves.reserve(static_cast<size_t>(std::max(0, keys)));
    // Indexed by key, so the keys of noted moves must lie in 0 to keys - 1. Zero means that the
    // key is not leaving.
    mLeaving.assign(static_cast<size_t>(std::max(0, keys)), 0);
}

// Closes the gap by shifting the rest down in both arrays, which keeps the order and keeps each
// key beside its particle. A particle that is not in the list changes nothing.
void FluidCellLists::erase(int cell, const FluidParticle* particle)
{
    Place& place = mPlace[static_cast<size_t>(mWalkOfCell[static_cast<size_t>(cell)])];
    FluidParticle** const first = mParticles.data() + place.first;
    FluidParticle** const end = first + place.count;
    FluidParticle** const at = std::find(first, end, particle);
    if (at == end)
        return;
    const auto index = static_cast<size_t>(at - mParticles.data());
    const auto last = static_cast<size_t>(place.first + place.count);
    std::copy(mParticles.begin() + static_cast<std::ptrdiff_t>(index) + 1,
              mParticles.begin() + static_cast<std::ptrdiff_t>(last), at);
    std::copy(mKeys.begin() + static_cast<std::ptrdiff_t>(index) + 1,
              mKeys.begin() + static_cast<std::ptrdiff_t>(last),
              mKeys.begin() + static_cast<std::ptrdiff_t>(index));
    --place.count;
    --mLive;
    // The freed place stays in the list's capacity, so the arrays now have a hole until settle()
    // closes it.
    mPacked = false;
}

void FluidCellLists::append(int cell, FluidParticle* particle, int32_t key)
{
    Place& place = mPlace[static_cast<size_t>(mWalkOfCell[static_cast<size_t>(cell)])];
    if (place.count == place.capacity)
        _makeRoom(place);
    const auto at = static_cast<size_t>(place.first + place.count);
    mParticles[at] = particle;
    mKeys[at] = key;
    ++place.count;
    ++mLive;
}

// Moves a full list to the end of the used part with more than double the room: capacity 0 becomes
// 8, then 24, then 56. Its old room lies idle until settle() packs the arrays.
void FluidCellLists::_makeRoom(Place& place)
{
    const int32_t capacity = 2 * place.capacity + kGrowthRoom;
    const auto needed = static_cast<size_t>(mUsed) + static_cast<size_t>(capacity);
    if (needed > mParticles.size())
    {
        const size_t size = std::max(needed, 2 * mParticles.size());
        mParticles.resize(size, nullptr);
        mKeys.resize(size, 0);
        mNextParticles.resize(size, nullptr);
        mNextKeys.resize(size, 0);
    }
    std::copy_n(mParticles.begin() + place.first, place.count, mParticles.begin() + mUsed);
    std::copy_n(mKeys.begin() + place.first, place.count, mKeys.begin() + mUsed);
    place.first = mUsed;
    place.capacity = capacity;
    mUsed += capacity;
    mPacked = false;
}

// Threads the moves into one linked list per destination, using indices into mMoves. If moves 0, 3
// and 5 join the same cell, firstArrival is 0, the links run 0, 3, 5 and lastArrival is 5, so
// arrivals keep the order in which they were noted.
void FluidCellLists::_chainMoves()
{
    const int32_t cells = cellCount();
    Move* const moves = mMoves.data();
    const auto count = static_cast<int32_t>(mMoves.size());
    for (int32_t m = 0; m < count; ++m)
    {
        Move& move = moves[m];
        // A from outside the grid marks a particle that leaves no list and only arrives.
        if (move.from >= 0 && move.from < cells)
        {
            const int32_t leaves = mWalkOfCell[static_cast<size_t>(move.from)];
            // Stored one higher than the walk number, because 0 is taken for "not leaving" and
            // walk 0 is a real list.
            mLeaving[static_cast<size_t>(move.key)] = leaves + 1;
            ++mPlace[static_cast<size_t>(leaves)].leaving;
        }
        Place& joins = mPlace[static_cast<size_t>(mWalkOfCell[static_cast<size_t>(move.to)])];
        if (joins.lastArrival < 0)
            joins.firstArrival = m;
        else
            moves[joins.lastArrival].nextArrival = m;
        joins.lastArrival = m;
    }
}

void FluidCellLists::settle()
{
    // Even without moves the pass must run if erase() or _makeRoom() left holes.
    if (mMoves.empty() && mPacked)
        return;
    _chainMoves();
    // The stayers and the arrivals: at most every particle in a list now and every one noted.
    const size_t bound = static_cast<size_t>(mLive) + mMoves.size();
    if (bound > mNextParticles.size())
    {
        mNextParticles.resize(bound, nullptr);
        mNextKeys.resize(bound, 0);
    }
    FluidParticle* const* const particles = mParticles.data();
    const int32_t* const keys = mKeys.data();
    FluidParticle** const nextParticles = mNextParticles.data();
    int32_t* const nextKeys = mNextKeys.data();
    int32_t* const leaving = mLeaving.data();
    const Move* const moves = mMoves.data();
    int32_t out = 0;
    const auto walks = static_cast<int32_t>(mPlace.size());
    for (int32_t walk = 0; walk < walks; ++walk)
    {
        Place& place = mPlace[static_cast<size_t>(walk)];
        const int32_t first = out;
        if (place.leaving == 0)
        {
            // Most lists lose no particle: copied whole.
            std::copy_n(particles + place.first, place.count, nextParticles + out);
            std::copy_n(keys + place.first, place.count, nextKeys + out);
            out += place.count;
        }
        else
        {
            // Which particle leaves is as good as random, so each is written and kept by advancing
            // the count, without a branch (a leaver is written over by the next).
            const int32_t end = place.first + place.count;
            const int32_t mark = walk + 1;
            for (int32_t i = place.first; i < end; ++i)
            {
                const int32_t key = keys[i];
                const int32_t noted = leaving[key];
                const bool leaves = noted == mark;
                // With keys 4, 7, 9 and 7 leaving, 4 goes to place 0 and 7 to place 1, but the
                // count stays at 1, so 9 overwrites 7 and the list ends as 4, 9.
                leaving[key] = leaves ? 0 : noted; // the first occurrence only, as an erase would
                nextParticles[out] = particles[i];
                nextKeys[out] = key;
                out += leaves ? 0 : 1;
            }
            place.leaving = 0;
        }
        // Arrivals go behind the stayers, as append() would put them.
        for (int32_t m = place.firstArrival; m >= 0; m = moves[m].nextArrival)
        {
            nextParticles[out] = moves[m].particle;
            nextKeys[out] = moves[m].key;
            ++out;
        }
        place.firstArrival = -1;
        place.lastArrival = -1;
        place.first = first;
        place.count = out - first;
        // No spare room is left, so the next append() to this list moves it to the end through
        // _makeRoom().
        place.capacity = place.count;
    }
    // A move whose particle was not in the list it left (not reached by a sound caller).
    for (const Move& noted : mMoves)
        leaving[noted.key] = 0;
    // The arrival links are indices into mMoves, so it is cleared only after every list has been
    // written.
    mMoves.clear();
    // The old arrays become the scratch space of the next settle().
    mParticles.swap(mNextParticles);
    mKeys.swap(mNextKeys);
    // The pass may have enlarged only one pair, so the smaller one is brought up to the same size.
    if (mNextParticles.size() < mParticles.size())
    {
        mNextParticles.resize(mParticles.size(), nullptr);
        mNextKeys.resize(mKeys.size(), 0);
    }
    // The lists now lie end to end, so the used length and the number of listed particles are the
    // same.
    mUsed = out;
    mLive = out;
    mPacked = true;
}

} // namespace Dadez
