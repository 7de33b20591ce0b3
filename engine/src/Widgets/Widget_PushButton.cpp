/*
 * Turns finger contact into press and release events and draws the button with its centred text.
 * The finger methods only set mPendingPress and mPendingRelease; update hands these out one per
 * call, with valBool true for a press and false for a release. With mReactOnDown a press is queued
 * on contact and a release when the finger lifts or leaves; otherwise the button holds one finger
 * in mFingerId and, if enabled, queues a press when that finger lifts. draw picks texture, tint
 * and text colour from mEnabled and mHighlighted.
 */
#include "Widgets/Widget_PushButton.h"

#include <algorithm>

#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Widgets/Widget_Group.h"
#include "Widgets/Widget_Label.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"

namespace Orvel
{

Widget_PushButton::Widget_PushButton(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_PUSH_BUTTON, pos, size, WO_PORTRAIT_UP, 1)
{
    init();
    mFont = FontManager::getInstancePtr()->getFont("normal");
}

Widget_PushButton::Widget_PushButton(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> texture, bool reactOnDown)
    : Widget_PushButton(id, pos, size)
{
    mTexture = texture;
    mReactOnDown = reactOnDown;
    if (mTexture)
        mTextureRect = usedTextureRect(*mTexture);
}

Widget_PushButton::Widget_PushButton(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> texture, bool reactOnDown,
                                     std::string text, const std::string& fontName)
    : Widget(id, WT_PUSH_BUTTON, pos, size, WO_PORTRAIT_UP, 1)
{
    mTexture = texture;
    mReactOnDown = reactOnDown;
    mText = text;
    Widget::setFont(fontName);
    // Has to come before _resizeFont, which reads the mEdgePadding set here. Texture, text, font
    // and mReactOnDown are left alone by init, so they may be set earlier.
    init();
    if (mFont)
        _resizeFont();
    if (mTexture)
        mTextureRect = usedTextureRect(*mTexture);
}

Widget_PushButton::Widget_PushButton(const Widget_PushButton& other)
    : Widget(other)
{
    *this = other;
}

// Members are copied one by one because the destructor deletes mLabelGroup: a plain copy of the
// pointer would have two buttons delete one group. A new member has to be added here by hand.
Widget_PushButton& Widget_PushButton::operator=(const Widget_PushButton& other)
{
    if (this == &other)
        return *this;
    Widget::operator=(other);
    mFingerId = other.mFingerId;
    mTexture = other.mTexture;
    mHilightTexture = other.mHilightTexture;
    mTextureRect = other.mTextureRect;
    mHilightTextureRect = other.mHilightTextureRect;
    mTile = other.mTile;
    mTileAnimation = other.mTileAnimation;
    mReactOnDown = other.mReactOnDown;
    mPendingPress = other.mPendingPress;
    mPendingRelease = other.mPendingRelease;
    mHighlighted = other.mHighlighted;
    mAcceptEnteredFingers = other.mAcceptEnteredFingers;
    mColor = other.mColor;
    mTextOffset = other.mTextOffset;
    mTextHilightOffset = other.mTextHilightOffset;
    mEdgePadding = other.mEdgePadding;
    mTextScale = other.mTextScale;
    mText = other.mText;
    mTextColor = other.mTextColor;
    mTextHilightColor = other.mTextHilightColor;
    mDisabledColor = other.mDisabledColor;
    mDisabledTextColor = other.mDisabledTextColor;
    mHilightColor = other.mHilightColor;
    // The attached labels and their group stay with the button they were attached to.
    return *this;
}

Widget_PushButton::~Widget_PushButton()
{
    delete mLabelGroup;
}

void Widget_PushButton::init()
{
    mFingerId = -1;
    mPendingPress = mPendingRelease = mHighlighted = mAcceptEnteredFingers = false;
    mTextHilightColor = mDisabledColor = mDisabledTextColor = mHilightColor = Color(0.5f, 0.5f, 0.5f, 1.0f);
    mTextColor = Color::Black;
    mEdgePadding = Vector2(20.0f, 5.0f);
    mTextOffset = mTextHilightOffset = Vector2::Zero;
    mTile = Vector2(1.0f, 1.0f);
    mTileAnimation = Vector2::Zero;
    mColor = Color::White;
}

// Only ever shrinks the text, since the scale starts at 1. mEdgePadding counts for both sides
// together: a 120 by 40 button with padding 20 by 5 and text of 200 by 30 gets the smallest of 1,
// 100 / 200 and 35 / 30, which is 0.5. A zero extent is skipped to avoid dividing by it.
void Widget_PushButton::_resizeFont()
{
    if (!mFont)
        return;
    const Vector2 textSize = mFont->measureString(mText, 1.0f);
    mTextScale = 1.0f;
    const Vector2 size = getSize();
    if (textSize.x > 0.0f)
        mTextScale = std::min(mTextScale, (size.x - mEdgePadding.x) / textSize.x);
    if (textSize.y > 0.0f)
        mTextScale = std::min(mTextScale, (size.y - mEdgePadding.y) / textSize.y);
}

// Starts again from the texture's used area, so tiling does not pile up over repeated calls. This
// also drops a flip and any scroll from mTileAnimation, so setTextureFlipped has to follow
// setTexture and setHilightTexture.
void Widget_PushButton::_applyTile()
{
    if (mTexture)
    {
        mTextureRect = usedTextureRect(*mTexture);
        mTextureRect.size *= mTile;
    }
    if (mHilightTexture)
    {
        mHilightTextureRect = usedTextureRect(*mHilightTexture);
        mHilightTextureRect.size *= mTile;
    }
}

void Widget_PushButton::setTexture(SharedPtr<Texture> texture)
{
    mTexture = texture;
    _applyTile();
}

void Widget_PushButton::setHilightTexture(SharedPtr<Texture> texture)
{
    mHilightTexture = texture;
    _applyTile();
}

void Widget_PushButton::setTextureFlipped(bool flipX, bool flipY)
{
    if (flipX)
    {
        // Starts at the far edge and runs backwards: position 0 with size 1 becomes 1 with -1. A
        // second call with the same flag undoes it.
        mTextureRect.position.x += mTextureRect.size.x;
        mTextureRect.size.x = -mTextureRect.size.x;
    }
    if (flipY)
    {
        mTextureRect.position.y += mTextureRect.size.y;
        mTextureRect.size.y = -mTextureRect.size.y;
    }
}

void Widget_PushButton::setText(const std::string& text)
{
    mText = text;
    _resizeFont();
}

void Widget_PushButton::addLabel(Widget_Label* label)
{
    if (!label)
        return;
    // The group is made on first use, at the button's position; the position methods then move it
    // along with the button.
    if (!mLabelGroup)
        mLabelGroup = new Widget_Group(-1, getWorldPosition2D(), Vector2(1.0f, 1.0f));
    mLabels.push_back(label);
    mLabelGroup->addWidget(label);
}

void Widget_PushButton::setLocalPosition2D(const Vector2& position)
{
    if (mLabelGroup)
        mLabelGroup->setLocalPosition2D(position);
    Widget::setLocalPosition2D(position);
}

void Widget_PushButton::applyPositionOffset2D(const Vector2& offset)
{
    if (mLabelGroup)
        mLabelGroup->applyPositionOffset2D(offset);
    Widget::applyPositionOffset2D(offset);
}

void Widget_PushButton::setLocalScale2D(const Vector2& scale)
{
    // The new scale has to be in place first, because _resizeFont fits the text to getSize.
    Widget::setLocalScale2D(scale);
    _resizeFont();
}

void Widget_PushButton::reset()
{
    mFingerId = -1;
    mPendingPress = mPendingRelease = mHighlighted = false;
}

void Widget_PushButton::reloadFont()
{
    Widget::reloadFont();
    _resizeFont();
}

bool Widget_PushButton::update(float dt, WidgetActionRet& ret)
{
    // A press goes out before a release, so a quick touch that queued both is reported in order
    // over two calls. A call that reports an event returns at once, leaving labels and tile
    // scrolling for a call without one.
    if (mPendingPress)
    {
        mPendingPress = false;
        ret.valBool = true;
        return true;
    }
    if (mPendingRelease)
    {
        mPendingRelease = false;
        ret.valBool = false;
        return true;
    }
    if (mLabelGroup)
    {
        WidgetActionRet ignored;
        mLabelGroup->update(dt, ignored);
    }
    if (mTileAnimation != Vector2::Zero)
    {
        mTextureRect.position += mTileAnimation;
        mHilightTextureRect.position += mTileAnimation;
    }
    return false;
}

bool Widget_PushButton::acceptNewFingerDown(int fingerId, FingerInfo* info)
{
    (void)info;
    mHighlighted = true;
    if (mEnabled || mFingerId != -1)
        return _takeFinger(fingerId);
    // A disabled button with no finger still takes this one but queues nothing; releaseFingerUp
    // checks mEnabled before it makes a press.
    mFingerId = fingerId;
    return true;
}

bool Widget_PushButton::acceptNewFingerEntered(int fingerId, FingerInfo* info)
{
    (void)info;
    if (!mAcceptEnteredFingers)
        return false;
    mHighlighted = true;
    return _takeFinger(fingerId);
}

bool Widget_PushButton::_takeFinger(int fingerId)
{
    if (mReactOnDown)
    {
        mPendingPress = true;
        // The finger is not held, so its lift later reaches the mReactOnDown branch of
        // releaseFingerUp, which queues the release.
        mFingerId = -1;
        return true;
    }
    if (mFingerId != -1)
        return false;
    mFingerId = fingerId;
    return true;
}

bool Widget_PushButton::releaseFingerMoved(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    return false;
}

bool Widget_PushButton::releaseFingerStayed(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    return false;
}

void Widget_PushButton::releaseFingerUp(int fingerId, FingerInfo* info)
{
    (void)info;
    if (mFingerId == fingerId)
    {
        if (!mReactOnDown && mEnabled)
            mPendingPress = true;
        mFingerId = -1;
    }
    else if (mReactOnDown)
    {
        if (mEnabled)
            mPendingRelease = true;
        mFingerId = -1;
    }
    mHighlighted = false;
}

// Sliding off drops a held finger without a press; with mReactOnDown it counts as the release.
bool Widget_PushButton::releaseFingerLeft(int fingerId, FingerInfo* info)
{
    (void)info;
    if (mFingerId == fingerId)
        mFingerId = -1;
    else if (mReactOnDown && mEnabled)
        mPendingRelease = true;
    mHighlighted = false;
    return true;
}

void Widget_PushButton::notifyFingerLost(int fingerId, FingerInfo* info)
{
    (void)info;
    if (mFingerId == fingerId)
        mFingerId = -1;
    mHighlighted = false;
}

Vector2 Widget_PushButton::_currentTextOffset() const
{
    return mHighlighted ? mTextHilightOffset : mTextOffset;
}

Color Widget_PushButton::_currentTextColor() const
{
    // Tested first, so the disabled colour wins over the highlight.
    if (!mEnabled)
        return mDisabledTextColor;
    return mHighlighted ? mTextHilightColor : mTextColor;
}

void Widget_PushButton::draw(SpriteBatch* batch)
{
    // Without a texture nothing is drawn, text included, and the labels get no new state.
    if (!mTexture)
        return;
    const float angle = _getAngle();
    const Vector2 position = getWorldPosition2D() + mDrawOffset;
    const Vector2 size = getSize();
    const bool useHilight = mHilightTexture && mHighlighted;
    const SharedPtr<Texture>& texture = useHilight ? mHilightTexture : mTexture;
    const Rect& rect = useHilight ? mHilightTextureRect : mTextureRect;
    Color tint = mColor;
    if (!mEnabled)
        tint = mDisabledColor;
    else if (mHighlighted)
        tint = mHilightColor;
    batch->drawQuad(mLayer, texture, position, angle, size, rect, _faded(tint), VCBM_MODULATE);

    const Vector2 textOffset = _currentTextOffset();
    const Color textColour = _currentTextColor();
    if (mFont && !mText.empty())
    {
        const Vector2 textSize = mFont->measureString(mText, 1.0f);
        // The size was measured at scale 1, as in _resizeFont, so it is scaled before halving: 200
        // by 30 at 0.5 starts 50 left of the centre and 7.5 above it.
        const Vector2 topLeft = position + textOffset - textSize * mTextScale / 2.0f;
        batch->drawString(mLayer + 1, mFont, mText, topLeft, angle, mTextScale, _faded(textColour),
                          SpriteBatch::JUSTIFICATION_LEFT);
    }
    for (Widget_Label* label : mLabels)
    {
        // Labels take over the button's offset and colour, so they follow its highlighted and
        // disabled states.
        label->mDrawOffset = textOffset;
        label->mTextColor = textColour;
    }
}

} // namespace Orvel
