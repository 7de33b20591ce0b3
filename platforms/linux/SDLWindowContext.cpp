#include "SDLWindowContext.h"

#include "HostLog.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace Dadez
{

namespace
{

void _requestES11()
{
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// The loading thread's context with its hidden window.
class SDLSharedContext : public GLContext
{
public:
    SDLSharedContext(SDL_Window* window, SDL_GLContext context)
        : mWindow(window)
        , mContext(context)
    {
    }

    ~SDLSharedContext() override
    {
        if (SDL_GL_GetCurrentContext() == mContext)
            SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(mContext);
        SDL_DestroyWindow(mWindow);
    }

    void swapBuffers() override { }
    int width() const override { return 1; }
    int height() const override { return 1; }
    std::unique_ptr<GLContext> createSharedContext() override { return nullptr; }

protected:
    bool _makeCurrentHere() override { return SDL_GL_MakeCurrent(mWindow, mContext) == 0; }
    void _releaseHere() override { SDL_GL_MakeCurrent(nullptr, nullptr); }

private:
    SDL_Window* mWindow;
    SDL_GLContext mContext;
};

// True when SDL settled on a driver that draws nowhere although SDL_VIDEODRIVER did not ask for it:
// it falls back to one when a display variable is set but no display server answers.
bool _fellBackOffScreen(const char* driver)
{
    if (!driver)
        return true;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)
        return false;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return !asked || !std::strstr(asked, driver);
}

void _setError(std::string* error, const std::string& what)
{
    if (error)
        *error = what + ": " + SDL_GetError();
}

} // namespace

std::unique_ptr<SDLWindowContext> SDLWindowContext::create(const std::string& title, int width, int height,
                                                           std::string* error)
{
    // The host handles SIGINT and SIGTERM itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Touches arrive as finger events; mouse events made up from them would count twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        _setError(error, "SDL video");
        return nullptr;
    }
    // That is no window: the caller runs headless instead, and says so.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (_fellBackOffScreen(driver))
    {
        if (error)
            *error = std::string("no display answers (SDL chose its '") + (driver ? driver : "?") + "' video driver)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    _requestES11();
    // Resizable and maximisable: the host keeps the game's aspect with bars (WindowView).
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!window)
    {
        _setError(error, "SDL window");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context)
    {
        _setError(error, "OpenGL ES 1.1 context");
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Frames are paced by the host's own 60 Hz clock, so the swap must not wait on the display too.
    SDL_GL_SetSwapInterval(0);
    std::unique_ptr<SDLWindowContext> made(new SDLWindowContext(window, context));
    made->_bindStateCacheHere(); // the new context is current on this thread already
    return made;
}

SDLWindowContext::SDLWindowContext(SDL_Window* window, void* context)
    : mWindow(window)
    , mContext(context)
{
}

SDLWindowContext::~SDLWindowContext()
{
    if (SDL_GL_GetCurrentContext() == mContext)
        SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(mContext);
    SDL_DestroyWindow(mWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SDLWindowContext::_makeCurrentHere()
{
    return SDL_GL_MakeCurrent(mWindow, mContext) == 0;
}

void SDLWindowContext::_releaseHere()
{
    SDL_GL_MakeCurrent(nullptr, nullptr);
}

void SDLWindowContext::swapBuffers()
{
    SDL_GL_SwapWindow(mWindow);
}

int SDLWindowContext::width() const
{
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(mWindow, &w, &h);
    return w;
}

int SDLWindowContext::height() const
{
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(mWindow, &w, &h);
    return h;
}

void SDLWindowContext::windowSize(int* width, int* height) const
{
    SDL_GetWindowSize(mWindow, width, height);
}

void SDLWindowContext::resizeWindow(int width, int height)
{
    SDL_SetWindowSize(mWindow, width, height);
    SDL_SetWindowPosition(mWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

bool SDLWindowContext::isFullscreen() const
{
    return (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SDLWindowContext::setFullscreen(bool fullscreen)
{
    // The desktop's own mode: the window fills the screen without changing the display's mode.
    if (SDL_SetWindowFullscreen(mWindow, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        hostLog(HostLogLevel::Warn, "cannot %s fullscreen: %s", fullscreen ? "enter" : "leave", SDL_GetError());
}

bool SDLWindowContext::usableDisplaySize(int* width, int* height) const
{
    // The screen the window opened on, which is not always the first one.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    const int display = SDL_GetWindowDisplayIndex(mWindow);
    SDL_Rect bounds;
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &bounds) != 0)
        return false;
    *width = bounds.w;
    *height = bounds.h;
    return true;
}

std::unique_ptr<GLContext> SDLWindowContext::createSharedContext()
{
    SDL_Window* hidden = SDL_CreateWindow("loading", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!hidden)
    {
        hostLog(HostLogLevel::Error, "shared GL context: hidden window: %s", SDL_GetError());
        return nullptr;
    }
    makeCurrent();
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext shared = SDL_GL_CreateContext(hidden);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    // Creating a context makes it current; the main context belongs on this thread.
    makeCurrent();
    if (!shared)
    {
        hostLog(HostLogLevel::Error, "shared GL context: %s", SDL_GetError());
        SDL_DestroyWindow(hidden);
        return nullptr;
    }
    return std::make_unique<SDLSharedContext>(hidden, shared);
}

} // namespace Dadez
