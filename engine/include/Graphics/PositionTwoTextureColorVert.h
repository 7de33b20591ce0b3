// A vertex with a position, two pairs of texture coordinates (one per texture unit) and an RGBA
// colour: 28 bytes, laid out for glVertexPointer / glTexCoordPointer / glColorPointer with one
// stride.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orvel
{

struct PositionTwoTextureColorVert
{
    float x = 0.0f;
    float y = 0.0f;
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 0.0f;
    float v1 = 0.0f;
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    uint8_t a = 255;

    bool operator==(const PositionTwoTextureColorVert& o) const
    {
        return x == o.x && y == o.y && u0 == o.u0 && v0 == o.v0 && u1 == o.u1 && v1 == o.v1 && r == o.r && g == o.g
            && b == o.b && a == o.a;
    }
};

static_assert(sizeof(PositionTwoTextureColorVert) == 28, "terrain vertex layout");
static_assert(offsetof(PositionTwoTextureColorVert, u0) == 8 && offsetof(PositionTwoTextureColorVert, u1) == 16
                  && offsetof(PositionTwoTextureColorVert, r) == 24,
              "terrain vertex layout");

} // namespace Orvel
