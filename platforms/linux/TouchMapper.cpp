/*
 * Turns mouse and finger input in window coordinates into touches in 0..1 of the view. Most events
 * pass through _normalised() and _track(), which keeps the touches now down, with their last
 * positions, in mActive. That record lets unmatched finger events be dropped and lets touches be
 * lifted where they last were. The anchor is a second finger that stays put: if the mouse is not
 * down when it is set, the first finger waits for the pointer to move away, and is lifted together
 * with the anchor.
 */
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
    // A value outside the enum also ends here, so it can lift a finger but not put one down.
    return TouchAction::Up;
}

void TouchMapper::setViewSize(int width, int height)
{
    setViewArea(0, 0, width, height, width, height);
}

void TouchMapper::setViewArea(int x, int y, int width, int height, int windowWidth, int windowHeight)
{
    mViewX = x;
    mViewY = y;
    // The view's sides are divisors in _normalised(), so a size of 0 is raised to 1.
    mViewWidth = std::max(width, 1);
    mViewHeight = std::max(height, 1);
    mWindowWidth = std::max(windowWidth, 1);
    mWindowHeight = std::max(windowHeight, 1);
}

// The caller has already taken off the view's origin. With a view 800 wide starting at 100, window
// x 500 gives 400 / 800 = 0.5, while x 50 gives a negative value and is clamped to 0.
float TouchMapper::_normalised(float windowCoordinate, int viewSide) const
{
    return _clampUnit(windowCoordinate / static_cast<float>(viewSide));
}

TouchEvent TouchMapper::_track(TouchAction action, std::int64_t id, float x, float y)
{
    // The old entry goes first because inserting into a set does not replace an equal element,
    // which would leave the old position in place. Entries are looked up by id, with zeros for the
    // position.
    mActive.erase(ActiveTouch{id, 0, 0});
    if (action != TouchAction::Up)
        mActive.insert(ActiveTouch{id, x, y});
    return TouchEvent{action, id, x, y};
}

std::vector<TouchEvent> TouchMapper::leftButtonDown(float windowX, float windowY, bool ctrl)
{
    // With a mouse finger or an anchor already down, Ctrl makes no difference and the press is an
    // ordinary one.
    if (ctrl && !mMouseDown && !mAnchorDown)
    {
        // Remembered so that the release lifts the anchor even if Ctrl was let go first.
        mAnchorFromLeft = true;
        return anchorDown(windowX, windowY);
    }
    std::vector<TouchEvent> events;
    if (const std::optional<TouchEvent> down = mouseDown(windowX, windowY))
        events.push_back(*down);
    return events;
}

std::vector<TouchEvent> TouchMapper::leftButtonUp(float windowX, float windowY)
{
    if (mAnchorFromLeft)
    {
        mAnchorFromLeft = false;
        return anchorUp();
    }
    std::vector<TouchEvent> events;
    if (const std::optional<TouchEvent> up = mouseUp(windowX, windowY))
        events.push_back(*up);
    return events;
}

std::optional<TouchEvent> TouchMapper::mouseDown(float windowX, float windowY)
{
    if (mMouseDown)
        return std::nullopt;
    mMouseDown = true;
    return _track(TouchAction::Down, kTouchIdMouse, _normalised(windowX - static_cast<float>(mViewX), mViewWidth),
                  _normalised(windowY - static_cast<float>(mViewY), mViewHeight));
}

std::optional<TouchEvent> TouchMapper::mouseMoved(float windowX, float windowY)
{
    if (mFirstFingerPending)
    {
        const float x = _normalised(windowX - static_cast<float>(mViewX), mViewWidth);
        const float y = _normalised(windowY - static_cast<float>(mViewY), mViewHeight);
        // Two fingers on one point give no direction to turn by: the first waits until it differs.
        if (x == mAnchorX && y == mAnchorY)
            return std::nullopt;
        mFirstFingerPending = false;
        // No button press began this finger, so anchorUp() has to lift it.
        mFirstFingerFromAnchor = true;
        mMouseDown = true;
        return _track(TouchAction::Down, kTouchIdMouse, x, y);
    }
    // Movement with no button held is not a touch.
    if (!mMouseDown)
        return std::nullopt;
    return _track(TouchAction::Moved, kTouchIdMouse, _normalised(windowX - static_cast<float>(mViewX), mViewWidth),
                  _normalised(windowY - static_cast<float>(mViewY), mViewHeight));
}

