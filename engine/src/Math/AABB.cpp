/*
 * Grows a two-dimensional box to take in points or other boxes and tests it for containment and
 * overlap, with mValid telling whether its corners have been set.
 */
#include "Math/AABB.h"

namespace Orvel
{

void AABB::expandToInclude(const Vector2& point)
{
    if (!mValid)
    {
        mMin = point;
        mMax = point;
        // A point with a coordinate that is not a number cannot make a box valid.
        mValid = (point.x == point.x && point.y == point.y) ? 1 : 0;
        return;
    }
    // Comparisons with a NaN are false, so such a coordinate leaves its axis unchanged.
    if (point.x < mMin.x)
        mMin.x = point.x;
    else if (point.x > mMax.x)
        mMax.x = point.x;
    if (point.y < mMin.y)
        mMin.y = point.y;
    else if (point.y > mMax.y)
        mMax.y = point.y;
}

void AABB::expandToInclude(const AABB& other)
{
    expandToInclude(other.mMin);
    expandToInclude(other.mMax);
}

bool AABB::contains(const Vector2& point) const
{
    if (!mValid)
        return false;
    return point.x >= mMin.x && point.x <= mMax.x && point.y >= mMin.y && point.y <= mMax.y;
}

bool AABB::intersects(const AABB& other) const
{
    // Touching edges count as overlap: spans 0 to 2 and 2 to 5 meet at 2.
    return mMin.x <= other.mMax.x && mMax.x >= other.mMin.x && mMin.y <= other.mMax.y && mMax.y >= other.mMin.y;
}

} // namespace Orvel
