/*
 * Empties the SDL queue, handing each event to the app first and to the window controls second,
 * and notes the window's size whenever it is not fullscreen. memory() falls back on that noted
 * size while the window is fullscreen, and keepWindowedSize fills it in from an earlier window.
 * fitView does the fitting from the window's present size, without waiting for an event.
 */
#include "WindowPump.h"

#include "DesktopWindow.h"
#include "TouchMapper.h"
#include "WindowControls.h"
#include "WindowEvents.h"
#include "WindowView.h"

#include <SDL.h>

namespace Dadez
{

WindowPump::WindowPump(DesktopWindow& window, WindowView& view, TouchMapper& touches)
    : mWindow(window)
    , mView(view)
    , mTouches(touches)
{
}

bool WindowPump::pump(HostApp& app)
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        // Events queued behind a quit are not delivered.
        if (!deliverWindowEvent(event, mTouches, app))
            return false;
        handleWindowControlEvent(event, mView, mTouches, app, &mWindow);
        // Going fullscreen changes the size too. Noting 1920 x 1080 here would lose the 480 x 720
        // to return to.
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED
            && !mWindow.isFullscreen())
            _noteWindowedSize(event.window.data1, event.window.data2);
    }
    return true;
}

void WindowPump::fitView()
{
    int width = 0;
    int height = 0;
    mWindow.windowSize(&width, &height);
    mView.resize(width, height, mWindow.drawableWidth(), mWindow.drawableHeight());
    if (!mWindow.isFullscreen())
        _noteWindowedSize(width, height);
    // Has to follow resize, as it measures the touches by the sizes set there.
    mView.applyTo(mTouches);
}

WindowMemory WindowPump::memory() const
{
    WindowMemory memory;
    memory.fullscreen = mWindow.isFullscreen();
    memory.width = mWindowedWidth;
    memory.height = mWindowedHeight;
    // Out of fullscreen the window's live size replaces the noted one.
    if (!memory.fullscreen)
        mWindow.windowSize(&memory.width, &memory.height);
    return memory;
}

void WindowPump::keepWindowedSize(const WindowMemory& earlier)
{
    // A size this window has already noted is newer than the earlier one and stays.
    if (earlier.hasSize() && mWindowedWidth <= 0)
        _noteWindowedSize(earlier.width, earlier.height);
}

void WindowPump::_noteWindowedSize(int width, int height)
{
    mWindowedWidth = width;
    mWindowedHeight = height;
}

} // namespace Dadez
