#pragma once
// Fractions of the screen turned into screen units (no absolute offset).

#include "Math/Vector2.h"
#include "Math/ScreenCoord.h"

namespace Orvel
{
inline Vector2 screenUnitsOf(float fractionX, float fractionY)
{
    return Vector2(fractionX * ScreenCoord::sScreenSize.x, fractionY * ScreenCoord::sScreenSize.y);
}

inline Vector2 screenUnitsOf(const Vector2& fraction)
{
    return screenUnitsOf(fraction.x, fraction.y);
}
} // namespace Orvel
