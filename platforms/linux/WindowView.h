// Where the game's view lies in a desktop window of any size. The game is laid out for one view
// size (320 x 480 points by default); a window of another shape shows the whole view as large as it
// fits, with its aspect kept and dark bars on the two sides where the shapes differ. Touches are
// measured in the view, so a click lands on what is drawn under it.
#pragma once

#include "FrameImage.h"

namespace Dadez
{

class TouchMapper;

// A rectangle from the top-left corner, in whatever units its area is measured in.
struct ViewRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const ViewRect& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

// The largest rectangle of the view's aspect inside the area, centred in it.
ViewRect fitViewInArea(int areaWidth, int areaHeight, int viewWidth, int viewHeight);

class WindowView
{
public:
    // The colour of the bars beside a view of another shape than its window.
    static constexpr Rgba8 kBarColour{12, 20, 28, 255};

    // The view's design size in points (its aspect is what is kept).
    WindowView(int viewWidth, int viewHeight);

    // The window changed size: its size in window coordinates (what mouse positions are measured
    // in) and its drawable's size in pixels (larger on a high-density screen).
    void resize(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

    int drawableWidth() const { return mDrawableWidth; }
    int drawableHeight() const { return mDrawableHeight; }
    ViewRect viewInDrawable() const { return fitViewInArea(mDrawableWidth, mDrawableHeight, mViewWidth, mViewHeight); }
    ViewRect viewInWindow() const { return fitViewInArea(mWindowWidth, mWindowHeight, mViewWidth, mViewHeight); }

    // Starts a frame: the bars are cleared to their colour, the view to the given colour (depth
    // too), and the viewport is left on the view.
    void beginFrame(const Rgba8& clearColour) const;
    // Puts the viewport back on the view (after a frame's render targets moved it).
    void applyViewport() const;
    // Touches are measured in the view.
    void applyTo(TouchMapper& touches) const;

private:
    int mViewWidth;
    int mViewHeight;
    int mWindowWidth;
    int mWindowHeight;
    int mDrawableWidth;
    int mDrawableHeight;
};

} // namespace Dadez
