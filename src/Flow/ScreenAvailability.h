// Whether the game's screen factory builds a screen id, for screens that go on to a screen that may
// not exist yet (the first-generation main menu's play button leads to the hub). The factory, which
// sits above every screen, registers its answer when it registers with the screen manager.
#pragma once

#include <functional>

namespace Dadez
{

class ScreenAvailability
{
public:
    using Query = std::function<bool(unsigned int screenId)>;

    static void setQuery(Query query);
    // The factory's answer; true when no factory has registered one.
    static bool isBuilt(unsigned int screenId);

private:
    static Query& _query();
};

} // namespace Dadez
