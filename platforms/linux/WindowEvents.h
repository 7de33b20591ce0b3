// What the host does with each event of its SDL window.
#pragma once

#include "HostApp.h"
#include "TouchMapper.h"

union SDL_Event;

namespace Dadez
{

// Hands one window event to the app: the left mouse button and fingers become touches (touches
// SDL makes up from fingers are skipped, the fingers count), the right button (or Ctrl with the
// left) an anchored second finger, the wheel the zoom (HostApp::wheel), losing focus lifts every touch,
// Escape and the system back key become the back key. Returns false when the window asks to quit.
bool deliverWindowEvent(const SDL_Event& event, TouchMapper& touches, HostApp& app);

} // namespace Dadez
