// What the host drives: the game root (or, until it exists, a blank placeholder) plugs in here.
#pragma once

#include <string>

#include "HostLifecycle.h"
#include "TouchEvent.h"

namespace Dadez
{

class GLContext;

struct HostEnvironment
{
    // The game view in points (design size 320 x 480) and in pixels.
    int viewWidth = 0;
    int viewHeight = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    float contentScale = 1.0f;
    bool headless = false;
    // A second context of the main context's share group, for the loading thread; not current
    // anywhere. Null when it could not be made.
    GLContext* loadingContext = nullptr;
};

// Keys of a desktop keyboard with a meaning in the game (Escape is the back key).
enum class GameKey
{
    Pause,   // Space or P: a level's pause menu
    Restart, // R: a level starts again
    Confirm, // Enter: the focused button of a dialogue
};

class HostApp
{
public:
    virtual ~HostApp() = default;

    // Asked once before any window or context is made: empty when the app can run, else what stops
    // it (where and why), which the host shows and ends with kCannotStartStatus.
    virtual std::string cannotStartReason() { return std::string(); }

    // Once, with the main context current, before the first frame.
    virtual void start(const HostEnvironment& environment) { (void)environment; }
    // Every frame, dt in seconds from the monotonic clock.
    virtual void update(float dt) = 0;
    // Every frame after update; the host has cleared colour and depth and presents afterwards.
    virtual void draw() = 0;
    virtual void touch(const TouchEvent& event) { (void)event; }
    virtual void backKey() { }
    virtual void gameKey(GameKey key) { (void)key; }
    // Display ticks each frame lasts (1: 60 frames a second); the host paces its loop by it.
    virtual int frameInterval() const { return 1; }
    // True once the player chose to leave (the host ends its loop as a window close does).
    virtual bool wantsToQuit() const { return false; }
    // Once, with the main context still current, after the last frame.
    virtual void stop() { }

    // Graphics context loss and rebuild (the host destroys its contexts and makes new ones, as a
    // phone does when the app goes to the background and comes back), between two frames:
    // graphicsContextLost comes first, while the old contexts still exist but must not be relied on
    // (nothing may be drawn or freed through them); graphicsContextRecreated follows with the new
    // main context current and the new loading context in the environment. Every GL name made
    // before is meaningless in the new contexts.
    virtual void graphicsContextLost() { }
    virtual void graphicsContextRecreated(const HostEnvironment& environment) { (void)environment; }

    // The application's lifecycle (the window's focus and visibility, quitting), between two frames.
    virtual void lifecycle(LifecycleEvent event) { (void)event; }
    // An audio output device was added or removed; `headphonesPresent` is false after a removal.
    virtual void audioRouteChanged(bool headphonesPresent) { (void)headphonesPresent; }
    // While true the host runs no frames (it only waits for window events).
    virtual bool isSuspended() const { return false; }
};

// Draws nothing over the host's clear colour.
class BlankApp : public HostApp
{
public:
    void update(float) override { }
    void draw() override { }
};

} // namespace Dadez
