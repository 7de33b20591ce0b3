// The play screen with a level that cannot be loaded. The world has logged the level and why and
// left itself empty; the screen forgets the play (nothing of a level never shown reaches the player
// database) and, at its next frame on the main thread, goes back to where the player chose the level
// as the pause menu's level-list button would, with a notice saying the level could not be opened.
#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenSettings.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Play/Screen_MenuOverlay.h"
#include "Text/TextManager.h"
#include "World/World.h"

namespace Dadez
{

namespace
{
constexpr const char* kNoticeName = "standard";
constexpr const char* kNoticeText = "LEVEL_NOT_LOADED";
constexpr float kNoticeTime = 3.0f;
constexpr const char* kVexlerBonusPack = "LP_BONUS_VEXLER";
} // namespace

void Screen_Game::_levelFailedToLoad()
{
    mLevelLoadFailed = true;
    mLevelLoaded = false;
    mPendingTimesPlayed = 0;
    mPendingTimesFinished = 0;
    mPendingTimesRetried = 0;
    mPlayTime = 0.0f;
    mPlayTimeWritten = false;
}

bool Screen_Game::_levelCannotBeWon() const
{
    // A level loads without its objects when its level file is missing or broken; without a portal
    // it can only be played as a bonus level. The pack's background level is never won, and the
    // editor test-plays what it is given.
    if (mIsSandbox || mCameFromEditor || !mWorld || !mWorld->mPortals.empty() || mWorld->mIsBonusLevel
        || GameSettings::currentLevelIsBonus)
        return false;
    // A spout marked as the level's goal is won by filling it.
    for (const WorldObject* spout : mWorld->mSpouts)
    {
        const Orvel::Property* goal = spout->mProperties.getValueForKey("Goal");
        if (goal != nullptr && goal->asInt() != 0)
            return false;
    }
    return true;
}

void Screen_Game::_leaveFailedLevel()
{
    // Screen changes queued while the transition that brought this screen in still runs would go
    // with that transition: the screen leaves once it has finished.
    if (mLeftFailedLevel || Orvel::ScreenManager::isTransitioning())
        return;
    mLeftFailedLevel = true;
    // The pack's background level: its level list stays over the empty world.
    if (mIsSandbox)
        return;
    // The notice names the file, so that a level that cannot be played is not taken for a loss.
    std::string notice = Orvel::TextManager::getString(kNoticeText);
    if (!mLevelPath.empty())
        notice += " (" + mLevelPath + ")";
    NotificationSingleton::getInstancePtr()->notify(notice, kNoticeName, kNoticeTime, 0, Orvel::Vector2(0.0f, 0.0f));
    const size_t queued = Orvel::ScreenManager::mPrepList.size();
    if (mCameFromEditor)
        _leaveToEditor();
    else if (GameSettings::currentLevelIsChallenge
             || (GameSettings::currentLevelIsBonus && GameSettings::currentLevelPackName == kVexlerBonusPack))
        ScreenSettings::goChallenges(Screen_MenuOverlay::W_LevelList);
    else if (GameSettings::currentLevelIsLOTW)
        ScreenSettings::goInspiredByLevelSelect();
    else
        ScreenSettings::goLevelSelect(Orvel::PropertyList());
    // A pack without a level list of its own (no background level) leaves for the main menu.
    if (Orvel::ScreenManager::mPrepList.size() == queued)
        ScreenSettings::goMainMenu(false);
}

void Screen_Game::_leaveToEditor()
{
    for (int index = static_cast<int>(Orvel::ScreenManager::mScreenStack.size()) - 1; index >= 0; --index)
    {
        Orvel::GameScreen* screen = Orvel::ScreenManager::mScreenStack[static_cast<size_t>(index)];
        Orvel::ScreenManager::popScreen(false);
        if (screen == this)
            break;
    }
    Orvel::ScreenManager::commitScreenChanges();
}

} // namespace Dadez
