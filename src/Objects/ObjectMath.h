#pragma once

// Small vector helpers of the object code.

#include <cmath>

#include "Math/Vector2.h"

namespace Dadez
{

// The vector turned counter-clockwise by an angle in radians.
inline Orvel::Vector2 rotateVector(const Orvel::Vector2& v, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return Orvel::Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
}

} // namespace Dadez
