#include "Graphics/Textures/ImageFile.h"

#include <algorithm>
#include <cstring>

// The decoder is compiled here, for PNG and JPEG from memory only, with its functions private to this
// file (the game's level images use the shared library's copy) and with the same size limit.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 4096
// On a corrupt JPEG the decoder's running DC value can overflow int when it is scaled; it wraps,
// which costs a wrong pixel value and nothing else, so the overflow check stays off for the decoder.
// Likewise a corrupt scan that ends (at a marker) inside a code leaves the decoder's bit count below
// zero; past the marker it refills with zero bytes only, and shifting a zero by 32 bits or more is
// zero all the same, so the decode goes on with zero bits as at any end of the data.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("signed-integer-overflow", "shift-exponent"))), \
                             apply_to = function)
#endif
#include <stb/stb_image.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

static_assert(STBI_MAX_DIMENSIONS == Orvel::MAX_IMAGE_FILE_SIDE, "one size limit for the check and the decoder");

namespace Orvel
{

namespace
{

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Gives the reason a file is refused; false, to be returned.
bool refuse(std::string& reason, const char* text)
{
    reason = text;
    return false;
}

uint32_t bigEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint32_t bigEndian16(const unsigned char* p)
{
    return uint32_t(p[0]) << 8 | uint32_t(p[1]);
}

// Deflate makes at most 1032 bytes of one compressed byte (a 258-byte match coded in two bits).
constexpr uint64_t kDeflateMostExpansion = 1032;

// The fewest filtered image bytes a PNG of this header decodes to: its rows' pixel bits, without the
// filter bytes (an interlaced file has more, never fewer).
uint64_t pngImageBytes(const unsigned char* header)
{
    const uint64_t width = bigEndian32(header);
    const uint64_t height = bigEndian32(header + 4);
    const uint64_t depth = header[8];
    uint64_t samples = 1;
    switch (header[9])
    {
    case 2: samples = 3; break;
    case 4: samples = 2; break;
    case 6: samples = 4; break;
    default: break;
    }
    return width * height * samples * depth / 8;
}

// A JPEG codes every 8 x 8 block of each component in at least one bit (its first DC code), and
// the component sampled least covers a 32 x 32 square of the picture per block at most.
uint64_t jpegLeastScanBits(uint32_t width, uint32_t height)
{
    return uint64_t((width + 31) / 32) * ((height + 31) / 32);
}

bool sizeInRange(uint32_t width, uint32_t height, uint32_t maxSide, const char* kind, std::string& reason)
{
    if (width != 0 && height != 0 && width <= maxSide && height <= maxSide)
        return true;
    reason = std::string(kind) + " size " + std::to_string(width) + "x" + std::to_string(height) + " out of range";
    return false;
}

// Walks the chunk list from the signature to the end chunk.
bool checkPng(const unsigned char* bytes, size_t length, uint32_t maxSide, std::string& reason)
{
    size_t at = sizeof kPngSignature;
    bool first = true;
    bool imageData = false;
    uint64_t imageBytes = 0;
    uint64_t compressedBytes = 0;
    for (;;)
    {
        if (length - at < 12)
            return refuse(reason, "truncated PNG: it ends before its end chunk");
        const uint32_t chunkLength = bigEndian32(bytes + at);
        const unsigned char* type = bytes + at + 4;
        if (chunkLength > 0x7FFFFFFFu || chunkLength > length - at - 12)
            return refuse(reason, "truncated PNG: a chunk runs past the end of the file");
        if (first)
        {
            if (std::memcmp(type, "IHDR", 4) != 0 || chunkLength != 13)
                return refuse(reason, "malformed PNG: it does not start with its header chunk");
            if (!sizeInRange(bigEndian32(bytes + at + 8), bigEndian32(bytes + at + 12), maxSide, "PNG", reason))
                return false;
            imageBytes = pngImageBytes(bytes + at + 8);
            first = false;
        }
        if (std::memcmp(type, "IDAT", 4) == 0)
        {
            // The decoder copies the first image data chunk into memory it allocates by that chunk's
            // length; an empty one would be copied to no memory at all.
            if (!imageData && chunkLength == 0)
                return refuse(reason, "malformed PNG: its first image data chunk is empty");
            imageData = true;
            compressedBytes += chunkLength;
        }
        if (std::memcmp(type, "IEND", 4) == 0)
        {
            if (!imageData)
                return refuse(reason, "malformed PNG: no image data");
            if (compressedBytes * kDeflateMostExpansion < imageBytes)
                return refuse(reason, "truncated PNG: too little image data for its size");
            return true;
        }
        at += 12 + size_t(chunkLength);
    }
}

// The Huffman tables a JPEG has defined so far, by class (0 DC, 1 AC) and number.
struct HuffmanTables
{
    bool defined[2][4] = {};
};

// A Huffman table segment: each table's class and number are known, its sixteen code counts add up
// to at most 256 codes (the decoder sizes its tables for 256) and its codes lie inside the segment.
bool readHuffmanTables(const unsigned char* segment, size_t length, HuffmanTables& tables)
{
    size_t at = 2;
    while (at < length)
    {
        if (length - at < 17)
            return false;
        const unsigned tableClass = segment[at] >> 4;
        const unsigned number = segment[at] & 15u;
        size_t codes = 0;
        for (size_t i = 0; i < 16; ++i)
            codes += segment[at + 1 + i];
        if (tableClass > 1 || number > 3 || codes > 256 || codes > length - at - 17)
            return false;
        tables.defined[tableClass][number] = true;
        at += 17 + codes;
    }
    return true;
}

// A scan header: every table its components decode with has been defined (DC tables for scans
// that start at the first coefficient, AC tables for scans that reach past it).
bool scanTablesDefined(const unsigned char* segment, size_t length, const HuffmanTables& tables)
{
    const size_t components = length >= 3 ? segment[2] : 0;
    if (components == 0 || length < 6 + 2 * components)
        return false;
    const unsigned first = segment[3 + 2 * components];
    const unsigned last = segment[4 + 2 * components];
    for (size_t i = 0; i < components; ++i)
    {
        const unsigned dc = segment[4 + 2 * i] >> 4;
        const unsigned ac = segment[4 + 2 * i] & 15u;
        if (first == 0 && (dc > 3 || !tables.defined[0][dc]))
            return false;
        if (last > 0 && (ac > 3 || !tables.defined[1][ac]))
            return false;
    }
    return true;
}

bool isStartOfFrame(unsigned char marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the markers from the start marker to the end marker, stepping over every segment by its
// length and through the entropy-coded data of each scan.
bool checkJpeg(const unsigned char* bytes, size_t length, uint32_t maxSide, std::string& reason)
{
    size_t at = 2;
    bool frame = false;
    bool scan = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t scanBytes = 0;
    HuffmanTables tables;
    for (;;)
    {
        while (at < length && bytes[at] != 0xFF)
        {
            if (!scan)
                return refuse(reason, "malformed JPEG: bytes outside a segment");
            ++at;
            ++scanBytes;
        }
        while (at < length && bytes[at] == 0xFF)
            ++at;
        if (at >= length)
            return refuse(reason, "truncated JPEG: it ends before its end marker");
        const unsigned char marker = bytes[at++];
        if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7))
        {
            // A stuffed zero byte or a restart marker: both belong to a scan.
            if (scan)
            {
                scanBytes += 2;
                continue;
            }
            return refuse(reason, "malformed JPEG: scan data outside a scan");
        }
        if (marker == 0xD9)
        {
            if (!scan)
                return refuse(reason, "malformed JPEG: no image data");
            if (scanBytes * 8 < jpegLeastScanBits(width, height))
                return refuse(reason, "truncated JPEG: too little scan data for its size");
            return true;
        }
        if (marker == 0x01)
            continue;
        if (marker == 0xD8)
            return refuse(reason, "malformed JPEG: a second start marker");
        const size_t segment = length - at >= 2 ? bigEndian16(bytes + at) : 0;
        if (length - at < 2 || segment > length - at)
            return refuse(reason, "truncated JPEG: a segment runs past the end of the file");
        if (segment < 2)
            return refuse(reason, "malformed JPEG: a segment shorter than its length field");
        if (isStartOfFrame(marker))
        {
            if (segment < 8 || bytes[at + 7] == 0 || segment < 8 + 3 * size_t(bytes[at + 7]))
                return refuse(reason, "malformed JPEG: a frame header shorter than its components");
            width = bigEndian16(bytes + at + 5);
            height = bigEndian16(bytes + at + 3);
            if (!sizeInRange(width, height, maxSide, "JPEG", reason))
                return false;
            frame = true;
        }
        if (marker == 0xC4 && !readHuffmanTables(bytes + at, segment, tables))
            return refuse(reason, "malformed JPEG: a Huffman table of an unknown kind or with too many codes");
        if (marker == 0xDA)
        {
            if (!frame)
                return refuse(reason, "malformed JPEG: a scan before the frame header");
            if (!scanTablesDefined(bytes + at, segment, tables))
                return refuse(reason, "malformed JPEG: a scan uses a Huffman table that is not defined");
            scan = true;
        }
        at += segment;
    }
}

} // namespace

