// The float tricks the fluid and wind code shares: a square-root estimate taken from the bit
// pattern of a squared length, and a comparison of non-negative floats with a margin of units in the
// last place.
#pragma once

#include <bit>
#include <cstdint>

namespace Dadez::FluidMath
{

// Halves the exponent around 1.0: exact for even powers of two, within about 6 % elsewhere.
inline float fastSqrt(float squared)
{
    const int32_t bits = std::bit_cast<int32_t>(squared);
    const int32_t one = std::bit_cast<int32_t>(1.0f);
    return std::bit_cast<float>(((bits - one) >> 1) + one);
}

// True when the non-negative float a lies more than `margin` units in the last place below b.
inline bool isBelowByUlps(float a, float b, int32_t margin = 10)
{
    return std::bit_cast<int32_t>(a) + margin < std::bit_cast<int32_t>(b);
}

} // namespace Dadez::FluidMath
