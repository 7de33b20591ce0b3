#include "TouchMapper.h"

#include <algorithm>

namespace Dadez
{

namespace
{

float _clampUnit(float value)
{
    // NaN (never expected from the window system) lands on 0 rather than travelling on.
    if (!(value > 0.0f))
        return 0.0f;
    return std::min(value, 1.0f);
}

} // namespace

TouchAction touchActionForPhase(TouchPhase phase)
{
    switch (phase)
    {
    case TouchPhase::Began:
        return TouchAction::Down;
    case TouchPhase::Moved:
        return TouchAction::Moved;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
        break;
    }
    return TouchAction::Up;
}

void TouchMapper::setViewSize(int width, int height)
{
    mViewWidth = std::max(width, 1);
    mViewHeight = std::max(height, 1);
}

float TouchMapper::_normalised(float windowCoordinate, int viewSide) const
{
    return _clampUnit(windowCoordinate / static_cast<float>(viewSide));
}

TouchEvent TouchMapper::_track(TouchAction action, std::int64_t id, float x, float y)
{
    mActive.erase(ActiveTouch{id, 0, 0});
    if (action != TouchAction::Up)
        mActive.insert(ActiveTouch{id, x, y});
    return TouchEvent{action, id, x, y};
}

std::optional<TouchEvent> TouchMapper::mouseDown(float windowX, float windowY)
{
    if (mMouseDown)
        return std::nullopt;
    mMouseDown = true;
    return _track(TouchAction::Down, kTouchIdMouse, _normalised(windowX, mViewWidth),
                  _normalised(windowY, mViewHeight));
}

std::optional<TouchEvent> TouchMapper::mouseMoved(float windowX, float windowY)
{
    if (!mMouseDown)
        return std::nullopt;
    return _track(TouchAction::Moved, kTouchIdMouse, _normalised(windowX, mViewWidth),
                  _normalised(windowY, mViewHeight));
}

std::optional<TouchEvent> TouchMapper::mouseUp(float windowX, float windowY)
{
    if (!mMouseDown)
        return std::nullopt;
    mMouseDown = false;
    return _track(TouchAction::Up, kTouchIdMouse, _normalised(windowX, mViewWidth), _normalised(windowY, mViewHeight));
}

std::optional<TouchEvent> TouchMapper::finger(TouchPhase phase, std::int64_t id, float x, float y)
{
    const TouchAction action = touchActionForPhase(phase);
    const bool known = mActive.count(ActiveTouch{id, 0, 0}) > 0;
    // A finger the game never saw go down (it began before the window had focus) stays unseen.
    if (action != TouchAction::Down && !known)
        return std::nullopt;
    if (action == TouchAction::Down && known)
        return std::nullopt;
    return _track(action, id, _clampUnit(x), _clampUnit(y));
}

std::vector<TouchEvent> TouchMapper::cancelAll()
{
    std::vector<TouchEvent> ended;
    for (const ActiveTouch& touch : mActive)
        ended.push_back(TouchEvent{TouchAction::Up, touch.id, touch.x, touch.y});
    mActive.clear();
    mMouseDown = false;
    return ended;
}

} // namespace Dadez
