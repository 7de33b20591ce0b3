/*
 * Keeps its elements in one heap block that the array alone owns. Each slot up to the capacity
 * holds a constructed T, so T needs a default constructor and assignment, and mSize decides which
 * slots count as elements. Growing past the capacity moves them to a new block, which invalidates
 * pointers and references to them.
 */
#pragma once

#include <cassert>
#include <cstdint>
#include <utility>

namespace Orvel
{

// A small growable array: the capacity doubles when an append finds it full.
template <typename T>
class DynamicArray
{
public:
    DynamicArray() = default;
    explicit DynamicArray(uint32_t capacity) { reserve(capacity); }
    DynamicArray(const DynamicArray& other) { _copyFrom(other); }
    DynamicArray(DynamicArray&& other) noexcept
        : mSize(other.mSize)
        , mCapacity(other.mCapacity)
        , mData(other.mData)
    {
        other.mSize = other.mCapacity = 0;
        other.mData = nullptr;
    }
    DynamicArray& operator=(const DynamicArray& other)
    {
        if (this != &other)
        {
            // Empties first, so that reserve has nothing to move and allocates exactly the
            // source's capacity, even if the old one was larger.
            clear();
            _copyFrom(other);
        }
        return *this;
    }
    DynamicArray& operator=(DynamicArray&& other) noexcept
    {
        // The source receives this array's old block and frees it when it is cleared or destroyed.
        std::swap(mSize, other.mSize);
        std::swap(mCapacity, other.mCapacity);
        std::swap(mData, other.mData);
        return *this;
    }
    ~DynamicArray() { clear(); }

    uint32_t size() const { return mSize; }
    uint32_t capacity() const { return mCapacity; }
    bool empty() const { return mSize == 0; }

    T& operator[](uint32_t n)
    {
        assert(mData && "mData");
        assert(n < mSize && "n < mSize");
        return mData[n];
    }
    const T& operator[](uint32_t n) const
    {
        assert(mData && "mData");
        assert(n < mSize && "n < mSize");
        return mData[n];
    }
    // Needs at least one element, as mSize - 1 wraps around at zero.
    T& back() { return (*this)[mSize - 1]; }
    const T& back() const { return (*this)[mSize - 1]; }

    void reserve(uint32_t capacity)
    {
        if (capacity <= mCapacity)
            return;
        T* data = new T[capacity]();
        for (uint32_t i = 0; i < mSize; ++i)
            data[i] = std::move(mData[i]);
        delete[] mData;
        mData = data;
        mCapacity = capacity;
    }

    void push_back(const T& value)
    {
        // From empty the capacity runs 4, 8, 16, so the fifth append moves four elements into a
        // block of eight.
        if (mSize == mCapacity)
            reserve(mCapacity == 0 ? 4 : mCapacity * 2);
        mData[mSize++] = value;
    }

    // Grows or shrinks the element count; new elements are value-initialised.
    void resize(uint32_t size)
    {
        reserve(size);
        // Slots past mSize may hold values from before a shrink, so they are reset here.
        for (uint32_t i = mSize; i < size; ++i)
            mData[i] = T();
        mSize = size;
    }

    void clear()
    {
        // Releases the block as well, so the next append allocates again.
        delete[] mData;
        mData = nullptr;
        mSize = mCapacity = 0;
    }

private:
    void _copyFrom(const DynamicArray& other)
    {
        reserve(other.mCapacity);
        for (uint32_t i = 0; i < other.mSize; ++i)
            mData[i] = other.mData[i];
        mSize = other.mSize;
    }

    uint32_t mSize = 0;
    uint32_t mCapacity = 0;
    T* mData = nullptr;
};

} // namespace Orvel
