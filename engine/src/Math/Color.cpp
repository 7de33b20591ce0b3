/*
 * Multiplies colours, converts hue, saturation and value to a colour, finds the nearest palette
 * entry and reads colours from text.
 */
#include "Math/Color.h"

#include <cmath>
#include <cstdio>

namespace Orvel
{

Color Color::operator*(const Color& o) const
{
    // The fraction is cut off, not rounded: 128 times 128 gives about 64.25, stored as 64.
    auto channel = [](uint8_t x, uint8_t y) { return static_cast<int>((x / 255.0f) * (y / 255.0f) * 255.0f); };
    return Color(channel(r, o.r), channel(g, o.g), channel(b, o.b), channel(a, o.a));
}

Color Color::fromHSV(float hue, float saturation, float value)
{
    if (saturation == 0.0f)
        return Color(value, value, value, 1.0f);

    const float sixtieth = 1.0f / 60.0f;
    const float h = hue * sixtieth;
    const float floored = std::floor(h);
    // Hues far outside 0..360 (or not numbers) land in the last sector like every other stray hue.
    const int sector = (floored >= 0.0f && floored < 6.0f) ? static_cast<int>(floored) : 5;
    // f is the position within the sector. Hue 90 with full saturation and value gives h 1.5,
    // sector 1, f 0.5, p 0 and q 0.5, hence (0.5, 1, 0).
    const float f = h - floored;
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - f * saturation);
    const float t = value * ((f - 1.0f) * saturation + 1.0f);

    switch (sector)
    {
    case 0:
        return Color(value, t, p, 1.0f);
    case 1:
        return Color(q, value, p, 1.0f);
    case 2:
        return Color(p, value, t, 1.0f);
    case 3:
        return Color(p, q, value, 1.0f);
    case 4:
        return Color(t, p, value, 1.0f);
    default:
        return Color(value, p, q, 1.0f);
    }
}

Color Color::getClosestColor(const Color& color, int* indexOut, const Color* palette, int count)
{
    Color best = Color::Black;
    // Above the largest possible squared distance, 3 * 255 * 255 = 195075, so the first entry
    // always replaces black. An empty palette returns black and leaves indexOut untouched. Alpha
    // plays no part in the distance.
    float bestDistance = 200000.0f;
    for (int i = 0; i < count; ++i)
    {
        const float dr = static_cast<float>(palette[i].r) - color.r;
        const float dg = static_cast<float>(palette[i].g) - color.g;
        const float db = static_cast<float>(palette[i].b) - color.b;
        const float distance = dr * dr + dg * dg + db * db;
        if (distance == 0.0f)
        {
            if (indexOut)
                *indexOut = i;
            return palette[i];
        }
        // Strictly less, so the earliest of equally near entries wins.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = palette[i];
            if (indexOut)
                *indexOut = i;
        }
    }
    return best;
}

Color Color::parseColorFromString(const std::string& text)
{
    int r = 0, g = 0, b = 0;
    // Numbers that are missing keep their defaults: "10 20" gives 10, 20, 0.
    std::sscanf(text.c_str(), "%d %d %d", &r, &g, &b);
    return Color(r, g, b, 255);
}

Color Color::parseColorFromStringRGBA(const std::string& text)
{
    // Alpha starts at 255, so text with three numbers gives an opaque colour.
    int r = 0, g = 0, b = 0, a = 255;
    std::sscanf(text.c_str(), "%d %d %d %d", &r, &g, &b, &a);
    return Color(r, g, b, a);
}

} // namespace Orvel
