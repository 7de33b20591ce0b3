/*
 * Describes a rectangle by one corner and an extent; the far edges, the centre and the point test
 * are computed from those two on each call, so moving the position shifts them all and no cached
 * value needs refreshing.
 */
#pragma once

#include "Math/Vector2.h"

namespace Orvel
{

// An axis-aligned rectangle: position (its lower corner), then size.
struct Rect
{
    Vector2 position;
    Vector2 size;

    static const Rect UnitRect;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height)
        : position(x, y)
        , size(width, height)
    {
    }
    constexpr Rect(const Vector2& rectPosition, const Vector2& rectSize)
        : position(rectPosition)
        , size(rectSize)
    {
    }

    constexpr float left() const { return position.x; }
    constexpr float bottom() const { return position.y; }
    constexpr float right() const { return position.x + size.x; }
    constexpr float top() const { return position.y + size.y; }
    constexpr Vector2 getCenter() const { return position + size * 0.5f; }

    // Edges included.
    constexpr bool contains(const Vector2& p) const
    {
        // With position.x 5 and width -2, right() is 3, below left(), so no point passes; a zero
        // width still admits points exactly on that edge.
        return p.x >= left() && p.x <= right() && p.y >= bottom() && p.y <= top();
    }

    constexpr bool operator==(const Rect& o) const { return position == o.position && size == o.size; }
    constexpr bool operator!=(const Rect& o) const { return !(*this == o); }
};

inline const Rect Rect::UnitRect(0.0f, 0.0f, 1.0f, 1.0f);

} // namespace Orvel
