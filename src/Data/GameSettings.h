#pragma once

// The play state and the player-database front end. GameSettings has static members only: which
// storyline, pack, level or challenge is in play and how it was entered, a few process-wide paths
// and switches, and the operations that read and write the player database (key 1000) for the level
// lists, the play and results screens, the menus and the settings screens. Everything runs on the
// main thread (the loading thread reads members while the main thread runs no screens).
//
// Every value that is not a constant of the program (level files, pack names, collectible names)
// is bound to the statement, never pasted into its text.

#include "Containers/PropertyList.h"
#include "Containers/SharedPtr.h"
#include "Data/CurrencySystem.h"
#include "Data/DadezConstants.h"
#include "Data/PlayFlow.h"
#include "Math/Vector2.h"
#include "Text/TextManager.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Orvel
{
class Texture;
class Widget_Label;
class Widget_PushButton;
} // namespace Orvel

namespace Dadez
{

// The four parts of a finished level's score.
struct LevelScores
{
    int time = 0;
    int stars = 0;
    int overflow = 0;
    int total = 0;
};

// What packAndLevelInfoFromLevelFilename finds about a level file.
struct PackAndLevelInfo
{
    std::string packName;
    int packIndex = -1;
    std::string albumName;
    std::string levelName;
    int levelIndex = 0;
    int storyline = 0;
    bool isBonus = false;
    bool isSecret = false;
    bool unlocked = false;
};

class GameSettings
{
public:
    GameSettings() = delete;

    // ---- Current play -----------------------------------------------------------------------
    static int currentStoryline;
    static std::string currentLevelPackName;
    static int currentLevelPackIndex;
    // The locked pack the player last pressed in the first-generation pack chooser.
    static std::string selectedLevelPackName;
    static std::string currentLevelPackFacebookName;
    static int currentIAPPackIndex;
    static int currentLevelPackViewIndex;
    static std::string currentLevelName;
    static int currentLevelIndex;
    static int currentLevelChallengeID;
    static int lastChallengeAttempt;
    static bool currentLevelIsBonus;
    static bool currentLevelIsSecret;
    static bool currentLevelIsChallenge;
    static bool currentLevelIsLOTW;
    static bool currentLevelIsSandbox;
    static bool dantoLevel2Challenge;
    static std::string currentInspiredByShortName;
    static std::string mLOTWPobbleFileName;
    static std::string mCurrentBonusFileName; // the bonus level being played, for the bonus results' replay
    static Orvel::SharedPtr<Orvel::Texture> currentLevelBackgroundTexture;
    static bool mAtPreoff;
    static std::string mLevelAfterPreoff;
    static int mHiddenLevelPreviousScreen;
    static bool mPlaySandbox;
    static int currentTrackPlayCount;
    static std::map<DadezConstants::MusicGroups, int> currentLevelMusic;
    static std::string lastCollectedObjName;
    static bool shouldShowWompelHint;
    static bool stopVO;
    static bool changeStoryline;
    static bool challenge2game;
    static bool game2challenge;
    static int currentScreenIndex;

    // ---- Settings mirrored in memory ---------------------------------------------------------
    static bool musicOn;
    static bool soundOn;
    static bool voiceOn;
    static bool subtitlesOn;
    static Orvel::Language systemLanguage;
    static bool localeIsUSA;
    static std::string promotionSuffix;
    static std::string themeSuffix;
    static constexpr int mLanguageCount = 11;
    static const std::array<Orvel::Language, mLanguageCount> mLanguageList;

    // ---- Process-wide values set by the shell ------------------------------------------------
    static std::string ContentBasePath;
    static std::string UserStoreBasePath;
    static std::string LOTWDRAVUpdateScriptPath;
    static std::string LOTWDRAVLanguageTextPath;
    static std::string IAPDRAVUpdateScriptPath;
    static int CurrentDeviceOrientation;
    static int AllowDeviceRotation;
    static int TargetFramerate;
    static float frameTime;
    static float weightRatio;
    static bool isTakingScreenShot;
    // The game maker's short-message account, named at the front of a shared tweet.
    static std::string tweetAccountHandle;

    // ---- Tools and currency ------------------------------------------------------------------
    static std::vector<std::string> mLevelList;
    static std::vector<std::string> currentDropboxFolder;
    static bool showFingerTexture;
    static bool showDebugInfoOverlay;
    // The holiday look of the first-generation menus, set while the holiday event runs.
    static bool mChristmasTheme;
    // Set once the player has pressed play on the first-generation main menu.
    static bool isSkulker;
    // Whether the voice-over download check is still to run.
    static bool checkForDRAVVO;
    static CurrencySystem currency;

    // The screen flow the play operations hand over to; installed by the game root, not owned.
    static PlayFlow* playFlow;

