/*
 * Turns one SDL event at a time into calls on the app. Mouse and finger input passes through the
 * TouchMapper, which answers with the touches to deliver; wheel, focus, audio device and back key
 * events go to the app directly. The mapper carries the touch state from one event to the next, so
 * events must come in the order SDL queued them. Only a quit or a window close gives false, and
 * the caller should then stop its loop.
 */
#include "WindowEvents.h"

#include <SDL.h>

namespace Dadez
{

namespace
{

void _deliver(HostApp& app, const std::optional<TouchEvent>& touch)
{
    if (touch)
        app.touch(*touch);
}

bool _isLeftMouseButton(const SDL_MouseButtonEvent& button)
{
    return button.button == SDL_BUTTON_LEFT && button.which != SDL_TOUCH_MOUSEID;
}

bool _isRightMouseButton(const SDL_MouseButtonEvent& button)
{
    return button.button == SDL_BUTTON_RIGHT && button.which != SDL_TOUCH_MOUSEID;
}

void _deliverAll(HostApp& app, const std::vector<TouchEvent>& touches)
{
    for (const TouchEvent& touch : touches)
        app.touch(touch);
}

// A wheel notch up zooms in, one down zooms out (a flipped wheel counts the other way).
void _deliverWheel(const SDL_MouseWheelEvent& wheel, HostApp& app)
{
    // A purely sideways scroll has y at 0 and is no zoom.
    if (wheel.which == SDL_TOUCH_MOUSEID || wheel.y == 0)
        return;
    // A flipped wheel that reports y = -1 is passed on as +1 notch.
    const float notches = static_cast<float>(wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y);
    app.wheel(notches);
}

// Focus and visibility changes as the application's lifecycle.
void _deliverLifecycle(const SDL_WindowEvent& window, HostApp& app)
{
    switch (window.event)
    {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        app.lifecycle(LifecycleEvent::WillResignActive);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        // Both steps are sent, in this order, because a focus event need not have come first. If
        // one did, the app gets WillResignActive twice.
        app.lifecycle(LifecycleEvent::WillResignActive);
        app.lifecycle(LifecycleEvent::DidEnterBackground);
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
        // This only brings the app to the foreground; it becomes active when the focus event
        // arrives.
        app.lifecycle(LifecycleEvent::WillEnterForeground);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        app.lifecycle(LifecycleEvent::DidBecomeActive);
        break;
    default:
        break;
    }
}

void _deliverWindowChange(const SDL_WindowEvent& window, TouchMapper& touches, HostApp& app)
{
    // The app hears that it is about to resign before its touches are lifted below.
    _deliverLifecycle(window, app);
    if (window.event == SDL_WINDOWEVENT_FOCUS_LOST)
    {
        // A release made while another window has the focus may not arrive here, which would leave
        // the touch held down.
        for (const TouchEvent& lifted : touches.cancelAll())
            app.touch(lifted);
    }
    else if (window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
    {
        touches.setViewSize(window.data1, window.data2);
    }
}

TouchPhase _fingerPhase(Uint32 type)
{
    // Every type but down and motion counts as Ended, so callers must pass finger events only.
    if (type == SDL_FINGERDOWN)
        return TouchPhase::Began;
    return type == SDL_FINGERMOTION ? TouchPhase::Moved : TouchPhase::Ended;
}

} // namespace

bool deliverWindowEvent(const SDL_Event& event, TouchMapper& touches, HostApp& app)
{
    switch (event.type)
    {
    case SDL_QUIT:
        return false;
    case SDL_WINDOWEVENT:
        // A close returns before the window change is handled, so no lifecycle call or lifted
        // touch goes out for it.
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            return false;
        _deliverWindowChange(event.window, touches, app);
        break;
    case SDL_MOUSEBUTTONDOWN:
        // SDL's button event carries no modifier keys, so Ctrl is read from the keyboard state at
        // this moment.
        if (_isLeftMouseButton(event.button))
            _deliverAll(app, touches.leftButtonDown(static_cast<float>(event.button.x),
                                                    static_cast<float>(event.button.y),
                                                    (SDL_GetModState() & KMOD_CTRL) != 0));
        else if (_isRightMouseButton(event.button))
            _deliverAll(app,
                        touches.anchorDown(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID)
            _deliver(app, touches.mouseMoved(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
        break;
    case SDL_MOUSEBUTTONUP:
        if (_isLeftMouseButton(event.button))
            _deliverAll(app, touches.leftButtonUp(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
        else if (_isRightMouseButton(event.button))
            _deliverAll(app, touches.anchorUp());
        break;
    case SDL_MOUSEWHEEL:
        _deliverWheel(event.wheel, app);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        // SDL gives finger positions as fractions of the window (0 to 1), unlike the mouse
        // positions above, which are in window coordinates.
        _deliver(app,
                 touches.finger(_fingerPhase(event.type), event.tfinger.fingerId, event.tfinger.x, event.tfinger.y));
        break;
    case SDL_AUDIODEVICEADDED:
    case SDL_AUDIODEVICEREMOVED:
        // Only playback devices matter here; a microphone coming or going has iscapture set.
        if (event.adevice.iscapture == 0)
            app.audioRouteChanged(event.type == SDL_AUDIODEVICEADDED);
        break;
    case SDL_KEYDOWN:
        // Key repeats are dropped, so holding Escape down goes back one step and not several.
        if (!event.key.repeat && (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK))
            app.backKey();
        break;
    default:
        break;
    }
    return true;
}

} // namespace Dadez
