// Turns mouse and finger reports of the window system into touches in 0..1 of the view.
//
// The mouse acts as one finger while its left button is held. Fingers arrive already normalised to
// the window. Positions outside the view (a drag that leaves the window) are clamped to its edge.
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

    std::optional<TouchEvent> mouseDown(float windowX, float windowY);
    std::optional<TouchEvent> mouseMoved(float windowX, float windowY);
    std::optional<TouchEvent> mouseUp(float windowX, float windowY);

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
    std::set<ActiveTouch> mActive;
};

} // namespace Dadez
