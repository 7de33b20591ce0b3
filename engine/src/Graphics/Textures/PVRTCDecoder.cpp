/*
 * Decodes PVRTC texture data, at 2 or 4 bits per pixel, into 8-bit RGBA. decodePVRTC checks the
 * dimensions and the data size, then builds a PvrtcImage, which unpacks the blocks from their
 * interleaved order into plain rows. Each pixel is then computed on its own: both base colours are
 * interpolated between neighbouring blocks and blended by the pixel's modulation weight. Since a
 * pixel depends on blocks around it, all blocks are unpacked before the first pixel is decoded.
 */
#include "Graphics/Textures/PVRTCDecoder.h"

#include "Graphics/Textures/TextureFormats.h"

#include <algorithm>

namespace Orvel
{

namespace
{

// Layout of one 64-bit block: the low word holds the modulation bits, the high word the two base
// colours. Colour A (bits 1-15 of the high word; bit 0 is the modulation mode) is RGB 5-5-4 when
// opaque (bit 15 set) or ARGB 3-4-4-3; colour B (bits 16-31) is RGB 5-5-5 or ARGB 3-4-4-4.
struct Rgba
{
    int r, g, b, a;
};

struct Block
{
    uint32_t modulation;
    bool altMode;
    Rgba colorA; // 8-bit channels
    Rgba colorB;
};

// Repeats the top bits in the low ones so the full range is reached: 31 becomes 255, 16 becomes
// 132 and 0 stays 0. The two helpers below do the same towards 5 bits, so 15 and 7 both become 31.
int expand5(int v)
{
    return (v << 3) | (v >> 2);
}
int expand4to5(int v)
{
    return (v << 1) | (v >> 3);
}
int expand3to5(int v)
{
    return (v << 2) | (v >> 1);
}

Rgba decodeColorA(uint32_t v)
{
    if (v & 0x8000u)
    {
        return {expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(expand4to5((v >> 1) & 15)), 255};
    }
    // The 3-bit alpha is doubled to 4 bits and scaled by 17, so 4 gives 136 and 7 gives 238; full
    // 255 comes only from the opaque form.
    return {expand5(expand4to5((v >> 8) & 15)), expand5(expand4to5((v >> 4) & 15)), expand5(expand3to5((v >> 1) & 7)),
            int(((v >> 12) & 7) << 1) * 17};
}

Rgba decodeColorB(uint32_t v)
{
    if (v & 0x8000u)
    {
        return {expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(v & 31), 255};
    }
    return {expand5(expand4to5((v >> 8) & 15)), expand5(expand4to5((v >> 4) & 15)), expand5(expand4to5(v & 15)),
            int(((v >> 12) & 7) << 1) * 17};
}

bool isPowerOfTwo(uint32_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

// Exact for powers of two: 8 gives 3 and 1 gives 0.
uint32_t log2Of(uint32_t v)
{
    uint32_t n = 0;
    while ((1u << n) < v)
        ++n;
    return n;
}

class PvrtcImage
{
public:
    // Reads 8 bytes for each block, so data must hold blocksX * blocksY * 8 bytes. The words are
    // put together byte by byte, low byte first, which makes the result independent of the host's
    // byte order and of alignment.
    PvrtcImage(const unsigned char* data, uint32_t blocksX, uint32_t blocksY, bool twoBpp)
        : mBlocksX(blocksX)
        , mBlocksY(blocksY)
        , mBlockWidth(twoBpp ? 8 : 4)
        , mTwoBpp(twoBpp)
    {
        mBlocks.resize(size_t(blocksX) * blocksY);
        for (uint32_t by = 0; by < blocksY; ++by)
        {
            for (uint32_t bx = 0; bx < blocksX; ++bx)
            {
                const unsigned char* p = data + size_t(pvrtcBlockIndex(bx, by, blocksX, blocksY)) * 8;
                const uint32_t mod
                    = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
                const uint32_t col
                    = uint32_t(p[4]) | (uint32_t(p[5]) << 8) | (uint32_t(p[6]) << 16) | (uint32_t(p[7]) << 24);
                mBlocks[size_t(by) * blocksX + bx]
                    = {mod, (col & 1u) != 0, decodeColorA(col & 0xFFFFu), decodeColorB(col >> 16)};
            }
        }
    }

    void decodePixel(uint32_t x, uint32_t y, unsigned char* out) const
    {
        const Rgba a = interpolate(x, y, false);
        const Rgba b = interpolate(x, y, true);
        bool punchThrough = false;
        const int w = modulationWeight(int(x), int(y), punchThrough);
        // The weights add up to 8 and the 4 rounds to nearest: blending 0 and 255 with w = 3 gives
        // (765 + 4) / 8 = 96.
        out[0] = uint8_t((a.r * (8 - w) + b.r * w + 4) / 8);
        out[1] = uint8_t((a.g * (8 - w) + b.g * w + 4) / 8);
        out[2] = uint8_t((a.b * (8 - w) + b.b * w + 4) / 8);
        out[3] = punchThrough ? 0 : uint8_t((a.a * (8 - w) + b.a * w + 4) / 8);
    }

private:
    const Block& block(int bx, int by) const
    {
        // The remainder of a negative number is negative or zero in C++, hence the second step:
        // block -1 of 4 becomes 3.
        const int wx = (bx % int(mBlocksX) + int(mBlocksX)) % int(mBlocksX);
        const int wy = (by % int(mBlocksY) + int(mBlocksY)) % int(mBlocksY);
        return mBlocks[size_t(wy) * mBlocksX + size_t(wx)];
    }

    // Bilinear interpolation of one base colour between the four nearest block centres (the image
    // wraps around at its edges).
    Rgba interpolate(uint32_t x, uint32_t y, bool second) const
    {
        const int bw = int(mBlockWidth);
        const int fx = int(x) - bw / 2;
        const int fy = int(y) - 2;
        // Division would round a negative value to 0, but fx is at least -bw / 2, so -1 is the
        // right block. At 4 bits per pixel x = 1 gives fx = -1, block -1 and wx = 3: the wrapped
        // last block counts one part and block 0 three.
        const int bx0 = fx >= 0 ? fx / bw : -1;
        const int by0 = fy >= 0 ? fy / 4 : -1;
        const int wx = fx - bx0 * bw;
        const int wy = fy - by0 * 4;
        const Rgba& c00 = second ? block(bx0, by0).colorB : block(bx0, by0).colorA;
        const Rgba& c10 = second ? block(bx0 + 1, by0).colorB : block(bx0 + 1, by0).colorA;
        const Rgba& c01 = second ? block(bx0, by0 + 1).colorB : block(bx0, by0 + 1).colorA;
        const Rgba& c11 = second ? block(bx0 + 1, by0 + 1).colorB : block(bx0 + 1, by0 + 1).colorA;
        const int total = bw * 4;
        auto mix = [&](int v00, int v10, int v01, int v11)
        {
            const int top = v00 * (bw - wx) + v10 * wx;
            const int bottom = v01 * (bw - wx) + v11 * wx;
            return (top * (4 - wy) + bottom * wy + total / 2) / total;
        };
        return {mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g), mix(c00.b, c10.b, c01.b, c11.b),
                mix(c00.a, c10.a, c01.a, c11.a)};
    }

    // Modulation weight in eighths (0 = colour A, 8 = colour B) of pixel (x, y).
    int modulationWeight(int x, int y, bool& punchThrough) const
    {
        static constexpr int kStandard[4] = {0, 3, 5, 8};
        static constexpr int kPunch[4] = {0, 4, 4, 8};
        const int bw = int(mBlockWidth);
        // Rounds down for negative coordinates too, which come from the neighbour lookups below.
        // With 8-pixel blocks x = -1 gives block -1 and lx = 7.
        const int bx = x >= 0 ? x / bw : (x - bw + 1) / bw;
        const int by = y >= 0 ? y / 4 : (y - 3) / 4;
        const Block& b = block(bx, by);
        const int lx = x - bx * bw;
        const int ly = y - by * 4;
        if (!mTwoBpp)
        {
            // Two bits per pixel, row by row: pixel (1, 2) of the block uses bits 18 and 19.
            const int m = int((b.modulation >> (2 * (ly * 4 + lx))) & 3u);
            if (b.altMode)
            {
                // The value 2 blends the colours half and half but makes the pixel fully
                // transparent.
                punchThrough = m == 2;
                return kPunch[m];
            }
            return kStandard[m];
        }
        if (!b.altMode)
            return ((b.modulation >> (ly * 8 + lx)) & 1u) ? 8 : 0;
        // Only pixels with an even coordinate sum are stored, as 2-bit values, so halving the
        // position numbers them: pixel (3, 1) is at 11 / 2 = 5.
        if (((lx + ly) & 1) == 0)
        {
            const int m = int((b.modulation >> (2 * ((ly * 8 + lx) / 2))) & 3u);
            return kStandard[m];
        }
        // Pixels between the stored checkerboard are interpolated from their stored neighbours: all
        // four when bit 0 of the block's modulation word is clear, else vertically when bit 4 is set
        // and horizontally otherwise.
        bool unused = false;
        // The recursion goes one level deep. A direct neighbour has an even coordinate sum, also
        // across a block border because both block sides are even, so it is either stored or read
        // as a single bit.
        if ((b.modulation & 1u) == 0)
        {
            const int sum = modulationWeight(x - 1, y, unused) + modulationWeight(x + 1, y, unused)
                + modulationWeight(x, y - 1, unused) + modulationWeight(x, y + 1, unused);
            return (sum + 2) / 4;
        }
        if (b.modulation & 0x10u)
        {
            return (modulationWeight(x, y - 1, unused) + modulationWeight(x, y + 1, unused) + 1) / 2;
        }
        return (modulationWeight(x - 1, y, unused) + modulationWeight(x + 1, y, unused) + 1) / 2;
    }

    uint32_t mBlocksX, mBlocksY, mBlockWidth;
    bool mTwoBpp;
    std::vector<Block> mBlocks;
};

} // namespace

// Interleaves the bits of by and bx, by first, as far as the shorter side reaches; the longer
// side's remaining bits go on top. In an 8 x 2 grid, block (5, 1) gives 3 from the low bits plus
// (5 >> 1) << 2 = 8, so 11. Both counts must be powers of two.
uint32_t pvrtcBlockIndex(uint32_t bx, uint32_t by, uint32_t blocksX, uint32_t blocksY)
{
    const uint32_t minDim = std::min(blocksX, blocksY);
    uint32_t index = 0;
    uint32_t shift = 0;
    for (uint32_t bit = 1; bit < minDim; bit <<= 1)
    {
        if (by & bit)
            index |= 1u << shift;
        ++shift;
        if (bx & bit)
            index |= 1u << shift;
        ++shift;
    }
    const uint32_t rest = (blocksX > blocksY ? bx : by) >> log2Of(minDim);
    return index | (rest << shift);
}

bool decodePVRTC(const unsigned char* data, size_t size, uint32_t width, uint32_t height, bool twoBitsPerPixel,
                 std::vector<unsigned char>& rgba)
{
    // The block order and log2Of rely on powers of two. When a check fails, rgba is left as it
    // was.
    if (data == nullptr || !isPowerOfTwo(width) || !isPowerOfTwo(height) || width > 8192 || height > 8192)
    {
        return false;
    }
    if (size < pvrTopLevelSize(width, height, twoBitsPerPixel))
        return false;
    const uint32_t blockWidth = twoBitsPerPixel ? 8 : 4;
    // There are at least two blocks each way, even for an image smaller than that; the surplus
    // pixels are not written out.
    const uint32_t blocksX = std::max(width / blockWidth, 2u);
    const uint32_t blocksY = std::max(height / 4, 2u);
    const PvrtcImage image(data, blocksX, blocksY, twoBitsPerPixel);
    // Sized once for the whole image, four bytes per pixel in rows, so each pixel can be written
    // straight to its place.
    rgba.assign(size_t(width) * height * 4, 0);
    for (uint32_t y = 0; y < height; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            image.decodePixel(x, y, rgba.data() + (size_t(y) * width + x) * 4);
        }
    }
    return true;
}

} // namespace Orvel
