// Software decoder for PVRTC-compressed textures (2 and 4 bits per pixel), used where the GL
// implementation lacks the PVRTC extension: the top level is turned into 8-bit RGBA before upload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvel
{

// Index of block (bx, by) in the twiddled (Morton) block order of a blocksX x blocksY grid; the
// smaller dimension's bits are interleaved (y in the lower bit), the larger one's remaining bits
// sit above them.
uint32_t pvrtcBlockIndex(uint32_t bx, uint32_t by, uint32_t blocksX, uint32_t blocksY);

// Decodes width x height pixels (powers of two) from `size` bytes of compressed data into `rgba`
// (width * height * 4 bytes, rows first to last). Returns false when the sizes are not powers of two
// or the data is shorter than the top level.
bool decodePVRTC(const unsigned char* data, size_t size, uint32_t width, uint32_t height, bool twoBitsPerPixel,
                 std::vector<unsigned char>& rgba);

} // namespace Orvel
