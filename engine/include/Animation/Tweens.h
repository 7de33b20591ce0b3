#pragma once

#include <cstdint>
#include <string>

namespace Orvel
{

// The engine's easing functions: f(t, b, c, d) shapes a change c from the start value b over the
// duration d; t is the time elapsed. Each returns b at t = 0 and b + c at t = d.
class Tweens
{
public:
    using EasingFunction = float (*)(float t, float b, float c, float d);

    // The code of an easing function, one byte in binary curve records.
    enum Type : uint8_t
    {
        TT_LINEAR = 0,
        TT_QUADRATIC_EASE_IN = 1,
        TT_QUADRATIC_EASE_OUT = 2,
        TT_QUADRATIC_EASE_IN_OUT = 3,
        TT_QUADRATIC_EASE_OUT_IN = 4,
        TT_CUBIC_EASE_IN = 5,
        TT_CUBIC_EASE_OUT = 6,
        TT_CUBIC_EASE_IN_OUT = 7,
        TT_CUBIC_EASE_OUT_IN = 8,
        TT_QUARTIC_EASE_IN = 9,
        TT_QUARTIC_EASE_OUT = 10,
        TT_QUARTIC_EASE_IN_OUT = 11,
        TT_QUARTIC_EASE_OUT_IN = 12,
        TT_QUINTIC_EASE_IN = 13,
        TT_QUINTIC_EASE_OUT = 14,
        TT_QUINTIC_EASE_IN_OUT = 15,
        TT_QUINTIC_EASE_OUT_IN = 16,
        TT_COUNT = 17
    };

    static float linearTween(float t, float b, float c, float d);
    static float quadraticEaseIn(float t, float b, float c, float d);
    static float quadraticEaseOut(float t, float b, float c, float d);
    static float quadraticEaseInOut(float t, float b, float c, float d);
    static float quadraticEaseOutIn(float t, float b, float c, float d);
    static float cubicEaseIn(float t, float b, float c, float d);
    static float cubicEaseOut(float t, float b, float c, float d);
    static float cubicEaseInOut(float t, float b, float c, float d);
    static float cubicEaseOutIn(float t, float b, float c, float d);
    static float quarticEaseIn(float t, float b, float c, float d);
    static float quarticEaseOut(float t, float b, float c, float d);
    static float quarticEaseInOut(float t, float b, float c, float d);
    static float quarticEaseOutIn(float t, float b, float c, float d);
    static float quinticEaseIn(float t, float b, float c, float d);
    static float quinticEaseOut(float t, float b, float c, float d);
    static float quinticEaseInOut(float t, float b, float c, float d);
    static float quinticEaseOutIn(float t, float b, float c, float d);

    // Codes 1 to 16 give their function; 0 and every other code give linearTween.
    static EasingFunction getEasingFunctionForTweenType(int type);
    // The code of one of the seventeen functions; 0 for any other pointer.
    static int getTweenTypeForEasingFunction(EasingFunction function);
    // The curve files' text form: a name and a direction (< 0 "in" forms, > 0 "out" forms).
    static EasingFunction getEasingFunctionForString(const std::string& name, int direction);
};

} // namespace Orvel
