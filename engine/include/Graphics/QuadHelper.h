// Immediate (not batched) drawing of single quads from static vertex arrays; used by screen
// transitions, a few widgets and offscreen passes. Angles are in degrees.
#pragma once

#include <cstdint>

#include "Math/Color.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"

namespace Orvel
{

class QuadHelper
{
public:
    // Draws one textured quad centred on the position; the UV rectangle's far v edge maps onto the
    // quad's lower edge. The wrap values and the flag are accepted for callers and have no effect.
    static void drawQuad(uint32_t textureName, const Vector2& position, float angle, const Vector2& size,
                         const Rect& uvRect, uint32_t wrapU, uint32_t wrapV, const Color& color, bool flag);
    static void drawQuad(uint32_t textureName, const Vector2& position, float angle, const Vector2& size,
                         const Rect& uvRect, const Color& color);
    static void drawQuadColored(const Vector2& position, float angle, const Vector2& size, const Color& color);

    static float mVerts[8];
    static float mCustomTexCoords[8];
    static uint8_t mColors[16];

private:
    static void _setColors(const Color& color);
    static void _drawTransformed(const Vector2& position, float angle, const Vector2& size);
};

} // namespace Orvel
