/*
 * Finds the nearest point on a segment and computes a damped spring force between two moving
 * points.
 */
#include "Math/VectorTools.h"

namespace Orvel
{

Vector2 VectorTools::closestPointOnLineSegment(const Vector2& start, const Vector2& end, const Vector2& point,
                                               float& position)
{
    Vector2 direction = end - start;
    const float length = direction.length();
    if (length > 1e-8f)
        direction = direction / length;
    // With a unit direction this is a distance along the segment: from (0,0) to (10,0), the point
    // (4,3) gives 4, so position is 0.4 and the result (4,0).
    const float along = direction.dot(point - start);
    if (along <= 0.0f)
    {
        position = 0.0f;
        return start;
    }
    if (length <= along)
    {
        position = 1.0f;
        return end;
    }
    position = along / length;
    return start + direction * along;
}

Vector2 VectorTools::calculateSpringForce(const Vector2& point1, const Vector2& velocity1, const Vector2& point2,
                                          const Vector2& velocity2, float restLength, float stiffness, float damping)
{
    Vector2 direction = point1 - point2;
    const float length = direction.length();
    direction = length > 1e-4f ? direction / length : Vector2::Zero;
    const float closingSpeed = (velocity1 - velocity2).dot(direction);
    // The force is the one on point1. Rest length 10, length 12 and stiffness 5 give -10, a pull
    // towards point2. closingSpeed is positive when the points move apart, so damping opposes that
    // motion.
    return direction * (stiffness * (restLength - length) - damping * closingSpeed);
}

} // namespace Orvel
