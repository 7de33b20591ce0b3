// The level image: one pixel per grid cell, coloured with the 12 colours of the level editor's
// palette (materials 0 to 6, fluid spawns 7 to 11). Reading checks the PNG header before decoding,
// so an image of absurd size never reaches the decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Data/DadezConstants.h"
#include "Math/Color.h"

namespace Dadez
{

class LevelImage
{
public:
    // Largest accepted image: a few times the largest level (90 columns, 180 on a tablet, by 120
    // rows). Anything larger is refused before decoding.
    static constexpr int MAX_WIDTH = 720;
    static constexpr int MAX_HEIGHT = 480;
    static constexpr int NUM_PALETTE_COLORS = DadezConstants::NumColorsInLevelEditorPalette;

    // Width and height from the PNG signature and IHDR chunk; false (with the reason) when the
    // bytes are no PNG or the size does not fit the grid (at least one cell, at most the maxima).
    static bool readHeader(const uint8_t* bytes, size_t length, int& width, int& height, std::string& error);

    // Decodes the bytes to RGBA rows (top row first, `width` pixels a row); false with the reason
    // when the header is refused or the pixels do not decode.
    bool decode(const uint8_t* bytes, size_t length, std::string& error);

    // Palette index 0..11 of the colour nearest to the pixel at (x, y).
    int paletteIndexAt(int x, int y) const;
    static int paletteIndexOf(const Orvel::Color& color);
    static const Orvel::Color* palette();

    int mWidth = 0;
    int mHeight = 0;
    std::vector<Orvel::Color> mPixels;
};

} // namespace Dadez
