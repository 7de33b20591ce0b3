// Bitmap fonts (loading, measuring, wrapping) and the batch's text drawing, with a tiny font made
// here: every glyph a 6 x 8 cell of a white page, offset (1, 2), advance 8; the blank advances 4.
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/Textures/ProgrammaticTexture2D.h"
#include "GraphicsTestSupport.h"

#include <sstream>

using namespace Orvel;
using namespace GraphicsTest;
using Rgba = Dadez::Rgba8;

namespace
{

// Builds a tiny font as XML with a plain white page, loads it through the FontManager and compares
// the results with numbers worked out by hand from its metrics. The tests follow text along its
// path: loading, decoding, measuring, wrapping and fitting, then the quads a SpriteBatch queues
// and finally the pixels. Queued quads are read between the draw call and flush. The font manager
// is a shared singleton, so the fixture empties it before and after each test and mFont is valid
// only in between.
const char* const kFontPath = "/GfxTest/font/tiny.fnt";

// Only the draw scale varies; at 0.5 the loaded metrics are half the numbers written here.
std::string tinyFontXml(float drawScale = 1.0f)
{
    std::ostringstream xml;
    xml << "<font><info face=\"Tiny\" size=\"8\"/>"
        << "<common lineHeight=\"10\" base=\"8\" scaleW=\"64\" scaleH=\"64\" drawScale=\"" << drawScale << "\"/>"
        << "<pages><page id=\"0\" file=\"tiny.png\"/></pages><chars>";
    std::vector<int> codes = {32, 45, 63, 233};
    for (int c = '0'; c <= '9'; ++c)
        codes.push_back(c);
    for (int c = 'A'; c <= 'Z'; ++c)
        codes.push_back(c);
    for (int c = 'a'; c <= 'z'; ++c)
        codes.push_back(c);
    int slot = 0;
    for (int code : codes)
    {
        // Eight cells to a row. 'A' is entry 14 of the list, so it gets x = 6 * 8 = 48 and y = 1 *
        // 8 = 8. The blank uses up cell 0 although it has no picture.
        const int x = (slot % 8) * 8, y = (slot / 8) * 8;
        ++slot;
        if (code == 32)
        {
            // No area, but still an advance: half a letter's, so blanks and letters can be told
            // apart in the widths expected below.
            xml << "<char id=\"32\" x=\"0\" y=\"0\" width=\"0\" height=\"0\" xoffset=\"0\" yoffset=\"0\" "
                   "xadvance=\"4\" page=\"0\"/>";
            continue;
        }
        xml << "<char id=\"" << code << "\" x=\"" << x << "\" y=\"" << y
            << "\" width=\"6\" height=\"8\" xoffset=\"1\" yoffset=\"2\" xadvance=\"8\" page=\"0\"/>";
    }
    // The pair is 'A' then 'V', in that order only; the reverse order has no entry and so no
    // kerning.
    xml << "</chars><kernings><kerning first=\"65\" second=\"86\" amount=\"-2\"/></kernings></font>";
    return xml.str();
}

// Keeps what the load callback reports. The result starts at 0, so 0 after a load also stands for
// a callback that never ran, which the check on the wrong root element uses.
struct LoadResult
{
    int result = 0;
    BitmapFont* font = nullptr;
    void onLoad(void* p)
    {
        auto* params = static_cast<BitmapFontLoadParameters*>(p);
        result = params->result;
        font = params->font;
    }
};

// A quad is six vertices, and the first and last of them are opposite corners, so their mean is
// the centre.
Vector2 quadCentre(const SpriteBatch::DrawAction& action, size_t quad)
{
    const auto& a = action.vertices[quad * 6];
    const auto& d = action.vertices[quad * 6 + 5];
    return Vector2((a.x + d.x) / 2, (a.y + d.y) / 2);
}

// The first vertex has the smaller x and the larger y, hence the swapped order for the height.
// This holds for unrotated quads only.
Vector2 quadSize(const SpriteBatch::DrawAction& action, size_t quad)
{
    const auto& a = action.vertices[quad * 6];
    const auto& d = action.vertices[quad * 6 + 5];
    return Vector2(d.x - a.x, a.y - d.y);
}

} // namespace

