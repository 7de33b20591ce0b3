/*
 * Draws a text over an optional background, shrinking the text to fit inside the paddings. The
 * text is measured at scale 1, then _setTextScale finds the fitting scale and _setTextTopLeft
 * turns it into an offset, which draw subtracts from the widget's position. That order matters,
 * since each step uses the result of the one before. The background's texture area is kept
 * separately in mTileRect, which tiling enlarges and update can move.
 */
#include "Widgets/Widget_Label.h"

#include <algorithm>
#include <cctype>

#include "Graphics/BitmapFont.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"

namespace Orvel
{

namespace
{

std::string lowerCased(std::string text)
{
    // Taking the character as unsigned matters because std::tolower is undefined for negative
    // values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

Rect usedTextureRect(const Texture& texture)
{
    // Turns the two corners of the used area into a position and a size.
    return Rect(texture.minUV_, texture.maxUV_ - texture.minUV_);
}

Widget_Label::VAlign Widget_Label::stringToVAlign(const std::string& text)
{
    const std::string lower = lowerCased(text);
    if (lower == "top")
        return VA_TOP;
    if (lower == "bottom")
        return VA_BOTTOM;
    // Unrecognised text, including an empty string, means centred.
    return VA_CENTER;
}

Widget_Label::HAlign Widget_Label::stringToHAlign(const std::string& text)
{
    const std::string lower = lowerCased(text);
    if (lower == "left")
        return HA_LEFT;
    if (lower == "right")
        return HA_RIGHT;
    return HA_CENTER;
}

Widget_Label::Widget_Label(int id, const Vector2& position, const Vector2& size)
    : Widget(id, WT_LABEL, position, size, WO_PORTRAIT_UP, 1)
{
    setFont("normal");
}

Widget_Label::Widget_Label(int id, const Vector2& position, const Vector2& size, SharedPtr<Texture> background)
    : Widget_Label(id, position, size)
{
    if (background)
        _setTexture(0, background);
}

Widget_Label::Widget_Label(int id, const Vector2& position, const Vector2& size, SharedPtr<Texture> background,
                           const std::string& text, const std::string& fontName, float padding, VAlign vAlign,
                           HAlign hAlign)
    : Widget_Label(id, position, size, background, text, fontName, padding, padding, padding, padding, vAlign, hAlign)
{
}

Widget_Label::Widget_Label(int id, const Vector2& position, const Vector2& size, SharedPtr<Texture> background,
                           const std::string& text, const std::string& fontName, float a, float b, float c, float d,
                           VAlign vAlign, HAlign hAlign)
    : Widget(id, WT_LABEL, position, size, WO_PORTRAIT_UP, 1)
{
    const Vector2 current = getSize();
    // The four fractions come in the order right, left, top, bottom, whereas setPadding takes left
    // before right. Each is turned into a length: 0.1 of a width of 200 is 20.
    mPaddingRight = a * current.x;
    mPaddingLeft = b * current.x;
    mPaddingTop = c * current.y;
    mPaddingBottom = d * current.y;
    mVAlign = vAlign;
    mHAlign = hAlign;
    Widget::setFont(fontName);
    if (!text.empty() && mFont)
        setText(text);
    if (background)
        _setTexture(0, background);
}

void Widget_Label::_measureAndFit()
{
    // The scale has to come first, as the vertical offset depends on the scaled text height.
    _setTextScale();
    _setTextTopLeft();
}

void Widget_Label::setText(const std::string& text)
{
    // The text is stored even without a font, so that reloadFont can measure it once there is one.
    mText = text;
    if (!mFont || text.empty())
        return;
    mTextSize = mFont->measureString(text, 1.0f);
    // Starts again from the wanted scale, so the shrinking done for an earlier, longer text does
    // not carry over.
    mFittedTextScale = mTextScale;
    _measureAndFit();
}

void Widget_Label::setPadding(float left, float right, float top, float bottom)
{
    const Vector2 size = getSize();
    mPaddingLeft = left * size.x;
    mPaddingRight = right * size.x;
    mPaddingTop = top * size.y;
    mPaddingBottom = bottom * size.y;
    _measureAndFit();
}

void Widget_Label::setTextEdgePaddingPercentSize(float fraction)
{
    const Vector2 scale = getWorldScale2D();
    // Only the paddings change here; the text's scale and offset take them up at the next fit.
    mPaddingLeft = mPaddingRight = mBaseSize.x * scale.x * fraction;
    mPaddingTop = mPaddingBottom = mBaseSize.y * scale.y * fraction;
}

void Widget_Label::setTile(const Vector2& tiles)
{
    mTiles = tiles;
    _applyTile();
}

void Widget_Label::setTile(const Vector2& tiles, float factor)
{
    const Vector2 size = getSize();
    mTiles.x = tiles.x;
    // Derives the vertical count from the tile width: a 200 by 100 label with 4 tiles across and
    // factor 1 has tiles 50 wide, so 2 fit down. A zero count across keeps the given vertical
    // count.
    const float tileWidth = tiles.x != 0.0f ? size.x / tiles.x : 0.0f;
    mTiles.y = tileWidth != 0.0f ? size.y * factor / tileWidth : tiles.y;
    _applyTile();
}

void Widget_Label::setLocalPosition2D(const Vector2& position)
{
    Widget::setLocalPosition2D(position);
    _setTextTopLeft();
}

void Widget_Label::setBaseSize(Vector2 size)
{
    // Paddings are stored as lengths, so they stay as they are when the size changes.
    Widget::setBaseSize(size);
    _measureAndFit();
}

void Widget_Label::reloadFont()
{
    Widget::reloadFont();
    if (!mFont)
        return;
    mTextSize = mFont->measureString(mText, 1.0f);
    _measureAndFit();
}

void Widget_Label::_textureWasSet(int slot, SharedPtr<Texture> texture)
{
    (void)slot;
    if (!texture)
        return;
    // Without a texture the old area is kept; with one, tiling is applied afresh to its used area.
    mTileRect = usedTextureRect(*texture);
    _applyTile();
}

bool Widget_Label::update(float dt, WidgetActionRet& ret)
{
    (void)dt;
    (void)ret;
    // The step is added once per update, independent of the time step.
    if (mTileAnimation != Vector2::Zero)
        mTileRect.position += mTileAnimation;
    return false;
}

void Widget_Label::setProperties(const PropertyList& properties)
{
    Widget::setProperties(properties);
    // A negative value marks a missing padding. Each side falls back to the common one, and a pair
    // is applied only if both are present: common 0.1 with left 0.2 on a width of 200 gives 40 and
    // 20, while left alone changes nothing.
    float padding = -1.0f;
    if (const Property* value = properties.getValueForKey("TextPaddingPercent"))
        padding = value->asFloat();
    const auto paddingOf = [&](const char* key)
    {
        const Property* value = properties.getValueForKey(key);
        return value ? value->asFloat() : padding;
    };
    const Vector2 size = getSize();
    const float left = paddingOf("TextPaddingPercentL");
    const float right = paddingOf("TextPaddingPercentR");
    if (left >= 0.0f && right >= 0.0f)
    {
        mPaddingLeft = left * size.x;
        mPaddingRight = right * size.x;
    }
    const float top = paddingOf("TextPaddingPercentT");
    const float bottom = paddingOf("TextPaddingPercentB");
    if (top >= 0.0f && bottom >= 0.0f)
    {
        mPaddingTop = top * size.y;
        mPaddingBottom = bottom * size.y;
    }
    if (const Property* value = properties.getValueForKey("Tiles"))
    {
        mTiles = value->asVector2();
        _applyTile();
    }
    // Has to follow the tiles, because _applyTile resets the position to the start of the
    // texture's used area.
    if (const Property* value = properties.getValueForKey("TileOffset"))
        mTileRect.position = value->asVector2();
    if (const Property* value = properties.getValueForKey("TileAnimation"))
        mTileAnimation = value->asVector2();
    if (const Property* value = properties.getValueForKey("TextScale"))
    {
        mTextScale = mFittedTextScale = value->asFloat();
        _setTextTopLeft();
    }
    if (const Property* value = properties.getValueForKey("TextAlignV"))
        mVAlign = stringToVAlign(value->asString());
    if (const Property* value = properties.getValueForKey("TextAlignH"))
        mHAlign = stringToHAlign(value->asString());
    if (const Property* value = properties.getValueForKey("Text"))
        mText = value->asString();
}

void Widget_Label::_applyTile()
{
    const SharedPtr<Texture> texture = _getTexture(0);
    if (!texture)
        return;
    // Rebuilding the area from the texture first keeps repeated calls from multiplying the tile
    // counts together.
    mTileRect = usedTextureRect(*texture);
    mTileRect.size *= mTiles;
}

void Widget_Label::_setTextScale()
{
    const Vector2 size = getSize();
    const float availableWidth = size.x - mPaddingLeft - mPaddingRight;
    const float availableHeight = size.y - mPaddingTop - mPaddingBottom;
    // Text 400 wide at scale 1 in an available width of 200 gets the scale 0.5.
    if (availableWidth < mTextSize.x)
        mFittedTextScale = availableWidth / mTextSize.x;
    // Unless the height must always be fitted, it matters only when the unscaled text is too tall.
    if (!mAlwaysFitHeight && mTextSize.y <= availableHeight)
        return;
    if (mTextSize.y <= 0.0f)
        return;
    // The height takes over only if it demands a smaller scale: 20 available for text 50 high
    // gives 0.4, which replaces 0.5.
    const float heightScale = availableHeight / mTextSize.y;
    if (heightScale < mFittedTextScale)
        mFittedTextScale = heightScale;
}

void Widget_Label::_setTextTopLeft()
{
    const Vector2 size = getSize();
    const float textHeight = mTextSize.y * mFittedTextScale;
    // The offset is subtracted when drawing, so positive values lead up and left from the centre.
    // For a height of 100, padding 10 and text 20 high, top gives 40, centre 10 and bottom -20,
    // which ends the text 40 below the centre, just above the padding.
    switch (mVAlign)
    {
    case VA_TOP:
        mTextOffset = Vector2(0.0f, size.y / 2.0f - mPaddingTop);
        break;
    case VA_CENTER:
        mTextOffset = Vector2(0.0f, textHeight / 2.0f);
        break;
    case VA_BOTTOM:
        mTextOffset = Vector2(0.0f, textHeight + mPaddingBottom - size.y / 2.0f);
        break;
    default:
        break;
    }
    switch (mHAlign)
    {
    case HA_LEFT:
        mTextOffset.x += size.x / 2.0f - mPaddingLeft;
        break;
    case HA_RIGHT:
        mTextOffset.x -= size.x / 2.0f - mPaddingRight;
        break;
    default:
        // Centres the text between the paddings: left 30 and right 10 give -10, which moves it 10
        // to the right.
        mTextOffset.x -= (mPaddingLeft - mPaddingRight) / 2.0f;
        break;
    }
}

void Widget_Label::draw(SpriteBatch* batch)
{
    // The layer rises only when a background is drawn, which keeps the text above it.
    int layer = mLayer;
    const float angle = _getAngle();
    const Vector2 world = getWorldPosition2D();
    const SharedPtr<Texture> background = _getTexture(0);
    if (background)
    {
        batch->drawQuad(layer, background, world + mDrawOffset, angle, getSize(), mTileRect, _faded(mBackgroundColor),
                        VCBM_MODULATE);
        ++layer;
    }
    else if (mBackgroundColor != Color::White)
    {
        batch->drawQuadColored(layer, world + mDrawOffset, angle, getSize(), _faded(mBackgroundColor));
        ++layer;
    }
    if (mFont && !mText.empty())
    {
        // A disabled label ignores its text colour and uses translucent black.
        const Color colour = _faded(mEnabled ? mTextColor : Color(0, 0, 0, 96));
        SpriteBatch::Justification justification = SpriteBatch::JUSTIFICATION_CENTER;
        // The justification must match the side from which _setTextTopLeft measured the offset, or
        // the text would run the wrong way from that point.
        if (mHAlign == HA_LEFT)
            justification = SpriteBatch::JUSTIFICATION_LEFT;
        else if (mHAlign == HA_RIGHT)
            justification = SpriteBatch::JUSTIFICATION_RIGHT;
        const Vector2 worldScale = getWorldScale2D();
        // Taking the smaller axis keeps the letters in proportion when the widget is stretched
        // unevenly.
        const float scale = std::min(worldScale.x, worldScale.y) * mFittedTextScale;
        batch->drawString(layer, mFont, mText, world - mTextOffset + mDrawOffset, angle, scale, colour, justification);
    }
    Widget::draw(batch);
}

} // namespace Orvel
