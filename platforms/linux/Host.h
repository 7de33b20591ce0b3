// The Linux host: opens the OpenGL ES 1.1 view (an SDL2 window on a desktop, an EGL pbuffer when no
// display exists or --headless is given) with a second context for the loading thread, and drives a
// HostApp frame by frame: dt from the monotonic clock, update, clear, draw, present, at 60 Hz in a
// window and as fast as it can headless. Mouse and fingers become touches, Escape the back key;
// closing the window, SIGINT or SIGTERM end the loop.
#pragma once

#include "FrameClock.h"
#include "FrameImage.h"
#include "HostApp.h"
#include "HostOptions.h"
#include "TouchMapper.h"
#include "WindowMemory.h"
#include "WindowPump.h"
#include "WindowView.h"

#include <memory>

namespace Dadez
{

class GLContext;
class QuitSignals;
class SDLWindowContext;

class Host
{
public:
    // The colour every frame is cleared to before the app draws.
    static constexpr Rgba8 kClearColour{46, 125, 166, 255};
    // The display's rate: frames a second at a frame interval of 1.
    static constexpr double kDisplayRate = 60.0;
    // How often a suspended (unfocused) window is drawn again as it stands.
    static constexpr double kSuspendedRedrawRate = 10.0;

    explicit Host(HostOptions options);
    ~Host();

    // Runs the app until the frame limit, a window close or a signal. Returns the exit status:
    // 0 after a normal end, 1 when no GL context could be made or the screenshot not be written.
    int run(HostApp& app);

    // Keep a copy of the last frame drawn even without --screenshot (for tests).
    void setCaptureLastFrame(bool capture) { mCaptureLastFrame = capture; }

    // Graphics context loss: before the next frame (or before frame HostOptions::loseContextAtFrame)
    // the host destroys its contexts, makes new ones and tells the app (HostApp::graphicsContextLost
    // and graphicsContextRecreated), as a phone does when the app leaves the screen and comes back.
    void requestContextRebuild() { mContextRebuildRequested = true; }
    int contextRebuilds() const { return mContextRebuilds; }

    int framesRun() const { return mFramesRun; }
    bool ranHeadless() const { return mHeadless; }
    const FrameImage& lastFrame() const { return mLastFrame; }
    double smoothedFrameTime() const { return mClock.smoothedFrameTime(); }

private:
    bool _openContext();
    void _closeContext();
    // The main context made current, with its loading context made beside it; false on failure.
    bool _openContexts();
    HostEnvironment _environment() const;
    // Loses the contexts and makes new ones (requestContextRebuild); false when none could be made.
    bool _rebuildContext(HostApp& app);
    // Delivers the window's events to the app; false when the window asked to close.
    bool _pumpWindowEvents(HostApp& app);
    void _runFrames(HostApp& app, const QuitSignals& signals);
    // The window at its remembered size (else its default), no larger than the screen, and in
    // fullscreen when it was left so.
    void _placeWindow();
    // The view fitted to the window or pbuffer as it is now, and the touches measured in it.
    void _fitView();
    // The window's size and fullscreen state for the next run.
    void _rememberWindow();

    HostOptions mOptions;
    std::unique_ptr<GLContext> mContext;
    std::unique_ptr<GLContext> mLoadingContext;
    SDLWindowContext* mWindow = nullptr;
    bool mHeadless = true;
    bool mCaptureLastFrame = false;
    int mFramesRun = 0;
    bool mContextRebuildRequested = false;
    int mContextRebuilds = 0;
    FrameClock mClock;
    TouchMapper mTouches;
    WindowView mView;
    // The window's event loop while a window is open.
    std::unique_ptr<WindowPump> mPump;
    // The window's size out of fullscreen when its context was last closed (kept across rebuilds).
    WindowMemory mLastWindowed;
    FrameImage mLastFrame;
};

// What the engine logger's minimum severity is after runHostMain returns: the one before it (for
// callers that run the host in-process, such as tests), or the one the options chose, kept for the
// rest of the process (the program itself: objects of static lifetime still log while it ends).
enum class HostLogMinimum
{
    RestoreOnReturn,
    KeepForTheProcess,
};

// The exit status of a program that could not start: the app's own reason (no usable data folder,
// a player database newer than the game) or a screenshot folder that cannot be written.
inline constexpr int kCannotStartStatus = 3;

// The program: reads the options, prints help or errors, checks that the app and the screenshot's
// folder can work, and runs the app (a blank one until the game root plugs in). Returns the process
// exit status (2 for bad options, kCannotStartStatus when the app or the screenshot cannot work).
int runHostMain(int argc, const char* const* argv);
int runHostMain(int argc, const char* const* argv, HostApp& app,
                HostLogMinimum onReturn = HostLogMinimum::RestoreOnReturn);

} // namespace Dadez