class BitmapFontTest : public GLFixture
{
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        // The font file and its page have to be on disk before the font is added.
        writeContentText(kFontPath, tinyFontXml());
        writeSolidPng("/GfxTest/font/tiny.png", 64, 64, Rgba{255, 255, 255, 255});
        FontManager* fonts = FontManager::getInstancePtr();
        fonts->removeAllFonts();
        // The font file names its page without a folder, so the folder has to be set before the
        // font is loaded.
        fonts->mTextureFolder = "/GfxTest/font/";
        fonts->addFont("tiny", kFontPath);
        mFont = fonts->getFont("tiny");
        ASSERT_NE(mFont, nullptr);
    }
    void TearDown() override
    {
        // The fonts hold page textures, so they go while the GL fixture is still up.
        FontManager::getInstancePtr()->removeAllFonts();
        GLFixture::TearDown();
    }
    BitmapFont* mFont = nullptr;
};

TEST_F(BitmapFontTest, LoadsGlyphsPagesAndKernings)
{
    EXPECT_EQ(mFont->mFaceName, "Tiny");
    EXPECT_FLOAT_EQ(mFont->mLineHeight, 10);
    EXPECT_FLOAT_EQ(mFont->mBaseHeight, 8);
    ASSERT_EQ(mFont->mPageTextures.size(), 1u);
    EXPECT_NE(mFont->mPageTextures[0]->name_, NO_TEXTURE);
    const BitmapFont::GlyphInfo& a = mFont->mGlyphs.at('A');
    // Texture coordinates are fractions of the page: 6 of 64 pixels.
    EXPECT_FLOAT_EQ(a.uv.size.x, 6.0f / 64);
    EXPECT_EQ(a.size, Vector2(6, 8));
    EXPECT_EQ(a.offset, Vector2(1, 2));
    EXPECT_FLOAT_EQ(a.xAdvance, 8);
    // None of these codes is in the font file. Loading adds them with no advance, so line breaks
    // and the terminator take no width; at() would throw if one were absent.
    for (uint32_t code : {0u, 10u, 13u, 8232u})
        EXPECT_FLOAT_EQ(mFont->mGlyphs.at(code).xAdvance, 0) << code;
    EXPECT_FLOAT_EQ(mFont->getKerning(65, 86), -2);
    EXPECT_FLOAT_EQ(mFont->getKerning(86, 65), 0);

    LoadResult missing;
    BitmapFont other;
    other.load("/GfxTest/font/none.fnt", CreateMemberCallbackPtr(missing, &LoadResult::onLoad));
    // A missing file still completes: the callback gets code 3 and the font that was asked to
    // load.
    EXPECT_EQ(missing.result, 3);
    EXPECT_EQ(missing.font, &other);
    writeContentText("/GfxTest/font/wrong.fnt", "<notfont/>");
    LoadResult wrong;
    other.load("/GfxTest/font/wrong.fnt", CreateMemberCallbackPtr(wrong, &LoadResult::onLoad));
    EXPECT_EQ(wrong.result, 0); // no completion for another root
}

TEST_F(BitmapFontTest, Measuring)
{
    EXPECT_EQ(mFont->measureString("", 1), Vector2(0, 0));
    // One advance of 8 doubled is 16. The closing line break opens a second, empty line that
    // counts towards the height: 2 * 10 * 2 = 40.
    EXPECT_EQ(mFont->measureString("a\n", 2), Vector2(16, 40));
    // Four letters and a blank: 4 * 8 + 4 = 36.
    EXPECT_EQ(mFont->measureString("ab cd", 1), Vector2(36, 10));
    EXPECT_EQ(mFont->measureString("AV", 1), Vector2(14, 10)); // kerning -2
    // The width is that of the widest line, "cdef" with 4 * 8 = 32; the height is two lines of 10.
    EXPECT_EQ(mFont->measureString("ab\ncdef", 1), Vector2(32, 20));
    EXPECT_EQ(mFont->measureCharacter('a', 2), Vector2(16, 20));
    // A line break has no width but the full line height, while a code without a glyph measures
    // nothing in either direction.
    EXPECT_EQ(mFont->measureCharacter(10, 2), Vector2(0, 20));
    EXPECT_EQ(mFont->measureCharacter(0x4E00, 2), Vector2(0, 0));

    // With draw scale 0.5 the kerning amount is halved too: 'AV' is 1 unit narrower, times the scale.
    writeContentText("/GfxTest/font/half.fnt", tinyFontXml(0.5f));
    BitmapFont half;
    half.load("/GfxTest/font/half.fnt", nullptr);
    EXPECT_EQ(half.measureString("AV", 3), Vector2((8 - 1) * 3, 5 * 3));
}

