// One line of bitmap-font text inside a box, over an optional background (a texture that can be
// tiled and scrolled, or a flat colour). The text is aligned inside four paddings and shrunk to fit.
// A label raises no events and takes no fingers.
#pragma once

#include <string>

#include "Widgets/Widget.h"
#include "Math/Color.h"
#include "Math/Rect.h"

namespace Orvel
{

class Widget_Label : public Widget
{
public:
    enum VAlign : int32_t
    {
        VA_TOP = 0,
        VA_CENTER = 1,
        VA_BOTTOM = 2
    };
    enum HAlign : int32_t
    {
        HA_LEFT = 0,
        HA_CENTER = 1,
        HA_RIGHT = 2
    };

    // "top" 0, "bottom" 2, anything else 1 (any case).
    static VAlign stringToVAlign(const std::string& text);
    // "left" 0, "right" 2, anything else 1 (any case).
    static HAlign stringToHAlign(const std::string& text);

    Widget_Label(int id, const Vector2& position, const Vector2& size);
    Widget_Label(int id, const Vector2& position, const Vector2& size, SharedPtr<Texture> background);
    // Paddings are fractions of the size (left and right of the width, top and bottom of the height).
    Widget_Label(int id, const Vector2& position, const Vector2& size, SharedPtr<Texture> background,
                 const std::string& text, const std::string& fontName, float padding, VAlign vAlign, HAlign hAlign);
    // Separate fractions: right = a, left = b (of the width), top = c, bottom = d (of the height).
    Widget_Label(int id, const Vector2& position, const Vector2& size, SharedPtr<Texture> background,
                 const std::string& text, const std::string& fontName, float a, float b, float c, float d,
                 VAlign vAlign, HAlign hAlign);
    Widget_Label(const Widget_Label& other) = default;
    Widget_Label& operator=(const Widget_Label& other) = default;
    ~Widget_Label() override = default;

    void setText(const std::string& text);
    const std::string& getText() const { return mText; }
    // Fractions of the current size.
    void setPadding(float left, float right, float top, float bottom);
    void setTextEdgePaddingPercentSize(float fraction);
    void setTile(const Vector2& tiles);
    // Keeps the tiles square in screen units when the factor is 1.
    void setTile(const Vector2& tiles, float factor);
    void setTileOffset(const Vector2& offset) { mTileRect.position = offset; }
    void setTileAnimation(const Vector2& step) { mTileAnimation = step; }
    Vector2 getTileOffsetBySize() const { return mTileRect.size; }

    void setLocalPosition2D(const Vector2& position) override;
    void setBaseSize(Vector2 size) override;
    void reloadFont() override;
    void _textureWasSet(int slot, SharedPtr<Texture> texture) override;
    bool update(float dt, WidgetActionRet& ret) override;
    void setProperties(const PropertyList& properties) override;
    void draw(SpriteBatch* batch) override;

    void _applyTile();
    void _setTextScale();
    void _setTextTopLeft();

    Rect mTileRect;
    Vector2 mTextOffset;
    Vector2 mTextSize;
    Vector2 mTiles{1.0f, 1.0f};
    Vector2 mTileAnimation;
    Color mBackgroundColor = Color::White;
    Color mTextColor = Color::Black;
    float mPaddingLeft = 0.0f;
    float mPaddingRight = 0.0f;
    float mPaddingTop = 0.0f;
    float mPaddingBottom = 0.0f;
    float mTextScale = 1.0f;
    float mFittedTextScale = 1.0f;
    VAlign mVAlign = VA_CENTER;
    HAlign mHAlign = HA_CENTER;
    std::string mText;
    bool mAlwaysFitHeight = false;

private:
    void _measureAndFit();
};

// The texture's used coordinate rectangle: minimum u and v, then maximum minus minimum.
Rect usedTextureRect(const Texture& texture);

} // namespace Orvel
