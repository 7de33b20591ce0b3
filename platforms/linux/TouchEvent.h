// A touch as the game sees it: what happened, which finger, and where in the view.
#pragma once

#include <cstdint>

namespace Dadez
{

enum class TouchAction
{
    Down,
    Moved,
    Up
};

// What the window system reports for a finger; ended and cancelled touches both reach the game
// as TouchAction::Up.
enum class TouchPhase
{
    Began,
    Moved,
    Ended,
    Cancelled
};

struct TouchEvent
{
    TouchAction action = TouchAction::Down;
    // Stays the same from down to up for one finger. The mouse is kTouchIdMouse.
    std::int64_t id = 0;
    // Position in 0..1 of the view, x to the right, y downwards from the top-left corner.
    float x = 0.0f;
    float y = 0.0f;
};

inline constexpr std::int64_t kTouchIdMouse = -1;
// The second finger that the right mouse button (or Ctrl with the left) anchors.
inline constexpr std::int64_t kTouchIdMouseAnchor = -2;

} // namespace Dadez
