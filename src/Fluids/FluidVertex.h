// The vertex layout of the fluid buffers: 20 bytes, position (2 floats), texture coordinates
// (2 floats), colour (4 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Dadez
{

struct PositionTextureColorVert2D
{
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
};
static_assert(sizeof(PositionTextureColorVert2D) == 20, "the layout is handed to GL as is");
static_assert(offsetof(PositionTextureColorVert2D, u) == 8);
static_assert(offsetof(PositionTextureColorVert2D, r) == 16);

} // namespace Dadez
