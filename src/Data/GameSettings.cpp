/*
 * Defines the shared play state with its startup values and fills the fluid table with textures.
 * loadFluidTextures stores three handles in each entry of DadezConstants::FluidDescriptions, while
 * reloadFluidTextures requests the same files again and leaves the entries as they are. The other
 * members are plain statics that the level and font code reads and writes directly, so a value set
 * by one operation stays in force until something overwrites it.
 */
#include "Data/GameSettings.h"

#include "Graphics/Textures/TextureManager.h"

namespace Dadez
{

// ---- Current play ---------------------------------------------------------------------------
int GameSettings::currentStoryline = DadezConstants::ST_Dadez;
std::string GameSettings::currentLevelPackName;
// -1 stands for a pack without a place in the numbered order; goPlayLevel also sets it for secret
// packs. Real positions count from 0.
int GameSettings::currentLevelPackIndex = -1;
std::string GameSettings::selectedLevelPackName;
std::string GameSettings::currentLevelPackFacebookName;
int GameSettings::currentIAPPackIndex = 0;
int GameSettings::currentLevelPackViewIndex = 0;
std::string GameSettings::currentLevelName;
int GameSettings::currentLevelIndex = 0;
// -1 means no challenge. goPlayLevel adds level requirements just for IDs above 0, and then only
// when currentLevelIsChallenge is set too.
int GameSettings::currentLevelChallengeID = -1;
int GameSettings::lastChallengeAttempt = -1;
bool GameSettings::currentLevelIsBonus = false;
std::string GameSettings::mCurrentBonusFileName;
bool GameSettings::currentLevelIsSecret = false;
bool GameSettings::currentLevelIsChallenge = false;
bool GameSettings::currentLevelIsLOTW = false;
bool GameSettings::currentLevelIsSandbox = false;
bool GameSettings::dantoLevel2Challenge = false;
std::string GameSettings::currentInspiredByShortName;
std::string GameSettings::mLOTWPobbleFileName;
// A static handle, so it holds on to its texture until another value is assigned.
Orvel::SharedPtr<Orvel::Texture> GameSettings::currentLevelBackgroundTexture;
// goPlayLevel sets this together with mLevelAfterPreoff before it hands over to goPreoff, so the
// level to start afterwards is already known.
bool GameSettings::mAtPreoff = false;
std::string GameSettings::mLevelAfterPreoff;
int GameSettings::mHiddenLevelPreviousScreen = -1;
bool GameSettings::mPlaySandbox = false;
int GameSettings::currentTrackPlayCount = 0;
std::map<DadezConstants::MusicGroups, int> GameSettings::currentLevelMusic;
std::string GameSettings::lastCollectedObjName;
bool GameSettings::shouldShowWompelHint = false;
bool GameSettings::stopVO = false;
bool GameSettings::changeStoryline = false;
bool GameSettings::challenge2game = false;
bool GameSettings::game2challenge = false;
int GameSettings::currentScreenIndex = 0;

// ---- Settings mirrored in memory --------------------------------------------------------------
bool GameSettings::musicOn = true;
bool GameSettings::soundOn = true;
bool GameSettings::voiceOn = true;
bool GameSettings::subtitlesOn = true;
Orvel::Language GameSettings::systemLanguage = static_cast<Orvel::Language>(0);
bool GameSettings::localeIsUSA = false;
std::string GameSettings::promotionSuffix;
std::string GameSettings::themeSuffix;
// The array has mLanguageCount entries. One language too many fails to compile, but one too few
// compiles and leaves a zero-valued entry at the end, so change the count with the list.
const std::array<Orvel::Language, GameSettings::mLanguageCount> GameSettings::mLanguageList = {
    Orvel::ENGLISH_NTSC,
    Orvel::FRENCH_NTSC,
    Orvel::ITALIAN,
    Orvel::GERMAN,
    Orvel::SPANISH_NTSC,
    Orvel::JAPANESE,
    Orvel::CHINESE_SIMPLIFIED,
    Orvel::CHINESE_TRADITIONAL,
    Orvel::RUSSIAN,
    Orvel::KOREAN,
    Orvel::PORTUGUESE_BRAZILIAN,
};

// ---- Process-wide values set by the shell -----------------------------------------------------
std::string GameSettings::ContentBasePath;
std::string GameSettings::UserStoreBasePath;
std::string GameSettings::LOTWDRAVUpdateScriptPath;
std::string GameSettings::LOTWDRAVLanguageTextPath;
std::string GameSettings::IAPDRAVUpdateScriptPath;
int GameSettings::CurrentDeviceOrientation = 2;
int GameSettings::AllowDeviceRotation = 1;
int GameSettings::TargetFramerate = 1;
float GameSettings::frameTime = 0.0f;
float GameSettings::weightRatio = 0.0f;
bool GameSettings::isTakingScreenShot = false;
std::string GameSettings::tweetAccountHandle = "@seektolvo";

// ---- Tools and currency -----------------------------------------------------------------------
std::vector<std::string> GameSettings::mLevelList;
std::vector<std::string> GameSettings::currentDropboxFolder;
bool GameSettings::showFingerTexture = false;
bool GameSettings::showDebugInfoOverlay = false;
bool GameSettings::mChristmasTheme = false;
bool GameSettings::isSkulker = false;
bool GameSettings::checkForDRAVVO = true;
CurrencySystem GameSettings::currency;
// Null until a flow is installed, so test it before each use, as the play operations do.
PlayFlow* GameSettings::playFlow = nullptr;

// ---- Fluid textures ---------------------------------------------------------------------------

namespace
{
// Shared by the load and the reload, so that both name the same files.
const char* const FluidCloudTexture = "/Dadez/Textures/water_cloud.webp";
const char* const FluidAlphaTexture = "/Dadez/Textures/water_alpha.webp";
} // namespace

void GameSettings::loadFluidTextures()
{
    Orvel::TextureManager* textures = Orvel::TextureManager::getManager();
    const Orvel::SharedPtr<Orvel::Callback> none;
    // The first and second particle textures come from the same path; only the third, the alpha
    // texture, uses another file.
    const Orvel::SharedPtr<Orvel::Texture> first
        = textures->getTexture(FluidCloudTexture, none, Orvel::PP_TRY_PLATFORM_VARIANTS, false);
    const Orvel::SharedPtr<Orvel::Texture> second
        = textures->getTexture(FluidCloudTexture, none, Orvel::PP_TRY_PLATFORM_VARIANTS, false);
    const Orvel::SharedPtr<Orvel::Texture> alpha
        = textures->getTexture(FluidAlphaTexture, none, Orvel::PP_TRY_PLATFORM_VARIANTS, false);
    // Iterates by reference, because the handles have to land in the shared table and not in a
    // copy. All fluids get the same three textures.
    for (DadezConstants::FluidDescription& fluid : DadezConstants::FluidDescriptions)
    {
        fluid.particleTexture = first;
        fluid.particleTexture2 = second;
        fluid.particleTexture3 = alpha;
    }
}

void GameSettings::reloadFluidTextures()
{
    Orvel::TextureManager* textures = Orvel::TextureManager::getManager();
    const Orvel::SharedPtr<Orvel::Callback> none;
    // The returned handles are dropped, as the fluid entries keep those from loadFluidTextures.
    // The cloud path is requested once here although two fields use it.
    textures->getTexture(FluidCloudTexture, none, Orvel::PP_TRY_PLATFORM_VARIANTS, false);
    textures->getTexture(FluidAlphaTexture, none, Orvel::PP_TRY_PLATFORM_VARIANTS, false);
}

} // namespace Dadez
