/*
 * Supplies the default behaviour of a screen: handlers that do nothing until a subclass replaces
 * them, and a small loading state. A screen counts as loading while mLoadingActions holds at least
 * one action unit, and ScreenManager then calls loading(), which runs those actions, in place of
 * update().
 */
#include "ScreenManagement/GameScreen.h"

namespace Orvel
{
GameScreen::GameScreen(unsigned int screenId)
    : mScreenName(screenId)
{
    for (int track = 0; track < 3; ++track)
        mActionTimeline.addTrack();
}

GameScreen::~GameScreen()
{
    mActionTimeline.clearActions();
    mLoadingActions.clearActions();
}

void GameScreen::beginAsyncEnter(PropertyList&)
{
}

void GameScreen::loading(float dt)
{
    mLoadingActions.execute(dt);
}

void GameScreen::recreateGraphicsContext()
{
}
void GameScreen::beingStacked()
{
}
void GameScreen::regainedTop()
{
}
void GameScreen::loadPropertyList(const PropertyList&)
{
}
void GameScreen::touchDown(int, Vector2)
{
}
void GameScreen::touchMoved(int, Vector2, Vector2)
{
}
void GameScreen::touchUp(int, Vector2)
{
}
void GameScreen::touchLost(int)
{
}
void GameScreen::backKeyPressed()
{
}
void GameScreen::accelerometerChanged(float, float, float)
{
}

void GameScreen::pause(bool paused)
{
    mPaused = paused;
}

// Returning true ends the walk in ScreenManager::_walkInput, so screens further down get no input.
bool GameScreen::consumesInput()
{
    return true;
}

void GameScreen::notifyTransitionPhaseChange(unsigned int)
{
}

bool GameScreen::shouldLoadAsync()
{
    return false;
}

bool GameScreen::isStillLoading() const
{
    return mLoadingActions.calculateActionUnits() >= 1;
}
} // namespace Orvel
