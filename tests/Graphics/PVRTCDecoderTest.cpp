// The software PVRTC decoder, checked on small textures encoded here block by block.
#include "Graphics/Textures/PVRTCDecoder.h"
#include "Graphics/Textures/TextureFormats.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Orvel;

namespace
{

constexpr uint32_t kOpaqueBlackA = 0x8000;        // colour A: opaque, RGB 5-5-4 all zero
constexpr uint32_t kOpaqueWhiteB = 0xFFFFu << 16; // colour B: opaque, RGB 5-5-5 all ones

// Encodes a blocksX x blocksY image: every block gets its colour word and the modulation word
// computed from the pixel's local position.
std::vector<unsigned char> encode(uint32_t blocksX, uint32_t blocksY,
                                  const std::function<uint32_t(uint32_t bx, uint32_t by)>& colourWord,
                                  const std::function<uint32_t(uint32_t bx, uint32_t by)>& modulationWord)
{
    std::vector<unsigned char> data(size_t(blocksX) * blocksY * 8, 0);
    for (uint32_t by = 0; by < blocksY; ++by)
    {
        for (uint32_t bx = 0; bx < blocksX; ++bx)
        {
            unsigned char* p = data.data() + size_t(pvrtcBlockIndex(bx, by, blocksX, blocksY)) * 8;
            const uint32_t mod = modulationWord(bx, by), col = colourWord(bx, by);
            for (int i = 0; i < 4; ++i)
            {
                p[i] = uint8_t(mod >> (8 * i));
                p[4 + i] = uint8_t(col >> (8 * i));
            }
        }
    }
    return data;
}

// 4 bpp modulation word from a function of the local pixel (2 bits each, row by row).
uint32_t modulation4(const std::function<uint32_t(int lx, int ly)>& value)
{
    uint32_t word = 0;
    for (int ly = 0; ly < 4; ++ly)
        for (int lx = 0; lx < 4; ++lx)
            word |= (value(lx, ly) & 3u) << (2 * (ly * 4 + lx));
    return word;
}

int channel(const std::vector<unsigned char>& rgba, uint32_t width, uint32_t x, uint32_t y, int c)
{
    return rgba[(size_t(y) * width + x) * 4 + size_t(c)];
}

} // namespace

TEST(PVRTCDecoder, TwiddledBlockOrder)
{
    EXPECT_EQ(pvrtcBlockIndex(0, 0, 4, 2), 0u);
    EXPECT_EQ(pvrtcBlockIndex(0, 1, 4, 2), 1u);
    EXPECT_EQ(pvrtcBlockIndex(1, 0, 4, 2), 2u);
    EXPECT_EQ(pvrtcBlockIndex(1, 1, 4, 2), 3u);
    EXPECT_EQ(pvrtcBlockIndex(2, 0, 4, 2), 4u);
    EXPECT_EQ(pvrtcBlockIndex(3, 1, 4, 2), 7u);
    EXPECT_EQ(pvrtcBlockIndex(1, 2, 4, 4), 6u); // bits interleaved y first: y0 x0 y1 x1
}

TEST(PVRTCDecoder, FourBitModulationWeights)
{
    // Black to white with the four standard weights 0, 3/8, 5/8 and 1 across each row of a block.
    const auto data = encode(
        2, 2, [](uint32_t, uint32_t) { return kOpaqueBlackA | kOpaqueWhiteB; },
        [](uint32_t, uint32_t) { return modulation4([](int lx, int) { return uint32_t(lx); }); });
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(decodePVRTC(data.data(), data.size(), 8, 8, false, rgba));
    ASSERT_EQ(rgba.size(), 8u * 8u * 4u);
    const int expected[4] = {0, 96, 159, 255};
    for (uint32_t y = 0; y < 8; ++y)
    {
        for (uint32_t x = 0; x < 8; ++x)
        {
            EXPECT_EQ(channel(rgba, 8, x, y, 0), expected[x % 4]) << x << "," << y;
            EXPECT_EQ(channel(rgba, 8, x, y, 2), expected[x % 4]);
            EXPECT_EQ(channel(rgba, 8, x, y, 3), 255);
        }
    }
}

