/*
 * Turns texture files and decoded pixels into buffers whose layout matches a GL upload. The
 * container loaders check a header and hand back a pointer into the caller's bytes, so those bytes
 * must outlive the result. Decoded images instead go pixel by pixel through an optional grey or
 * tint step, an alpha step and, for the 16-bit colour spaces, packing, and land in a zero-padded
 * power-of-two buffer. The padding, pixel size and GL type helpers have to agree with each other,
 * because loader checks, packing and upload all rest on the same layout.
 */
#include "Graphics/Textures/TextureFormats.h"

#include <GLES/gl.h>

#include <cstdlib>
#include <cstring>

namespace Orvel
{

namespace
{

uint32_t readLE32(const unsigned char* p)
{
    // Each byte is widened before shifting; a plain int shifted left by 24 could run into the sign
    // bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t readLE16(const unsigned char* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

constexpr float kInverse255 = 0.003921569f;

// Holds what stays constant for a whole image, worked out once so the pixel loops only read it.
struct PixelOptions
{
    ProcessImageOptions imageOption;
    float alphaClip;
    // Squared length of the key colour, r*r + g*g + b*b, compared with the same sum for each
    // pixel.
    int clipKey;
    // Largest allowed difference between the two sums. A tolerance of 10 gives 3 * 10 * 10 = 300,
    // so with a black key the pixel (10, 10, 10), whose sum is 300, still matches.
    int threshold;
    float tintR, tintG, tintB, tintA, intensity;
};

void applyImageOption(const PixelOptions& o, int& r, int& g, int& b, int& a)
{
    if (o.imageOption == PIO_GREY)
    {
        // The weights add up to 1, so intensity alone sets the brightness: pure red at intensity 1
        // gives 76.5, cut to 76. Alpha is left as it was.
        const float v
            = (0.3f * float(r)) * o.intensity + (0.59f * float(g)) * o.intensity + (0.11f * float(b)) * o.intensity;
        r = g = b = int(v);
    }
    else if (o.imageOption == PIO_TINT)
    {
        r = int(float(r) * o.tintR * o.intensity);
        g = int(float(g) * o.tintG * o.intensity);
        b = int(float(b) * o.tintB * o.intensity);
        a = int(float(a) * o.tintA * o.intensity);
    }
}

// Premultiplies colour by alpha, or clears a colour-keyed pixel whose alpha lies below the clip.
void applyAlphaStep(const PixelOptions& o, int& r, int& g, int& b, int& a)
{
    // Alpha becomes a fraction, so 51 gives about 0.2 and is clipped only when alphaClip is larger
    // than that and the colour matches too. A pixel that is not clipped keeps its alpha.
    const float f = float(a) * kInverse255;
    const int sum = r * r + g * g + b * b;
    if (f < o.alphaClip && std::abs(sum - o.clipKey) <= o.threshold)
    {
        r = g = b = a = 0;
        return;
    }
    r = int(float(r) * f);
    g = int(float(g) * f);
    b = int(float(b) * f);
}

uint16_t pack16(TextureInMemoryColorspace cs, int r, int g, int b, int a)
{
    // Masking keeps each channel inside eight bits, so no stray high bits spill into a
    // neighbouring field.
    const unsigned R = unsigned(r) & 0xFF, G = unsigned(g) & 0xFF, B = unsigned(b) & 0xFF, A = unsigned(a) & 0xFF;
    switch (cs)
    {
    case TIMC_R5G6B5:
        // Low bits are dropped, not rounded: (255, 128, 8) packs as 0xF800 | 0x0400 | 0x0001 =
        // 0xFC01.
        return uint16_t(((R & 0xF8) << 8) | ((G & 0xFC) << 3) | ((B & 0xF8) >> 3));
    case TIMC_R5G5B5A1:
        return uint16_t(((R & 0xF8) << 8) | ((G & 0xF8) << 3) | ((B & 0xF8) >> 2) | (A > 128 ? 1 : 0));
    default:
        // Four bits per channel with alpha lowest: (0xFF, 0x80, 0x40, 0xF0) becomes 0xF84F.
        return uint16_t(((R & 0xF0) << 8) | ((G & 0xF0) << 4) | (B & 0xF0) | ((A & 0xF0) >> 4));
    }
}

} // namespace

// Subtracting one first keeps exact powers unchanged, then the shifts copy the top bit into every
// lower place. 100 becomes 99, then 127, then 128, while 128 stays 128. Zero wraps round and comes
// back as 0.
uint32_t nextPowerOfTwo(uint32_t n)
{
    n -= 1;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

uint32_t bytesPerPixel(TextureInMemoryColorspace colorspace)
{
    switch (colorspace)
    {
    case TIMC_R8G8B8A8:
        return 4;
    case TIMC_R5G6B5:
    case TIMC_R5G5B5A1:
    case TIMC_R4G4B4A4:
        return 2;
    }
    // Zero marks an unknown colour space; loadORVT relies on it to reject a bad header byte.
    return 0;
}

void glFormatForColorspace(TextureInMemoryColorspace colorspace, uint32_t& format, uint32_t& type)
{
    // The 16-bit types must match the bit order written by pack16. RGB565 has no alpha field,
    // hence GL_RGB.
    switch (colorspace)
    {
    case TIMC_R5G6B5:
        format = GL_RGB;
        type = GL_UNSIGNED_SHORT_5_6_5;
        return;
    case TIMC_R5G5B5A1:
        format = GL_RGBA;
        type = GL_UNSIGNED_SHORT_5_5_5_1;
        return;
    case TIMC_R4G4B4A4:
        format = GL_RGBA;
        type = GL_UNSIGNED_SHORT_4_4_4_4;
        return;
    default:
        format = GL_RGBA;
        type = GL_UNSIGNED_BYTE;
        return;
    }
}

TextureFileKind textureFileKindForPath(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return TFK_IMAGE;
    // The comparison is case-sensitive, and anything unmatched is treated as an ordinary image.
    const std::string ext = path.substr(dot);
    if (ext == ".orvtex")
        return TFK_ORVT;
    if (ext == ".pvr")
        return TFK_PVR;
    if (ext == ".webp")
        return TFK_WEBP;
    return TFK_IMAGE;
}

uint32_t pvrTopLevelSize(uint32_t width, uint32_t height, bool twoBitsPerPixel)
{
    // A PVRTC block takes 8 bytes and covers 8x4 pixels at two bits or 4x4 at four. A 256x256
    // image at four bits needs 64 * 64 * 8 = 32768 bytes. At least two blocks are counted each
    // way, so 4x4 pixels still take 32 bytes.
    const uint32_t blockWidth = twoBitsPerPixel ? 8 : 4;
    uint32_t across = width / blockWidth;
    uint32_t down = height / 4;
    if (across < 2)
        across = 2;
    if (down < 2)
        down = 2;
    return uint32_t(uint64_t(across) * down * 8);
}

// Returns the pixels inside bytes, or null on a bad header or short file. The output arguments are
// written only on success.
const unsigned char* loadORVT(const unsigned char* bytes, size_t length, uint32_t& width, uint32_t& height,
                              TextureInMemoryColorspace& colorspace)
{
    if (bytes == nullptr || length < ORVT_HEADER_SIZE)
        return nullptr;
    if (bytes[0] != 'O' || bytes[1] != 'R' || bytes[2] != 'V' || bytes[3] != 'T')
        return nullptr;
    if (bytes[4] != 1)
        return nullptr;
    const auto cs = TextureInMemoryColorspace(bytes[5]);
    const uint32_t bpp = bytesPerPixel(cs);
    if (bpp == 0)
        return nullptr;
    const uint32_t w = readLE16(bytes + 6);
    const uint32_t h = readLE16(bytes + 8);
    // The file holds the padded image; a shorter file would be read past its end on upload.
    const uint64_t needed = uint64_t(nextPowerOfTwo(w)) * nextPowerOfTwo(h) * bpp;
    // The subtraction cannot wrap, since the length was checked against the header size above. A
    // 100x60 image at 4 bytes per pixel needs 128 * 64 * 4 = 32768 bytes.
    if (needed > length - ORVT_HEADER_SIZE)
        return nullptr;
    width = w;
    height = h;
    colorspace = cs;
    return bytes + ORVT_HEADER_SIZE;
}

const unsigned char* loadPVR(const unsigned char* bytes, size_t length, uint32_t& width, uint32_t& height,
                             uint32_t& glFormat, uint32_t& dataSize)
{
    if (bytes == nullptr || length < PVR_HEADER_SIZE)
        return nullptr;
    if (readLE32(bytes + 44) != 0x21525650u)
        return nullptr;
    // Only the low byte selects the format; the higher bits are ignored.
    const uint32_t format = readLE32(bytes + 16) & 0xFF;
    if (format != 0x18 && format != 0x19)
        return nullptr;
    const bool twoBpp = format == 0x18;
    const bool hasAlpha = readLE32(bytes + 40) != 0;
    const uint32_t h = readLE32(bytes + 4);
    const uint32_t w = readLE32(bytes + 8);
    uint32_t size = readLE32(bytes + 20);
    if (size != 0)
    {
        // Sizes beyond what GL ES hardware takes are refused before any arithmetic can overflow.
        if (w > 8192 || h > 8192)
            return nullptr;
        size = pvrTopLevelSize(w, h, twoBpp);
        if (size > length - PVR_HEADER_SIZE)
            return nullptr;
    }
    width = w;
    height = h;
    dataSize = size;
    if (twoBpp)
        glFormat = hasAlpha ? PVRTC_2BPP_RGBA : PVRTC_2BPP_RGB;
    else
        glFormat = hasAlpha ? PVRTC_4BPP_RGBA : PVRTC_4BPP_RGB;
    return bytes + PVR_HEADER_SIZE;
}

// The result is either buffer.data itself or a new[] array that the caller then owns, so the
// caller has to compare pointers before freeing. Negative sizes count as zero, and without source
// pixels the result is a zeroed buffer.
unsigned char* processImageBufferAndMakePOT(TextureBuffer& buffer, TextureInMemoryColorspace colorspace,
                                            ProcessImageBufferOptions bufferOption, ProcessImageOptions imageOption,
                                            ProcessImageAlpha alphaOption, float alphaClip, const Color& clipColor,
                                            float clipTolerance, float tintR, float tintG, float tintB, float tintA,
                                            float tintIntensity)
{
    const uint32_t width = uint32_t(buffer.width > 0 ? buffer.width : 0);
    const uint32_t height = uint32_t(buffer.height > 0 ? buffer.height : 0);
    const uint32_t potW = nextPowerOfTwo(width);
    const uint32_t potH = nextPowerOfTwo(height);
    const int cr = clipColor.r, cg = clipColor.g, cb = clipColor.b;
    PixelOptions o{imageOption,
                   alphaClip,
                   cr * cr + cg * cg + cb * cb,
                   int(3.0f * clipTolerance * clipTolerance),
                   tintR,
                   tintG,
                   tintB,
                   tintA,
                   tintIntensity};
    const unsigned char* src = buffer.data;

    if (colorspace == TIMC_R8G8B8A8)
    {
        unsigned char* out = nullptr;
        // Working in place needs equal row lengths; each pixel is then read before its own four
        // bytes are overwritten.
        const bool inPlace = width == potW && height == potH && bufferOption == PIBO_ALLOW_IN_PLACE && src != nullptr;
        if (inPlace)
        {
            out = buffer.data;
        }
        else
        {
            out = new unsigned char[size_t(potW) * potH * 4]();
        }
        if (src == nullptr)
            return out;
        // No pixel would change here, so at most the rows are copied. They go one at a time
        // because the padded rows are longer than the source rows.
        if (imageOption == PIO_NONE && (alphaOption == PIA_STRAIGHT || buffer.alphaState == alphaOption))
        {
            if (!inPlace)
            {
                for (uint32_t row = 0; row < height; ++row)
                {
                    std::memcpy(out + size_t(row) * potW * 4, src + size_t(row) * width * 4, size_t(width) * 4);
                }
            }
            return out;
        }
        for (uint32_t row = 0; row < height; ++row)
        {
            for (uint32_t col = 0; col < width; ++col)
            {
                const unsigned char* p = src + (size_t(row) * width + col) * 4;
                int r = p[0], g = p[1], b = p[2], a = p[3];
                applyImageOption(o, r, g, b, a);
                if (a != 255)
                    applyAlphaStep(o, r, g, b, a);
                unsigned char* q = out + (size_t(row) * potW + col) * 4;
                q[0] = uint8_t(r);
                q[1] = uint8_t(g);
                q[2] = uint8_t(b);
                q[3] = uint8_t(a);
            }
        }
        return out;
    }

    // Pixels shrink from four bytes to two, so this path allocates even when in-place work is
    // allowed.
    auto* out = new unsigned char[size_t(potW) * potH * 2]();
    if (src == nullptr)
        return out;
    for (uint32_t row = 0; row < height; ++row)
    {
        for (uint32_t col = 0; col < width; ++col)
        {
            const unsigned char* p = src + (size_t(row) * width + col) * 4;
            int r = p[0], g = p[1], b = p[2], a = p[3];
            applyImageOption(o, r, g, b, a);
            if (alphaOption == PIA_PREMULTIPLY && a != 255)
                applyAlphaStep(o, r, g, b, a);
            const uint16_t packed = pack16(colorspace, r, g, b, a);
            // The value is stored in the machine's own byte order, as GL expects for packed
            // shorts; memcpy avoids assuming that the byte array is aligned.
            std::memcpy(out + (size_t(row) * potW + col) * 2, &packed, 2);
        }
    }
    return out;
}

} // namespace Orvel
