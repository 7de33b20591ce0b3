/*
 * Reloads the game's fonts, then has the stacked screens, the loading overlay and the notices
 * fetch theirs again; the reload must come first, or widgets would pick up fonts about to be
 * freed.
 */
#include "Screens/Menus/FontRefresh.h"

#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Widgets/WidgetManager.h"

namespace Dadez
{

namespace
{
void retakeFonts(Orvel::GameScreen* screen)
{
    // The overlay pointer is passed in unchecked, so null stops here.
    if (screen != nullptr && screen->mWidgetMgr != nullptr)
        screen->mWidgetMgr->reloadFonts();
}
} // namespace

void FontRefresh::reloadGameFontsEverywhere()
{
    GameSettings::reloadGameFonts();
    retakeFontsEverywhere();
}

void FontRefresh::retakeFontsEverywhere()
{
    for (Orvel::GameScreen* screen : Orvel::ScreenManager::mScreenStack)
        retakeFonts(screen);
    retakeFonts(Orvel::ScreenManager::mLoadingOverlay);
    NotificationSingleton::getInstancePtr()->reloadFont();
}

} // namespace Dadez
