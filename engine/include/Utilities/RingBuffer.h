#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

namespace Orvel
{

// A fixed-capacity ring of the most recent values. Readers read `mItems` directly: the most recent
// value is at `mPosition`, the one before at `mPosition - 1` (wrapping), and `mCount` slots are filled.
template <class T>
class RingBuffer
{
public:
    // Allocates `capacity` slots and starts empty (position 0, count 0).
    void setCapacity(int32_t capacity)
    {
        assert(capacity >= 0);
        mItems.assign(static_cast<size_t>(capacity), T());
        mCapacity = capacity;
        mPosition = 0;
        mCount = 0;
    }

    // Advances the position (wrapping) and stores the value there, overwriting the oldest when full.
    void push(const T& value)
    {
        assert(mCapacity >= 1 && "RingBuffer::push before setCapacity");
        mPosition = (mPosition + 1) % mCapacity;
        mItems[static_cast<size_t>(mPosition)] = value;
        if (mCount < mCapacity)
            ++mCount;
    }

    // The value pushed `back` pushes ago (0 is the most recent); `back` must be below mCount.
    const T& getRecent(int32_t back) const
    {
        assert(back >= 0 && back < mCount);
        return mItems[static_cast<size_t>(((mPosition - back) % mCapacity + mCapacity) % mCapacity)];
    }

    bool contains(const T& value) const
    {
        for (int32_t i = 0; i < mCount; ++i)
            if (getRecent(i) == value)
                return true;
        return false;
    }

    std::vector<T> mItems;
    int32_t mCapacity = 0;
    int32_t mPosition = 0;
    int32_t mCount = 0;
};

} // namespace Orvel
