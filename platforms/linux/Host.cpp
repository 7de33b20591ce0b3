#include "Host.h"

#include "UserDataFolder.h"
#include "EGLHeadlessContext.h"
#include "HostLog.h"
#include "QuitSignals.h"
#include "SDLWindowContext.h"
#include "UserDataFolder.h"
#include "WindowControls.h"
#include "WindowEvents.h"
#include "WindowMemory.h"
#include "WindowSize.h"
#include "WindowPump.h"
#include "Screens/Common/DeveloperMode.h"

#include <Utilities/Logger.h>

#include <GLES/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Dadez
{

namespace
{

bool _envSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// A desktop session is there to open a window in, unless SDL is told to draw offscreen.
bool _displayAvailable()
{
    if (const char* driver = std::getenv("SDL_VIDEODRIVER"))
    {
        if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)
            return false;
        if (*driver)
            return true;
    }
    return _envSet("DISPLAY") || _envSet("WAYLAND_DISPLAY");
}

// Why the screenshot cannot be written where asked, found before the first frame: its folder must
// exist and take a new file. Empty when it can (or when no screenshot is asked for).
std::string screenshotFolderProblem(const std::string& screenshotPath)
{
    if (screenshotPath.empty())
        return std::string();
    const std::string folder = parentFolder(screenshotPath);
    const std::string problem = folderWritableProblem(folder);
    if (problem.empty())
        return std::string();
    return "cannot write the screenshot " + screenshotPath + ": the folder " + folder + " " + problem;
}

// Logs the reason and, when a window could be shown, shows it in a message window too.
void showStartFailure(const std::string& reason, bool headless)
{
    hostLog(HostLogLevel::Error, "%s", reason.c_str());
    if (headless || !_displayAvailable())
        return;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Dadez cannot start", reason.c_str(), nullptr) != 0)
        hostLog(HostLogLevel::Warn, "the message could not be shown in a window: %s", SDL_GetError());
}

const char* _glText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "?";
}

} // namespace

Host::Host(HostOptions options)
    : mOptions(std::move(options))
    , mView(mOptions.viewWidth, mOptions.viewHeight)
{
}

Host::~Host()
{
    _closeContext();
}

bool Host::_openContext()
{
    const bool sized = mOptions.windowWidth > 0 && mOptions.windowHeight > 0;
    const int pixelWidth = sized ? mOptions.windowWidth : mOptions.viewWidth * mOptions.scale;
    const int pixelHeight = sized ? mOptions.windowHeight : mOptions.viewHeight * mOptions.scale;
    std::string error;
    if (!mOptions.headless && _displayAvailable())
    {
        std::unique_ptr<SDLWindowContext> window = SDLWindowContext::create("Dadez", pixelWidth, pixelHeight, &error);
        if (window)
        {
            mWindow = window.get();
            mPump = std::make_unique<WindowPump>(*mWindow, mView, mTouches);
            // The window's size out of fullscreen is kept across context rebuilds.
            mPump->keepWindowedSize(mLastWindowed);
            mContext = std::move(window);
            mHeadless = false;
            _placeWindow();
            return true;
        }
        hostLog(HostLogLevel::Warn, "cannot open a window (%s); running headless", error.c_str());
    }
    std::unique_ptr<EGLHeadlessContext> offscreen = EGLHeadlessContext::create(pixelWidth, pixelHeight, &error);
    if (!offscreen || !offscreen->makeCurrent())
    {
        hostLog(HostLogLevel::Error, "cannot make an OpenGL ES 1.1 context: %s",
                offscreen ? "it cannot be made current" : error.c_str());
        return false;
    }
    mContext = std::move(offscreen);
    mHeadless = true;
    return true;
}

void Host::_closeContext()
{
    if (mPump)
        mLastWindowed = mPump->memory();
    mPump.reset();
    // The loading context shares objects with the main one and goes first.
    mLoadingContext.reset();
    if (mContext)
        mContext->releaseCurrent();
    mContext.reset();
    mWindow = nullptr;
}

