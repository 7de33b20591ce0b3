#include "Screens/Play/Screen_Game_Sandbox.h"

#include <algorithm>

#include "Flow/ScreenTypes.h"
#include "Graphics/Camera.h"
#include "ScreenManagement/ScreenManager.h"
#include "World/World.h"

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
    _showLevelAcrossView();
}

void Screen_Game_Sandbox::_showLevelAcrossView()
{
    // The level is the backdrop of the level list, shown the way it is played: the view keeps the
    // screen's proportions and is exactly as wide as the level, so the level shows once across the
    // whole view, at its playing scale, neither cut at its sides nor blown up. Its floor stands on
    // the view's foot; above a level shorter than the view, its own backdrop picture (drawn on across
    // the whole view) fills the room. That room is the camera's allowed room above the level, so the
    // camera, held on the floor, is not pushed back down from the top as well (it jumped between
    // frames).
    if (!mWorld)
        return;
    const Orvel::AABB& bounds = mWorld->mLevelBounds;
    const Orvel::Vector2 level(bounds.mMax.x - bounds.mMin.x, bounds.mMax.y - bounds.mMin.y);
    if (!(level.x > 0.0f && level.y > 0.0f && mHomeCameraSize.x > 0.0f && mHomeCameraSize.y > 0.0f))
        return;
    mHomeCameraSize = mHomeCameraSize * (level.x / mHomeCameraSize.x);
    mHomeCameraPos = Orvel::Vector2((bounds.mMin.x + bounds.mMax.x) * 0.5f, bounds.mMin.y + mHomeCameraSize.y * 0.5f);
    mExtraTopRoom = std::max(0.0f, mHomeCameraSize.y - level.y);
    mCamera->clearAnimations();
    mCamera->setSize(mHomeCameraSize);
    mCamera->setPosition(mHomeCameraPos);
    mCameraController->clearQueue();
    mCameraController->initCamera(mCamera.get());
    mWorld->fitBackgroundAcrossView(mHomeCameraSize.x);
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
