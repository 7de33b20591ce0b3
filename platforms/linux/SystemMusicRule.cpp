#include "SystemMusicRule.h"

#include "Flow/ScreenTypes.h"
#include "OrvelGame.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/SoundManager.h"

namespace Dadez
{

void SystemMusicRule::applyEachFrame()
{
    // The sound manager belongs to the loading thread while it runs (the frame's update may have
    // just started it).
    if (Orvel::OrvelGame::isLoadingThreadBusy())
        return;
    Orvel::SoundManager* sound = Orvel::SoundManager::getInstancePtr();
    if (sound == nullptr || !sound->isInitialized())
        return;
    if (sound->systemMusicIsPlaying())
    {
        sound->pauseMusic();
        mMusicPausedForSystem = true;
    }
    else if (sound->isHubMusicPlaying() && Orvel::ScreenManager::getScreenWithName(SCREEN_GAME_STORY) == nullptr)
    {
        sound->resumeMusic();
        mMusicPausedForSystem = false;
    }
    else if (sound->isMusicPaused() && mMusicPausedForSystem)
    {
        sound->resumeMusic();
        mMusicPausedForSystem = false;
    }
}

} // namespace Dadez
