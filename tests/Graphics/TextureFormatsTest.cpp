/*
 * Checks pixel conversion, power-of-two padding and texture header parsing on small byte buffers
 * built in memory, with plain tests that set up no GL context. Two helpers push a single pixel
 * through processImageBufferAndMakePOT, and two others build file headers whose fields may
 * disagree with the real buffer length. A converted image is either the input array itself or a
 * new array that the caller must delete[]. The header parsers return pointers into the file bytes,
 * so those bytes must outlive the result.
 */
#include "Graphics/Textures/TextureFormats.h"

#include <gtest/gtest.h>
#include <GLES/gl.h>

#include <cstring>
#include <vector>

using namespace Orvel;

namespace
{

// Channels are int so that cases can list plain numbers; the helpers narrow them to bytes, so
// values must stay within 0 to 255.
struct Px
{
    int r, g, b, a;
};

// Converts one 8-bit pixel (a 1 x 1 image) with the given options; returns the 4 output bytes.
std::vector<unsigned char> convertOne(Px p, ProcessImageOptions image, ProcessImageAlpha alpha, float alphaClip = 0,
                                      float tolerance = 0, float intensity = 1.0f, float tint = 1.0f)
{
    unsigned char in[4] = {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b), uint8_t(p.a)};
    TextureBuffer buffer;
    buffer.data = in;
    buffer.width = 1;
    buffer.height = 1;
    // Color::Black is the key colour for alpha clipping, and the one tint value goes to all four
    // channels, alpha included.
    unsigned char* out
        = processImageBufferAndMakePOT(buffer, TIMC_R8G8B8A8, PIBO_ALLOW_IN_PLACE, image, alpha, alphaClip,
                                       Color::Black, tolerance, tint, tint, tint, tint, intensity);
    std::vector<unsigned char> result(out, out + 4);
    // With in-place conversion allowed, the result may be the stack array, which must not be
    // deleted; the bytes are copied out before a new array is freed.
    if (out != in)
        delete[] out;
    return result;
}

// Needs a 16-bit colour space: the result is freed unconditionally, which relies on the conversion
// returning a new array. An in-place result would be the stack array.
uint16_t packOne(TextureInMemoryColorspace cs, Px p)
{
    unsigned char in[4] = {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b), uint8_t(p.a)};
    TextureBuffer buffer;
    buffer.data = in;
    buffer.width = 1;
    buffer.height = 1;
    unsigned char* out = processImageBufferAndMakePOT(buffer, cs, PIBO_ALLOW_IN_PLACE, PIO_NONE, PIA_STRAIGHT, 0,
                                                      Color::Black, 0, 1, 1, 1, 1, 1);
    uint16_t value = 0;
    std::memcpy(&value, out, 2);
    delete[] out;
    return value;
}

// Builds a 16-byte header followed by zeroed pixels. pixelBytes is independent of w and h, so a
// test can make a file too short for its stated size. The tag must have at least four characters.
std::vector<unsigned char> orvtFile(uint8_t version, uint8_t cs, uint16_t w, uint16_t h, size_t pixelBytes,
                                    const char* tag = "ORVT")
{
    std::vector<unsigned char> file(16 + pixelBytes, 0);
    std::memcpy(file.data(), tag, 4);
    file[4] = version;
    file[5] = cs;
    // Sizes are stored low byte first: 60000 is 0xEA60, so it becomes 0x60, 0xEA.
    file[6] = uint8_t(w & 0xFF);
    file[7] = uint8_t(w >> 8);
    file[8] = uint8_t(h & 0xFF);
    file[9] = uint8_t(h >> 8);
    return file;
}

void put32(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Builds a 52-byte header plus payload. Height comes before width, and dataLength is written as
// given, without regard to the payload really present.
std::vector<unsigned char> pvrFile(uint32_t w, uint32_t h, uint32_t format, uint32_t alphaMask, uint32_t dataLength,
                                   size_t payload)
{
    std::vector<unsigned char> file(52 + payload, 0);
    put32(file, 0, 52);
    put32(file, 4, h);
    put32(file, 8, w);
    put32(file, 16, format);
    put32(file, 20, dataLength);
    put32(file, 40, alphaMask);
    // Stored low byte first as 50 56 52 21, so index 47 holds the last tag byte, the one the
    // wrong-tag case overwrites.
    put32(file, 44, 0x21525650u);
    return file;
}

} // namespace

