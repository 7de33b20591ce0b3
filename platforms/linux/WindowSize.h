// The size a desktop window opens at: the size asked for with --size, else the size it was last
// closed at, else the view's size times its scale; never more than 90 % of the screen it opens on,
// its shape kept when it has to shrink.
#pragma once

#include "HostOptions.h"
#include "WindowMemory.h"

namespace Dadez
{

struct WindowSize
{
    int width = 0;
    int height = 0;

    bool operator==(const WindowSize& other) const { return width == other.width && height == other.height; }
};

// The screen's usable size is 0 x 0 when it is not known (the window then keeps its size).
WindowSize windowSizeFor(const WindowMemory& memory, const HostOptions& options, int screenWidth, int screenHeight);

} // namespace Dadez
