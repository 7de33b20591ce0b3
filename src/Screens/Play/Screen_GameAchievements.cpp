// The achievements that the play screen judges from the play that just ended and from the player
// database; each is reported complete (100 percent) with its unlock text.
#include <ctime>
#include <sstream>
#include <vector>

#include "Data/GameSettings.h"
#include "Data/PlayerDatabase.h"
#include "Data/PlayerDatabasePlay.h"
#include "Flow/ScreenTypes.h"
#include "Screens/Play/Screen_Game.h"
#include "Utilities/AchievementManager.h"
#include "World/World.h"

namespace Dadez
{

namespace
{
constexpr int kStorylineDadez = 1000;
constexpr int kStorylineWompel = 1001;
constexpr int kQuickFinishPackIndex = 3;
constexpr int kQuickFinishLevelIndex = 18;
constexpr float kQuickFinishTime = 25.0f;
constexpr int kRetryAchievementCount = 8;
constexpr int kLossAchievementCount = 20;
constexpr int kSpeedDemonLevels = 20;
// One hour in seconds; the elapsed time must stay strictly below it, so 3599 passes and 3600 does
// not.
constexpr long kSpeedDemonSeconds = 3600;
constexpr const char* kSpeedDemonLevelsRow = "SpeedDemon_LevelsCompleted";
constexpr const char* kSpeedDemonStampRow = "SpeedDemon_TimeStamp";

// The level indices of the speed-demon record: each followed by a comma; other text is skipped.
std::vector<int> parseLevelList(const std::string& text)
{
    std::vector<int> levels;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, ','))
    {
        // std::stoi throws when a part has no leading number or the number does not fit an int;
        // catching it here drops that part alone and the loop goes on. "4,x,9," gives 4 and 9, and
        // the closing comma adds no extra entry.
        try
        {
            size_t used = 0;
            const int value = std::stoi(part, &used);
            levels.push_back(value);
        }
        catch (const std::exception&)
        {
        }
    }
    return levels;
}
} // namespace

void Screen_Game::_report(const std::string& achievement, int screenId)
{
    // Reports from a level test-played in the editor are dropped here, but only the report:
    // callers that also write to the database need their own check.
    if (mCameFromEditor)
        return;
    if (Orvel::AchievementManager* manager = Orvel::AchievementManager::getInstancePtr())
        manager->reportAchievement(achievement, screenId, 100.0f, true);
}

void Screen_Game::checkAchievements()
{
    if (GameSettings::currentStoryline != kStorylineDadez && GameSettings::currentStoryline != kStorylineWompel)
        return;
    // The one-time checks end by clearing mRetryCount, so anything that judges retries has to run
    // before or inside them.
    _checkProgressAchievements();
    _checkOneTimeAchievements(mPlayTime);
    if (mWorld)
        mWorld->checkOneTimeAchievements();
    _checkSpecialAchievements();
}

void Screen_Game::_checkProgressAchievements()
{
    // The game's first trophies: a level won, and a level won with all three stars.
    _report("ACH_FIRST_DIG", SCREEN_RESULTS_PORTAL);
    if (mStarsEarned >= 3)
        _report("ACH_THREE_STARS", SCREEN_RESULTS_PORTAL);
    // The pack name is part of the achievement id, so renaming a pack changes which id is
    // reported: a pack "P" gives "ACH_P" and "ACH_DERIZAD_P".
    const std::string& pack = GameSettings::currentLevelPackName;
    if (PlayRecords::packAllFinished(pack))
        _report("ACH_" + pack, SCREEN_RESULTS_PORTAL);
    if (PlayRecords::packAllThreeStars(pack))
        _report("ACH_DERIZAD_" + pack, SCREEN_RESULTS_PORTAL);
}

