#pragma once

#include "Math/Vector2.h"

namespace Orvel
{

class VectorTools
{
public:
    // The point of the segment start-end closest to the point; `position` receives where it lies
    // along the segment, from 0 (start) to 1 (end).
    static Vector2 closestPointOnLineSegment(const Vector2& start, const Vector2& end, const Vector2& point,
                                             float& position);

    // The damped spring force acting on point 1: it pulls point 1 toward point 2 when the spring is
    // longer than its rest length and pushes it away when shorter. (0, 0) for coincident points.
    static Vector2 calculateSpringForce(const Vector2& point1, const Vector2& velocity1, const Vector2& point2,
                                        const Vector2& velocity2, float restLength, float stiffness, float damping);
};

} // namespace Orvel
