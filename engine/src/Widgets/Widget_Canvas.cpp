/*
 * Turns up to two fingers into canvas events: down, drag, tap, release or pinch. The finger calls
 * store an event in mPendingEvent, and update hands it on through ret and clears it. There is a
 * single slot, so a later event in the same frame replaces an earlier one, and a pinch is reported
 * only when nothing is pending.
 */
#include "Widgets/Widget_Canvas.h"

#include "Widgets/FingerPinch.h"

namespace Orvel
{

Widget_Canvas::Widget_Canvas(int id, const Vector2& pos, const Vector2& size)
    : Widget(id, WT_CANVAS, pos, size, WO_PORTRAIT_UP, 1)
{
}

void Widget_Canvas::reset()
{
    // Only forgets the pointers; the FingerInfo records belong to the manager.
    mFinger1 = nullptr;
    mFinger2 = nullptr;
    mPendingEvent = CE_NONE;
}

bool Widget_Canvas::_takeFinger(int fingerId, FingerInfo* info)
{
    if (!mFinger1)
    {
        mFinger1 = info;
        mFingerId1 = fingerId;
        return true;
    }
    if (!mFinger2)
    {
        mFinger2 = info;
        mFingerId2 = fingerId;
        return true;
    }
    return false;
}

bool Widget_Canvas::acceptNewFingerDown(int fingerId, FingerInfo* info)
{
    if (!_takeFinger(fingerId, info))
        return false;
    mHoldTime = 0.0f;
    mTouchPosition = info->curPos;
    mPendingEvent = CE_DOWN;
    return true;
}

bool Widget_Canvas::acceptNewFingerEntered(int fingerId, FingerInfo* info)
{
    if (!mAcceptsEntered || !_takeFinger(fingerId, info))
        return false;
    mHoldTime = -1.0f;
    return true;
}

void Widget_Canvas::_dragStep(FingerInfo* info)
{
    // Only a lone finger drags; with two down, update reports a pinch instead.
    if (info == mFinger1 && !mFinger2)
        mPendingEvent = CE_DRAG;
}

bool Widget_Canvas::releaseFingerMoved(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    _dragStep(info);
    return false;
}

bool Widget_Canvas::releaseFingerStayed(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    _dragStep(info);
    return false;
}

void Widget_Canvas::_promoteSecondFinger()
{
    mFinger1 = mFinger2;
    mFingerId1 = mFingerId2;
    mFinger2 = nullptr;
    mFingerId2 = 0;
}

// Returns true only for a finger the canvas holds. To count as a tap, the first finger must end
// less than mTapThreshold from mTouchPosition: an offset of (3, 4) is a distance of 5 and passes a
// threshold of 10. Without a tap, a remaining second finger takes over silently, and CE_RELEASE is
// sent only when none is left.
bool Widget_Canvas::_endFinger(FingerInfo* info)
{
    if (!info)
        return false;
    if (info == mFinger1)
    {
        const bool tap = mHoldTime < mTapDuration && (info->curPos - mTouchPosition).length() < mTapThreshold;
        if (tap)
        {
            mPendingEvent = CE_TAP;
            mTouchPosition = info->curPos;
            _promoteSecondFinger();
        }
        else if (mFinger2)
        {
            mPendingEvent = CE_NONE;
            _promoteSecondFinger();
        }
        else
        {
            mPendingEvent = CE_RELEASE;
            mTouchPosition = info->curPos;
            mFinger1 = nullptr;
        }
        return true;
    }
    if (info == mFinger2)
    {
        mFinger2 = nullptr;
        return true;
    }
    return false;
}

void Widget_Canvas::releaseFingerUp(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    _endFinger(info);
}

bool Widget_Canvas::releaseFingerLeft(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    return _endFinger(info);
}

void Widget_Canvas::notifyFingerLost(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    _endFinger(info);
}

bool Widget_Canvas::update(float dt, WidgetActionRet& ret)
{
    (void)dt;
    // The range test relies on the enum order: pending events must lie between CE_DOWN and
    // CE_RELEASE.
    if (mPendingEvent >= CE_DOWN && mPendingEvent <= CE_RELEASE)
    {
        if (mPendingEvent == CE_DRAG && mFinger1)
        {
            // A drag carries the movement since the last frame, while the other pending events put
            // a position in the same two fields.
            const Vector2 moved = mFinger1->curPos - mFinger1->lastPos;
            ret.valFloat1 = moved.x;
            ret.valFloat2 = moved.y;
        }
        else
        {
            ret.valFloat1 = mTouchPosition.x;
            ret.valFloat2 = mTouchPosition.y;
        }
        ret.valInt1 = mPendingEvent;
        ret.valInt2 = mFingerId1;
        mPendingEvent = CE_NONE;
        return true;
    }
    if (mFinger1 && mFinger2)
    {
        ret.valFloat1 = pinchChange(*mFinger1, *mFinger2);
        ret.valInt1 = CE_PINCH;
        ret.valInt2 = mFingerId1;
        return true;
    }
    mPendingEvent = CE_NONE;
    return false;
}

void Widget_Canvas::setProperties(const PropertyList& properties)
{
    Widget::setProperties(properties);
    if (const Property* value = properties.getValueForKey("TapDuration"))
        mTapDuration = value->asFloat();
    if (const Property* value = properties.getValueForKey("TapThreshold"))
        mTapThreshold = value->asFloat();
    // Only 1 turns this on. A missing key keeps the present setting.
    if (const Property* value = properties.getValueForKey("AcceptsEntered"))
        mAcceptsEntered = value->asInt() == 1;
}

} // namespace Orvel
