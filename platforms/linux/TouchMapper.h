// Turns mouse and finger reports of the window system into touches in 0..1 of the view.
//
// The mouse acts as one finger while its left button is held. A second finger, for turning and
// pinching, comes from the right button (or Ctrl with the left): it goes down where the button was
// pressed and stays anchored there while the mouse moves the first finger; without the left button
// held, the first finger goes down at the mouse's first move away from the anchor. Fingers arrive
// already normalised to the window. Positions outside the view (a drag that leaves the window) are
// clamped to its edge.
#pragma once

#include "TouchEvent.h"

#include <optional>
#include <set>
#include <vector>

namespace Dadez
{

TouchAction touchActionForPhase(TouchPhase phase);

class TouchMapper
{
public:
    // The view's size in window coordinates (what mouse positions are measured in).
    void setViewSize(int width, int height);
    // Where the game's view lies inside a window of the given size (window coordinates, from the
    // top-left corner): with bars around a view that keeps its aspect, touches are measured in the
    // view, and a touch on a bar lands on the view's nearest edge.
    void setViewArea(int x, int y, int width, int height, int windowWidth, int windowHeight);

    // The left button: the first finger, or with Ctrl held the anchored second finger.
    std::vector<TouchEvent> leftButtonDown(float windowX, float windowY, bool ctrl);
    std::vector<TouchEvent> leftButtonUp(float windowX, float windowY);

    std::optional<TouchEvent> mouseDown(float windowX, float windowY);
    std::optional<TouchEvent> mouseMoved(float windowX, float windowY);
    std::optional<TouchEvent> mouseUp(float windowX, float windowY);

    // The anchored second finger: down where the second button was pressed, up when it is let go
    // (with the first finger too when that finger came from the second button alone).
    std::vector<TouchEvent> anchorDown(float windowX, float windowY);
    std::vector<TouchEvent> anchorUp();
    bool anchorIsDown() const { return mAnchorDown; }

    // A finger at (x, y) already in 0..1 of the window.
    std::optional<TouchEvent> finger(TouchPhase phase, std::int64_t id, float x, float y);

    // Ends every touch in progress (the window lost focus): one Up each, at its last position.
    std::vector<TouchEvent> cancelAll();

    bool mouseIsDown() const { return mMouseDown; }

private:
    struct ActiveTouch
    {
        std::int64_t id;
        float x;
        float y;
        bool operator<(const ActiveTouch& other) const { return id < other.id; }
    };

    float _normalised(float windowCoordinate, int viewSide) const;
    TouchEvent _track(TouchAction action, std::int64_t id, float x, float y);

    int mViewX = 0;
    int mViewY = 0;
    int mViewWidth = 1;
    int mViewHeight = 1;
    int mWindowWidth = 1;
    int mWindowHeight = 1;
    bool mMouseDown = false;
    bool mAnchorDown = false;
    bool mAnchorFromLeft = false;
    // The first finger waits for the mouse to leave the anchor (second button pressed alone).
    bool mFirstFingerPending = false;
    // The first finger went down for the anchor alone and goes up with it.
    bool mFirstFingerFromAnchor = false;
    float mAnchorX = 0.0f;
    float mAnchorY = 0.0f;
    std::set<ActiveTouch> mActive;
};

} // namespace Dadez
