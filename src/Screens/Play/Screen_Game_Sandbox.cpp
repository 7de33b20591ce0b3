#include "Screens/Play/Screen_Game_Sandbox.h"

#include "Flow/ScreenTypes.h"
#include "ScreenManagement/ScreenManager.h"

namespace Dadez
{

Screen_Game_Sandbox::Screen_Game_Sandbox()
    : Screen_Game(SCREEN_GAME_SANDBOX)
{
    mCheckWinLose = false;
    mUseResultsPortal = false;
    mIsSandbox = true;
}

void Screen_Game_Sandbox::loadPropertyList(const Orvel::PropertyList& parameters)
{
    mSandboxProperties = parameters;
    Screen_Game::loadPropertyList(mSandboxProperties);
}

void Screen_Game_Sandbox::enter()
{
    Screen_Game::enter();
    Orvel::ScreenManager::pushScreen(SCREEN_LEVEL_SELECT_SANDBOX, mSandboxProperties);
}

void Screen_Game_Sandbox::_finalLoadStep()
{
    Screen_Game::_finalLoadStep();
    hideGameUI();
}

void Screen_Game_Sandbox::hideGameUI()
{
    for (int id : {W_CollectibleSlot, W_CollectibleIcon, W_Title, W_LevelNumber, W_StarSlot0, W_StarSlot1, W_StarSlot2,
                   W_Pause, W_Retry, W_Retry2, W_Challenge, W_Slider})
        _show(id, false);
}

void Screen_Game_Sandbox::draw(int layer)
{
    for (int id : {W_LevelNumber, W_TitleCompanion, W_TitleCompanion2, W_Title, W_SandboxHidden})
        _show(id, false);
    Screen_Game::draw(layer == 0 ? 1 : (layer == 1 ? 0 : layer));
}

} // namespace Dadez
