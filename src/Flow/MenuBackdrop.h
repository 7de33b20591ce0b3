// What the navigation and the menus stacked over the first-generation menu backdrop (screen 528) ask
// of it: a drift of its tiles. The backdrop screen (Screens/FirstGeneration/Screen_MenuBackground)
// implements it; callers find it on the stack with `MenuBackdrop::findOnStack()`:
//
//     if (MenuBackdrop* backdrop = MenuBackdrop::findOnStack())
//         backdrop->animate(Orvel::Vector2(0, 1), 1.0f, false);
#pragma once

#include "Math/Vector2.h"

namespace Dadez
{

class MenuBackdrop
{
public:
    virtual ~MenuBackdrop() = default;

    // Starts (or restarts at once) the drift of the backdrop's tiles along `direction` (made unit
    // length unless shorter than 1e-8) over `duration` seconds: speeding up over the first half and
    // slowing over the second, or only slowing over the whole time when `easeOutOnly`. Asked before the
    // backdrop's layout exists, the drift waits for it.
    virtual void animate(const Orvel::Vector2& direction, float duration, bool easeOutOnly) = 0;

    // The backdrop on the screen stack, or null.
    static MenuBackdrop* findOnStack();
};

} // namespace Dadez
