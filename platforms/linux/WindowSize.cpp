/*
 * Settles on a wanted size first, then borrows the view's fitting arithmetic to shrink it to the
 * screen.
 */
#include "WindowSize.h"

#include "WindowView.h"

namespace Dadez
{

namespace
{

// What the window would be without a screen to fit.
WindowSize _wantedSize(const WindowMemory& memory, const HostOptions& options)
{
    // Both sides must be given; one alone falls through to the next choice.
    if (options.windowWidth > 0 && options.windowHeight > 0)
        return {options.windowWidth, options.windowHeight};
    if (memory.hasSize())
        return {memory.width, memory.height};
    return {options.viewWidth * options.scale, options.viewHeight * options.scale};
}

} // namespace

WindowSize windowSizeFor(const WindowMemory& memory, const HostOptions& options, int screenWidth, int screenHeight)
{
    WindowSize size = _wantedSize(memory, options);
    if (screenWidth <= 0 || screenHeight <= 0)
        return size;
    // On a 1000 x 1000 screen the area is 900 x 900, and a wanted 960 x 1440 becomes 600 x 900.
    const ViewRect fit = fitViewInArea(screenWidth * 9 / 10, screenHeight * 9 / 10, size.width, size.height);
    // The fit also enlarges, so it is taken only when smaller: 320 x 480 stays as it is.
    if (fit.width < size.width || fit.height < size.height)
        size = {fit.width, fit.height};
    return size;
}

} // namespace Dadez