TEST_F(BitmapFontTest, DecodingStopsAtTheEndOfTheText)
{
    int index = 0;
    EXPECT_EQ(mFont->getGlyph(index, "\xC3\xA9x").code, 233u); // é
    // The index ends on the last byte of the character, not past it, so a caller's own increment
    // moves on to the next one.
    EXPECT_EQ(index, 1);
    // A lead byte that claims more bytes than the text holds reads no further than its end.
    const std::string cut("a\xE2\x82", 3);
    // The byte at index 1 announces three bytes but only two are left, so the lead byte itself
    // becomes the key.
    index = 1;
    EXPECT_EQ(mFont->_getGlyphKey(index, cut), 0xE2u);
    EXPECT_LT(index, 3);
    EXPECT_EQ(mFont->measureString(cut, 1).x, 8); // the stray bytes have no glyph
    index = 1;
    // getGlyph puts "?" in place of a code it doesn't know, whereas measureString above counted
    // nothing for it.
    EXPECT_EQ(mFont->getGlyph(index, cut).code, 63u); // shown as "?"
    index = 0;
    EXPECT_EQ(mFont->getGlyph(index, "\xE4\xB8\x80").code, 63u); // a code without a glyph
}

TEST_F(BitmapFontTest, WordAndCharacterWrapping)
{
    // Text that fits comes back unchanged, at 36 of 100 units. Once a line is wrapped, as below,
    // words are followed by a blank, including the last.
    EXPECT_EQ(mFont->wrapString("w1 w2", 1, 100), "w1 w2");
    int lines = 1;
    // "w1 w2" takes 16 + 4 + 16 = 36 of 40 units, so "w3" has to open a second line.
    EXPECT_EQ(mFont->wrapString(lines, "w1 w2 w3", 1, 40), "w1 w2 \nw3 ");
    EXPECT_EQ(lines, 2);
    lines = 1;
    EXPECT_EQ(mFont->wrapString(lines, "ab\ncd", 1, 100), "ab\ncd");
    // Breaks already in the text count as lines too.
    EXPECT_EQ(lines, 2);
    lines = 1;
    // A word holding a line break: its piece up to the break moves to a new line when it does not
    // fit, and the rest starts the next line.
    EXPECT_EQ(mFont->wrapString(lines, "aaaa bb\ncc dd", 1, 40), "aaaa \nbb\ncc dd ");
    EXPECT_EQ(lines, 3);

    // The width left on a new line after a wrap is the line less the wrapped word and its blank:
    // at 40 units, "bb" leaves 40 - (16 + 4) = 20, which holds "cc" (16) but not "ccc" (24).
    const struct
    {
        const char* text;
        const char* wrapped;
        int lines;
    } afterWrap[] = {
        {"aaaa bb cc", "aaaa \nbb cc ", 2},
        {"aaaa bb ccc", "aaaa \nbb \nccc ", 3},
        {"aaaa bb cc d", "aaaa \nbb cc \nd ", 3},
    };
    // In the last row "bb " and "cc " use up all 40 units of the second line, so even the single
    // "d" opens a third.
    for (const auto& c : afterWrap)
    {
        lines = 1;
        EXPECT_EQ(mFont->wrapString(lines, c.text, 1, 40), c.wrapped) << c.text;
        EXPECT_EQ(lines, c.lines) << c.text;
    }

    // Mode 0 breaks between characters instead of words. Two letters take 16 of 20 units and a
    // third would need 24, so lines hold two each. The carriage return counts as a break and comes
    // out as a line feed.
    mFont->mWrapMode = 0;
    lines = 1;
    EXPECT_EQ(mFont->wrapString(lines, "abcdef\rgh", 1, 20), "ab\ncd\nef\ngh");
    EXPECT_EQ(lines, 4);
}