void Screen_Game::_checkOneTimeAchievements(float playTime)
{
    if (GameSettings::currentStoryline == kStorylineDadez
        && GameSettings::currentLevelPackIndex == kQuickFinishPackIndex
        && GameSettings::currentLevelIndex == kQuickFinishLevelIndex && playTime <= kQuickFinishTime)
        _report("ACH_QUICK_FINISH", SCREEN_RESULTS_PORTAL);
    // The tenth unlocked collectible is the first to pass the > 9 test; the same count also passes
    // the >= 1 test below.
    const int unlocked = PlayRecords::unlockedCollectibleCount();
    if (unlocked > 9)
        _report("ACH_TREASURE_HUNTER", SCREEN_RESULTS_PORTAL);
    if (unlocked >= 1)
        _report("ACH_HOWD_THAT_GET_THERE", SCREEN_RESULTS_PORTAL);
    // Needs a collectible still held from this play, so forgetCollectible() also rules this one
    // out.
    if (!mCollectibleName.empty() && PlayRecords::someCollectionRowHasThreeUnlocked())
        _report("ACH_BONUS_TIME", SCREEN_RESULTS_PORTAL);
    // Either count is enough: the retries since the last check, or the plays of this level stored
    // in the database.
    if (mRetryCount >= kRetryAchievementCount
        || PlayRecords::levelTimesPlayedByName(GameSettings::currentLevelName) >= kRetryAchievementCount)
        _report("ACH_NOT_A_QUITTER", SCREEN_RESULTS_PORTAL);
    // Without the mLevelHasDirt test, a level that has no dirt at all would earn this.
    if (mWorld && mWorld->mLevelHasDirt && !mWorld->mDirtDrawn)
        _report("ACH_CLEANLINESS", SCREEN_RESULTS_PORTAL);
    mRetryCount = 0;
}

void Screen_Game::_checkSpecialAchievements()
{
    // The editor is ruled out here as well as in _report, because raiseAchievementProgress below
    // would otherwise count test plays.
    if (!mWorld || !mWorld->mGameState || mCameFromEditor)
        return;
    const int reason = mWorld->mGameState->mLossReason;
    const char* achievement = nullptr;
    if (reason == GameState::LR_GeneratorBrokenMain)
        achievement = "ACH_ACID_WASH";
    else if (reason == GameState::LR_GeneratorBrokenSecond)
        achievement = "ACH_WATER_U_DOING";
    // The null test comes first so that progress is raised only for the two loss reasons above,
    // each under its own name. With 20 required, the 19th such loss only counts and the 20th
    // reports.
    if (achievement != nullptr && PlayRecords::raiseAchievementProgress(achievement) >= kLossAchievementCount)
        _report(achievement, SCREEN_RESULTS_PORTAL);
}

void Screen_Game::_recordSpeedDemonLevel()
{
    if (mCameFromEditor)
        return;
    const std::vector<int> levels = parseLevelList(PlayerDatabase::playerDataString(kSpeedDemonLevelsRow).value_or(""));
    const int current = GameSettings::currentLevelIndex;
    for (int level : levels)
    {
        // A level already in the record is neither stored nor judged again, so replays do not
        // bring the total closer to 20.
        if (level == current)
            return;
    }
    const std::string stored = PlayerDatabase::playerDataString(kSpeedDemonLevelsRow).value_or("");
    // The trailing comma lets the next index be appended directly: "3,7," becomes "3,7,12,".
    PlayerDatabase::setPlayerDataString(kSpeedDemonLevelsRow, stored + std::to_string(current) + ",");
    // The list was parsed before the append, so 19 entries mean that the current level is the
    // 20th. The time is judged at that moment only; with 20 or more entries the function stops
    // here.
    if (static_cast<int>(levels.size()) != kSpeedDemonLevels - 1)
        return;
    const std::vector<int> stamp = parseLevelList(PlayerDatabase::playerDataString(kSpeedDemonStampRow).value_or("-1"));
    // A missing or unreadable stamp ends up as -1, which the since >= 0 test below rejects.
    const long since = stamp.empty() ? -1L : static_cast<long>(stamp.front());
    const long now = static_cast<long>(std::time(nullptr));
    if (since >= 0 && now - since < kSpeedDemonSeconds)
        _report("ACH_SPEED_DEMON", SCREEN_GAME_STORY);
}

void Screen_Game::_checkSandboxAchievement()
{
    if (!GameSettings::mPlaySandbox || !mWorld || !mWorld->mGameState)
        return;
    if (mWorld->mPlayerInteracted && mWorld->mGameState->mPreset == GameState::SP_Bonus)
    {
        _report("ACH_SANDBOX", SCREEN_GAME_STORY);
        // Clearing the flag makes this fire once; later calls return at the top until it is set
        // again.
        GameSettings::mPlaySandbox = false;
    }
}

} // namespace Dadez
