/*
 * Shows icons in a vertically scrolling grid, cuts them off at the top and bottom edges and
 * reports taps. A finger going down picks an icon, a move cancels that pick and scrolls, and
 * lifting the finger marks a tap that the next update hands out. While no finger is held, update
 * also lets the list glide on and pulls it back within its limits. Local y grows downwards, and
 * the scroll offset runs from 0 at the top to the negative mMinScroll at the bottom, which must be
 * recomputed whenever sizes or icons change.
 */
#include "Widgets/Widget_IconList.h"

#include <cmath>
#include <utility>

#include "Containers/PropertyList.h"
#include "Widgets/Widget_Label.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "WidgetFrameMath.h"

namespace Orvel
{

using namespace WidgetFrame;

namespace
{

constexpr float kScrollBarWidth = 12.0f;
const Color kShade(0.0f, 0.0f, 0.0f, 0.6f);

} // namespace

Widget_IconList::Widget_IconList(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_ICON_LIST, pos, size, WO_PORTRAIT_UP, 1)
{
}

Widget_IconList::~Widget_IconList() = default;

void Widget_IconList::_applySizes(Vector2 iconSize, int iconsPerRow, int height, int edgePadding, int iconPadding)
{
    // A grid needs at least one column; fewer would divide by zero in the layout.
    if (iconsPerRow < 1)
        iconsPerRow = 1;
    const float perRow = static_cast<float>(iconsPerRow);
    // The width follows from the columns: four icons 50 wide with edge padding 10 and icon padding
    // 5 give 200 + 20 + 15 = 235. The height is taken as given, and rows that do not fit are
    // reached by scrolling.
    setBaseSize(Vector2(perRow * iconSize.x + 2.0f * static_cast<float>(edgePadding)
                            + (perRow - 1.0f) * static_cast<float>(iconPadding),
                        static_cast<float>(height)));
    mIconSize = iconSize;
    mIconsPerRow = iconsPerRow;
    mEdgePadding = edgePadding;
    mIconPadding = iconPadding;
    // Comes last because the limit depends on the height, row length and paddings set above.
    _updateMinScroll();
}

void Widget_IconList::setIconListSizes(Vector2 iconSize, int iconsPerRow, int height, int edgePadding, int iconPadding)
{
    _applySizes(iconSize, iconsPerRow, height, edgePadding, iconPadding);
}

void Widget_IconList::setProperties(const PropertyList& properties)
{
    Widget::setProperties(properties);
    // Starting from the present values lets a property list change one size and leave the rest
    // alone.
    Vector2 iconSize = mIconSize;
    int perRow = mIconsPerRow;
    int edgePadding = mEdgePadding;
    int iconPadding = mIconPadding;
    if (const Property* value = properties.getValueForKey("IconSize"))
        iconSize = value->asVector2();
    if (const Property* value = properties.getValueForKey("IconsPerRow"))
        perRow = value->asInt();
    if (const Property* value = properties.getValueForKey("EdgePadding"))
        edgePadding = value->asInt();
    if (const Property* value = properties.getValueForKey("IconPadding"))
        iconPadding = value->asInt();
    _applySizes(iconSize, perRow, truncOr(getSize().y, 0), edgePadding, iconPadding);
}

void Widget_IconList::_updateMinScroll()
{
    // A row count below one would divide by zero: such a list lays out one icon per row.
    const int perRow = mIconsPerRow > 0 ? mIconsPerRow : 1;
    // Rounds up to whole rows: 9 icons in 4 columns give 2.25 + 0.999, cut to 3, while 8 icons
    // give 2.999, cut to 2.
    const float rows = std::trunc(static_cast<float>(mIcons.size()) / static_cast<float>(perRow) + 0.999f);
    const float content = (static_cast<float>(mIconPadding) + mIconSize.y) * rows;
    const float visible = getSize().y - 2.0f * static_cast<float>(mEdgePadding);
    // Content 300 high in a visible height of 200 gives -100; content that fits gives 0, so there
    // is nothing to scroll.
    mMinScroll = content > visible ? visible - content : 0.0f;
}

void Widget_IconList::addIcon(SharedPtr<Texture> texture, int id)
{
    mIcons.push_back(Icon{std::move(texture), std::string(), id});
    _updateMinScroll();
}

void Widget_IconList::addIcon(std::string textureName, int id)
{
    // Only the name is stored; the texture is fetched when the icon is first drawn in view.
    mIcons.push_back(Icon{SharedPtr<Texture>(), std::move(textureName), id});
    _updateMinScroll();
}

int Widget_IconList::_iconFromPos(Vector2 point) const
{
    const Vector2 size = getSize();
    // Moves the origin to the top left corner of the first icon, scrolling included, so that cells
    // can be found by division.
    const Vector2 q = point
        - Vector2(-size.x / 2.0f + static_cast<float>(mEdgePadding),
                  -size.y / 2.0f + static_cast<float>(mEdgePadding) + mScrollOffset);
    // Dividing by icon size plus gap makes a touch in a gap count for the icon before it. With
    // icons of 50, gaps of 10 and four per row, (130, 70) is column 2, row 1, hence index 6.
    const int column = truncOr(safeDivide(q.x, static_cast<float>(mIconPadding) + mIconSize.x, -1.0f), -1);
    const int row = truncOr(safeDivide(q.y, mIconSize.y + static_cast<float>(mIconPadding), -1.0f), -1);
    const int perRow = mIconsPerRow > 0 ? mIconsPerRow : 1;
    // Widened so that no sum of truncated coordinates can overflow.
    const long long index = static_cast<long long>(column) + static_cast<long long>(perRow) * row;
    if (index < 0 || index >= static_cast<long long>(mIcons.size()))
        return -1;
    return static_cast<int>(index);
}

Vector2 Widget_IconList::_iconCentre(int index) const
{
    // The layout must mirror _iconFromPos, with the same cell size, row length and scroll offset,
    // or touches would pick a different icon from the one drawn there.
    const int perRow = mIconsPerRow > 0 ? mIconsPerRow : 1;
    const Vector2 size = getSize();
    const float column = static_cast<float>(index % perRow);
    const float row = static_cast<float>(index / perRow);
    return Vector2(-size.x / 2.0f + static_cast<float>(mEdgePadding) + mIconSize.x / 2.0f
                       + column * (mIconSize.x + static_cast<float>(mIconPadding)),
                   -size.y / 2.0f + static_cast<float>(mEdgePadding) + mIconSize.y / 2.0f
                       + row * (mIconSize.y + static_cast<float>(mIconPadding)) + mScrollOffset);
}

void Widget_IconList::draw(SpriteBatch* batch)
{
    const float angle = _getAngle();
    const Vector2 origin = getWorldPosition2D() + mDrawOffset;
    const Vector2 size = getSize();
    const float padding = static_cast<float>(mEdgePadding);
    if (const SharedPtr<Texture> background = _getTexture(0))
    {
        // Box from the widget box's minimum - padding to its maximum + (padding + 14, padding).
        const Vector2 boxSize(size.x + 2.0f * padding + 14.0f, size.y + 2.0f * padding);
        // The shift of 7 is half of the extra 14, so the added width appears on the right only and
        // the left edge stays one padding outside the box.
        batch->drawQuad(mLayer, background, origin + rotated(Vector2(7.0f, 0.0f), angle), angle, boxSize,
                        usedTextureRect(*background), Color::White);
    }
    else
        batch->drawQuadColored(mLayer, origin, angle, size, kShade);
    for (size_t i = 0; i < mIcons.size(); ++i)
        _drawIcon(batch, i, origin, angle);
    _drawScrollBar(batch, origin, angle);
}

void Widget_IconList::_drawIcon(SpriteBatch* batch, size_t index, const Vector2& origin, float angle)
{
    const Vector2 size = getSize();
    const float padding = static_cast<float>(mEdgePadding);
    const float innerTop = -size.y / 2.0f + padding;
    const float innerBottom = size.y / 2.0f - padding;
    const float innerLeft = -size.x / 2.0f + padding;
    const float innerRight = size.x / 2.0f - padding;
    const Vector2 centre = _iconCentre(static_cast<int>(index));
    float top = centre.y - mIconSize.y / 2.0f;
    float bottom = centre.y + mIconSize.y / 2.0f;
    const float left = centre.x - mIconSize.x / 2.0f;
    const float right = centre.x + mIconSize.x / 2.0f;
    // Leaving early keeps icons out of view from loading their textures, and ruling out a zero
    // height protects the divisions below.
    if (bottom < innerTop || top > innerBottom || right < innerLeft || left > innerRight || mIconSize.y <= 0.0f)
        return;

    Icon& icon = mIcons[index];
    if (!icon.texture)
        icon.texture = TextureManager::getManager()->getTexture(icon.textureName, SharedPtr<Callback>(),
                                                                PP_TRY_PLATFORM_VARIANTS, false);
    Rect uv = usedTextureRect(*icon.texture);
    const float fullHeight = mIconSize.y;
    // Both cuts are measured against the uncut height, so an icon taller than the view can lose a
    // part at each end correctly.
    const float fullV = uv.size.y;
    if (top < innerTop)
    {
        // An icon 50 high that sticks out by 20 gives a cut of 0.4: the texture area starts 40
        // percent further down and keeps 60 percent of its height, so the picture is cropped and
        // not squashed.
        const float cut = (innerTop - top) / fullHeight;
        uv.position.y += cut * fullV;
        uv.size.y -= cut * fullV;
        top = innerTop;
    }
    if (bottom > innerBottom)
    {
        const float cut = (bottom - innerBottom) / fullHeight;
        uv.size.y -= cut * fullV;
        bottom = innerBottom;
    }
    const Vector2 cutSize(mIconSize.x, bottom - top);
    // The quad is placed by its centre, which has to be that of the remaining part, turned with
    // the widget.
    const Vector2 at = origin + rotated(Vector2(centre.x, (top + bottom) / 2.0f), angle);
    if (static_cast<int>(index) == mSelectedIcon)
    {
        // The highlight reaches one icon padding beyond each side. It lies one layer below the
        // icon, so only its border shows around an opaque one.
        const float grow = 2.0f * static_cast<float>(mIconPadding);
        const Vector2 highlightSize = cutSize + Vector2(grow, grow);
        const Color red(255, 0, 0, 255);
        if (const SharedPtr<Texture> highlight = _getTexture(2))
            batch->drawQuad(mLayer, highlight, at, angle, highlightSize, usedTextureRect(*highlight), red);
        else
            batch->drawQuadColored(mLayer, at, angle, highlightSize, red);
    }
    batch->drawQuad(mLayer + 1, icon.texture, at, angle, cutSize, uv, Color::White);
}

void Widget_IconList::_drawScrollBar(SpriteBatch* batch, const Vector2& origin, float angle)
{
    const Vector2 size = getSize();
    // The bar stands just outside the right edge of the box, centred half its width beyond it.
    const Vector2 barCentre = origin + rotated(Vector2(size.x / 2.0f + kScrollBarWidth / 2.0f, 0.0f), angle);
    if (!_hasTexture(0))
        batch->drawQuadColored(mLayer, barCentre, angle, Vector2(kScrollBarWidth, size.y), kShade);
    const float u = size.y - 2.0f * static_cast<float>(mEdgePadding);
    const float v = std::fabs(std::trunc(mMinScroll));
    if (u <= 0.0f)
        return;
    // The thumb takes the same share of the track as the view takes of the content: with u = 200
    // and v = 100 it is 200 * 200 / 300, about 133, leaving about 67 to travel.
    const float thumb = u * u / (u + v);
    const float travel = u - thumb;
    // A scroll ratio of 0 puts the thumb at the top end and 1 at the bottom end. The limit holds
    // it on the track while the list is pulled past its ends.
    const float y
        = limited((safeDivide(mScrollOffset, mMinScroll, 0.0f) - 0.5f) * travel, -travel / 2.0f, travel / 2.0f);
    const Vector2 at = barCentre + rotated(Vector2(0.0f, y), angle);
    const Vector2 thumbSize(kScrollBarWidth - 6.0f, std::trunc(thumb));
    if (const SharedPtr<Texture> texture = _getTexture(1))
        batch->drawQuad(mLayer, texture, at, angle, thumbSize, usedTextureRect(*texture), Color::White);
    else
        batch->drawQuadColored(mLayer, at, angle, thumbSize, Color::White);
}

void Widget_IconList::reset()
{
    Widget::reset();
    mFinger = nullptr;
}

bool Widget_IconList::update(float dt, WidgetActionRet& ret)
{
    if (mFinger)
    {
        // The speed of the latest drag is remembered so that the list glides on after release; a
        // zero time step keeps the previous value.
        if (dt > 0.0f)
            mVelocity = mLastDelta / dt;
    }
    else
    {
        mScrollOffset += mVelocity * dt;
        // Damping is applied once per update, whatever the time step.
        mVelocity *= mDamping;
        float d = 0.0f;
        if (mScrollOffset > 1.0f)
            d = 1.0f - mScrollOffset;
        else if (mScrollOffset < mMinScroll)
            d = mMinScroll - mScrollOffset;
        // Large overshoots are halved on each update and small ones closed at once. With a limit
        // of -100, an offset of -120 goes to -110, -105, -102.5 and then -100, leaving the glide
        // aside.
        if (std::fabs(std::trunc(d)) > 3.0f)
            d *= 0.5f;
        mScrollOffset += d;
    }
    if (!mTapped)
        return false;
    // Clearing the flag makes each tap reported once.
    mTapped = false;
    ret.valBool = true;
    // Without a valid icon, valInt1 is left as the caller passed it.
    if (mPressedIcon >= 0 && mPressedIcon < static_cast<int>(mIcons.size()))
        ret.valInt1 = mIcons[static_cast<size_t>(mPressedIcon)].id;
    mSelectedIcon = mPressedIcon;
    mPressedIcon = -1;
    return true;
}

void Widget_IconList::_updateFinger()
{
    if (!mFinger)
        return;
    const float b = baseAngle(mOrientation);
    // This is the widget's own downward direction on screen, so only movement along the list
    // scrolls it. At angle 0 it is (0, 1), and sideways movement counts for nothing.
    const Vector2 axis(-std::sin(b), std::cos(b));
    const Vector2 moved = mFinger->curPos - mFinger->lastPos;
    mLastDelta = axis.x * moved.x + axis.y * moved.y;
    const float n = mScrollOffset + mLastDelta;
    // Pulling further past an end moves the list at half speed: from 0, a drag of 10 gives 5.
    // Dragging back towards the content is not slowed.
    if ((n > 0.0f && n > mScrollOffset) || (n < mMinScroll && n < mScrollOffset))
        mScrollOffset += mLastDelta * 0.5f;
    else
        mScrollOffset = n;
}

bool Widget_IconList::acceptNewFingerDown(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    // One finger drives the list at a time; others are refused until it is let go.
    if (mFinger)
        return false;
    mFinger = info;
    // The touch is turned back by the widget's orientation, because the icon lookup works in
    // unrotated coordinates.
    const Vector2 local = rotated(info->curPos - getWorldPosition2D(), -baseAngle(mOrientation));
    mPressedIcon = _iconFromPos(local);
    _updateFinger();
    return true;
}

bool Widget_IconList::acceptNewFingerEntered(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    return false;
}

bool Widget_IconList::releaseFingerMoved(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    // Any move event turns the touch into a drag, so lifting the finger no longer counts as a tap.
    mPressedIcon = -1;
    _updateFinger();
    return false;
}

bool Widget_IconList::releaseFingerStayed(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    // A finger that has not moved sets the last delta to 0, so holding still before release stops
    // the glide.
    _updateFinger();
    return false;
}

void Widget_IconList::releaseFingerUp(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    // The tap is only marked here, since the result object is available in update.
    if (mPressedIcon != -1)
        mTapped = true;
    mFinger = nullptr;
}

bool Widget_IconList::releaseFingerLeft(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    // Leaving the widget frees it for another finger without marking a tap.
    mFinger = nullptr;
    return true;
}

void Widget_IconList::notifyFingerLost(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    mFinger = nullptr;
}

} // namespace Orvel
