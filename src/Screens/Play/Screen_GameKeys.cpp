// The level's buttons pressed without a tap: a desktop's keys (Space or P, R) and the game losing
// focus (the pause menu opens) go through the buttons' own path.
#include "Screens/Play/Screen_Game.h"
#include "ScreenManagement/ScreenManager.h"
#include "Widgets/WidgetManager.h"

namespace Dadez
{

bool Screen_Game::pressButtonIfPlaying(int id)
{
    if (Orvel::ScreenManager::isTransitioning() || mWidgetMgr == nullptr || isGameOver() || mPaused)
        return false;
    Orvel::Widget* button = mWidgetMgr->getWidget(id);
    if (button == nullptr || !button->isVisible() || !button->isEnabled())
        return false;
    handleEvent(id, Orvel::Widget::WidgetActionRet(), button);
    return true;
}

} // namespace Dadez
