/*
 * Fetches the background screen by name and casts it to the backdrop interface; a failed cast
 * gives null.
 */
#include "Flow/MenuBackdrop.h"

#include "Flow/ScreenTypes.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"

namespace Dadez
{

MenuBackdrop* MenuBackdrop::findOnStack()
{
    return dynamic_cast<MenuBackdrop*>(Orvel::ScreenManager::getScreenWithName(SCREEN_MENU_BACKGROUND));
}

} // namespace Dadez
