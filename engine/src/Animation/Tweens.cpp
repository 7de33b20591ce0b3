/*
 * Computes easing curves and converts between the functions, numeric codes and names. Each curve
 * takes t running from 0 to d, starts at b and ends at b + c; t is not clamped and d must not be
 * zero. The In-Out and Out-In forms split the span at its middle and reach b + c / 2 there.
 * Unknown codes and names fall back to linear, and a function outside the table has code 0.
 */
#include "Animation/Tweens.h"

namespace Orvel
{

namespace
{

// Codes 1 to 16, in code order.
const Tweens::EasingFunction kEasingTable[16] = {
    &Tweens::quadraticEaseIn, &Tweens::quadraticEaseOut, &Tweens::quadraticEaseInOut, &Tweens::quadraticEaseOutIn,
    &Tweens::cubicEaseIn,     &Tweens::cubicEaseOut,     &Tweens::cubicEaseInOut,     &Tweens::cubicEaseOutIn,
    &Tweens::quarticEaseIn,   &Tweens::quarticEaseOut,   &Tweens::quarticEaseInOut,   &Tweens::quarticEaseOutIn,
    &Tweens::quinticEaseIn,   &Tweens::quinticEaseOut,   &Tweens::quinticEaseInOut,   &Tweens::quinticEaseOutIn,
};

// For the dual names, in holds the EaseInOut form and out the EaseOutIn form.
struct NamedEasing
{
    const char* name;
    Tweens::EasingFunction in;
    Tweens::EasingFunction out;
};

const NamedEasing kNamedEasings[] = {
    {"quadratic", &Tweens::quadraticEaseIn, &Tweens::quadraticEaseOut},
    {"cubic", &Tweens::cubicEaseIn, &Tweens::cubicEaseOut},
    {"quartic", &Tweens::quarticEaseIn, &Tweens::quarticEaseOut},
    {"quintic", &Tweens::quinticEaseIn, &Tweens::quinticEaseOut},
    {"dual quadratic", &Tweens::quadraticEaseInOut, &Tweens::quadraticEaseOutIn},
    {"dual cubic", &Tweens::cubicEaseInOut, &Tweens::cubicEaseOutIn},
    {"dual quartic", &Tweens::quarticEaseInOut, &Tweens::quarticEaseOutIn},
    {"dual quintic", &Tweens::quinticEaseInOut, &Tweens::quinticEaseOutIn},
};

} // namespace

float Tweens::linearTween(float t, float b, float c, float d)
{
    return b + t * c / d;
}

float Tweens::quadraticEaseIn(float t, float b, float c, float d)
{
    float p = t / d;
    return b + c * p * p;
}

float Tweens::quadraticEaseOut(float t, float b, float c, float d)
{
    float p = t / d;
    return b + c * p * (2.0f - p);
}

float Tweens::cubicEaseIn(float t, float b, float c, float d)
{
    float p = t / d;
    return b + c * p * p * p;
}

float Tweens::cubicEaseOut(float t, float b, float c, float d)
{
    float p = t / d - 1.0f;
    return b + c * (p * p * p + 1.0f);
}

float Tweens::quarticEaseIn(float t, float b, float c, float d)
{
    float p = t / d;
    return b + c * p * p * p * p;
}

float Tweens::quarticEaseOut(float t, float b, float c, float d)
{
    // p runs from -1 to 0. An even power loses the sign, so this curve subtracts where the cubic
    // and quintic ones add. Halfway, p is -0.5 and the result is b + 0.9375c.
    float p = t / d - 1.0f;
    return b - c * (p * p * p * p - 1.0f);
}

float Tweens::quinticEaseIn(float t, float b, float c, float d)
{
    float p = t / d;
    return b + c * p * p * p * p * p;
}

float Tweens::quinticEaseOut(float t, float b, float c, float d)
{
    float p = t / d - 1.0f;
    return b + c * (p * p * p * p * p + 1.0f);
}

float Tweens::quadraticEaseInOut(float t, float b, float c, float d)
{
    // h runs from 0 to 2, with 1 at the middle. For b 0, c 10, d 4 and t 3, h is 1.5 and the
    // result is -5 * (0.5 * -1.5 - 1), which is 8.75.
    float h = t / (d / 2.0f);
    if (h < 1.0f)
        return b + (c / 2.0f) * h * h;
    return b - (c / 2.0f) * ((h - 1.0f) * (h - 3.0f) - 1.0f);
}

float Tweens::cubicEaseInOut(float t, float b, float c, float d)
{
    float h = t / (d / 2.0f);
    if (h < 1.0f)
        return b + (c / 2.0f) * h * h * h;
    float g = h - 2.0f;
    return b + (c / 2.0f) * (g * g * g + 2.0f);
}

float Tweens::quarticEaseInOut(float t, float b, float c, float d)
{
    float h = t / (d / 2.0f);
    if (h < 1.0f)
        return b + (c / 2.0f) * h * h * h * h;
    float g = h - 2.0f;
    return b - (c / 2.0f) * (g * g * g * g - 2.0f);
}

float Tweens::quinticEaseInOut(float t, float b, float c, float d)
{
    float h = t / (d / 2.0f);
    if (h < 1.0f)
        return b + (c / 2.0f) * h * h * h * h * h;
    float g = h - 2.0f;
    return b + (c / 2.0f) * (g * g * g * g * g + 2.0f);
}

float Tweens::quadraticEaseOutIn(float t, float b, float c, float d)
{
    float h = t / (d / 2.0f);
    if (h < 1.0f)
        return b - (c / 2.0f) * h * (h - 2.0f);
    float g = h - 1.0f;
    return b + (c / 2.0f) * (g * g + 1.0f);
}

float Tweens::cubicEaseOutIn(float t, float b, float c, float d)
{
    // One formula serves both halves because a cube keeps the sign of g. With b 0, c 10 and d 4, t
    // 1 gives 4.375 and t 3 gives 5.625.
    float g = t / (d / 2.0f) - 1.0f;
    return b + (c / 2.0f) * (g * g * g + 1.0f);
}

float Tweens::quarticEaseOutIn(float t, float b, float c, float d)
{
    float h = t / (d / 2.0f);
    float g = h - 1.0f;
    float g4 = g * g * g * g;
    // The fourth power is positive on both sides of the middle, so the first half must subtract
    // it. With b 0, c 10 and d 4, t 1 gives 4.6875 and t 3 gives 5.3125.
    if (h < 1.0f)
        return b + (c / 2.0f) * (1.0f - g4);
    return b + (c / 2.0f) * (1.0f + g4);
}

float Tweens::quinticEaseOutIn(float t, float b, float c, float d)
{
    float g = t / (d / 2.0f) - 1.0f;
    return b + (c / 2.0f) * (g * g * g * g * g + 1.0f);
}

Tweens::EasingFunction Tweens::getEasingFunctionForTweenType(int type)
{
    if (type >= 1 && type <= 16)
        return kEasingTable[type - 1];
    return &Tweens::linearTween;
}

// Linear gives 0, and getEasingFunctionForTweenType turns 0 back into linear, so the round trip
// holds for it too.
int Tweens::getTweenTypeForEasingFunction(EasingFunction function)
{
    for (int i = 0; i < 16; ++i)
    {
        if (kEasingTable[i] == function)
            return i + 1;
    }
    return 0;
}

Tweens::EasingFunction Tweens::getEasingFunctionForString(const std::string& name, int direction)
{
    // Negative picks in, positive picks out, and 0 gives linear whatever the name is. Names must
    // match exactly, including case.
    if (direction == 0)
        return &Tweens::linearTween;
    for (const NamedEasing& entry : kNamedEasings)
    {
        if (name == entry.name)
            return direction < 0 ? entry.in : entry.out;
    }
    return &Tweens::linearTween;
}

} // namespace Orvel
