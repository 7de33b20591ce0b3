/*
 * Covers the screen by turning on the cells of a grid in random order, then uncovers it by turning
 * them off in random order. setup fixes the grid and clears the block flags; update turns elapsed
 * time into a target number of changed blocks and flips only the difference since the last call;
 * draw paints the blocks whose flag is on. mBlocksChanged counts flips within the current half, so
 * it goes back to zero at the middle.
 */
#include "ScreenManagement/Transition_Block.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Math/ScreenCoord.h"
#include "ScreenUnits.h"
#include "Utilities/Logger.h"

namespace Orvel
{
namespace
{
// More columns or rows than this is not a grid anybody draws: the property is bad.
constexpr float kLargestGridSide = 1024.0f;

// A block count from a time ratio, truncated and kept within 0..count (NaN gives 0).
int blockTarget(float value, int count)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= static_cast<float>(count))
        return count;
    return static_cast<int>(value);
}
} // namespace

void Transition_Block::setup(float length)
{
    mElapsed = 0.0f;
    mLength = length;
    mPauseLength = 0.0f;
    mReachedMiddle = false;
    mSecondHalf = false;
    mBlockAngle = 0.0f;
    mColor = Color(0, 0, 0, 255);
    _setGrid(10, 15);
    mBlockSize = Vector2(ScreenCoord::sScreenSize.x * 0.1f, ScreenCoord::sScreenSize.y / 15.0f);
}

void Transition_Block::setup(float length, const PropertyList& properties)
{
    Transition::setup(length, properties);
    if (const Property* dimensions = properties.getValueForKey(tk_blockDimensions))
    {
        const Vector2 grid = dimensions->asVector2();
        // Written as a negated <= so that NaN is refused too, before the casts to int. Negative
        // sides down to -1024 pass and end up in _setGrid as a grid with no blocks.
        if (!(std::fabs(grid.x) <= kLargestGridSide) || !(std::fabs(grid.y) <= kLargestGridSide))
        {
            Logger::printf("Orvel", Logger::LS_ERROR, "Transition_Block: \"%s\" %s is not a grid, no blocks.\n",
                           tk_blockDimensions, dimensions->asString().c_str());
            _setGrid(0, 0);
        }
        else
        {
            _setGrid(static_cast<int>(grid.x), static_cast<int>(grid.y));
        }
    }
}

void Transition_Block::_setGrid(int columns, int rows)
{
    mColumns = columns;
    mRows = rows;
    mBlockSize = Vector2(ScreenCoord::sScreenSize.x / static_cast<float>(columns),
                         ScreenCoord::sScreenSize.y / static_cast<float>(rows));
    // A grid with no cells (or a negative dimension from a bad property) has no blocks.
    mBlockCount = (columns > 0 && rows > 0) ? columns * rows : 0;
    mBlocks.assign(static_cast<std::size_t>(mBlockCount), false);
    mBlocksChanged = 0;
}

// Picks indexes at random until one is found that is not yet in the wanted state; the last free
// block of 150 takes about 150 tries on average. With no blocks the limit makes count 0, so the
// remainder by mBlockCount is never taken.
void Transition_Block::_changeRandomBlocks(int count, bool set)
{
    // Never more than there are blocks left to change, so the random search always ends (time that
    // runs backwards could otherwise ask for blocks that are all changed already).
    const auto available = std::count(mBlocks.begin(), mBlocks.end(), !set);
    count = std::min(count, static_cast<int>(available));
    for (int i = 0; i < count; ++i)
    {
        int index = std::rand() % mBlockCount;
        while (mBlocks[static_cast<std::size_t>(index)] == set)
            index = std::rand() % mBlockCount;
        mBlocks[static_cast<std::size_t>(index)] = set;
    }
}

unsigned int Transition_Block::update(float dt)
{
    mElapsed += dt;
    const float t = mElapsed;
    const float half = mLength * 0.5f;
    if (t < half)
    {
        // With length 2 and 150 blocks, t = 0.25 gives 0.25 * 150 = 37.5, so 37 blocks should be
        // on by now.
        const int target = blockTarget(t / half * static_cast<float>(mBlockCount), mBlockCount);
        if (target <= mBlocksChanged)
            return PHASE_COVERING;
        _changeRandomBlocks(target - mBlocksChanged, true);
        mBlocksChanged = target;
        return PHASE_COVERING;
    }
    if (!mSecondHalf)
    {
        // The last frame before the half can leave some blocks off, so the rest are filled in at
        // once here.
        mBlocks.assign(mBlocks.size(), true);
        mBlocksChanged = 0;
        return _middle(mSecondHalf);
    }
    if (t >= mLength + mPauseLength)
    {
        mBlocks.assign(mBlocks.size(), false);
        return PHASE_FINISHED;
    }
    // During the pause the ratio is negative, so the target is 0 and the screen stays covered.
    const int target = blockTarget(static_cast<float>(mBlockCount) * ((t - mPauseLength - half) / half), mBlockCount);
    if (target <= mBlocksChanged)
        return PHASE_UNCOVERING;
    _changeRandomBlocks(target - mBlocksChanged, false);
    mBlocksChanged = target;
    return PHASE_UNCOVERING;
}

void Transition_Block::draw()
{
    _beginCommonDraw(true);
    for (int i = 0; i < mBlockCount; ++i)
    {
        if (!mBlocks[static_cast<std::size_t>(i)])
            continue;
        // Cells run row by row: with 10 columns, i = 23 is column 3 of row 2, centred at 0.35 of
        // the width.
        const int column = i % mColumns;
        const int row = i / mColumns;
        const Vector2 centre = screenUnitsOf(Vector2((static_cast<float>(column) + 0.5f) / static_cast<float>(mColumns),
                                                     (static_cast<float>(row) + 0.5f) / static_cast<float>(mRows)));
        mSpriteBatch.drawQuadColored(centre, mBlockAngle, mBlockSize, mColor);
    }
    _endCommonDraw();
}
} // namespace Orvel
