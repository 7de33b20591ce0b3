// The main menu's back key (Escape on a desktop): the player is asked whether to leave the game, and
// "yes" ends it as closing the window does.
#include "Flow/ScreenSettings.h"
#include "Screens/Common/GameQuit.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "ScreenManagement/ScreenManager.h"
#include "Text/TextManager.h"

namespace Dadez
{

void Screen_MainMenu_v2::backKeyPressed()
{
    if (mQuitPromptOpen || Orvel::ScreenManager::isTransitioning() || Orvel::ScreenManager::peekTop() != this)
        return;
    mQuitPromptOpen = true;
    Orvel::PropertyList dialogue;
    dialogue.setValueForKey("DialogueType", 2);
    dialogue.setValueForKey("Header", Orvel::TextManager::getString("QUIT_GAME"));
    dialogue.setValueForKey("Body", Orvel::TextManager::getString("QUIT_GAME_PROMPT"));
    dialogue.setValueForKey("ID", kQuitPromptDialogue);
    ScreenSettings::goDialogue(dialogue);
}

bool Screen_MainMenu_v2::_onQuitAnswer(int id, bool accepted)
{
    if (id != kQuitPromptDialogue)
        return false;
    mQuitPromptOpen = false;
    if (accepted)
        requestGameQuit();
    return true;
}

} // namespace Dadez
