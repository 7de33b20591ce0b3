// Texture file formats (ORVT raw, PVR) and the conversion of decoded pixels into the in-memory
// format of a texture at a power-of-two size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Math/Color.h"

namespace Orvel
{

// Pixel format of a texture in GL memory.
enum TextureInMemoryColorspace : int32_t
{
    TIMC_R8G8B8A8 = 0,
    TIMC_R5G6B5 = 1,
    TIMC_R5G5B5A1 = 2,
    TIMC_R4G4B4A4 = 3,
};

enum ProcessImageBufferOptions : int32_t
{
    PIBO_ALLOW_IN_PLACE = 0,
    PIBO_NEW_BUFFER = 1,
};

enum ProcessImageOptions : int32_t
{
    PIO_NONE = 0,
    PIO_GREY = 1,
    PIO_TINT = 2,
};

enum ProcessImageAlpha : int32_t
{
    PIA_PREMULTIPLY = 0,
    PIA_STRAIGHT = 1,
};

// The kind of a texture file, chosen by its extension.
enum TextureFileKind : int32_t
{
    TFK_IMAGE = 0,
    TFK_PVR = 1,
    TFK_ORVT = 2,
    TFK_WEBP = 3,
};

// A decoded image handed to the conversion: rows of `width` pixels, first row first, no padding.
struct TextureBuffer
{
    unsigned char* data = nullptr;
    TextureInMemoryColorspace colorspace = TIMC_R8G8B8A8;
    ProcessImageAlpha alphaState = PIA_STRAIGHT;
    int32_t width = 0;
    int32_t height = 0;
};

// GL compressed formats of the PVRTC extension.
constexpr uint32_t PVRTC_4BPP_RGB = 0x8C00;
constexpr uint32_t PVRTC_2BPP_RGB = 0x8C01;
constexpr uint32_t PVRTC_4BPP_RGBA = 0x8C02;
constexpr uint32_t PVRTC_2BPP_RGBA = 0x8C03;

constexpr size_t ORVT_HEADER_SIZE = 16;
constexpr size_t PVR_HEADER_SIZE = 52;

// Smallest power of two not below n (0 gives 0).
uint32_t nextPowerOfTwo(uint32_t n);

// Bytes of one pixel in the colour space (4 or 2); 0 for an unknown value.
uint32_t bytesPerPixel(TextureInMemoryColorspace colorspace);

// GL upload format and type of a colour space.
void glFormatForColorspace(TextureInMemoryColorspace colorspace, uint32_t& format, uint32_t& type);

// File kind from the extension of the path (last "." to the end, case-sensitive).
TextureFileKind textureFileKindForPath(const std::string& path);

// Size in bytes of the top level of a PVRTC image.
uint32_t pvrTopLevelSize(uint32_t width, uint32_t height, bool twoBitsPerPixel);

// Reads an ORVT header. Returns the pixel data (offset 16) or null when the tag, version or colour
// space is wrong or the buffer is too short for the padded image.
const unsigned char* loadORVT(const unsigned char* bytes, size_t length, uint32_t& width, uint32_t& height,
                              TextureInMemoryColorspace& colorspace);

// Reads a legacy PVR header. Returns the compressed data (offset 52) or null when the tag or pixel
// format is wrong or the buffer is too short for the top level it declares.
const unsigned char* loadPVR(const unsigned char* bytes, size_t length, uint32_t& width, uint32_t& height,
                             uint32_t& glFormat, uint32_t& dataSize);

// Converts a decoded 8-bit RGBA image into the colour space at power-of-two size. Returns either
// buffer.data (converted in place) or a new[] array owned by the caller.
unsigned char* processImageBufferAndMakePOT(TextureBuffer& buffer, TextureInMemoryColorspace colorspace,
                                            ProcessImageBufferOptions bufferOption, ProcessImageOptions imageOption,
                                            ProcessImageAlpha alphaOption, float alphaClip, const Color& clipColor,
                                            float clipTolerance, float tintR, float tintG, float tintB, float tintA,
                                            float tintIntensity);

} // namespace Orvel
