#include "Screens/Developer/Screen_DropboxMainMenu.h"

#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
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
    default:
        break;
    }
}

} // namespace Dadez
