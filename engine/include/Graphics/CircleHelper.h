// Immediate drawing of filled circle sectors from a static 32-triangle table. Angles in degrees.
#pragma once

#include <cstdint>

#include "Math/Color.h"
#include "Math/Vector2.h"

namespace Orvel
{

class CircleHelper
{
public:
    // Draws a sector of `sweep` degrees (clamped to 0..360) starting straight up and turning towards
    // negative x, rotated by `angle` and scaled by `radius`; mirrored vertically unless upright.
    static void drawFilledCircleSegment(const Vector2& centre, float angle, float radius, float sweep, bool upright,
                                        const Color& color);

    static constexpr int kTriangles = 32;
    static float mVerts[kTriangles * 3 * 2];
    static uint8_t mVertColors[kTriangles * 3 * 4];
    static constexpr float mSegStep = 360.0f / kTriangles;

    // Rebuilds the triangle table and fills every vertex colour; returns the triangle count to draw.
    static void _resetVerts(const Color& color);
    // Fixes the table for the sweep and returns how many triangles to draw.
    static int _prepareSweep(float sweep);
};

} // namespace Orvel
