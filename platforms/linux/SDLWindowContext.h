// An OpenGL ES 1.1 context in an SDL2 window, for running on a desktop. The window's events are
// read by the host through SDL directly.
#pragma once

#include "DesktopWindow.h"
#include "GLContext.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace Dadez
{

class SDLWindowContext : public GLContext, public DesktopWindow
{
public:
    // Starts SDL's video subsystem and opens a window of the given size in pixels with a current
    // context. On failure returns null and, when error is given, describes why.
    static std::unique_ptr<SDLWindowContext> create(const std::string& title, int width, int height,
                                                    std::string* error = nullptr);

    ~SDLWindowContext() override;

    void swapBuffers() override;
    int width() const override;
    int height() const override;
    // The shared context draws into a hidden 1 x 1 window of its own, so that another thread can
    // bind it while the main window stays bound here. Destroy it before this context.
    std::unique_ptr<GLContext> createSharedContext() override;

    SDL_Window* window() const { return mWindow; }
    void windowSize(int* width, int* height) const override;
    int drawableWidth() const override { return width(); }
    int drawableHeight() const override { return height(); }
    bool isFullscreen() const override;
    // A new size in window coordinates, the window centred again.
    void resizeWindow(int width, int height);
    void setFullscreen(bool fullscreen) override;
    // The size of the display the window is on, less the desktop's panels; false when SDL's video
    // is not up.
    bool usableDisplaySize(int* width, int* height) const;

protected:
    bool _makeCurrentHere() override;
    void _releaseHere() override;

private:
    SDLWindowContext(SDL_Window* window, void* context);

    SDL_Window* mWindow;
    void* mContext;
};

} // namespace Dadez
