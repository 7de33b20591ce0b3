// The string operations of the sprite batch: one textured quad per glyph, optionally clipped.
#include "Graphics/BitmapFont.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Utilities/Logger.h"

#include <cmath>

namespace Orvel
{

namespace
{

// Turns strings into textured quads, one per drawn glyph, for a sprite batch. The public calls
// first pass _enterTextLayer, which checks the batch mode and selects a layer where the mode uses
// one, then pick a routine by justification. Centred and right-justified text is measured, its
// start moved, and then handed to the left-justified routines, so only those two walk glyphs and
// append quads. Both keep a pen position and look up a draw action in mCurrentLayer by page
// texture, so the layer must be settled before they run.
bool isLineBreak(uint32_t code)
{
    return code == 10 || code == 13 || code == 8232;
}

// Vectors of almost no length come back unchanged, which avoids a division by zero.
Vector2 unitOrSame(Vector2 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length > 0.00000001f)
        v /= length;
    return v;
}

// The GL name of a glyph's page; false (with a log line) when the font has no such page.
bool pageTextureName(BitmapFont* font, const BitmapFont::GlyphInfo& glyph, uint32_t& name)
{
    // The sign is tested before the cast, because a negative page would otherwise become a huge
    // index. On failure name is left untouched and the callers skip the glyph.
    if (glyph.page < 0 || size_t(glyph.page) >= font->mPageTextures.size())
    {
        Logger::printf("Orvel", Logger::LS_ERROR, "glyph %d refers to missing font page %d\n", int(glyph.code),
                       glyph.page);
        return false;
    }
    const SharedPtr<Texture>& texture = font->mPageTextures[size_t(glyph.page)];
    const Texture& page = *texture; // an empty page texture is a programmer error
    // NO_TEXTURE becomes 0, so 0 is a valid result here and callers can't use it to mean "no page
    // yet".
    name = page.name_ == NO_TEXTURE ? 0u : uint32_t(page.name_);
    return true;
}

} // namespace

void SpriteBatch::drawString(BitmapFont* font, const std::string& text, const Vector2& position, float angle,
                             float scale, const Color& color, Justification justification)
{
    if (!_enterTextLayer(false, 0))
        return;
    _drawStringDispatch(font, text, position, angle, scale, color, justification);
}

void SpriteBatch::drawString(int layer, BitmapFont* font, const std::string& text, const Vector2& position, float angle,
                             float scale, const Color& color, Justification justification)
{
    if (!_enterTextLayer(true, layer))
        return;
    _drawStringDispatch(font, text, position, angle, scale, color, justification);
}

void SpriteBatch::drawStringClipped(int layer, BitmapFont* font, const std::string& text, const Vector2& position,
                                    const Rect& clip, float angle, float scale, const Color& color,
                                    Justification justification)
{
    if (!_enterTextLayer(true, layer))
        return;
    if (justification == JUSTIFICATION_CENTER)
        _drawStringCenterClip(font, text, position, clip, angle, scale, color);
    else if (justification == JUSTIFICATION_RIGHT)
        _drawStringRightClip(font, text, position, clip, angle, scale, color);
    else
        _drawStringLeftClip(font, text, position, clip, angle, scale, color);
}

// Returns whether the caller may go on to draw. The two unlayered modes ignore the layer
// arguments; the layered ones pass both on, with hasLayer telling an explicit layer from the
// placeholder 0. In any other mode the result of _reject decides.
bool SpriteBatch::_enterTextLayer(bool hasLayer, int layer)
{
    switch (mBatchMode)
    {
    case BM_IMMEDIATE:
    case BM_OPTIMAL:
        return true;
    case BM_IMMEDIATE_LAYERED:
    case BM_OPTIMAL_LAYERED:
        _selectLayer(hasLayer, layer);
        return true;
    default:
        return _reject();
    }
}

void SpriteBatch::_drawStringDispatch(BitmapFont* font, const std::string& text, const Vector2& position, float angle,
                                      float scale, const Color& color, Justification justification)
{
    // Any value other than centre or right falls through to left.
    if (justification == JUSTIFICATION_CENTER)
        _drawStringCenter(font, text, position, angle, scale, color);
    else if (justification == JUSTIFICATION_RIGHT)
        _drawStringRight(font, text, position, angle, scale, color);
    else
        _drawStringLeft(font, text, position, angle, scale, color);
}

