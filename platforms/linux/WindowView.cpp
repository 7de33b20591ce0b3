/*
 * Works out where the view lies in the window and points GL and the touches at it. The same fit is
 * made in two units, drawable pixels for GL and window coordinates for touches, from the sizes
 * last given to resize. GL reads the new sizes on the next beginFrame or applyViewport, but the
 * TouchMapper keeps what it was told, so applyTo must be called again after each resize.
 */
#include "WindowView.h"

#include "TouchMapper.h"

#include <Graphics/GraphicsGL.h>

#include <GLES/gl.h>

#include <algorithm>
#include <cstdint>

namespace Dadez
{

namespace
{

void _clearTo(const Rgba8& colour)
{
    glClearColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f);
}

} // namespace

ViewRect fitViewInArea(int areaWidth, int areaHeight, int viewWidth, int viewHeight)
{
    ViewRect fit;
    // An empty area or view gives an empty rectangle, which also keeps the divisions below from
    // dividing by zero.
    if (areaWidth <= 0 || areaHeight <= 0 || viewWidth <= 0 || viewHeight <= 0)
        return fit;
    // Compare the aspects in integers: area w / h against view w / h.
    const std::int64_t areaByView = static_cast<std::int64_t>(areaWidth) * viewHeight;
    // The products need 64 bits, as two large ints can overflow 32. For a 320 x 480 view in 1000 x
    // 600 they are 480000 and 192000, so the area is the wider one.
    const std::int64_t viewByArea = static_cast<std::int64_t>(viewWidth) * areaHeight;
    if (areaByView > viewByArea)
    {
        // Wider than the view: bars left and right.
        fit.height = areaHeight;
        // Adding half the divisor rounds to the nearest pixel: (600 * 320 + 240) / 480 gives 400.
        // A very thin result is held at 1.
        fit.width = std::max(1, static_cast<int>((static_cast<std::int64_t>(areaHeight) * viewWidth + viewHeight / 2)
                                                 / viewHeight));
    }
    else
    {
        // Taller (or the same shape): bars above and below.
        fit.width = areaWidth;
        fit.height = std::max(1, static_cast<int>((static_cast<std::int64_t>(areaWidth) * viewHeight + viewWidth / 2)
                                                  / viewWidth));
    }
    fit.width = std::min(fit.width, areaWidth);
    fit.height = std::min(fit.height, areaHeight);
    // In that example x is (1000 - 400) / 2 = 300. An odd remainder leaves the extra pixel on the
    // right or at the bottom.
    fit.x = (areaWidth - fit.width) / 2;
    fit.y = (areaHeight - fit.height) / 2;
    return fit;
}

// Until resize is called, window and drawable count as the view's own size. The later members are
// set from mViewWidth and mViewHeight, so those two must stay declared first.
WindowView::WindowView(int viewWidth, int viewHeight)
    : mViewWidth(std::max(viewWidth, 1))
    , mViewHeight(std::max(viewHeight, 1))
    , mWindowWidth(mViewWidth)
    , mWindowHeight(mViewHeight)
    , mDrawableWidth(mViewWidth)
    , mDrawableHeight(mViewHeight)
{
}

void WindowView::resize(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight)
{
    // Sides are held at 1 or more, so the fit never gets an empty area.
    mWindowWidth = std::max(windowWidth, 1);
    mWindowHeight = std::max(windowHeight, 1);
    mDrawableWidth = std::max(drawableWidth, 1);
    mDrawableHeight = std::max(drawableHeight, 1);
}

void WindowView::applyViewport() const
{
    const ViewRect view = viewInDrawable();
    // GL counts rows from the bottom.
    const int bottom = mDrawableHeight - view.y - view.height;
    glViewport(view.x, bottom, view.width, view.height);
    // The engine's state cache learns the viewport too: render targets put back what it holds.
    Orvel::GraphicsGL::setViewport(view.x, bottom, view.width, view.height);
}

void WindowView::beginFrame(const Rgba8& clearColour) const
{
    const ViewRect view = viewInDrawable();
    const bool bars = view.width != mDrawableWidth || view.height != mDrawableHeight;
    if (bars)
    {
        glViewport(0, 0, mDrawableWidth, mDrawableHeight);
        _clearTo(kBarColour);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // glClear ignores the viewport; the scissor is what keeps the second clear off the bars.
        glEnable(GL_SCISSOR_TEST);
        glScissor(view.x, mDrawableHeight - view.y - view.height, view.width, view.height);
    }
    _clearTo(clearColour);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Left on, the scissor would also cut off whatever is drawn later, render targets included.
    if (bars)
        glDisable(GL_SCISSOR_TEST);
    applyViewport();
}

void WindowView::applyTo(TouchMapper& touches) const
{
    const ViewRect view = viewInWindow();
    touches.setViewArea(view.x, view.y, view.width, view.height, mWindowWidth, mWindowHeight);
}

} // namespace Dadez
