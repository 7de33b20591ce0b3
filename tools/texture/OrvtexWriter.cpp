// Writes an image as the engine's packed raw texture (".orvtex"): the tag "ORVT", version 1, the
// colour space, the 16-bit content width and height, six unused bytes, then the pixels of the
// power-of-two padded image in the colour space's packing (padding transparent black).
//
//   dadez_orvtex [--colorspace rgba8888|rgb565|rgba5551|rgba4444] [--premultiply 1] IN.png OUT.orvtex
#include "ToolKit.h"

#include <cstdio>

using namespace DadezTools;

namespace
{

// Doubles from 1 until the size fits, so 5 gives 8 and 64 stays 64. Zero stays zero, which leaves
// an empty image without pixel data.
int powerOfTwo(int size)
{
    int result = 1;
    while (result < size)
        result *= 2;
    return size == 0 ? 0 : result;
}

// Reads four bytes at p in the order red, green, blue, alpha and keeps only the high bits of each,
// truncating without rounding. Red lands in the top bits.
uint16_t pack(int colorspace, const uint8_t* p)
{
    switch (colorspace)
    {
    // Alpha is dropped here: 255, 128, 8 becomes 0xF800 | 0x0400 | 0x0001 = 0xFC01.
    case 1:
        return static_cast<uint16_t>((p[0] & 0xF8) << 8 | (p[1] & 0xFC) << 3 | (p[2] & 0xF8) >> 3);
    // Bit 0 carries alpha as a threshold: 128 is still transparent, 129 is opaque.
    case 2:
        return static_cast<uint16_t>((p[0] & 0xF8) << 8 | (p[1] & 0xF8) << 3 | (p[2] & 0xF8) >> 2
                                     | (p[3] > 128 ? 1 : 0));
    default:
        return static_cast<uint16_t>((p[0] & 0xF0) << 8 | (p[1] & 0xF0) << 4 | (p[2] & 0xF0) | (p[3] & 0xF0) >> 4);
    }
}

} // namespace

static int run(int argc, char** argv)
{
    setToolName("dadez_orvtex");
    const Arguments args(argc, argv);
    if (args.positional.size() != 2)
        fail("usage: dadez_orvtex [--colorspace NAME] IN.png OUT.orvtex");
    const std::string name = args.get("colorspace", "rgba8888");
    // The number goes into header byte 5 as well as choosing the packing, so renumbering changes
    // the file format.
    const int colorspace = name == "rgba8888" ? 0
        : name == "rgb565"                    ? 1
        : name == "rgba5551"                  ? 2
        : name == "rgba4444"                  ? 3
                                              : -1;
    if (colorspace < 0)
        fail("unknown colour space %s", name.c_str());
    Image image;
    if (!loadImage(args.positional[0], image))
        fail("cannot read %s", args.positional[0].c_str());
    // The header has 16 bits per side; the limit also keeps the padded side at 65536 or less.
    if (image.width > 0xFFFF || image.height > 0xFFFF)
        fail("image too large");
    // Must run before packing, while alpha still has all eight bits: 200 at alpha 128 becomes
    // 25600 / 255 = 100.
    if (args.get("premultiply", "0") == "1")
    {
        for (size_t i = 0; i < image.rgba.size(); i += 4)
        {
            for (int c = 0; c < 3; ++c)
                image.rgba[i + static_cast<size_t>(c)]
                    = static_cast<uint8_t>(image.rgba[i + static_cast<size_t>(c)] * image.rgba[i + 3] / 255);
        }
    }
    const int potW = powerOfTwo(image.width);
    const int potH = powerOfTwo(image.height);
    const size_t bytesPerPixel = colorspace == 0 ? 4 : 2;
    // The zero fill supplies the unused header bytes and the padding, since the loops below write
    // only real pixels. The cast makes the product size_t, as 65536 * 65536 would overflow an int.
    std::vector<uint8_t> bytes(16 + static_cast<size_t>(potW) * potH * bytesPerPixel, 0);
    bytes[0] = 'O';
    bytes[1] = 'R';
    bytes[2] = 'V';
    bytes[3] = 'T';
    bytes[4] = 1;
    bytes[5] = static_cast<uint8_t>(colorspace);
    // Low byte first: a width of 300 is stored as 0x2C, 0x01.
    bytes[6] = static_cast<uint8_t>(image.width & 0xFF);
    bytes[7] = static_cast<uint8_t>(image.width >> 8);
    bytes[8] = static_cast<uint8_t>(image.height & 0xFF);
    bytes[9] = static_cast<uint8_t>(image.height >> 8);
    for (int y = 0; y < image.height; ++y)
    {
        for (int x = 0; x < image.width; ++x)
        {
            // Rows are potW apart, not image.width: with a width of 5 padded to 8, pixel (2, 1) at
            // two bytes each starts at 16 + (8 + 2) * 2 = 36.
            uint8_t* target = &bytes[16 + (static_cast<size_t>(y) * potW + x) * bytesPerPixel];
            const uint8_t* source = image.pixel(x, y);
            if (colorspace == 0)
            {
                std::copy(source, source + 4, target);
            }
            else
            {
                const uint16_t value = pack(colorspace, source); // little-endian, as the devices store it
                target[0] = static_cast<uint8_t>(value & 0xFF);
                target[1] = static_cast<uint8_t>(value >> 8);
            }
        }
    }
    writeFile(args.positional[1], bytes);
    return 0;
}

int main(int argc, char** argv)
{
    return DadezTools::guardedMain(argc, argv, run);
}