TEST(TextureFormats, PowerOfTwoPadding)
{
    const std::pair<uint32_t, uint32_t> cases[]
        = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {100, 128}, {128, 128}, {129, 256}, {1000, 1024}, {4096, 4096}};
    for (auto [n, expected] : cases)
        EXPECT_EQ(nextPowerOfTwo(n), expected) << n;
}

TEST(TextureFormats, FileKindByExtension)
{
    EXPECT_EQ(textureFileKindForPath("/a/b.orvtex"), TFK_ORVT);
    EXPECT_EQ(textureFileKindForPath("/a/b-HD.pvr"), TFK_PVR);
    EXPECT_EQ(textureFileKindForPath("/a/b.webp"), TFK_WEBP);
    EXPECT_EQ(textureFileKindForPath("/a/b.png"), TFK_IMAGE);
    EXPECT_EQ(textureFileKindForPath("/a/b.PVR"), TFK_IMAGE); // compared case-sensitively
}

// A 100 x 50 image grows to 128 x 64 with the content at the top left. The probes sit on both
// sides of each border: column 99 against 100, row 49 against 50.
TEST(TextureFormats, PaddedImageKeepsContentAndZeroesPadding)
{
    std::vector<unsigned char> image(100 * 50 * 4, 200);
    TextureBuffer buffer;
    buffer.data = image.data();
    buffer.width = 100;
    buffer.height = 50;
    unsigned char* out = processImageBufferAndMakePOT(buffer, TIMC_R8G8B8A8, PIBO_ALLOW_IN_PLACE, PIO_NONE,
                                                      PIA_STRAIGHT, 0, Color::Black, 0, 1, 1, 1, 1, 1);
    // Stops the test if the input came back, since the delete[] at the end would then free memory
    // owned by the vector.
    ASSERT_NE(out, image.data());
    auto at = [&](int x, int y) { return out[(y * 128 + x) * 4]; };
    EXPECT_EQ(at(0, 0), 200);
    EXPECT_EQ(at(99, 49), 200);
    EXPECT_EQ(at(100, 0), 0);
    EXPECT_EQ(at(127, 10), 0);
    EXPECT_EQ(at(5, 50), 0);
    EXPECT_EQ(at(127, 63), 0);
    delete[] out;
}

TEST(TextureFormats, PowerOfTwoStraightImageIsConvertedInPlace)
{
    std::vector<unsigned char> image(256 * 128 * 4, 7);
    TextureBuffer buffer;
    buffer.data = image.data();
    buffer.width = 256;
    buffer.height = 128;
    EXPECT_EQ(processImageBufferAndMakePOT(buffer, TIMC_R8G8B8A8, PIBO_ALLOW_IN_PLACE, PIO_NONE, PIA_STRAIGHT, 0,
                                           Color::Black, 0, 1, 1, 1, 1, 1),
              image.data());
    unsigned char* copy = processImageBufferAndMakePOT(buffer, TIMC_R8G8B8A8, PIBO_NEW_BUFFER, PIO_NONE, PIA_STRAIGHT,
                                                       0, Color::Black, 0, 1, 1, 1, 1, 1);
    EXPECT_NE(copy, image.data());
    EXPECT_EQ(copy[0], 7);
    delete[] copy;
}

