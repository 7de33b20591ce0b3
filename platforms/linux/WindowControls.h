// What the host does with a desktop window's events beyond touches and the back key: a size change
// refits the game's view (WindowView) and the touches to the new size; F11 and Alt+Enter toggle
// fullscreen; Space and P pause a level, R restarts it, Enter presses a dialogue's button.
#pragma once

#include "HostApp.h"

union SDL_Event;

namespace Dadez
{

class DesktopWindow;
class TouchMapper;
class WindowView;

// `window` is null for a view without a window (headless): sizes then count as pixels, and
// fullscreen cannot be toggled.
void handleWindowControlEvent(const SDL_Event& event, WindowView& view, TouchMapper& touches, HostApp& app,
                              DesktopWindow* window);

} // namespace Dadez
