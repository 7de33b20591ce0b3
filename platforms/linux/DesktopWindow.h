// What the host's window handling needs of a desktop window: its size in window coordinates, the size
// of its drawable in pixels, and its fullscreen state. SDLWindowContext is the real one; a window
// manager answers a fullscreen change with a size event, which the host's event loop then handles.
#pragma once

namespace Dadez
{

class DesktopWindow
{
public:
    virtual ~DesktopWindow() = default;

    // Size of the window in window coordinates (what mouse positions are measured in).
    virtual void windowSize(int* width, int* height) const = 0;
    virtual int drawableWidth() const = 0;
    virtual int drawableHeight() const = 0;
    virtual bool isFullscreen() const = 0;
    // Fills the screen (the desktop's own mode) or goes back to the window it was.
    virtual void setFullscreen(bool fullscreen) = 0;
};

} // namespace Dadez
