#pragma once

#include <cstdint>
#include <string>

namespace Orvel
{

// A four-byte colour, channels 0..255; opaque black by default.
struct Color
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;

    static const Color Red;
    static const Color Green;
    static const Color Blue;
    static const Color White;
    static const Color Black;
    static const Color Cyan;
    static const Color Yellow;
    static const Color Magenta;
    static const Color Grey;
    static const Color Purple;

    constexpr Color() = default;
    // Each channel clamped to 0..255.
    constexpr Color(int red, int green, int blue, int alpha = 255)
        : r(_clamp(red))
        , g(_clamp(green))
        , b(_clamp(blue))
        , a(_clamp(alpha))
    {
    }
    // Channels in 0..1: each times 255, truncated toward zero, clamped (0.5 gives 127).
    constexpr Color(float red, float green, float blue, float alpha = 1.0f)
        : r(_fromUnit(red))
        , g(_fromUnit(green))
        , b(_fromUnit(blue))
        , a(_fromUnit(alpha))
    {
    }
    constexpr Color(double red, double green, double blue, double alpha = 1.0)
        : Color(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), static_cast<float>(alpha))
    {
    }

    // Channel-wise product (a/255 * b/255 * 255); white leaves a colour unchanged.
    Color operator*(const Color& o) const;
    constexpr bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color& o) const { return !(*this == o); }

    // Channels as floats in 0..1.
    float redF() const { return r / 255.0f; }
    float greenF() const { return g / 255.0f; }
    float blueF() const { return b / 255.0f; }
    float alphaF() const { return a / 255.0f; }

    // Hue in degrees, saturation and value in 0..1; alpha 255. Hues outside 0..360 are not wrapped:
    // they fall into the last sector's formula.
    static Color fromHSV(float hue, float saturation, float value);
    // The palette entry nearest in red-green-blue (alpha ignored; the earlier entry wins a tie) and
    // its index; with an empty palette opaque black and the index untouched.
    static Color getClosestColor(const Color& color, int* indexOut, const Color* palette, int count);
    // "r g b" as decimal integers, alpha 255; missing channels read as 0.
    static Color parseColorFromString(const std::string& text);
    // "r g b a" as decimal integers; a missing alpha reads as 255, other missing channels as 0.
    static Color parseColorFromStringRGBA(const std::string& text);

private:
    static constexpr uint8_t _clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
    static constexpr uint8_t _fromUnit(float v)
    {
        // Compare before converting so that out-of-range and NaN values never overflow the cast.
        const float scaled = v * 255.0f;
        if (!(scaled > 0.0f))
            return 0;
        if (scaled >= 255.0f)
            return 255;
        return static_cast<uint8_t>(static_cast<int>(scaled));
    }
};

inline const Color Color::Red(255, 0, 0, 255);
inline const Color Color::Green(0, 255, 0, 255);
inline const Color Color::Blue(0, 0, 255, 255);
inline const Color Color::White(255, 255, 255, 255);
inline const Color Color::Black(0, 0, 0, 255);
inline const Color Color::Cyan(0, 255, 255, 255);
inline const Color Color::Yellow(255, 255, 0, 255);
inline const Color Color::Magenta(255, 0, 255, 255);
inline const Color Color::Grey(128, 128, 128, 255);
inline const Color Color::Purple(155, 0, 255, 255);

} // namespace Orvel