bool Host::_openContexts()
{
    if (!_openContext())
        return false;
    _fitView();
    mLoadingContext = mContext->createSharedContext();
    if (!mLoadingContext)
        hostLog(HostLogLevel::Warn, "no loading context; screens will load on the main thread only");
    if (!mContext->makeCurrent())
    {
        hostLog(HostLogLevel::Error, "the main GL context cannot be made current");
        _closeContext();
        return false;
    }
    return true;
}

HostEnvironment Host::_environment() const
{
    HostEnvironment environment;
    environment.pixelWidth = mContext->width();
    environment.pixelHeight = mContext->height();
    environment.viewWidth = mOptions.viewWidth;
    environment.viewHeight = mOptions.viewHeight;
    environment.contentScale = static_cast<float>(mOptions.scale);
    environment.headless = mHeadless;
    environment.loadingContext = mLoadingContext.get();
    return environment;
}

int Host::run(HostApp& app)
{
    QuitSignals signals;
    mFramesRun = 0;
    mContextRebuilds = 0;
    if (!_openContexts())
        return 1;

    const HostEnvironment environment = _environment();
    hostLog(HostLogLevel::Info, "%s on %s, %dx%d pixels, %s", _glText(GL_VERSION), _glText(GL_RENDERER),
            environment.pixelWidth, environment.pixelHeight, mHeadless ? "headless" : "in a window");
    glViewport(0, 0, environment.pixelWidth, environment.pixelHeight);
    glClearColor(kClearColour.r / 255.0f, kClearColour.g / 255.0f, kClearColour.b / 255.0f, kClearColour.a / 255.0f);
    app.start(environment);
    _runFrames(app, signals);
    app.lifecycle(LifecycleEvent::WillTerminate);
    // After a failed rebuild no context is current; the app still lets go of what it holds.
    app.stop();
    if (signals.quitRequested())
        hostLog(HostLogLevel::Info, "signal %d: quitting", signals.signalNumber());

    _rememberWindow();
    int status = mContext ? 0 : 1;
    if (!mOptions.screenshotPath.empty() && !mLastFrame.writePng(mOptions.screenshotPath))
        status = 1;
    _closeContext();
    return status;
}

bool Host::_rebuildContext(HostApp& app)
{
    mContextRebuildRequested = false;
    app.graphicsContextLost();
    // Everything made in the old share group goes with it: the loading context first, then the
    // main one, so that no context of the group is left to keep the old objects alive.
    _closeContext();
    if (!_openContexts())
        return false;
    ++mContextRebuilds;
    const HostEnvironment environment = _environment();
    hostLog(HostLogLevel::Info, "graphics context lost and made again (%dx%d pixels)", environment.pixelWidth,
            environment.pixelHeight);
    glViewport(0, 0, environment.pixelWidth, environment.pixelHeight);
    app.graphicsContextRecreated(environment);
    return true;
}