TEST(PVRTCDecoder, PunchThroughMakesTransparentPixels)
{
    const auto data = encode(
        2, 2, [](uint32_t, uint32_t) { return kOpaqueBlackA | kOpaqueWhiteB | 1u; },
        [](uint32_t, uint32_t) { return modulation4([](int, int ly) { return ly == 0 ? 2u : 3u; }); });
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(decodePVRTC(data.data(), data.size(), 8, 8, false, rgba));
    EXPECT_EQ(channel(rgba, 8, 1, 0, 3), 0);
    EXPECT_EQ(channel(rgba, 8, 1, 0, 0), 128);
    EXPECT_EQ(channel(rgba, 8, 1, 1, 3), 255);
    EXPECT_EQ(channel(rgba, 8, 1, 1, 0), 255);
}

TEST(PVRTCDecoder, BlockColoursLandAtBlockCentres)
{
    // Each block's colour B is a different red; at a block centre the interpolation gives exactly it.
    auto red5 = [](uint32_t bx, uint32_t by) { return (by * 4 + bx) * 4; };
    const auto data = encode(
        4, 2, [&](uint32_t bx, uint32_t by) { return kOpaqueBlackA | ((0x8000u | (red5(bx, by) << 10)) << 16); },
        [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(decodePVRTC(data.data(), data.size(), 16, 8, false, rgba));
    for (uint32_t by = 0; by < 2; ++by)
    {
        for (uint32_t bx = 0; bx < 4; ++bx)
        {
            const uint32_t r = red5(bx, by);
            EXPECT_EQ(channel(rgba, 16, bx * 4 + 2, by * 4 + 2, 0), int((r << 3) | (r >> 2))) << bx << "," << by;
            EXPECT_EQ(channel(rgba, 16, bx * 4 + 2, by * 4 + 2, 1), 0);
        }
    }
}

TEST(PVRTCDecoder, TwoBitDirectModulation)
{
    // One bit per pixel: a checkerboard of colour A and colour B.
    uint32_t checker = 0;
    for (int ly = 0; ly < 4; ++ly)
        for (int lx = 0; lx < 8; ++lx)
            checker |= uint32_t((lx + ly) & 1) << (ly * 8 + lx);
    const auto data = encode(
        2, 2, [](uint32_t, uint32_t) { return kOpaqueBlackA | kOpaqueWhiteB; },
        [&](uint32_t, uint32_t) { return checker; });
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(decodePVRTC(data.data(), data.size(), 16, 8, true, rgba));
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            EXPECT_EQ(channel(rgba, 16, x, y, 1), ((x + y) & 1) ? 255 : 0);
}

TEST(PVRTCDecoder, TwoBitInterpolatedModulation)
{
    // Stored (checkerboard) pixels: value 2 (5/8) on even rows, 0 on odd rows; bit 0 clear selects
    // the average of four neighbours for the pixels in between: (5 + 5 + 0 + 0) / 4 -> 3/8.
    uint32_t word = 0;
    for (int ly = 0; ly < 4; ++ly)
        for (int lx = 0; lx < 8; ++lx)
            if (((lx + ly) & 1) == 0 && (ly % 2) == 0)
                word |= 2u << (2 * ((ly * 8 + lx) / 2));
    const auto data = encode(
        2, 2, [](uint32_t, uint32_t) { return kOpaqueBlackA | kOpaqueWhiteB | 1u; },
        [&](uint32_t, uint32_t) { return word; });
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(decodePVRTC(data.data(), data.size(), 16, 8, true, rgba));
    for (uint32_t y = 0; y < 8; ++y)
    {
        for (uint32_t x = 0; x < 16; ++x)
        {
            const bool stored = ((x + y) & 1) == 0;
            const int expected = stored ? (y % 2 == 0 ? 159 : 0) : 96;
            EXPECT_EQ(channel(rgba, 16, x, y, 0), expected) << x << "," << y;
        }
    }
}

TEST(PVRTCDecoder, RejectsShortDataAndOddSizes)
{
    std::vector<unsigned char> data(31, 0), rgba;
    EXPECT_FALSE(decodePVRTC(data.data(), data.size(), 8, 8, false, rgba));
    data.resize(32);
    EXPECT_TRUE(decodePVRTC(data.data(), data.size(), 8, 8, false, rgba));
    EXPECT_FALSE(decodePVRTC(data.data(), data.size(), 6, 8, false, rgba));
    EXPECT_FALSE(decodePVRTC(nullptr, 0, 8, 8, false, rgba));
}
