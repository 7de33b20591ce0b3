#pragma once

// The player-database statements of a level in play: the play counters and results of a level
// (addressed by its file name without extension), challenge counters, collectibles and their
// collection rows, and what the end-of-level achievements read. Every outside value (level files,
// pack, collectible and achievement names) is bound; a missing row reads as 0 or empty and a write
// to a missing row changes nothing.

#include <string>

namespace Dadez
{

class PlayRecords
{
public:
    PlayRecords() = delete;

    struct LevelCounters
    {
        int played = 0;
        int finished = 0;
        int retried = 0;
        float playTime = 0.0f;
    };

    // ---- Level rows ------------------------------------------------------------------------
    static void addLevelCounters(const std::string& levelFile, const LevelCounters& counters);
    static int levelStars(const std::string& levelFile);
    static int levelParTime(const std::string& levelFile);
    static int levelBestScore(const std::string& levelFile);
    static float levelPlayTime(const std::string& levelFile);
    static std::string levelCollectibleFound(const std::string& levelFile);
    static bool levelHintsUnlocked(const std::string& levelFile);
    // Keeps the larger of the stored and the given value; true when the stored value was raised.
    static bool raiseLevelStars(const std::string& levelFile, int stars);
    static bool raiseLevelBestScore(const std::string& levelFile, int score);
    static void setLevelCollectibleFound(const std::string& levelFile, const std::string& baseName);
    static void unlockLevel(const std::string& levelFile);
    static void unlockLevelHints(const std::string& levelFile);

    // ---- Challenges ------------------------------------------------------------------------
    static void addChallengeCounters(int challengeId, int played, int completed);

    // ---- Collectibles ----------------------------------------------------------------------
    static void unlockCollectible(const std::string& baseName);
    // The reward level of the collectible's collection row when every collectible of that row is
    // unlocked, else empty.
    static std::string completedRowRewardLevel(const std::string& baseName);

    // ---- Achievements ----------------------------------------------------------------------
    static bool packAllFinished(const std::string& packName);
    static bool packAllThreeStars(const std::string& packName);
    static int unlockedCollectibleCount();
    // True when some collection group holds, in row 0 or 1, exactly three unlocked collectibles.
    static bool someCollectionRowHasThreeUnlocked();
    static int levelTimesPlayedByName(const std::string& levelName);
    // Adds one to the achievement's "Progress" and returns the new value (0 without a row).
    static int raiseAchievementProgress(const std::string& achievement);
};

} // namespace Dadez
