#include "Screens/Developer/Screen_DropboxMainMenu.h"

#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Math/Vector2.h"
#include "Screens/Developer/DeveloperRoutes.h"
#include "Screens/Menus/FontRefresh.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"

namespace Dadez
{

Screen_DropboxMainMenu::Screen_DropboxMainMenu()
    : QelmScreen(SCREEN_DROPBOX_MAIN_MENU)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

void Screen_DropboxMainMenu::loadPropertyList(const Orvel::PropertyList& properties)
{
    if (properties.keyExists("ReloadFonts"))
        FontRefresh::reloadGameFontsEverywhere();
}

void Screen_DropboxMainMenu::enter()
{
    Orvel::WidgetHelper::loadWidgetsXML(kLayout, mWidgetMgr, Orvel::SharedPtr<Orvel::Callback>());
}

void Screen_DropboxMainMenu::update(float dt, bool)
{
    mWidgetMgr->update(dt);
}

void Screen_DropboxMainMenu::draw(int layer)
{
    drawWidgetsStandard(layer);
}

void Screen_DropboxMainMenu::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    switch (widgetId)
    {
    case W_Editor:
        // The level browser opens at its root, with no level chosen.
        GameSettings::currentLevelIndex = -1;
        ScreenSettings::goEditorLevelSelect(Orvel::PropertyList());
        break;
    case W_Settings:
        ScreenSettings::goSettings(true, Orvel::PropertyList());
        break;
    // The screens no player reaches: the first-generation menus replace the stack as a main menu
    // does; the animation test does too (its back key returns to the main menu); the achievement test
    // goes over this menu and pops itself.
    case W_FirstGenerationMenu:
        DeveloperRoutes::replaceStackWith(SCREEN_MAIN_MENU);
        break;
    case W_FirstGenerationPacks:
        DeveloperRoutes::replaceStackWith(SCREEN_WORLD_SELECT);
        break;
    case W_AnimationTest:
    {
        Orvel::PropertyList camera;
        camera.setValueForKey("CameraSize", Orvel::Property(Orvel::Vector2(64.0f, 96.0f)));
        camera.setValueForKey("CameraPos", Orvel::Property(Orvel::Vector2(0.0f, 0.0f)));
        DeveloperRoutes::replaceStackWith(SCREEN_ANIMATION_TEST, camera);
        break;
    }
    case W_AchievementTest:
        DeveloperRoutes::stackOver(SCREEN_ACHIEVEMENTS_TEST);
        break;
    default:
        break;
    }
}

} // namespace Dadez
