/*
 * Checks the easing functions of Tweens and the three lookups that go with them: by code, by text
 * and direction number, and from a function back to its code. An easing function takes elapsed
 * time, start value, total change and duration, in that order. The tests pin end points, the
 * midpoint of two-part curves, sample values and the fallback to linearTween.
 */
#include <gtest/gtest.h>

#include "Animation/Tweens.h"

using Orvel::Tweens;

namespace
{

const Tweens::EasingFunction kTwoPart[] = {
    &Tweens::quadraticEaseInOut, &Tweens::quadraticEaseOutIn, &Tweens::cubicEaseInOut,   &Tweens::cubicEaseOutIn,
    &Tweens::quarticEaseInOut,   &Tweens::quarticEaseOutIn,   &Tweens::quinticEaseInOut, &Tweens::quinticEaseOutIn,
};

} // namespace

TEST(Tweens, EveryFunctionStartsAtBAndEndsAtBPlusC)
{
    for (int code = 0; code <= 16; ++code)
    {
        Tweens::EasingFunction f = Tweens::getEasingFunctionForTweenType(code);
        EXPECT_NEAR(f(0.0f, 3.0f, 5.0f, 2.0f), 3.0f, 1e-5f) << "code " << code;
        EXPECT_NEAR(f(2.0f, 3.0f, 5.0f, 2.0f), 8.0f, 1e-5f) << "code " << code;
    }
    // Both halves of a two-part curve meet at half the time and half the change: 3 + 5 / 2 = 5.5.
    for (Tweens::EasingFunction f : kTwoPart)
        EXPECT_NEAR(f(1.0f, 3.0f, 5.0f, 2.0f), 5.5f, 1e-5f);
}

TEST(Tweens, ValuesAtFractions)
{
    struct Case
    {
        Tweens::EasingFunction f;
        float t;
        float expected;
    };
    // With start 0, change 1 and duration 1 the results are plain fractions. quarticEaseOutIn at
    // 0.75 is halfway through its second part: 0.5 + 0.5^4 / 2 = 0.53125.
    const Case cases[] = {
        {&Tweens::quadraticEaseIn, 0.5f, 0.25f},       {&Tweens::quadraticEaseOut, 0.5f, 0.75f},
        {&Tweens::cubicEaseOut, 0.5f, 0.875f},         {&Tweens::quarticEaseOut, 0.5f, 0.9375f},
        {&Tweens::quinticEaseOut, 0.5f, 0.96875f},     {&Tweens::quarticEaseOutIn, 0.75f, 0.53125f},
        {&Tweens::quinticEaseOutIn, 0.75f, 0.515625f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.f(c.t, 0.0f, 1.0f, 1.0f), c.expected);
}

TEST(Tweens, OutInFormsRiseSteadily)
{
    for (Tweens::EasingFunction f : {&Tweens::quarticEaseOutIn, &Tweens::quinticEaseOutIn})
    {
        float last = f(0.0f, 2.0f, 4.0f, 3.0f);
        for (int i = 1; i <= 60; ++i)
        {
            float value = f(3.0f * i / 60.0f, 2.0f, 4.0f, 3.0f);
            // Equal neighbours are allowed, because the curve flattens out where its halves meet.
            EXPECT_GE(value, last);
            last = value;
        }
    }
}

TEST(Tweens, TextForms)
{
    EXPECT_EQ(Tweens::getEasingFunctionForString("cubic", 0), &Tweens::linearTween);
    // Names are case-sensitive: a capital letter gives the linear fallback even with a nonzero
    // direction.
    EXPECT_EQ(Tweens::getEasingFunctionForString("Cubic", -1), &Tweens::linearTween);
    EXPECT_EQ(Tweens::getEasingFunctionForString("cubic", -3), &Tweens::cubicEaseIn);
    // For dual names the sign picks the order of the halves: positive is out-in, negative is
    // in-out.
    EXPECT_EQ(Tweens::getEasingFunctionForString("dual quartic", 1), &Tweens::quarticEaseOutIn);
    EXPECT_EQ(Tweens::getEasingFunctionForString("dual quartic", -1), &Tweens::quarticEaseInOut);
}

TEST(Tweens, CodesRoundTrip)
{
    EXPECT_EQ(Tweens::getEasingFunctionForTweenType(17), &Tweens::linearTween);
    EXPECT_EQ(Tweens::getEasingFunctionForTweenType(-1), &Tweens::linearTween);
    // This can hold only if the 17 codes give 17 different functions.
    for (int k = 0; k <= 16; ++k)
        EXPECT_EQ(Tweens::getTweenTypeForEasingFunction(Tweens::getEasingFunctionForTweenType(k)), k);
    EXPECT_EQ(Tweens::getTweenTypeForEasingFunction(nullptr), 0);
}
