/*
 * Lets a finger drag one group around inside a smaller frame, on one or both axes. mOffset is the
 * group's displacement from mHomePosition, and setGroup() derives its limits from the two sizes.
 * Finger callbacks change mOffset, and update() places the group, then measures the speed while a
 * finger is held or otherwise lets the group glide and spring back within the limits.
 * mDirectionMask is multiplied into drags and snaps, so a zero component holds that axis at 0.
 */
#include "Widgets/Widget_ScrollableGroup.h"

#include <bit>
#include <cmath>

#include "Widgets/Widget_Group.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"

namespace Orvel
{

namespace
{

// Springs an offset that lies beyond a limit back toward it: half the excess while its truncated
// size exceeds 3, then the rest.
float springBack(float offset, float minimum, float maximum)
{
    float d = 0.0f;
    if (offset > maximum)
        d = maximum - offset;
    else if (offset < minimum)
        d = minimum - offset;
    else
        return offset;
    // With a maximum of 100, an offset of 120 goes to 110, while 103 goes straight to 100.
    if (std::fabs(std::trunc(d)) > 3.0f)
        d *= 0.5f;
    return offset + d;
}

float limitedAxis(float value, float minimum, float maximum)
{
    return value > minimum ? (value < maximum ? value : maximum) : minimum;
}

} // namespace

Widget_ScrollableGroup::Widget_ScrollableGroup(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_SCROLLABLE_GROUP, pos, size, WO_PORTRAIT_UP, 1)
    , mHomePosition(pos)
    , mDragThreshold(ScreenCoord::sScreenSize.x * 0.026041668f)
{
}

Widget_ScrollableGroup::~Widget_ScrollableGroup()
{
    mGroup = nullptr;
}

float Widget_ScrollableGroup::approximateSquareRoot(float x)
{
    // Worked in 64 bits so that no sign bit can overflow the subtraction; every non-negative input
    // gives the same bits as the 32-bit form.
    const int64_t bits = std::bit_cast<int32_t>(x);
    // Halving the distance from the bit pattern of 1.0 roughly halves the exponent. An input of 4
    // gives exactly 2, but 2 gives 1.5 instead of about 1.414, which is close enough for a drag
    // threshold.
    const int64_t halved = ((bits - 0x3F800000) >> 1) + 0x3F800000;
    return std::bit_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(halved)));
}

void Widget_ScrollableGroup::setGroup(Widget_Group* group)
{
    mGroup = group;
    mGroupSize = group ? group->getSize() : Vector2(0.0f, 0.0f);
    // The offset is measured from a centred group, so each side gets half the excess: a group 500
    // wide in a frame of 300 may move 100 either way. A group that fits gets limits of 0. Sizes
    // are read only here, so a later change of size needs another call.
    const Vector2 excess = (mGroupSize - getSize()) * 0.5f;
    mMaxOffset = Vector2(excess.x > 0.0f ? excess.x : 0.0f, excess.y > 0.0f ? excess.y : 0.0f);
    mMinOffset = Vector2(-mMaxOffset.x, -mMaxOffset.y);
}

Vector2 Widget_ScrollableGroup::_limitedOffset(Vector2 offset) const
{
    return Vector2(limitedAxis(offset.x, mMinOffset.x, mMaxOffset.x),
                   limitedAxis(offset.y, mMinOffset.y, mMaxOffset.y));
}

Vector2 Widget_ScrollableGroup::_widgetPositionToOffset(int widgetId) const
{
    Widget* member = mGroup ? mGroup->getWidget(widgetId) : nullptr;
    if (!member)
        return mOffset;
    // A member 40 to the right of the group's position needs an offset of -40 to take that
    // position, as far as the limits allow.
    return _limitedOffset(mGroup->getWorldPosition2D() - member->getWorldPosition2D());
}

Vector2 Widget_ScrollableGroup::_relativePositionToOffset(Vector2 relative) const
{
    const Vector2 span = (mGroupSize - getSize()) * 0.5f;
    // The sign flips because showing the right side means moving the group left: with a span of
    // 100, a relative x of 0.5 gives -50.
    return _limitedOffset(Vector2(-relative.x * span.x, -relative.y * span.y));
}

