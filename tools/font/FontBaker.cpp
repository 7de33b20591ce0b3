// Bakes a bitmap font (root "font": info, common, pages, chars, kernings) with its page images
// from outline fonts through FreeType. Glyphs are white so that text can be tinted; an outline
// width above 0 puts a coloured outline around every glyph.
//
//   dadez_fontbake --root CONTENT --list OUT.list --out Dadez/Fonts/LeftHook-outline
//                  --face LeftHook --size 26 [--outline 3] [--outline-color 2b2340]
//                  [--chars 32-126,160-383,8364] [--chars-file USED.chars] [--page-size 1024]
//                  FONT[#FACE] [FALLBACK_FONT[#FACE]...]
//
// --chars-file adds the characters listed in a file (the same comma-separated form, as the text
// table tool writes for each language). A font collection (.ttc) names its face by index after
// "#" (the CJK collections hold one face per region). Each character comes from the first font
// that has it; kerning pairs come from the first font when both characters do. Glyphs go on the
// smallest page that holds them all (up to --page-size a side, else several pages). Page images
// are OUT_0.png, OUT_1.png ... beside OUT.fnt.
#include "ToolKit.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <stb/stb_rect_pack.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

using namespace DadezTools;

namespace
{

struct Glyph
{
    uint32_t code = 0;
    // Position of the source font in the baker's list; 0 is the primary font, the only one that
    // gives kerning.
    int font = 0;
    Image image;  // composed glyph, straight alpha
    int left = 0; // from the pen to the image's left edge
    int top = 0;  // from the baseline up to the image's top edge
    // Pen movement in whole pixels, with one outline width already added.
    int advance = 0;
    int page = 0;
    int x = 0;
    int y = 0;
};

// Turns "65,32-34" into 32, 33, 34, 65. Blank parts are skipped, so a stray comma does no harm,
// and a range whose end lies below its start adds nothing. Sorting and removing duplicates gives
// each character one glyph and one <char> element even when ranges overlap.
std::vector<uint32_t> parseCharacters(const std::string& ranges)
{
    std::vector<uint32_t> codes;
    size_t start = 0;
    while (start <= ranges.size())
    {
        size_t comma = ranges.find(',', start);
        if (comma == std::string::npos)
            comma = ranges.size();
        const std::string part = trim(ranges.substr(start, comma - start));
        if (!part.empty())
        {
            const size_t dash = part.find('-');
            const uint32_t first = static_cast<uint32_t>(std::stoul(part.substr(0, dash)));
            const uint32_t last
                = dash == std::string::npos ? first : static_cast<uint32_t>(std::stoul(part.substr(dash + 1)));
            for (uint32_t code = first; code <= last; ++code)
                codes.push_back(code);
        }
        start = comma + 1;
    }
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

// Reads two hex digits per channel, red first: "2b2340" becomes 43, 35, 64. There is no leading
// "#".
void parseColor(const std::string& hex, uint8_t rgb[3])
{
    if (hex.size() != 6)
        fail("colour %s is not six hex digits", hex.c_str());
    for (int i = 0; i < 3; ++i)
        rgb[i] = static_cast<uint8_t>(std::stoul(hex.substr(static_cast<size_t>(i) * 2, 2), nullptr, 16));
}

// Draws a grey coverage bitmap in one colour over the image ("over" with straight alpha).
void drawCoverage(Image& image, const FT_Bitmap& bitmap, int atX, int atY, const uint8_t rgb[3])
{
    for (unsigned row = 0; row < bitmap.rows; ++row)
    {
        for (unsigned col = 0; col < bitmap.width; ++col)
        {
            const int x = atX + static_cast<int>(col);
            const int y = atY + static_cast<int>(row);
            if (x < 0 || y < 0 || x >= image.width || y >= image.height)
                continue;
            // Rows are pitch bytes apart, which can be more than the bitmap's width, so the row
            // offset must not be computed from the width.
            const float sourceAlpha = bitmap.buffer[row * static_cast<unsigned>(std::abs(bitmap.pitch)) + col] / 255.0f;
            // Skipping empty coverage keeps the colour stored in transparent pixels, and it also
            // keeps outAlpha above zero for the division below.
            if (sourceAlpha <= 0.0f)
                continue;
            uint8_t* pixel = image.pixel(x, y);
            const float targetAlpha = pixel[3] / 255.0f;
            // Colours are weighted by their alpha and divided by the result's alpha, since the
            // image holds straight alpha. White at coverage 128 over an opaque 43 gives 128 + 43 *
            // 127 / 255, stored as 149, with alpha 255.
            const float outAlpha = sourceAlpha + targetAlpha * (1.0f - sourceAlpha);
            for (int c = 0; c < 3; ++c)
            {
                const float blended = (rgb[c] * sourceAlpha + pixel[c] * targetAlpha * (1.0f - sourceAlpha)) / outAlpha;
                pixel[c] = static_cast<uint8_t>(std::lround(blended));
            }
            pixel[3] = static_cast<uint8_t>(std::lround(outAlpha * 255.0f));
        }
    }
}

// Owns the FreeType library, the opened faces and one stroker for as long as glyphs are rendered.
// The order of the font files is the order of fallback, and the size and outline width are fixed
// at construction, so all glyphs of a bake match.
class Baker
{
public:
    Baker(const std::vector<std::string>& fontFiles, int size, int outline)
        : mOutline(outline)
    {
        if (FT_Init_FreeType(&mLibrary))
            fail("cannot start FreeType");
        for (const std::string& name : fontFiles)
        {
            // "collection.ttc#2": the collection's third face.
            const size_t hash = name.rfind('#');
            // The last "#" splits the name, so an earlier one in the path stays part of the file
            // name. Without any "#", face 0 is used.
            const std::string file = hash == std::string::npos ? name : name.substr(0, hash);
            const long faceIndex = hash == std::string::npos ? 0 : std::stol(name.substr(hash + 1));
            FT_Face face = nullptr;
            if (FT_New_Face(mLibrary, file.c_str(), faceIndex, &face))
                fail("cannot open font %s", name.c_str());
            if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)))
                fail("font %s has no size %d", file.c_str(), size);
            mFaces.push_back(face);
        }
        FT_Stroker_New(mLibrary, &mStroker);
        // The stroker takes its radius in 26.6 fixed point, 64 units a pixel: an outline of 3
        // becomes 192. Round caps and joins keep sharp corners from growing spikes.
        FT_Stroker_Set(mStroker, outline * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    }
    ~Baker()
    {
        FT_Stroker_Done(mStroker);
        for (FT_Face face : mFaces)
            FT_Done_Face(face);
        // The library goes last, because the stroker and the faces were made from it.
        FT_Done_FreeType(mLibrary);
    }

