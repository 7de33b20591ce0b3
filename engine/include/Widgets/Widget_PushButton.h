// The engine's button: a textured quad with an optional highlight texture, tints for the plain,
// highlighted and disabled looks, an optional fitted text and optional attached labels. It raises an
// event when clicked or, when it reacts on touch-down, when touched and again when let go.
#pragma once

#include <string>
#include <vector>

#include "Widgets/Widget.h"
#include "Math/Color.h"
#include "Math/Rect.h"

namespace Orvel
{

class Widget_Group;
class Widget_Label;

class Widget_PushButton : public Widget
{
public:
    Widget_PushButton(int id, Vector2 pos, Vector2 size);
    Widget_PushButton(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> texture, bool reactOnDown);
    Widget_PushButton(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> texture, bool reactOnDown, std::string text,
                      const std::string& fontName);
    // Copies every member except the attached labels and their group: those belong to the original.
    Widget_PushButton(const Widget_PushButton& other);
    Widget_PushButton& operator=(const Widget_PushButton& other);
    ~Widget_PushButton() override;

    void init();
    void _resizeFont();
    void _applyTile();
    using Widget::setTexture;
    // The plain texture; its drawn rectangle follows the tiling.
    void setTexture(SharedPtr<Texture> texture);
    void setHilightTexture(SharedPtr<Texture> texture);
    void setTextureFlipped(bool flipX, bool flipY);
    void setTileAnimation(const Vector2& step) { mTileAnimation = step; }
    void setText(const std::string& text);
    void addLabel(Widget_Label* label);

    void setLocalPosition2D(const Vector2& position) override;
    void setLocalScale2D(const Vector2& scale) override;
    void applyPositionOffset2D(const Vector2& offset) override;
    void draw(SpriteBatch* batch) override;
    void reset() override;
    void reloadFont() override;
    bool update(float dt, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    int mFingerId = -1;
    SharedPtr<Texture> mTexture;
    SharedPtr<Texture> mHilightTexture;
    Rect mTextureRect;
    Rect mHilightTextureRect;
    Vector2 mTile{1.0f, 1.0f};
    Vector2 mTileAnimation;
    bool mReactOnDown = false;
    bool mPendingPress = false;
    bool mPendingRelease = false;
    bool mHighlighted = false;
    bool mAcceptEnteredFingers = false;
    Color mColor = Color::White;
    Vector2 mTextOffset;
    Vector2 mTextHilightOffset;
    Vector2 mEdgePadding{20.0f, 5.0f};
    float mTextScale = 1.0f;
    std::string mText;
    Color mTextColor = Color::Black;
    Color mTextHilightColor{0.5f, 0.5f, 0.5f, 1.0f};
    Color mDisabledColor{0.5f, 0.5f, 0.5f, 1.0f};
    Color mDisabledTextColor{0.5f, 0.5f, 0.5f, 1.0f};
    Color mHilightColor{0.5f, 0.5f, 0.5f, 1.0f};
    std::vector<Widget_Label*> mLabels;
    Widget_Group* mLabelGroup = nullptr;

private:
    // A button that reacts on down presses at once and holds no finger; otherwise it takes the
    // finger unless it already holds one.
    bool _takeFinger(int fingerId);
    // Text offset and text colour of the present look (enabled, highlighted or plain).
    Vector2 _currentTextOffset() const;
    Color _currentTextColor() const;
};

} // namespace Orvel
