/*
 * Turns PNG bytes into one colour per pixel and matches pixels to palette entries on demand.
 * `decode` checks the header, the file length and the chunk list in that order and calls the
 * decoder only when all three pass. It clears the stored image first and sets the size last, so a
 * refused file leaves an empty image rather than the previous one.
 */
#include "World/LevelImage.h"

// The PNG decoder is compiled into this file alone (static functions): the engine's image library
// exports an older decoder under the same names, which does not check chunk lengths.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-function"
#pragma clang diagnostic ignored "-Wsign-compare"
#pragma clang diagnostic ignored "-Wimplicit-fallthrough"
#pragma clang diagnostic ignored "-Wmissing-field-initializers"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
#include <cstring>

#include "Data/DadezConstants.h"

namespace Dadez
{

namespace
{

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Widening each byte first keeps the shift by 24 out of signed int. Bytes 00 00 02 D0 give 720.
uint32_t bigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Every chunk lies inside the buffer, the image data chunks are not empty and IEND closes the list.
bool chunksWellFormed(const uint8_t* bytes, size_t length)
{
    // Starts past the signature. Callers must have passed `readHeader`, which ensures 24 bytes;
    // with fewer than 8, `length - offset` would wrap.
    size_t offset = 8;
    bool sawData = false;
    while (length - offset >= 12)
    {
        const uint32_t chunkLength = bigEndian32(bytes + offset);
        const uint8_t* type = bytes + offset + 4;
        // Compared by subtraction so a huge length cannot overflow a sum: with 100 bytes and
        // offset 33, at most 55 data bytes fit.
        if (chunkLength > length - offset - 12)
            return false;
        if (std::memcmp(type, "IDAT", 4) == 0)
        {
            if (chunkLength == 0)
                return false;
            sawData = true;
        }
        if (std::memcmp(type, "IEND", 4) == 0)
            return sawData;
        offset += size_t(chunkLength) + 12;
    }
    return false;
}

} // namespace

const Orvel::Color* LevelImage::palette()
{
    return DadezConstants::LevelEditorPalette;
}

bool LevelImage::readHeader(const uint8_t* bytes, size_t length, int& width, int& height, std::string& error)
{
    width = 0;
    height = 0;
    // Signature (8), IHDR length and tag (8), width and height (8).
    if (bytes == nullptr || length < 24 || std::memcmp(bytes, kPngSignature, 8) != 0)
    {
        error = "not a PNG image";
        return false;
    }
    if (bigEndian32(bytes + 8) != 13 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
    {
        error = "PNG image without its IHDR header";
        return false;
    }
    const uint32_t w = bigEndian32(bytes + 16);
    const uint32_t h = bigEndian32(bytes + 20);
    // Checked while unsigned, so both values surely fit an int when they are converted below.
    if (w < 1 || h < 1 || w > uint32_t(MAX_WIDTH) || h > uint32_t(MAX_HEIGHT))
    {
        error = "level image of " + std::to_string(w) + " x " + std::to_string(h)
            + " pixels does not fit a level grid (1 to " + std::to_string(MAX_WIDTH) + " columns, 1 to "
            + std::to_string(MAX_HEIGHT) + " rows)";
        return false;
    }
    width = int(w);
    height = int(h);
    return true;
}

bool LevelImage::decode(const uint8_t* bytes, size_t length, std::string& error)
{
    mWidth = 0;
    mHeight = 0;
    mPixels.clear();
    int headerWidth = 0;
    int headerHeight = 0;
    if (!readHeader(bytes, length, headerWidth, headerHeight, error))
        return false;
    // The decoder takes its length as an int, so this must come before the cast.
    if (length > 0x7FFFFFFFu)
    {
        error = "level image file too large";
        return false;
    }
    if (!chunksWellFormed(bytes, length))
    {
        error = "level image does not decode: broken PNG chunk list";
        return false;
    }
    int w = 0;
    int h = 0;
    int channels = 0;
    // Asking for 4 channels gives RGBA whatever the file stores, which the stride of 4 below
    // relies on.
    unsigned char* rgba = stbi_load_from_memory(bytes, int(length), &w, &h, &channels, 4);
    // A size other than the one checked in the header is refused too; the buffer is freed on this
    // path as well, null included.
    if (rgba == nullptr || w != headerWidth || h != headerHeight)
    {
        const char* reason = stbi_failure_reason();
        error = std::string("level image does not decode: ") + (rgba == nullptr && reason ? reason : "size mismatch");
        stbi_image_free(rgba);
        return false;
    }
    mPixels.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < mPixels.size(); ++i)
    {
        const unsigned char* p = rgba + i * 4;
        mPixels[i] = Orvel::Color(p[0], p[1], p[2], p[3]);
    }
    stbi_image_free(rgba);
    mWidth = w;
    mHeight = h;
    return true;
}

// An index outside the palette falls back to 0, so callers can index the palette with the result.
int LevelImage::paletteIndexOf(const Orvel::Color& color)
{
    int index = 0;
    Orvel::Color::getClosestColor(color, &index, DadezConstants::LevelEditorPalette, NUM_PALETTE_COLORS);
    return (index < 0 || index >= NUM_PALETTE_COLORS) ? 0 : index;
}

// The point must lie inside a decoded image. Rows are stored one after another: in an image 90
// wide, (5, 2) is pixel 185.
int LevelImage::paletteIndexAt(int x, int y) const
{
    return paletteIndexOf(mPixels[size_t(y) * size_t(mWidth) + size_t(x)]);
}

} // namespace Dadez