    // Needs at least one font; run refuses an empty font list before it builds the baker.
    FT_Face primary() const { return mFaces.front(); }

    // Renders one character; false when no font has it.
    bool render(uint32_t code, const uint8_t fill[3], const uint8_t outlineColor[3], Glyph& glyph)
    {
        for (size_t f = 0; f < mFaces.size(); ++f)
        {
            const FT_UInt index = FT_Get_Char_Index(mFaces[f], code);
            // Index 0 is FreeType's answer for a character the face does not map, so the search
            // moves on to the next font.
            if (index == 0 && code != 32)
                continue;
            // Embedded bitmaps are ruled out because the stroker can only work on outlines. A
            // glyph that fails to load counts as absent, and the next font is tried.
            if (FT_Load_Glyph(mFaces[f], index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT))
                continue;
            glyph.code = code;
            glyph.font = static_cast<int>(f);
            // Rounds the 26.6 advance to the nearest pixel and makes room for the outline: an
            // advance of 1000 units with outline 3 gives (1000 + 32) >> 6 = 16, plus 3, so 19.
            glyph.advance = static_cast<int>((mFaces[f]->glyph->advance.x + 32) >> 6) + mOutline;
            // The glyph slot belongs to the face and is overwritten by its next load, so the
            // picture must be made now.
            _compose(mFaces[f]->glyph, fill, outlineColor, glyph);
            return true;
        }
        return false;
    }

