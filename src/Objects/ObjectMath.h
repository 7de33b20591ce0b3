#pragma once

// Small vector helpers of the object code.

#include <bit>
#include <cmath>
#include <cstdint>

#include "Math/Vector2.h"

namespace Dadez
{

// The vector turned counter-clockwise by an angle in radians.
inline Orvel::Vector2 rotateVector(const Orvel::Vector2& v, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return Orvel::Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
}

// A square root estimate from the bit pattern: the exponent bits halved around 1.0 (exact for even
// powers of two, within a few per cent elsewhere).
inline float sqrtEstimate(float x)
{
    const int32_t bits = std::bit_cast<int32_t>(x);
    return std::bit_cast<float>(((bits - 0x3f800000) >> 1) + 0x3f800000);
}

// The reciprocal square root from the bit pattern and one Newton step; 0 gives a huge value, so
// that a zero vector scaled by it stays zero.
inline float fastInverseSqrt(float x)
{
    const float y = std::bit_cast<float>(0x5f3759df - (std::bit_cast<int32_t>(x) >> 1));
    return y * (1.5f - 0.5f * x * y * y);
}

// The vector scaled to length 1 through fastInverseSqrt; the zero vector stays zero.
inline Orvel::Vector2 fastUnit(const Orvel::Vector2& v)
{
    const float lengthSquared = v.x * v.x + v.y * v.y;
    if (lengthSquared == 0.0f)
        return Orvel::Vector2::Zero;
    return v * fastInverseSqrt(lengthSquared);
}

} // namespace Dadez
