// Screen coordinates shared by the drawing code and the widget layouts.
#pragma once

#include "Math/Vector2.h"

namespace Orvel
{

// A position or size given as a fraction of the screen plus an offset in screen units.
class ScreenCoord
{
public:
    // Width and height of the game view in points; set once by the app shell when it initialises the
    // game and read-only afterwards. Starts at the 320 x 480 design size.
    static Vector2 sScreenSize;
    // The size the layouts were designed for: 320 x 480.
    static Vector2 sDesignRes;
    // sScreenSize / sDesignRes, per axis.
    static Vector2 sResConvert;
    // Physical size of the screen in millimetres (portrait); (0, 0) until the shell knows it.
    static Vector2 sRealScreenSize;
    // Screen units per millimetre, per axis: sScreenSize / sRealScreenSize.
    static Vector2 sRealScreenConvert;

    ScreenCoord() = default;
    ScreenCoord(const Vector2& relativePart, const Vector2& offsetPart)
        : relative(relativePart)
        , offset(offsetPart)
    {
    }

    // relative x sScreenSize + offset, per axis.
    Vector2 toScreen() const { return toScreen(*this); }
    static Vector2 toScreen(const ScreenCoord& coord) { return coord.relative * sScreenSize + coord.offset; }

    // Sets the screen size and the physical size, and derives the two conversion factors (a zero
    // physical size gives zero units per millimetre rather than a division by zero).
    static void setScreenMeasures(const Vector2& screenSize, const Vector2& realSizeMillimetres);

    Vector2 relative;
    Vector2 offset;
};

} // namespace Orvel