void SpriteBatch::_drawStringLeft(BitmapFont* font, const std::string& text, const Vector2& position, float angle,
                                  float scale, const Color& color)
{
    const float c = std::cos(angle), s = std::sin(angle);
    Vector2 pen = position;
    int lineNumber = 1;
    DrawAction* action = nullptr;
    uint32_t lastName = 0;
    for (int i = 0; size_t(i) < text.size(); ++i)
    {
        const BitmapFont::GlyphInfo& glyph = font->getGlyph(i, text);
        // A zero code ends the whole string, even if text has more characters.
        if (glyph.code == 0)
            break;
        if (isLineBreak(glyph.code))
        {
            // Each new line is placed from the original position, not from the pen, so the
            // advances of the finished line drop out. The step runs at right angles to the
            // baseline: at angle 0, scale 2 and line height 10, the second break puts the pen 40
            // below position.
            const float L = float(lineNumber) * scale * font->mLineHeight;
            pen = position + Vector2(-s * L, c * L);
            ++lineNumber;
            continue;
        }
        uint32_t name = 0;
        if (!pageTextureName(font, glyph, name))
            continue;
        // The action is reused while the page stays the same, so glyphs on pages A, A, B, A cause
        // three lookups. The null test is needed because the first page's name may be 0, which
        // equals the initial lastName.
        if (action == nullptr || name != lastName)
        {
            action = _lookupAction(mCurrentLayer, name, DM_TRIANGLE_STRIP);
            lastName = name;
        }
        const Vector2 offset = glyph.offset * scale;
        const Vector2 size = glyph.size * scale;
        // The pen plus offset gives the glyph's corner, and half the size is added because the
        // quad is placed by its centre.
        _appendQuad(action, pen + offset + size / 2, angle, size, glyph.uv, &color, false, font->mTextBlendMode);
        pen += Vector2(c, s) * (glyph.xAdvance * scale);
    }
}

void SpriteBatch::_drawStringCenter(BitmapFont* font, const std::string& text, const Vector2& position, float angle,
                                    float scale, const Color& color)
{
    const Vector2 d = unitOrSame(Vector2(std::cos(angle), std::sin(angle)));
    const Vector2 perpendicular = unitOrSame(Vector2(-d.y, d.x));
    Vector2 lineOffset(0.0f, 0.0f);
    // Every line is centred by its own width: one measured 80 wide at scale 0.5 starts 20 back
    // along the baseline. The offset grows only after drawing, so the first line stays at
    // position.
    for (const TextMeasureCache::Line& line : mTextMeasures.measure(*font, text).lines)
    {
        const float width = line.size.x * scale, height = line.size.y * scale;
        _drawStringLeft(font, line.text, position + lineOffset - d * (width / 2), angle, scale, color);
        lineOffset += perpendicular * height;
    }
}

void SpriteBatch::_drawStringRight(BitmapFont* font, const std::string& text, const Vector2& position, float angle,
                                   float scale, const Color& color)
{
    // One width, measured for the whole text, shifts all lines together.
    const float width = mTextMeasures.measure(*font, text).size.x * scale;
    _drawStringLeft(font, text, position - Vector2(width, 0.0f), angle, scale, color);
}

void SpriteBatch::_drawStringCenterClip(BitmapFont* font, const std::string& text, const Vector2& position,
                                        const Rect& clip, float angle, float scale, const Color& color)
{
    // Unlike _drawStringCenter, this moves the text as one block by half its overall width, so
    // lines aren't centred one by one.
    const float width = mTextMeasures.measure(*font, text).size.x * scale;
    _drawStringLeftClip(font, text, position - Vector2(width / 2, 0.0f), clip, angle, scale, color);
}

void SpriteBatch::_drawStringRightClip(BitmapFont* font, const std::string& text, const Vector2& position,
                                       const Rect& clip, float angle, float scale, const Color& color)
{
    const float width = mTextMeasures.measure(*font, text).size.x * scale;
    _drawStringLeftClip(font, text, position - Vector2(width, 0.0f), clip, angle, scale, color);
}

