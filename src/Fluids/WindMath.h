// Float helpers of the wind code: the square-root estimate taken from a squared length's bit
// pattern (shared with the fluid solver) and a comparison with a margin of units in the last place
// that also orders negative floats.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "Fluids/FluidMath.h"
#include "Math/Vector2.h"

namespace Dadez::WindMath
{

// The estimated length of a vector: the bit-pattern square root of its squared length.
inline float estimatedLength(const Orvel::Vector2& v)
{
    return FluidMath::fastSqrt(v.lengthSquared());
}

// A float's bit pattern as an integer that orders like the float: negative floats count down from 0.
inline int32_t orderedBits(float value)
{
    const int32_t bits = std::bit_cast<int32_t>(value);
    return bits >= 0 ? bits : -(bits & 0x7FFFFFFF);
}

// a lies more than 10 units in the last place below b.
inline bool tolerantlyBelow(float a, float b)
{
    return int64_t(orderedBits(a)) + 10 < int64_t(orderedBits(b));
}

// a does not lie 10 or more units in the last place below b: a is above b or within the margin.
inline bool tolerantlyAbove(float a, float b)
{
    return int64_t(orderedBits(a)) + 10 > int64_t(orderedBits(b));
}

// v turned by an angle in radians (counter-clockwise).
inline Orvel::Vector2 rotated(const Orvel::Vector2& v, float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return Orvel::Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
}

// v normalised when it is longer than 1e-8, otherwise v unchanged.
inline Orvel::Vector2 normalisedOrRaw(const Orvel::Vector2& v)
{
    const float length = v.length();
    return length > 1e-8f ? v / length : v;
}

} // namespace Dadez::WindMath