TEST_F(BitmapFontTest, FittingIntoABox)
{
    // The scale is an output, and the start value is the third argument; beginning at 0 shows that
    // the call writes it.
    float scale = 0;
    EXPECT_EQ(mFont->wrapStringInSize(scale, "hi", 1.0f, Vector2(100, 100)), "hi");
    EXPECT_FLOAT_EQ(scale, 1.0f);
    // The word is 80 wide in a box of 50, so it breaks after its hyphen, which stays on the first
    // line with no blank added. Two lines are 20 high and fit at the start scale.
    EXPECT_EQ(mFont->wrapStringInSize(scale, "well-known", 1.0f, Vector2(50, 30)), "well-\nknown ");
    EXPECT_FLOAT_EQ(scale, 1.0f);

    // Too tall at the start scale: the search shrinks the scale until the height is within 5.
    const std::string text = "aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa";
    // At scale 2 a word is 64 wide, so each of the eight words gets its own line: 8 * 20 = 160
    // against a height of 30.
    const std::string wrapped = mFont->wrapStringInSize(scale, text, 2.0f, Vector2(80, 30));
    EXPECT_LT(scale, 2.0f);
    int lines = 1;
    // Wrapping again at the found scale gives the line count for the height. At 0.8, for example,
    // two words fit on a line, and four lines of 8 come to 32, which is within the limit.
    mFont->wrapString(lines, text, scale, 80);
    EXPECT_LT(std::abs(int(scale * 10 * float(lines) - 30)), 5);
}

TEST_F(BitmapFontTest, PictureGlyphsShrinkToTheLineHeight)
{
    BitmapFont font;
    font.mLineHeight = 32;
    SharedPtr<Texture> picture = createProgrammaticTexture2D("pic", 128, 128, TIMC_R8G8B8A8);
    // The picture is 64 high in a font with 32 high lines, so size and advance are halved: 64 to
    // 32 and 70 to 35. The offset is kept as given. The texture coordinates follow the picture's
    // place on its page, 64 / 128 = 0.5.
    font.addGlyphKey(0xE000, Rect(64, 0, 64, 64), Vector2(64, 64), Vector2(2, 4), 70, picture);
    const BitmapFont::GlyphInfo& g = font.mGlyphs.at(0xE000);
    EXPECT_EQ(g.size, Vector2(32, 32));
    EXPECT_FLOAT_EQ(g.xAdvance, 35);
    EXPECT_EQ(g.offset, Vector2(2, 4));
    EXPECT_FLOAT_EQ(g.uv.position.x, 0.5f);
    EXPECT_FLOAT_EQ(g.uv.size.x, 0.5f);
    EXPECT_EQ(g.page, 0);
    // A second glyph from the same texture reuses page 0 instead of adding the texture again.
    font.addGlyphKey(0xE001, Rect(0, 0, 8, 8), Vector2(8, 8), Vector2(), 8, picture);
    EXPECT_EQ(font.mGlyphs.at(0xE001).page, 0);
    EXPECT_EQ(font.mPageTextures.size(), 1u);
}

TEST_F(BitmapFontTest, LeftJustifiedGlyphPlacement)
{
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL);
    batch.drawString(mFont, "AB", Vector2(10, 20), 0, 1, Color::White, SpriteBatch::JUSTIFICATION_LEFT);
    const auto* action = batch.getLayerActions(0)[0];
    ASSERT_EQ(action->vertices.size(), 12u);
    // Pen position plus glyph offset plus half the glyph size. The second pen is one advance
    // further, 10 + 8 = 18.
    EXPECT_EQ(quadCentre(*action, 0), Vector2(10 + 1 + 3, 20 + 2 + 4));
    EXPECT_EQ(quadCentre(*action, 1), Vector2(18 + 1 + 3, 20 + 2 + 4));
    EXPECT_EQ(quadSize(*action, 0), Vector2(6, 8));
    batch.flush();
}

