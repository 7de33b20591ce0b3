/*
 * Keeps track of the fingers touching the widget and reports through update how many are held and
 * how many have ended but are not yet acknowledged. Down and accepted entered events go through
 * _take, moved and stayed events through _keep, and up, left and lost events through _end, which
 * moves the id from the held map to the lost list. The id waits there until lostFingerHandled
 * removes it, while its last position stays on record.
 */
#include "Widgets/Widget_FingerCatcher.h"

#include <algorithm>

namespace Orvel
{

Widget_FingerCatcher::Widget_FingerCatcher(int id, const Vector2& pos, const Vector2& size)
    : Widget(id, WT_FINGER_CATCHER, pos, size, WO_PORTRAIT_UP, 1)
{
}

Vector2 Widget_FingerCatcher::getLostFingerPosition(int fingerId) const
{
    // An unknown finger yields (0, 0), which looks the same as a finger that really ended there.
    const auto found = mLastPositions.find(fingerId);
    return found == mLastPositions.end() ? Vector2(0.0f, 0.0f) : found->second;
}

void Widget_FingerCatcher::lostFingerHandled(int fingerId)
{
    // Removes one entry per call, so an id that was lost twice needs two calls.
    const auto found = std::find(mLostFingers.begin(), mLostFingers.end(), fingerId);
    if (found != mLostFingers.end())
        mLostFingers.erase(found);
}

void Widget_FingerCatcher::reset()
{
    // Held fingers are dropped without joining the lost list; earlier losses and last positions
    // survive.
    mFingers.clear();
}

void Widget_FingerCatcher::_take(int fingerId, FingerInfo* info)
{
    // Taking a finger that is already held restarts its count at 0.
    mFingers[fingerId] = HeldFinger{0, info};
    mLastPositions[fingerId] = info->curPos;
}

void Widget_FingerCatcher::_keep(int fingerId, FingerInfo* info)
{
    mLastPositions[fingerId] = info->curPos;
    const auto found = mFingers.find(fingerId);
    if (found != mFingers.end())
        ++found->second.framesHeld;
}

void Widget_FingerCatcher::_end(int fingerId, FingerInfo* info)
{
    const auto found = mFingers.find(fingerId);
    // Only a held finger is queued as lost, so a second end event for the same finger adds
    // nothing.
    if (found != mFingers.end())
    {
        mFingers.erase(found);
        mLostFingers.push_back(fingerId);
    }
    if (info)
        mLastPositions[fingerId] = info->curPos;
}

bool Widget_FingerCatcher::acceptNewFingerDown(int fingerId, FingerInfo* info)
{
    _take(fingerId, info);
    return true;
}

bool Widget_FingerCatcher::acceptNewFingerEntered(int fingerId, FingerInfo* info)
{
    if (!mAcceptsEntered)
        return false;
    _take(fingerId, info);
    return true;
}

bool Widget_FingerCatcher::releaseFingerMoved(int fingerId, FingerInfo* info)
{
    _keep(fingerId, info);
    return false;
}

bool Widget_FingerCatcher::releaseFingerStayed(int fingerId, FingerInfo* info)
{
    _keep(fingerId, info);
    return false;
}

void Widget_FingerCatcher::releaseFingerUp(int fingerId, FingerInfo* info)
{
    _end(fingerId, info);
}

bool Widget_FingerCatcher::releaseFingerLeft(int fingerId, FingerInfo* info)
{
    _end(fingerId, info);
    return true;
}

void Widget_FingerCatcher::notifyFingerLost(int fingerId, FingerInfo* info)
{
    _end(fingerId, info);
}

bool Widget_FingerCatcher::update(float dt, WidgetActionRet& ret)
{
    (void)dt;
    ret.valInt1 = static_cast<int32_t>(mFingers.size());
    ret.valInt2 = static_cast<int32_t>(mLostFingers.size());
    return true;
}

void Widget_FingerCatcher::setProperties(const PropertyList& properties)
{
    Widget::setProperties(properties);
    if (const Property* value = properties.getValueForKey("AcceptsEntered"))
        mAcceptsEntered = value->asBool();
}

} // namespace Orvel
