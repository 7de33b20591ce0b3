// The play state put back to a fresh process's values, for a session that starts over (and for
// tests, which run many sessions in one process).
#include "Data/GameSettings.h"

#include "Graphics/Textures/Texture.h"

namespace Dadez
{

void GameSettings::resetPlayState()
{
    // Current play.
    currentStoryline = DadezConstants::ST_Dadez;
    currentLevelPackName.clear();
    currentLevelPackIndex = -1;
    selectedLevelPackName.clear();
    currentLevelPackFacebookName.clear();
    currentIAPPackIndex = 0;
    currentLevelPackViewIndex = 0;
    currentLevelName.clear();
    currentLevelIndex = 0;
    currentLevelChallengeID = -1;
    lastChallengeAttempt = -1;
    currentLevelIsBonus = false;
    currentLevelIsSecret = false;
    currentLevelIsChallenge = false;
    currentLevelIsLOTW = false;
    currentLevelIsSandbox = false;
    dantoLevel2Challenge = false;
    currentInspiredByShortName.clear();
    mLOTWPobbleFileName.clear();
    mCurrentBonusFileName.clear();
    currentLevelBackgroundTexture = Orvel::SharedPtr<Orvel::Texture>();
    mAtPreoff = false;
    mLevelAfterPreoff.clear();
    mHiddenLevelPreviousScreen = -1;
    mPlaySandbox = false;
    currentTrackPlayCount = 0;
    currentLevelMusic.clear();
    lastCollectedObjName.clear();
    shouldShowWompelHint = false;
    stopVO = false;
    changeStoryline = false;
    challenge2game = false;
    game2challenge = false;
    currentScreenIndex = 0;

    // Settings mirrored in memory: every switch on until the player database says otherwise.
    musicOn = true;
    soundOn = true;
    voiceOn = true;
    subtitlesOn = true;
    localeIsUSA = false;
    promotionSuffix.clear();
    themeSuffix.clear();

    currency = CurrencySystem();
    playFlow = nullptr;
}

} // namespace Dadez
