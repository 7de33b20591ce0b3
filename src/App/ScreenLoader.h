// The game's screen factory: turns a screen-type id into a newly built screen when the screen manager
// applies a queued push. Each screen that exists is one row of the factory's table (ScreenLoader.cpp);
// an id without a row yields no screen and one ERROR log line naming it.
#pragma once

#include <functional>
#include <map>

#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

namespace Orvel
{
class GameScreen;
}

namespace Dadez
{

class ScreenLoader
{
public:
    using ScreenMaker = std::function<Orvel::GameScreen*()>;

    // The factory callback; `parameters` is the screen manager's ScreenLoaderParameters. The out
    // pointer is set to a new screen (owned by the screen manager from then on) or to null.
    void screenFromName(void* parameters);

    // The ids this factory builds and how.
    static const std::map<unsigned int, ScreenMaker>& builtScreens();

    // Registers screenFromName with the screen manager under key 50.
    void registerWithScreenManager();
};

} // namespace Dadez
