// The host's event loop for a desktop window, run once before each frame: every queued SDL event goes
// to the app (touches, the back key, quitting) and to the window controls (size changes refit the
// view and the touches, F11 and Alt+Enter toggle fullscreen, game keys); the window's last size out of
// fullscreen is kept, so that the next run opens at it (WindowMemory).
#pragma once

#include "HostApp.h"
#include "WindowMemory.h"

namespace Dadez
{

class DesktopWindow;
class TouchMapper;
class WindowView;

class WindowPump
{
public:
    WindowPump(DesktopWindow& window, WindowView& view, TouchMapper& touches);

    // Delivers the queued events; false when the window asked to close.
    bool pump(HostApp& app);
    // The view fitted to the window as it is now, and the touches measured in it.
    void fitView();
    // What the next run should open at: the size out of fullscreen and the fullscreen state now.
    WindowMemory memory() const;
    // Takes the size out of fullscreen of an earlier window (the same window's before a rebuild).
    void keepWindowedSize(const WindowMemory& earlier);

private:
    void _noteWindowedSize(int width, int height);

    DesktopWindow& mWindow;
    WindowView& mView;
    TouchMapper& mTouches;
    int mWindowedWidth = 0;
    int mWindowedHeight = 0;
};

} // namespace Dadez