    // ---- Fluids and fonts --------------------------------------------------------------------
    // Fills the texture fields of DadezConstants::FluidDescriptions.
    static void loadFluidTextures();
    // Asks for both fluid textures again after the graphics context was recreated.
    static void reloadFluidTextures();
    // Builds the fonts "normal", "outlined" and "outlined-huge-numbers" for the current language,
    // with their picture glyphs.
    static void reloadGameFonts();

    // ---- Levels and packs --------------------------------------------------------------------
    // Fills `info` from the level row with this Filename and its pack; false (and `info`
    // untouched) when the level or its pack has no row. A level missing from its pack's order
    // leaves levelName as it was and sets levelIndex to the pack's level count.
    static bool packAndLevelInfoFromLevelFilename(const std::string& filename, PackAndLevelInfo& info);
    static std::string levelShorthand(int packIndex, int levelIndex, int storyline, bool isBonus, bool withLevelWord);
    static std::string levelShorthand(const std::string& filename, bool withLevelWord);
    static std::string levelPackNameForAnalytics(int packGroupIndex, int packIndex, int storyline, bool isBonus);
    static std::string getChapterTitle(const std::string& packName);
    static std::string getChapterTitleShort(const std::string& packName);
    static bool onLastLevelInPack();
    static int getStarsEarnedForLevel(const std::string& levelFile);
    static bool hintsUnlockedOnLevel(const std::string& levelFile);

    static void goPlayPack(const std::string& packName, int packIndex, bool& wentToLevelList);
    static void goPlayLevel(const std::string& filename, bool forceUnlocked, int challengeId, bool playIntroMovie,
                            bool performanceTest);
    static void goPlayInspiredByLevel(const std::string& packName, const std::string& levelName,
                                      const std::string& levelFile, int storyline);
    static std::vector<std::string> getRewardLevelList();
    static void goPlayRewardLevel();
    static void levelStarted();

    static void getNextLevelPath(std::string& file);
    static bool unlockNextLevel();
    static bool nextLevelUnlockable();

    static int getStarCount(int storyline);
    static int getTotalLevelCount(int storyline, bool includeNegativeIds);
    static int getTotalStarCount(int storyline);
    static int getStarCountForChapter(const std::string& packName);
    static int getLevelCountForChapter(const std::string& packName);
    static int getTotalStarCountForChapter(const std::string& packName);

    static LevelScores calculateScores(int playSeconds, int parTime, int stars, int overflowDrops);

    // ---- Challenges, collectibles, content ---------------------------------------------------
    static bool getChallengeAvailability(int id, const std::string& levelName);
    static std::string getChallengeRequirements(int id, const std::string& levelName);
    static void getChallengeInfo(int id, bool& available, std::string& levelName, std::string& requirements);
    static std::string getChallengeDescription(int id, bool& available);
    static int getCollectibleTextureIndex(const std::string& baseName);
    static bool isInspiredByContentAvailable();
    static bool isVaraRuvodVeniceDownloaded();

    // ---- Settings rows -----------------------------------------------------------------------
    static bool getCloudSyncSetting();
    static void setCloudSyncSetting(bool on);
    static bool hasPromptedForCloudSync();
    static void setPromptedForCloudSync(bool prompted);
    static int getAllowFacebookPublishing();
    static void setAllowFacebookPublishing(int value);
    static void loadSettings();

    // ---- Language ----------------------------------------------------------------------------
    static bool languageIsSupported(Orvel::Language language);
    static void setLanguageInDB();
    static void setCurrentLanguage(Orvel::Language language);
    static void nextLanguage();

    // ---- Sound -------------------------------------------------------------------------------
    static void reinitializeSoundManager();

    // ---- Names and widgets -------------------------------------------------------------------
    static std::string appendPromotion(const std::string& name);
    // A copy of a template label named by `newId`, moved by offset x index, with an optional
    // texture ("/Dadez/Textures/" + name) and text; none when a required text or texture is empty.
    static std::unique_ptr<Orvel::Widget_Label> copyAndFormatLabel(const Orvel::Widget_Label& labelTemplate, int newId,
                                                                   int index, const Orvel::Vector2& offset,
                                                                   const std::string& text,
                                                                   const std::string& textureName, bool requireText,
                                                                   bool requireTexture, bool localize);
    // The same for a push button with its first and second textures; its font is fitted to the text.
    static std::unique_ptr<Orvel::Widget_PushButton>
    copyAndFormatButton(const Orvel::Widget_PushButton& buttonTemplate, int newId, int index,
                        const Orvel::Vector2& offset, const std::string& text, const std::string& textureName,
                        const std::string& textureName2, bool requireText, bool localize);

    // ---- Play state reset --------------------------------------------------------------------
    // Puts the current play, the settings mirrored in memory, the currency and the installed play
    // flow back to the values a freshly started process holds. The process-wide paths and switches
    // set by the shell are left alone.
    static void resetPlayState();
};

} // namespace Dadez
