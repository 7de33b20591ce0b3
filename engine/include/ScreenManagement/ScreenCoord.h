// Screen coordinates shared by the drawing code.
#pragma once

#include "Math/Vector2.h"

namespace Orvel {

class ScreenCoord {
public:
    // Width and height of the game view in points; set once by the app shell when it initialises the
    // game and read-only afterwards. Starts at the 320 x 480 design size.
    static Vector2 sScreenSize;
};

} // namespace Orvel
