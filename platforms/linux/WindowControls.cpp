/*
 * Routes window size changes to the view and the touch mapper, and key presses to fullscreen
 * switching or the game; other events are ignored.
 */
#include "WindowControls.h"

#include "DesktopWindow.h"
#include "TouchMapper.h"
#include "WindowView.h"

#include <SDL.h>

namespace Dadez
{

namespace
{

void _resized(int windowWidth, int windowHeight, WindowView& view, TouchMapper& touches, DesktopWindow* window)
{
    // Without a window the drawable is taken to be as large as the window.
    int drawableWidth = windowWidth;
    int drawableHeight = windowHeight;
    if (window != nullptr)
    {
        drawableWidth = window->drawableWidth();
        drawableHeight = window->drawableHeight();
    }
    // The view must have the new size before it passes its area on to the touches.
    view.resize(windowWidth, windowHeight, drawableWidth, drawableHeight);
    view.applyTo(touches);
}

void _keyDown(const SDL_KeyboardEvent& key, HostApp& app, DesktopWindow* window)
{
    // A held F11 would otherwise flip fullscreen over and over.
    if (key.repeat)
        return;
    const SDL_Keycode code = key.keysym.sym;
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    // Checked before the game keys, so Alt with Enter does not also confirm.
    if (code == SDLK_F11 || (alt && (code == SDLK_RETURN || code == SDLK_KP_ENTER)))
    {
        if (window != nullptr)
            window->setFullscreen(!window->isFullscreen());
        return;
    }
    // Shift is not among these, so Shift with R still restarts.
    if (alt || (key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0)
        return;
    switch (code)
    {
    case SDLK_SPACE:
    case SDLK_p:
        app.gameKey(GameKey::Pause);
        break;
    case SDLK_r:
        app.gameKey(GameKey::Restart);
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        app.gameKey(GameKey::Confirm);
        break;
    default:
        break;
    }
}

} // namespace

void handleWindowControlEvent(const SDL_Event& event, WindowView& view, TouchMapper& touches, HostApp& app,
                              DesktopWindow* window)
{
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        _resized(event.window.data1, event.window.data2, view, touches, window);
    else if (event.type == SDL_KEYDOWN)
        _keyDown(event.key, app, window);
}

} // namespace Dadez