TEST_F(BitmapFontTest, CentredAndRightJustifiedLines)
{
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL);
    batch.drawString(mFont, "ab\ncdef", Vector2(100, 50), 0, 1, Color::White, SpriteBatch::JUSTIFICATION_CENTER);
    const auto* action = batch.getLayerActions(0)[0];
    // Six letters of six vertices; the line break makes no quad. So quad 2 is "c", the first
    // letter of the second line.
    ASSERT_EQ(action->vertices.size(), 36u);
    // Line 1 (16 wide) starts at 92; line 2 (32 wide) at 84 and one line height lower.
    EXPECT_EQ(quadCentre(*action, 0), Vector2(92 + 4, 56));
    EXPECT_EQ(quadCentre(*action, 2), Vector2(84 + 4, 66));
    batch.flush();

    batch.start(SpriteBatch::BM_OPTIMAL);
    batch.drawString(mFont, "ab\ncdef", Vector2(100, 50), 0, 1, Color::White, SpriteBatch::JUSTIFICATION_RIGHT);
    action = batch.getLayerActions(0)[0];
    // The right edge belongs to the block as a whole: both lines start at 100 - 32 = 68, the
    // widest line's start, so the shorter line isn't moved to the edge by itself.
    EXPECT_EQ(quadCentre(*action, 0), Vector2(68 + 4, 56));
    EXPECT_EQ(quadCentre(*action, 2), Vector2(68 + 4, 66));
    batch.flush();
}

// An aligned string is measured once for every scale and frame, and measured again when the font
// changes (here a kerning pair added after the first draw).
TEST_F(BitmapFontTest, AlignedStringsKeepTheirMeasureUntilTheFontChanges)
{
    SpriteBatch batch;
    for (float scale : {1.0f, 2.0f, 1.0f})
    {
        batch.start(SpriteBatch::BM_OPTIMAL);
        batch.drawString(mFont, "ab", Vector2(100, 50), 0, scale, Color::White, SpriteBatch::JUSTIFICATION_CENTER);
        batch.drawString(mFont, "ab", Vector2(100, 80), 0, scale, Color::White, SpriteBatch::JUSTIFICATION_RIGHT);
        const auto* action = batch.getLayerActions(0)[0];
        // "ab" is 16 wide, so centring moves it back by 8 and right alignment by 16, each times
        // the scale. The added 4 is offset 1 plus half the glyph width, 3. Quad 2 is the first
        // letter of the second string.
        EXPECT_FLOAT_EQ(quadCentre(*action, 0).x, 100 - 8 * scale + 4 * scale) << scale;
        EXPECT_FLOAT_EQ(quadCentre(*action, 2).x, 100 - 16 * scale + 4 * scale) << scale;
        batch.flush();
    }
    // Six draws leave one entry, so position, scale and alignment play no part in the lookup.
    EXPECT_EQ(batch.getTextMeasures().size(), 1u);

    mFont->setKerning('a', 'b', -4);
    batch.start(SpriteBatch::BM_OPTIMAL);
    batch.drawString(mFont, "ab", Vector2(100, 50), 0, 1, Color::White, SpriteBatch::JUSTIFICATION_CENTER);
    // The pair is now 16 - 4 = 12 wide and starts 6 before the centre; a stale measure would still
    // give 8.
    EXPECT_FLOAT_EQ(quadCentre(*batch.getLayerActions(0)[0], 0).x, 100 - 6 + 4);
    batch.flush();

    // Text that changes every frame does not grow the cache without end.
    batch.start(SpriteBatch::BM_OPTIMAL);
    // One string more than the cache may hold, all different. They are drawn right-aligned because
    // the alignment is what needs the measure.
    for (size_t i = 0; i <= TextMeasureCache::kMaxEntries; ++i)
        batch.drawString(mFont, std::to_string(i), Vector2(100, 50), 0, 1, Color::White,
                         SpriteBatch::JUSTIFICATION_RIGHT);
    batch.flush();
    EXPECT_LE(batch.getTextMeasures().size(), TextMeasureCache::kMaxEntries);
}