TEST(TextureFormats, PixelOptions)
{
    struct Case
    {
        const char* what;
        Px in;
        ProcessImageOptions image;
        ProcessImageAlpha alpha;
        float alphaClip, tolerance, intensity, tint;
        Px expected;
    };
    // Products are cut down, not rounded: 50 * 100 / 255 = 19.6 gives 19. For "tint half", 200
    // becomes 100 and alpha 255 becomes 127, then 100 * 127 / 255 gives 49. For "tint overflow
    // wraps", 128 * 2 = 256 wraps to 0 and 510 wraps to 254. The clip cases use alpha 100, about
    // 0.39 of full and so below the 0.5 limit; only colours near black lose their alpha.
    const Case cases[] = {
        {"premultiply half", {200, 100, 50, 128}, PIO_NONE, PIA_PREMULTIPLY, 0, 0, 1, 1, {100, 50, 25, 128}},
        {"premultiply 100", {200, 100, 50, 100}, PIO_NONE, PIA_PREMULTIPLY, 0, 0, 1, 1, {78, 39, 19, 100}},
        {"premultiply 1", {200, 100, 50, 1}, PIO_NONE, PIA_PREMULTIPLY, 0, 0, 1, 1, {0, 0, 0, 1}},
        {"straight untouched", {200, 100, 50, 128}, PIO_NONE, PIA_STRAIGHT, 0, 0, 1, 1, {200, 100, 50, 128}},
        {"grey red", {255, 0, 0, 255}, PIO_GREY, PIA_STRAIGHT, 0, 0, 1, 1, {76, 76, 76, 255}},
        {"grey mixed", {100, 150, 200, 255}, PIO_GREY, PIA_STRAIGHT, 0, 0, 1, 1, {140, 140, 140, 255}},
        {"grey white", {255, 255, 255, 255}, PIO_GREY, PIA_STRAIGHT, 0, 0, 1, 1, {255, 255, 255, 255}},
        // The tinted alpha is below 255, so the colour is premultiplied as well.
        {"tint half", {200, 100, 50, 255}, PIO_TINT, PIA_STRAIGHT, 0, 0, 1, 0.5f, {49, 24, 12, 127}},
        {"tint overflow wraps", {128, 0, 0, 255}, PIO_TINT, PIA_STRAIGHT, 0, 0, 1, 2.0f, {0, 0, 0, 254}},
        {"clip near key", {3, 4, 5, 100}, PIO_NONE, PIA_PREMULTIPLY, 0.5f, 10, 1, 1, {0, 0, 0, 0}},
        {"clip far from key", {255, 255, 255, 100}, PIO_NONE, PIA_PREMULTIPLY, 0.5f, 10, 1, 1, {100, 100, 100, 100}},
        {"tolerance 0.5 gives 0", {1, 0, 0, 100}, PIO_NONE, PIA_PREMULTIPLY, 0.5f, 0.5f, 1, 1, {0, 0, 0, 100}},
        {"tolerance 0.5 exact key", {0, 0, 0, 100}, PIO_NONE, PIA_PREMULTIPLY, 0.5f, 0.5f, 1, 1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const auto out = convertOne(c.in, c.image, c.alpha, c.alphaClip, c.tolerance, c.intensity, c.tint);
        // Widened to int so that a failure prints numbers instead of characters.
        EXPECT_EQ((std::vector<int>{out[0], out[1], out[2], out[3]}),
                  (std::vector<int>{c.expected.r, c.expected.g, c.expected.b, c.expected.a}))
            << c.what;
    }
}

TEST(TextureFormats, SixteenBitPacking)
{
    EXPECT_EQ(packOne(TIMC_R5G6B5, {255, 255, 255, 255}), 0xFFFF);
    EXPECT_EQ(packOne(TIMC_R5G6B5, {255, 0, 0, 255}), 0xF800);
    EXPECT_EQ(packOne(TIMC_R5G6B5, {0, 255, 0, 255}), 0x07E0);
    // The single alpha bit is set only above 128, so 128 and 129 pin both sides of the threshold.
    EXPECT_EQ(packOne(TIMC_R5G5B5A1, {0, 0, 0, 128}), 0x0000);
    EXPECT_EQ(packOne(TIMC_R5G5B5A1, {0, 0, 0, 129}), 0x0001);
    EXPECT_EQ(packOne(TIMC_R5G5B5A1, {255, 0, 255, 255}), 0xF83F);
    // Each channel keeps its high four bits: 0x12, 0x34, 0x56, 0x78 give 1, 3, 5, 7.
    EXPECT_EQ(packOne(TIMC_R4G4B4A4, {0x12, 0x34, 0x56, 0x78}), 0x1357);
}

TEST(TextureFormats, OrvtHeader)
{
    uint32_t w = 0, h = 0;
    TextureInMemoryColorspace cs = TIMC_R8G8B8A8;
    // The header holds the content size 3 x 2, while the pixels cover the padded 4 x 2 at two
    // bytes each, 16 bytes in all.
    auto good = orvtFile(1, 1, 3, 2, 4 * 2 * 2);
    const unsigned char* data = loadORVT(good.data(), good.size(), w, h, cs);
    EXPECT_EQ(data, good.data() + 16);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(cs, TIMC_R5G6B5);

    // The 60000 case pads to 65536 x 65536, whose four-byte pixels need 2^34 bytes. That wraps to
    // 0 in 32 bits, so a 32-bit size check would let the file through.
    const std::vector<std::vector<unsigned char>> rejected = {
        orvtFile(2, 0, 4, 4, 64),                  // version 2
        orvtFile(1, 0, 4, 4, 64, "ORVt"),          // lower-case tag byte
        orvtFile(1, 7, 4, 4, 64),                  // unknown colour space
        orvtFile(1, 0, 3, 3, 4 * 4 * 4 - 1),       // one byte short of the padded image
        orvtFile(1, 0, 60000, 60000, 16),          // lying size
        std::vector<unsigned char>{'O', 'R', 'V'}, // shorter than the header
    };
    for (const auto& file : rejected)
        EXPECT_EQ(loadORVT(file.data(), file.size(), w, h, cs), nullptr);
}

TEST(TextureFormats, PvrHeader)
{
    uint32_t w = 0, h = 0, format = 0, size = 0;
    // The stated data length of 1 is not what comes back: the size is worked out from the
    // dimensions, 32 * 8 * 2 / 8 = 64.
    auto twoBpp = pvrFile(32, 8, 0x18, 0, 1, 64);
    EXPECT_EQ(loadPVR(twoBpp.data(), twoBpp.size(), w, h, format, size), twoBpp.data() + 52);
    EXPECT_EQ(format, PVRTC_2BPP_RGB);
    EXPECT_EQ(size, 64u);
    EXPECT_EQ(w, 32u);
    EXPECT_EQ(h, 8u);

    auto fourAlpha = pvrFile(16, 16, 0x19 | 0x8000, 0xFF, 123, 128);
    ASSERT_NE(loadPVR(fourAlpha.data(), fourAlpha.size(), w, h, format, size), nullptr);
    EXPECT_EQ(format, PVRTC_4BPP_RGBA);
    EXPECT_EQ(size, 128u);

    // A stated length of zero is the exception: the header is accepted without payload and the
    // size is 0.
    auto zeroLength = pvrFile(16, 16, 0x19, 0, 0, 0);
    ASSERT_NE(loadPVR(zeroLength.data(), zeroLength.size(), w, h, format, size), nullptr);
    EXPECT_EQ(size, 0u);

    auto wrongFormat = pvrFile(16, 16, 0x12, 0, 1, 128);
    EXPECT_EQ(loadPVR(wrongFormat.data(), wrongFormat.size(), w, h, format, size), nullptr);
    auto wrongTag = pvrFile(16, 16, 0x19, 0, 1, 128);
    wrongTag[47] = 'x';
    EXPECT_EQ(loadPVR(wrongTag.data(), wrongTag.size(), w, h, format, size), nullptr);
    auto shortData = pvrFile(16, 16, 0x19, 0, 1, 127);
    EXPECT_EQ(loadPVR(shortData.data(), shortData.size(), w, h, format, size), nullptr);
    // In 32-bit arithmetic this size wraps to 16 * 16 pixels, or 128 bytes, exactly the payload
    // supplied, so only a wider calculation can reject it.
    auto huge = pvrFile(0xFFFFFFF0u, 0xFFFFFFF0u, 0x19, 0, 1, 128);
    EXPECT_EQ(loadPVR(huge.data(), huge.size(), w, h, format, size), nullptr);
    EXPECT_EQ(loadPVR(twoBpp.data(), 51, w, h, format, size), nullptr);
}

TEST(TextureFormats, PvrTopLevelSize)
{
    // A block takes 8 bytes and covers 8 x 4 pixels at 2 bpp or 4 x 4 at 4 bpp, so 32 x 8 at 2 bpp
    // is 4 x 2 blocks.
    EXPECT_EQ(pvrTopLevelSize(32, 8, true), 64u);
    EXPECT_EQ(pvrTopLevelSize(4, 4, false), 32u); // at least 2 x 2 blocks
    EXPECT_EQ(pvrTopLevelSize(64, 64, false), 16u * 16u * 8u);
}

TEST(TextureFormats, GlFormatOfEachColorspace)
{
    // Both variables are reused, so each check of type also shows that the call replaced the
    // previous value.
    uint32_t format = 0, type = 0;
    glFormatForColorspace(TIMC_R5G6B5, format, type);
    EXPECT_EQ(format, uint32_t(GL_RGB));
    EXPECT_EQ(type, uint32_t(GL_UNSIGNED_SHORT_5_6_5));
    glFormatForColorspace(TIMC_R4G4B4A4, format, type);
    EXPECT_EQ(type, uint32_t(GL_UNSIGNED_SHORT_4_4_4_4));
    glFormatForColorspace(TIMC_R8G8B8A8, format, type);
    EXPECT_EQ(type, uint32_t(GL_UNSIGNED_BYTE));
}