std::optional<TouchEvent> TouchMapper::mouseUp(float windowX, float windowY)
{
    if (!mMouseDown)
        return std::nullopt;
    mMouseDown = false;
    return _track(TouchAction::Up, kTouchIdMouse, _normalised(windowX - static_cast<float>(mViewX), mViewWidth),
                  _normalised(windowY - static_cast<float>(mViewY), mViewHeight));
}

std::optional<TouchEvent> TouchMapper::finger(TouchPhase phase, std::int64_t id, float x, float y)
{
    const TouchAction action = touchActionForPhase(phase);
    const bool known = mActive.count(ActiveTouch{id, 0, 0}) > 0;
    // A finger the game never saw go down (it began before the window had focus) stays unseen.
    if (action != TouchAction::Down && !known)
        return std::nullopt;
    // A repeated down for a finger already held is dropped, so the game does not get a second one.
    if (action == TouchAction::Down && known)
        return std::nullopt;
    // Fingers arrive in 0..1 of the window; the view may be a part of it.
    const float windowX = x * static_cast<float>(mWindowWidth);
    // In a window 1000 wide with a view 800 wide from 100, a finger at 0.3 is at window x 300,
    // which is (300 - 100) / 800 = 0.25 of the view.
    const float windowY = y * static_cast<float>(mWindowHeight);
    return _track(action, id, _normalised(windowX - static_cast<float>(mViewX), mViewWidth),
                  _normalised(windowY - static_cast<float>(mViewY), mViewHeight));
}

std::vector<TouchEvent> TouchMapper::anchorDown(float windowX, float windowY)
{
    if (mAnchorDown)
        return {};
    mAnchorDown = true;
    // Kept in view units, so mouseMoved() can compare exactly: the same point goes through the
    // same calculation.
    mAnchorX = _normalised(windowX - static_cast<float>(mViewX), mViewWidth);
    mAnchorY = _normalised(windowY - static_cast<float>(mViewY), mViewHeight);
    // A mouse finger already down serves as the first finger and goes on until its own release.
    mFirstFingerPending = !mMouseDown;
    return {_track(TouchAction::Down, kTouchIdMouseAnchor, mAnchorX, mAnchorY)};
}

std::vector<TouchEvent> TouchMapper::anchorUp()
{
    std::vector<TouchEvent> ended;
    if (!mAnchorDown)
        return ended;
    mAnchorDown = false;
    mFirstFingerPending = false;
    // The anchor never moves, so it is lifted where it was set.
    ended.push_back(_track(TouchAction::Up, kTouchIdMouseAnchor, mAnchorX, mAnchorY));
    if (mFirstFingerFromAnchor && mMouseDown)
    {
        // No pointer position is passed in, so the first finger is lifted at its last recorded
        // place.
        const auto first = mActive.find(ActiveTouch{kTouchIdMouse, 0, 0});
        const float x = first != mActive.end() ? first->x : mAnchorX;
        const float y = first != mActive.end() ? first->y : mAnchorY;
        ended.push_back(_track(TouchAction::Up, kTouchIdMouse, x, y));
        mMouseDown = false;
    }
    mFirstFingerFromAnchor = false;
    return ended;
}

std::vector<TouchEvent> TouchMapper::cancelAll()
{
    std::vector<TouchEvent> ended;
    // The events are built directly, since _track() would erase from the set this loop is walking.
    for (const ActiveTouch& touch : mActive)
        ended.push_back(TouchEvent{TouchAction::Up, touch.id, touch.x, touch.y});
    mActive.clear();
    // With the flags and the record cleared, a button or finger released later finds nothing down
    // and gives no second Up.
    mMouseDown = false;
    mAnchorDown = false;
    mAnchorFromLeft = false;
    mFirstFingerPending = false;
    mFirstFingerFromAnchor = false;
    return ended;
}

} // namespace Dadez