TEST_F(BitmapFontTest, ClippedGlyphs)
{
    SpriteBatch batch;
    // Glyph box of 'a' at pen (10, 20): x 11..17, y 22..30.
    struct Case
    {
        const char* what;
        Rect clip;
        // 0 means that the clip leaves nothing of the glyph.
        size_t quads;
        Vector2 centre, size;
        float u0, uw, v0, vh; // UV relative to the glyph's own rectangle (fractions)
    };
    // The right side keeps one unit of distance: a clip ending at 16 cuts the glyph at 15, so
    // 11..15 leaves 4 of its 6 units. The lower limit has no such gap: a clip ending at 24 leaves
    // 22..24, which is 2 of 8 or a quarter of v.
    const Case cases[] = {
        {"whole", Rect(0, 0, 100, 100), 1, Vector2(14, 26), Vector2(6, 8), 0, 1, 0, 1},
        {"left half", Rect(14, 0, 100, 100), 1, Vector2(15.5f, 26), Vector2(3, 8), 0.5f, 0.5f, 0, 1},
        {"right edge inset", Rect(0, 0, 16, 100), 1, Vector2(13, 26), Vector2(4, 8), 0, 4.0f / 6, 0, 1},
        {"top cut", Rect(0, 26, 100, 100), 1, Vector2(14, 28), Vector2(6, 4), 0, 1, 0.5f, 0.5f},
        {"bottom cut", Rect(0, 0, 100, 24), 1, Vector2(14, 23), Vector2(6, 2), 0, 1, 0, 0.25f},
        {"above", Rect(0, 40, 100, 100), 0, Vector2(), Vector2(), 0, 0, 0, 0},
        {"below", Rect(0, 0, 100, 22), 0, Vector2(), Vector2(), 0, 0, 0, 0},
    };
    const BitmapFont::GlyphInfo& glyph = mFont->mGlyphs.at('a');
    for (const Case& c : cases)
    {
        batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        batch.drawStringClipped(0, mFont, "a", Vector2(10, 20), c.clip, 0, 1, Color::White,
                                SpriteBatch::JUSTIFICATION_LEFT);
        const auto& actions = batch.getLayerActions(0);
        // A glyph clipped away entirely may leave no action at all, so the list is checked before
        // its first entry is used.
        const size_t quads = actions.empty() ? 0 : actions[0]->vertices.size() / 6;
        EXPECT_EQ(quads, c.quads) << c.what;
        // A wrong count has been reported already; the guard keeps the checks below from reading
        // vertices that aren't there.
        if (quads == 1 && c.quads == 1)
        {
            const auto& v = actions[0]->vertices;
            EXPECT_EQ(quadCentre(*actions[0], 0), c.centre) << c.what;
            EXPECT_EQ(quadSize(*actions[0], 0), c.size) << c.what;
            // Vertex C carries (u, v), vertex B (u + w, v + h).
            EXPECT_NEAR(v[3].u, glyph.uv.position.x + c.u0 * glyph.uv.size.x, 1e-6) << c.what;
            EXPECT_NEAR(v[2].u - v[3].u, c.uw * glyph.uv.size.x, 1e-6) << c.what;
            EXPECT_NEAR(v[3].v, glyph.uv.position.y + c.v0 * glyph.uv.size.y, 1e-6) << c.what;
            EXPECT_NEAR(v[2].v - v[3].v, c.vh * glyph.uv.size.y, 1e-6) << c.what;
        }
        batch.flush();
    }

    // A line break in clipped text moves down by the base height times the scale, back to x.
    batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    batch.drawStringClipped(0, mFont, "ab\nc", Vector2(10, 20), Rect(0, 0, 200, 200), 0, 2, Color::White,
                            SpriteBatch::JUSTIFICATION_LEFT);
    // Quad 2 is "c". The step down is the base height, 8 * 2 = 16, whereas drawString above moved
    // by the line height of 10.
    EXPECT_EQ(quadCentre(*batch.getLayerActions(0)[0], 2), Vector2(10 + 2 + 6, 20 + 16 + 4 + 8));
    batch.flush();
}

TEST_F(BitmapFontTest, TextOnPixels)
{
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    batch.drawString(mFont, "A", Vector2(10, 10), 0, 2, Color(255, 0, 0, 255), SpriteBatch::JUSTIFICATION_LEFT);
    batch.flush();
    const auto shot = frame();
    // The glyph covers x 12..24 and y 14..30 at scale 2.
    EXPECT_EQ(shot.pixel(18, 22), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(shot.pixel(8, 8), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(shot.pixel(18, 34), (Rgba{0, 0, 0, 255}));
}

#ifndef NDEBUG
// Built only without NDEBUG, as the expected message depends on debug checks. It uses no GL
// fixture and an empty font, so the rejection has to come before either is needed.
TEST(BitmapFontDeathTest, StringsAreRejectedInDepthMode)
{
    // Runs the dying statement in a freshly started process instead of a bare fork, which is the
    // dependable choice if other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            BitmapFont font;
            SpriteBatch batch;
            batch.start(SpriteBatch::BM_DEPTH);
            batch.drawString(&font, "a", Vector2(), 0, 1, Color::White, SpriteBatch::JUSTIFICATION_LEFT);
        },
        "draw outside an open batch");
}
#endif
