// The window's focus, visibility and audio-device events as the application's lifecycle.
#include "WindowEvents.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using Dadez::LifecycleEvent;

namespace
{

// Writes lifecycle and audio callbacks as text into one list, so a case can compare which calls
// came and in what order.
class LifecycleRecorder : public Dadez::HostApp
{
public:
    void update(float) override { }
    void draw() override { }
    void lifecycle(LifecycleEvent event) override { events.emplace_back(Dadez::lifecycleEventName(event)); }
    void audioRouteChanged(bool headphonesPresent) override
    {
        events.emplace_back(headphonesPresent ? "audio device added" : "audio device removed");
    }

    std::vector<std::string> events;
};

// Zeroed first, so only the type and the kind of change are set.
SDL_Event windowEvent(Uint8 change)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = change;
    return event;
}

// A capture value other than 0 marks a recording device.
SDL_Event audioDevice(Uint32 type, Uint8 capture)
{
    SDL_Event event{};
    event.type = type;
    event.adevice.iscapture = capture;
    return event;
}

} // namespace

TEST(LifecycleEvents, WindowFocusAndVisibilityBecomeTheLifecycle)
{
    using Events = std::vector<std::string>;
    // One event may give two steps: minimising resigns active before entering the background.
    // Coming back is split between events, as restoring only enters the foreground and becoming
    // active waits for the focus.
    const struct
    {
        SDL_Event event;
        Events expected;
    } cases[] = {
        {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), {"resign active"}},
        {windowEvent(SDL_WINDOWEVENT_MINIMIZED), {"resign active", "enter background"}},
        {windowEvent(SDL_WINDOWEVENT_HIDDEN), {"resign active", "enter background"}},
        {windowEvent(SDL_WINDOWEVENT_RESTORED), {"enter foreground"}},
        {windowEvent(SDL_WINDOWEVENT_SHOWN), {"enter foreground"}},
        {windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), {"become active"}},
        {windowEvent(SDL_WINDOWEVENT_MOVED), {}},
        {audioDevice(SDL_AUDIODEVICEREMOVED, 0), {"audio device removed"}},
        {audioDevice(SDL_AUDIODEVICEADDED, 0), {"audio device added"}},
        {audioDevice(SDL_AUDIODEVICEREMOVED, 1), {}}, // a microphone is no output route
    };
    for (const auto& c : cases)
    {
        // A new recorder and touch mapper for each case, so no case depends on the events before
        // it.
        LifecycleRecorder app;
        Dadez::TouchMapper touches;
        // True is expected even where the app hears nothing, as for a moved window or a removed
        // microphone.
        EXPECT_TRUE(Dadez::deliverWindowEvent(c.event, touches, app));
        EXPECT_EQ(app.events, c.expected) << "window event " << int(c.event.window.event);
    }
}
