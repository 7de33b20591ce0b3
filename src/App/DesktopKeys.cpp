/*
 * Turns a desktop key into an action on the screens. Pause and Restart look up the playing level
 * and press its own button there, while Confirm works on the dialogue at the top of the stack. The
 * helper of each key reports false when the screen it needs is not there, and pressDesktopKey
 * passes that answer on.
 */
#include "App/DesktopKeys.h"

#include "Flow/ScreenTypes.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Story/Screen_Dialogue.h"
#include "Screens/Play/Screen_Game.h"
#include "Widgets/WidgetManager.h"

namespace Dadez
{

namespace
{

// The playing level's screen (the story one, else a sandbox one).
Screen_Game* playScreen()
{
    // The cast gives null both for no screen and for a screen of another class, so one test covers
    // both.
    auto* game = dynamic_cast<Screen_Game*>(Orvel::ScreenManager::getScreenWithName(SCREEN_GAME_STORY));
    if (game == nullptr)
        game = dynamic_cast<Screen_Game*>(Orvel::ScreenManager::getScreenWithName(SCREEN_GAME_SANDBOX));
    return game;
}

bool pressPlayButton(int id)
{
    Screen_Game* game = playScreen();
    return game != nullptr && game->pressButtonIfPlaying(id);
}

bool togglePause()
{
    const Orvel::GameScreen* top = Orvel::ScreenManager::peekTop();
    // The pause menu open: the key closes it as the back key does.
    if (top != nullptr && top->mScreenName == SCREEN_MENU_OVERLAY
        && Orvel::ScreenManager::getScreenWithName(SCREEN_GAME_STORY) != nullptr)
    {
        // Only raises the flag, so the menu is still open when this returns.
        Orvel::ScreenManager::mBackKeyPressed = true;
        return true;
    }
    return pressPlayButton(Screen_Game::W_Pause);
}

bool confirmDialogue()
{
    auto* dialogue = dynamic_cast<Screen_Dialogue*>(Orvel::ScreenManager::peekTop());
    // A dialogue that is already closing is left out, so that a second Enter does not press its
    // button again.
    if (dialogue == nullptr || dialogue->mWidgetMgr == nullptr || dialogue->isClosing())
        return false;
    const int button = dialogue->focusedButton();
    if (button < 0)
        return false;
    dialogue->handleEvent(button, Orvel::Widget::WidgetActionRet(), dialogue->mWidgetMgr->getWidget(button));
    return true;
}

} // namespace

bool pressDesktopKey(DesktopKey key)
{
    switch (key)
    {
    case DesktopKey::Pause:
        return togglePause();
    case DesktopKey::Restart:
        return pressPlayButton(Screen_Game::W_Retry);
    case DesktopKey::Confirm:
        return confirmDialogue();
    }
    return false;
}

} // namespace Dadez