    // Returns the adjustment in whole pixels, usually negative for pairs that move closer. Glyph
    // indices mean something only within one face, so both characters must have come from the
    // primary font; for others the result is 0.
    int kerning(const Glyph& a, const Glyph& b) const
    {
        if (a.font != 0 || b.font != 0 || !FT_HAS_KERNING(primary()))
            return 0;
        FT_Vector delta{};
        FT_Get_Kerning(primary(), FT_Get_Char_Index(primary(), a.code), FT_Get_Char_Index(primary(), b.code),
                       FT_KERNING_DEFAULT, &delta);
        return static_cast<int>(std::lround(delta.x / 64.0));
    }

private:
    void _compose(FT_GlyphSlot slot, const uint8_t fill[3], const uint8_t outlineColor[3], Glyph& glyph)
    {
        FT_Glyph fillGlyph = nullptr;
        FT_Get_Glyph(slot, &fillGlyph);
        FT_Glyph strokeGlyph = nullptr;
        if (mOutline > 0 && fillGlyph->format == FT_GLYPH_FORMAT_OUTLINE)
        {
            // The outline works on a copy, since stroking and rasterising each replace the glyph
            // they are given, and the fill still needs the original shape. The arguments 0 and 1
            // ask for the outside border and for the replaced glyph to be freed.
            FT_Glyph_Copy(fillGlyph, &strokeGlyph);
            FT_Glyph_StrokeBorder(&strokeGlyph, mStroker, 0, 1);
            FT_Glyph_To_Bitmap(&strokeGlyph, FT_RENDER_MODE_NORMAL, nullptr, 1);
        }
        FT_Glyph_To_Bitmap(&fillGlyph, FT_RENDER_MODE_NORMAL, nullptr, 1);
        // The cast holds only after the conversion to a bitmap. Without an outline strokeGlyph is
        // still null, and the null strokeBitmap is what the code below tests.
        const FT_BitmapGlyph fillBitmap = reinterpret_cast<FT_BitmapGlyph>(fillGlyph);
        const FT_BitmapGlyph strokeBitmap = reinterpret_cast<FT_BitmapGlyph>(strokeGlyph);

        // The composed box covers both bitmaps; the pen is shifted right by the outline width.
        int left = fillBitmap->left, top = fillBitmap->top;
        int right = left + static_cast<int>(fillBitmap->bitmap.width);
        // FreeType measures top upwards from the baseline, so the bottom edge is top minus the
        // rows: top 18 with 22 rows ends at -4, below the baseline.
        int bottom = top - static_cast<int>(fillBitmap->bitmap.rows);
        if (strokeBitmap)
        {
            left = std::min(left, strokeBitmap->left);
            top = std::max(top, strokeBitmap->top);
            right = std::max(right, strokeBitmap->left + static_cast<int>(strokeBitmap->bitmap.width));
            bottom = std::min(bottom, strokeBitmap->top - static_cast<int>(strokeBitmap->bitmap.rows));
        }
        // With outline 3, a fill at left 1 and a stroke at left -2 give -2 + 3 = 1, so the outline
        // does not reach back over the previous glyph. The top gets no such shift; run adds the
        // outline to the base line instead.
        glyph.left = left + mOutline;
        glyph.top = top;
        glyph.image.width = std::max(0, right - left);
        glyph.image.height = std::max(0, top - bottom);
        // A character without ink, such as a space, ends up with an empty image but keeps its
        // advance, so it still spaces the text.
        glyph.image.rgba.assign(static_cast<size_t>(glyph.image.width) * glyph.image.height * 4, 0);
        // Transparent pixels keep the fill colour so that filtering at the edges stays clean.
        for (size_t i = 0; i < glyph.image.rgba.size(); i += 4)
            std::copy(fill, fill + 3, &glyph.image.rgba[i]);
        if (strokeBitmap)
            drawCoverage(glyph.image, strokeBitmap->bitmap, strokeBitmap->left - left, top - strokeBitmap->top,
                         outlineColor);
        // The fill goes on after the outline because the outside border is rasterised as a solid,
        // enlarged shape that also covers the glyph's inside.
        drawCoverage(glyph.image, fillBitmap->bitmap, fillBitmap->left - left, top - fillBitmap->top, fill);
        FT_Done_Glyph(fillGlyph);
        if (strokeGlyph)
            FT_Done_Glyph(strokeGlyph);
    }

    FT_Library mLibrary = nullptr;
    std::vector<FT_Face> mFaces;
    FT_Stroker mStroker = nullptr;
    int mOutline = 0;
};

