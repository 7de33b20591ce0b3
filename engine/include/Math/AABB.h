#pragma once

#include <cstdint>

#include "Math/Vector2.h"

namespace Orvel
{

// An axis-aligned box with a validity flag; an invalid box is empty and holds no points.
struct AABB
{
    Vector2 mMin;
    Vector2 mMax;
    int32_t mValid = 0;

    // An invalid (empty) box.
    AABB() = default;
    // Stores the corners unchanged (no reordering) and marks the box valid.
    AABB(const Vector2& minimum, const Vector2& maximum)
        : mMin(minimum)
        , mMax(maximum)
        , mValid(1)
    {
    }

    bool isValid() const { return mValid != 0; }

    // Both corners at the origin, invalid.
    void clear()
    {
        mMin = Vector2::Zero;
        mMax = Vector2::Zero;
        mValid = 0;
    }

    void expandToInclude(const Vector2& point);
    // Includes the other box's corners; its validity flag is not consulted.
    void expandToInclude(const AABB& other);
    // False for an invalid box; edges included.
    bool contains(const Vector2& point) const;
    // Touching edges intersect; validity flags are not consulted.
    bool intersects(const AABB& other) const;
    Vector2 getCenter() const { return mMin + (mMax - mMin) * 0.5f; }
    Vector2 getSize() const { return mMax - mMin; }
};

} // namespace Orvel
