// Small helpers shared by the dragging and scrolling widgets: the orientation's base angle, turning
// points between the screen and a widget's frame, and float-to-index conversions that stay defined
// for any input.
#pragma once

#include <cmath>

#include "Widgets/Widget.h"
#include "Math/Vector2.h"

namespace Orvel::WidgetFrame
{

inline constexpr float kPi = 3.14159265358979323846f;

// The orientation's base angle in radians: 0 upright, pi upside down, 3 pi / 2 and pi / 2 on the sides.
inline float baseAngle(WidgetOrientation orientation)
{
    switch (orientation)
    {
    case WO_PORTRAIT_DOWN:
        return kPi;
    case WO_LANDSCAPE_DOWN:
        return 1.5f * kPi;
    case WO_LANDSCAPE_UP:
        return 0.5f * kPi;
    default:
        return 0.0f;
    }
}

// The point turned by the angle (radians) about the origin.
inline Vector2 rotated(const Vector2& p, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Vector2(p.x * c - p.y * s, p.x * s + p.y * c);
}

// trunc(value) as an int when it is a finite number within the int range, else the fallback. Float to
// int conversion of a value out of range is undefined, and a division by a zero size gives such
// values.
inline int truncOr(float value, int fallback)
{
    if (!std::isfinite(value) || value <= -2147483520.0f || value >= 2147483520.0f)
        return fallback;
    return static_cast<int>(value);
}

// a / b, or the fallback when b is zero or the result is not finite.
inline float safeDivide(float a, float b, float fallback)
{
    if (b == 0.0f)
        return fallback;
    const float result = a / b;
    return std::isfinite(result) ? result : fallback;
}

inline float limited(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

} // namespace Orvel::WidgetFrame