// Packs the given glyphs onto one page of the given size; stores positions of those that fit
// and returns the ones that do not.
std::vector<size_t> packPage(std::vector<Glyph>& glyphs, const std::vector<size_t>& which, int page, int width,
                             int height, int padding)
{
    // One node per pixel of width lets stb_rect_pack work at full precision. The context points
    // into this array, so it must live until packing is done.
    std::vector<stbrp_node> nodes(static_cast<size_t>(width));
    stbrp_context context;
    stbrp_init_target(&context, width, height, nodes.data(), static_cast<int>(nodes.size()));
    std::vector<stbrp_rect> rects(which.size());
    for (size_t i = 0; i < which.size(); ++i)
    {
        // The id ties a packed rectangle back to its entry in which, so reading the results does
        // not rely on the order of the array.
        rects[i].id = static_cast<int>(i);
        rects[i].w = glyphs[which[i]].image.width + 2 * padding;
        rects[i].h = glyphs[which[i]].image.height + 2 * padding;
    }
    stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()));
    std::vector<size_t> left;
    for (const stbrp_rect& rect : rects)
    {
        Glyph& glyph = glyphs[which[static_cast<size_t>(rect.id)]];
        if (rect.was_packed)
        {
            glyph.page = page;
            // The stored position skips the padding and marks the glyph's own corner. With padding
            // 1, two neighbours stay at least 2 pixels apart and a glyph at least 1 pixel from the
            // page edge, so filtering does not pick up another glyph.
            glyph.x = rect.x + padding;
            glyph.y = rect.y + padding;
        }
        else
        {
            left.push_back(which[static_cast<size_t>(rect.id)]);
        }
    }
    std::sort(left.begin(), left.end());
    return left;
}

// Places the glyphs on the smallest power-of-two page (at most maxSize a side) that holds them
// all, or else on as many full-size pages as needed. Returns the page count and size.
int packPages(std::vector<Glyph>& glyphs, int maxSize, int padding, int& width, int& height)
{
    std::vector<size_t> all;
    for (size_t i = 0; i < glyphs.size(); ++i)
        all.push_back(i);
    // Sizes grow as 64x64, 128x64, 128x128, 256x128 and so on, never taller than wide, so the
    // first success is the smallest. A failed try leaves positions in some glyphs, but the try
    // that succeeds overwrites them all. With no glyphs at all, the first size succeeds and gives
    // one blank page.
    for (int h = 64; h <= maxSize; h *= 2)
    {
        for (int w = h; w <= std::min(maxSize, h * 2); w *= 2)
        {
            if (packPage(glyphs, all, 0, w, h, padding).empty())
            {
                width = w;
                height = h;
                return 1;
            }
        }
    }
    width = height = maxSize;
    int page = 0;
    for (std::vector<size_t> rest = all; !rest.empty(); ++page)
    {
        std::vector<size_t> left = packPage(glyphs, rest, page, maxSize, maxSize, padding);
        // A round that places nothing would repeat forever, as the same glyphs would meet the same
        // empty page again.
        if (left.size() == rest.size())
            fail("a glyph does not fit on a %d pixel page", maxSize);
        rest = left;
    }
    return page;
}

} // namespace

