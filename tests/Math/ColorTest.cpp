/*
 * Checks colour construction, multiplication, HSV conversion, text parsing and palette search
 * against exact component values. Most checks are rows of a table whose actual colours are
 * computed while the table is built, so one loop can compare and report them all. The expected
 * values pin down rounding and clamping: fractions are cut off, not rounded, and values outside 0
 * to 255 are held at the nearer end.
 */
#include <gtest/gtest.h>

#include "Math/Color.h"

using Orvel::Color;

namespace
{

struct ColorCase
{
    const char* label;
    Color actual;
    Color expected;
};

} // namespace

TEST(Color, ConstructionAndConversions)
{
    // Some rows worked out: 0.5 * 255 = 127.5 is cut to 127; 1.2 * 255 = 306 is held at 255; 128 *
    // 128 / 255 is about 64.25 and becomes 64. Hue 360 gives the same colour as hue 300, since the
    // hue is not wrapped. Text with too few numbers leaves the other colour channels at 0 and
    // alpha at 255.
    const ColorCase cases[] = {
        {"default is opaque black", Color(), Color(0, 0, 0, 255)},
        {"ints clamp", Color(300, -5, 128, 255), Color(255, 0, 128, 255)},
        {"floats scale, truncate, clamp", Color(1.2f, -0.1f, 0.5f, 1.0f), Color(255, 0, 127, 255)},
        {"white times colour", Color::White * Color(10, 20, 30, 40), Color(10, 20, 30, 40)},
        {"half times half", Color(128, 128, 128, 255) * Color(128, 128, 128, 255), Color(64, 64, 64, 255)},
        {"hsv red", Color::fromHSV(0, 1, 1), Color(255, 0, 0, 255)},
        {"hsv green", Color::fromHSV(120, 1, 1), Color(0, 255, 0, 255)},
        {"hsv blue", Color::fromHSV(240, 1, 1), Color(0, 0, 255, 255)},
        {"hsv grey ignores hue", Color::fromHSV(77, 0, 0.5f), Color(127, 127, 127, 255)},
        {"hsv 360 does not wrap to red", Color::fromHSV(360, 1, 1), Color(255, 0, 254, 255)},
        {"hsv 300", Color::fromHSV(300, 1, 1), Color(255, 0, 254, 255)},
        {"hsv negative hue uses last sector", Color::fromHSV(-30, 1, 1), Color(255, 0, 127, 255)},
        {"parse rgb", Color::parseColorFromString("10 20 300"), Color(10, 20, 255, 255)},
        {"parse rgba", Color::parseColorFromStringRGBA("1 2 3 -4"), Color(1, 2, 3, 0)},
        {"parse short text", Color::parseColorFromStringRGBA("9"), Color(9, 0, 0, 255)},
        {"purple is its own", Color::Purple, Color(155, 0, 255, 255)},
    };
    // The int casts make the components print as numbers even when they are byte-sized.
    for (const ColorCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.label << ": got " << int(c.actual.r) << ' ' << int(c.actual.g) << ' '
                                        << int(c.actual.b) << ' ' << int(c.actual.a);
}

TEST(Color, ClosestPaletteEntry)
{
    // From (10, 10, 0) the squared distances to the first three entries are 200, 100 and 100, so
    // entries 1 and 2 tie.
    const Color palette[] = {Color(0, 0, 0, 10), Color(10, 0, 0, 20), Color(0, 10, 0, 30), Color(200, 200, 200, 40)};
    int index = -1;
    // A tie keeps the earlier entry; the entry comes back with its own alpha.
    EXPECT_EQ(Color::getClosestColor(Color(10, 10, 0, 255), &index, palette, 4), palette[1]);
    EXPECT_EQ(index, 1);
    // Alpha plays no part in the distance. If it did, entry 0 would win here with 100 + 100 = 200
    // against 900 for entry 2.
    EXPECT_EQ(Color::getClosestColor(Color(0, 10, 0, 0), &index, palette, 4), palette[2]);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(Color::getClosestColor(Color(255, 255, 255, 0), &index, palette, 4), palette[3]);
    EXPECT_EQ(index, 3);
    // The 99 is a marker: with an empty palette the index must stay unwritten while black is
    // returned.
    index = 99;
    EXPECT_EQ(Color::getClosestColor(Color::Red, &index, palette, 0), Color::Black);
    EXPECT_EQ(index, 99);
}
