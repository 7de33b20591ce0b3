// A font made in code for the text benchmarks: every printable ASCII character 6 units wide with an
// advance of 7 (the blank 4), and the empty control glyphs, without kerning.
#pragma once

#include "Graphics/BitmapFont.h"

namespace Bench
{

inline Orvel::BitmapFont makeAsciiFont()
{
    Orvel::BitmapFont font;
    font.mLineHeight = 12;
    font.mBaseHeight = 10;
    for (uint32_t code = 32; code < 127; ++code)
    {
        Orvel::BitmapFont::GlyphInfo glyph;
        glyph.code = code;
        glyph.size = Orvel::Vector2(6, 10);
        glyph.xAdvance = code == 32 ? 4.0f : 7.0f;
        font.mGlyphs[code] = glyph;
    }
    for (uint32_t code : {0u, 10u, 13u, 8232u})
        font.mGlyphs[code] = Orvel::BitmapFont::GlyphInfo{code, {}, {}, {}, 0, 0};
    font.markGlyphsChanged();
    return font;
}

} // namespace Bench