static int run(int argc, char** argv)
{
    setToolName("dadez_fontbake");
    const Arguments args(argc, argv);
    OutputList outputs(args.require("root"), args.require("list"));
    const std::string out = args.require("out");
    const std::string face = args.require("face");
    const int size = std::stoi(args.require("size"));
    const int outline = std::stoi(args.get("outline", "0"));
    const int pageSize = std::stoi(args.get("page-size", "1024"));
    std::string ranges = args.get("chars", "32-126");
    if (args.has("chars-file"))
    {
        std::string listed;
        if (!readTextFile(args.get("chars-file"), listed))
            fail("cannot read %s", args.get("chars-file").c_str());
        // The comma keeps the last range of --chars apart from the first one of the file; if the
        // file is blank, parseCharacters skips the empty part.
        ranges += "," + trim(listed);
    }
    const std::vector<uint32_t> codes = parseCharacters(ranges);
    uint8_t fill[3];
    uint8_t outlineColor[3];
    parseColor(args.get("fill", "ffffff"), fill);
    parseColor(args.get("outline-color", "2b2340"), outlineColor);
    if (args.positional.empty())
        fail("no font file given");

    Baker baker(args.positional, size, outline);
    std::vector<Glyph> glyphs;
    for (uint32_t code : codes)
    {
        Glyph glyph;
        if (baker.render(code, fill, outlineColor, glyph))
        {
            glyphs.push_back(std::move(glyph));
        }
        else
        {
            // A missing character only warns, so a wide range can be asked of fonts that cover
            // part of it.
            std::fprintf(stderr, "dadez_fontbake: warning: no font has U+%04X, left out\n", code);
        }
    }
    const int padding = 1;
    int pageWidth = 0;
    int pageHeight = 0;
    const int pageCount = packPages(glyphs, pageSize, padding, pageWidth, pageHeight);

    const FT_Size_Metrics& metrics = baker.primary()->size->metrics;
    // Metrics are 26.6 values rounded up to whole pixels. The outline counts twice here, above and
    // below, but once in the base: a height of 1900 with outline 3 gives 30 + 6 = 36, an ascender
    // of 1500 gives 24 + 3 = 27.
    const int lineHeight = static_cast<int>((metrics.height + 63) >> 6) + 2 * outline;
    const int base = static_cast<int>((metrics.ascender + 63) >> 6) + outline;
    const std::string name = baseName(out);
    const std::string folder = out.substr(0, out.size() - name.size());

    char line[512];
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<font>\n";
    std::snprintf(line, sizeof line, "  <info face=\"%s\" size=\"%d\" bold=\"1\" italic=\"0\" outline=\"%d\"/>\n",
                  xmlEscape(face).c_str(), size, outline);
    text += line;
    std::snprintf(
        line, sizeof line,
        "  <common lineHeight=\"%d\" base=\"%d\" scaleW=\"%d\" scaleH=\"%d\" pages=\"%d\" drawScale=\"1\"/>\n",
        lineHeight, base, pageWidth, pageHeight, pageCount);
    text += line;
    text += "  <pages>\n";
    for (int p = 0; p < pageCount; ++p)
    {
        // The page is named without its folder, because a reader looks for it beside the .fnt
        // file, as the contact sheet tool does.
        text += "    <page id=\"" + std::to_string(p) + "\" file=\"" + xmlEscape(name) + "_" + std::to_string(p)
            + ".png\"/>\n";
    }
    text += "  </pages>\n";
    text += "  <chars count=\"" + std::to_string(glyphs.size()) + "\">\n";
    for (const Glyph& glyph : glyphs)
    {
        // yoffset turns the distance above the baseline into one down from the top of the line:
        // base 27 and top 21 give 6. Each element stays on one line, which the contact sheet
        // tool's reader depends on.
        std::snprintf(line, sizeof line,
                      "    <char id=\"%u\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" xoffset=\"%d\" yoffset=\"%d\" "
                      "xadvance=\"%d\" page=\"%d\"/>\n",
                      glyph.code, glyph.x, glyph.y, glyph.image.width, glyph.image.height, glyph.left, base - glyph.top,
                      glyph.advance, glyph.page);
        text += line;
    }
    text += "  </chars>\n";
    // The pairs are gathered apart from the main text because their count has to be written before
    // them.
    std::string kernings;
    int kerningCount = 0;
    for (const Glyph& first : glyphs)
    {
        // Each ordered pair is asked, since "AV" and "VA" can differ. The work grows with the
        // square of the glyph count: 1000 glyphs mean a million queries.
        for (const Glyph& second : glyphs)
        {
            const int amount = baker.kerning(first, second);
            if (amount == 0)
                continue;
            std::snprintf(line, sizeof line, "    <kerning first=\"%u\" second=\"%u\" amount=\"%d\"/>\n", first.code,
                          second.code, amount);
            kernings += line;
            ++kerningCount;
        }
    }
    text += "  <kernings count=\"" + std::to_string(kerningCount) + "\">\n" + kernings + "  </kernings>\n</font>\n";

    for (int p = 0; p < pageCount; ++p)
    {
        Image page;
        page.width = pageWidth;
        page.height = pageHeight;
        page.rgba.assign(static_cast<size_t>(pageWidth) * pageHeight * 4, 0);
        // The space between glyphs is transparent but carries the fill colour, for the same reason
        // as inside a glyph's image.
        for (size_t i = 0; i < page.rgba.size(); i += 4)
            std::copy(fill, fill + 3, &page.rgba[i]);
        for (const Glyph& glyph : glyphs)
        {
            if (glyph.page != p)
                continue;
            for (int y = 0; y < glyph.image.height; ++y)
            {
                for (int x = 0; x < glyph.image.width; ++x)
                {
                    const uint8_t* source = glyph.image.pixel(x, y);
                    // Pixels are copied with their alpha, not blended; packed boxes do not
                    // overlap, so there is nothing beneath to keep.
                    std::copy(source, source + 4, page.pixel(glyph.x + x, glyph.y + y));
                }
            }
        }
        outputs.writePng(folder + name + "_" + std::to_string(p) + ".png", page);
    }
    outputs.writeText(out + ".fnt", text);
    // Saved last, so a bake that fails on the way ends before its output list is written.
    outputs.save();
    return 0;
}

int main(int argc, char** argv)
{
    return DadezTools::guardedMain(argc, argv, run);
}