void SpriteBatch::_drawStringLeftClip(BitmapFont* font, const std::string& text, const Vector2& position,
                                      const Rect& clip, float angle, float scale, const Color& color)
{
    const float c = std::cos(angle), s = std::sin(angle);
    Vector2 pen = position;
    DrawAction* action = nullptr;
    uint32_t lastName = 0;
    // The clip edges are compared with each glyph's box before rotation; angle affects the quad
    // and the pen's advance.
    const float cl = clip.position.x, ct = clip.position.y;
    const float cr = clip.position.x + clip.size.x, cb = clip.position.y + clip.size.y;
    for (int i = 0; size_t(i) < text.size(); ++i)
    {
        const BitmapFont::GlyphInfo& glyph = font->getGlyph(i, text);
        if (glyph.code == 0)
            break;
        if (isLineBreak(glyph.code))
        {
            pen.x = position.x;
            pen.y += scale * font->mBaseHeight;
            continue;
        }
        uint32_t name = 0;
        if (!pageTextureName(font, glyph, name))
            continue;
        if (action == nullptr || name != lastName)
        {
            action = _lookupAction(mCurrentLayer, name, DM_TRIANGLE_STRIP);
            lastName = name;
        }
        const Vector2 offset = glyph.offset * scale;
        const float W = glyph.size.x * scale, H = glyph.size.y * scale;
        const float left = pen.x + offset.x, top = pen.y + offset.y;
        const float right = left + W, bottom = top + H;
        Vector2 centre(left + W / 2, top + H / 2);
        Vector2 size(W, H);
        Rect uv = glyph.uv;
        const float uw = glyph.uv.size.x, vh = glyph.uv.size.y;

        // Cuts at the right edge, one unit inside cr. With cr 101, left 95 and W 10, V is 5, the
        // centre moves to 97.5 and half the uv width remains.
        if (cl <= left && left < cr && right >= cr - 1)
        {
            const float V = (cr - 1) - left;
            size.x = V;
            centre.x = left + V / 2;
            uv.size.x = uw * V / W;
        }
        else if (cl <= left && right <= cr)
        {
            // whole
        }
        else if (left < cl && cl < right)
        {
            // Cuts at the left edge, so the uv start must move along with the quad. With left 0, W
            // 10 and cl 4, V is 6, the centre is 7, and uv skips 0.4 of its width and keeps 0.6.
            // The branch condition guarantees W is above zero.
            const float V = right - cl;
            size.x = V;
            centre.x = left + W / 2 + (W - V) / 2;
            uv.position.x += uw * (1 - V / W);
            uv.size.x = uw * V / W;
        }
        else
        {
            // A glyph outside the clip sideways gets zero width but isn't dropped; only the
            // vertical tests below clear record.
            size.x = 0;
            centre.x = 0;
            uv.position.x = 0;
            uv.size.x = 0;
        }

        bool record = true;
        // A glyph that merely touches the top edge counts as outside. One fully inside vertically
        // matches none of these branches and keeps its height.
        if (bottom <= ct)
        {
            record = false;
        }
        else if (top < ct && ct < bottom)
        {
            // Same arithmetic as the left cut, applied to height: the top part goes, so the uv
            // start moves down.
            const float V = bottom - ct;
            size.y = V;
            centre.y += (H - V) / 2;
            uv.position.y += vh * (1 - V / H);
            uv.size.y = vh * V / H;
        }
        else if (ct <= top && top < cb && cb <= bottom)
        {
            // The top edge stays here, so only the uv height shrinks and its start is kept.
            const float V = cb - top;
            size.y = V;
            centre.y = top + V / 2;
            uv.size.y = vh * V / H;
        }
        else if (top >= cb)
        {
            record = false;
        }
        if (record)
            _appendQuad(action, centre, angle, size, uv, &color, false, font->mTextBlendMode);
        // The pen advances even when no quad was recorded, so later glyphs that are visible keep
        // their places.
        pen += Vector2(c, s) * (glyph.xAdvance * scale);
    }
}

} // namespace Orvel