void Widget_ScrollableGroup::snapTo(int widgetId)
{
    if (!mGroup || !mGroup->getWidget(widgetId))
    {
        Logger::printf("Orvel", Logger::LS_ERROR, "Widget_ScrollableGroup::snapTo: no member %d\n", widgetId);
        return;
    }
    mOffset = _widgetPositionToOffset(widgetId) * mDirectionMask;
}

void Widget_ScrollableGroup::snapTo(Vector2 relative)
{
    mOffset = _relativePositionToOffset(relative) * mDirectionMask;
}

void Widget_ScrollableGroup::draw(SpriteBatch* batch)
{
    (void)batch;
}

bool Widget_ScrollableGroup::update(float dt, WidgetActionRet& ret)
{
    (void)ret;
    if (!mGroup)
        return false;
    // The group is placed before this pass changes mOffset, so a glide step shows on the next
    // update.
    mGroup->setLocalPosition2D(mHomePosition + mOffset);
    if (mFinger)
    {
        if (dt > 0.0f)
            mVelocity = mLastDelta / dt;
        return false;
    }
    mVelocity = mVelocity * mDamping;
    mOffset += mVelocity * dt;
    mOffset
        = Vector2(springBack(mOffset.x, mMinOffset.x, mMaxOffset.x), springBack(mOffset.y, mMinOffset.y, mMaxOffset.y));
    return false;
}

// Beyond a limit the drag counts half, and a move that would overshoot by more than
// mOverscrollLimit is dropped whole. With a maximum and offset of 100 and an overscroll limit of
// 50, a delta of 20 gives 110, but 60 leaves 100.
float Widget_ScrollableGroup::_dragAxis(float offset, float delta, float minimum, float maximum) const
{
    const float n = offset + delta;
    const float limit = static_cast<float>(mOverscrollLimit);
    if (n > maximum)
        return n - maximum > limit ? offset : offset + delta * 0.5f;
    if (n < minimum)
        return minimum - n > limit ? offset : offset + delta * 0.5f;
    return n;
}

void Widget_ScrollableGroup::_updateFinger(bool first)
{
    if (first)
    {
        mVelocity = Vector2(0.0f, 0.0f);
        mLastDelta = Vector2(0.0f, 0.0f);
    }
    else if (mFinger)
        mLastDelta = mFinger->curPos - mFinger->lastPos;
    mLastDelta = mLastDelta * mDirectionMask;
    const Vector2 moved(_dragAxis(mOffset.x, mLastDelta.x, mMinOffset.x, mMaxOffset.x),
                        _dragAxis(mOffset.y, mLastDelta.y, mMinOffset.y, mMaxOffset.y));
    mOffset = moved * mDirectionMask;
}

bool Widget_ScrollableGroup::acceptNewFingerDown(int fingerId, FingerInfo* info)
{
    if (mEnabled && mFingerId == -1)
    {
        mFingerId = fingerId;
        mDownPosition = info->curPos;
        // Clears the velocity, so touching a gliding group stops it.
        _updateFinger(true);
    }
    return false;
}

bool Widget_ScrollableGroup::acceptNewFingerEntered(int fingerId, FingerInfo* info)
{
    if (!mEnabled)
        return false;
    const Vector2 d = info->curPos - mDownPosition;
    if (approximateSquareRoot(d.x * d.x + d.y * d.y) < mDragThreshold || mFinger)
        return false;
    mFinger = info;
    mFingerId = fingerId;
    // A first step has no delta, so the distance covered before the takeover is not applied and
    // the group does not jump.
    _updateFinger(true);
    return true;
}

bool Widget_ScrollableGroup::releaseFingerMoved(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    mFinger = info;
    _updateFinger(false);
    return false;
}

bool Widget_ScrollableGroup::releaseFingerStayed(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    mFinger = info;
    _updateFinger(false);
    return false;
}

// mVelocity is kept, and the next update() carries on from it as a glide.
void Widget_ScrollableGroup::_release()
{
    mFinger = nullptr;
    mFingerId = -1;
}

void Widget_ScrollableGroup::releaseFingerUp(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    _release();
}

bool Widget_ScrollableGroup::releaseFingerLeft(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    _release();
    return true;
}

void Widget_ScrollableGroup::notifyFingerLost(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    _release();
}

} // namespace Orvel
