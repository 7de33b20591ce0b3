/*
 * Reports on each update which side of the widget's centre the leading finger is on and how far
 * two fingers have pinched. Up to two fingers are taken, by touch down or by sliding in, and a
 * third is refused. The state is read straight from the finger records in update, so the moved and
 * stayed calls have nothing to do but keep the finger.
 */
#include "Widgets/Widget_ClassicControls.h"

#include "Widgets/FingerPinch.h"

namespace Orvel
{

Widget_ClassicControls::Widget_ClassicControls(int id, const Vector2& pos, const Vector2& size)
    : Widget(id, WT_CLASSIC_CONTROLS, pos, size, WO_PORTRAIT_UP, 1)
{
    mAllowCustomize = false;
}

// Gives 0 without a finger, otherwise 1 or -1. Portrait compares x and landscape y, and the DOWN
// orientations flip the sign: a finger 20 to the right gives 1 in WO_PORTRAIT_UP and -1 in
// WO_PORTRAIT_DOWN.
int Widget_ClassicControls::getSide() const
{
    if (!mFinger1)
        return 0;
    const Vector2 d = mFinger1->curPos - getWorldPosition2D();
    if (mOrientation == WO_LANDSCAPE_DOWN || mOrientation == WO_LANDSCAPE_UP)
    {
        const int side = d.y > 0.0f ? 1 : -1;
        return mOrientation == WO_LANDSCAPE_DOWN ? -side : side;
    }
    const int side = d.x > 0.0f ? 1 : -1;
    return mOrientation == WO_PORTRAIT_DOWN ? -side : side;
}

void Widget_ClassicControls::reset()
{
    mFinger1 = nullptr;
    mFinger2 = nullptr;
}

bool Widget_ClassicControls::_take(FingerInfo* info)
{
    if (!mFinger1)
        mFinger1 = info;
    else if (!mFinger2)
        mFinger2 = info;
    else
        return false;
    return true;
}

bool Widget_ClassicControls::_end(FingerInfo* info)
{
    if (!info)
        return false;
    if (info == mFinger1)
    {
        // The second finger moves up, so getSide still has a finger to read while one is down.
        mFinger1 = mFinger2;
        mFinger2 = nullptr;
        return true;
    }
    if (info == mFinger2)
    {
        mFinger2 = nullptr;
        return true;
    }
    return false;
}

bool Widget_ClassicControls::acceptNewFingerDown(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    return _take(info);
}

bool Widget_ClassicControls::acceptNewFingerEntered(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    return _take(info);
}

bool Widget_ClassicControls::releaseFingerMoved(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    return false;
}

bool Widget_ClassicControls::releaseFingerStayed(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    return false;
}

void Widget_ClassicControls::releaseFingerUp(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    _end(info);
}

bool Widget_ClassicControls::releaseFingerLeft(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    _end(info);
    return true;
}

void Widget_ClassicControls::notifyFingerLost(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    _end(info);
}

bool Widget_ClassicControls::update(float dt, WidgetActionRet& ret)
{
    (void)dt;
    ret.valFloat1 = static_cast<float>(getSide());
    ret.valFloat2 = (mFinger1 && mFinger2) ? pinchChange(*mFinger1, *mFinger2) : 0.0f;
    return true;
}

} // namespace Orvel