void Host::_runFrames(HostApp& app, const QuitSignals& signals)
{
    const bool captureEveryFrame = mOptions.frames == 0;
    const bool capture = mCaptureLastFrame || !mOptions.screenshotPath.empty();
    FramePacer pacer(kDisplayRate);
    mClock.start();
    const double started = FrameClock::monotonicSeconds();
    while (!signals.quitRequested())
    {
        if (mOptions.loseContextAtFrame > 0 && mFramesRun + 1 == mOptions.loseContextAtFrame)
            mContextRebuildRequested = true;
        if (mContextRebuildRequested && !_rebuildContext(app))
            break;
        if (mWindow && !_pumpWindowEvents(app))
            break;
        if (app.wantsToQuit())
            break;
        if (app.isSuspended())
        {
            // No game frames while the application is suspended; the clock starts again on return,
            // so the first frame back does not take the whole pause as its dt. A window still on
            // the desktop is drawn again a few times a second as it stands, so that what is dragged
            // across it or uncovers it leaves no trails.
            if (mWindow)
            {
                mView.beginFrame(kClearColour);
                app.draw();
                mContext->swapBuffers();
            }
            pacer.setFramesPerSecond(kSuspendedRedrawRate);
            pacer.waitForNextFrame();
            mClock.start();
            continue;
        }
        app.update(static_cast<float>(mClock.tick()));
        // The frame starts from the host's own clear colour and viewport, whatever the last frame's
        // render targets left set: the view where it lies in the window, bars beside it.
        mView.beginFrame(kClearColour);
        app.draw();
        const int pixelWidth = mView.drawableWidth();
        const int pixelHeight = mView.drawableHeight();
        ++mFramesRun;
        const bool lastFrame = mOptions.frames > 0 && mFramesRun >= mOptions.frames;
        // The back buffer is read before it is presented; after a swap its contents are undefined.
        // Without a frame limit any frame may be the last, so each one is kept.
        if (capture && (lastFrame || captureEveryFrame))
            mLastFrame = FrameImage::readFramebuffer(pixelWidth, pixelHeight);
        mContext->swapBuffers();
        if (lastFrame)
            break;
        if (mWindow || mOptions.pace)
        {
            pacer.setFramesPerSecond(kDisplayRate / app.frameInterval());
            pacer.waitForNextFrame();
        }
    }
    const double seconds = FrameClock::monotonicSeconds() - started;
    hostLog(HostLogLevel::Info, "%d frames in %.2f s (%.1f per second)", mFramesRun, seconds,
            seconds > 0.0 ? mFramesRun / seconds : 0.0);
}

bool Host::_pumpWindowEvents(HostApp& app)
{
    return mPump->pump(app);
}

void Host::_placeWindow()
{
    const WindowMemory memory = WindowMemory::load(userDataFolder());
    int screenWidth = 0;
    int screenHeight = 0;
    if (!mWindow->usableDisplaySize(&screenWidth, &screenHeight))
        screenWidth = screenHeight = 0;
    const WindowSize size = windowSizeFor(memory, mOptions, screenWidth, screenHeight);
    const int width = size.width;
    const int height = size.height;
    mWindow->resizeWindow(width, height);
    if (memory.fullscreen)
        mWindow->setFullscreen(true);
}

void Host::_fitView()
{
    if (mWindow)
    {
        mPump->fitView();
        return;
    }
    mView.resize(mContext->width(), mContext->height(), mContext->width(), mContext->height());
    mView.applyTo(mTouches);
}

void Host::_rememberWindow()
{
    if (!mWindow || !mPump)
        return;
    mPump->memory().save(ensureUserDataFolder());
}

int runHostMain(int argc, const char* const* argv, HostApp& app, HostLogMinimum onReturn)
{
    const std::string program = argc > 0 && argv[0] ? argv[0] : "dadez";
    HostOptionsParse parse = parseHostOptions(argc, argv);
    if (!parse.ok())
    {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.c_str(), parse.error.c_str(), program.c_str());
        return 2;
    }
    if (parse.options.showHelp)
    {
        std::fputs(hostUsage(program).c_str(), stdout);
        return 0;
    }
    // Like the phone's shell, keep the engine quiet but for warnings and errors unless asked
    // otherwise. The previous minimum comes back on return when the caller asks for it.
    const int32_t previousMinimum = Orvel::Logger::mMinimalSeverityToLog;
    Orvel::Logger::mMinimalSeverityToLog = parse.options.verbose ? Orvel::Logger::LS_VERBOSE : Orvel::Logger::LS_WARN;
    if (parse.options.developer)
        DeveloperMode::setOn(true);
    std::string reason = screenshotFolderProblem(parse.options.screenshotPath);
    if (reason.empty())
        reason = app.cannotStartReason();
    int status = kCannotStartStatus;
    if (reason.empty())
    {
        Host host(parse.options);
        status = host.run(app);
    }
    else
    {
        showStartFailure(reason, parse.options.headless);
    }
    if (onReturn == HostLogMinimum::RestoreOnReturn)
        Orvel::Logger::mMinimalSeverityToLog = previousMinimum;
    return status;
}

int runHostMain(int argc, const char* const* argv)
{
    BlankApp app;
    return runHostMain(argc, argv, app);
}

} // namespace Dadez