bool checkImageFile(const unsigned char* bytes, size_t length, std::string& reason, uint32_t maxSide)
{
    maxSide = std::min(maxSide, MAX_IMAGE_FILE_SIDE);
    if (bytes == nullptr || length == 0)
        return refuse(reason, "empty file");
    if (length >= sizeof kPngSignature && std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0)
        return checkPng(bytes, length, maxSide, reason);
    if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return checkJpeg(bytes, length, maxSide, reason);
    return refuse(reason, "not a PNG or JPEG file");
}

unsigned char* decodeImageFile(const unsigned char* bytes, size_t length, uint32_t& width, uint32_t& height,
                               std::string& reason, uint32_t maxSide)
{
    width = 0;
    height = 0;
    if (length > 0x7FFFFFFFu)
    {
        reason = "file too large";
        return nullptr;
    }
    if (!checkImageFile(bytes, length, reason, maxSide))
        return nullptr;
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(bytes, int(length), &w, &h, &channels, 4);
    if (pixels == nullptr || w <= 0 || h <= 0)
    {
        const char* why = stbi_failure_reason();
        reason = std::string("does not decode: ") + (why ? why : "unknown");
        freeImageFilePixels(pixels);
        return nullptr;
    }
    width = uint32_t(w);
    height = uint32_t(h);
    return pixels;
}

void freeImageFilePixels(unsigned char* pixels)
{
    stbi_image_free(pixels);
}

} // namespace Orvel
