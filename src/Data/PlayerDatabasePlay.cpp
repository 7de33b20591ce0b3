/*
 * Keeps the records of play: level counters and results, challenges, collectibles and achievement
 * progress. Most functions build a condition with placeholders and go through PlayerDatabase; a
 * few use an iterator directly, where they need a float or two columns from one row. Fallbacks for
 * unreadable counts are picked so that no reward or achievement is granted by mistake. No state is
 * held between calls.
 */
#include "Data/PlayerDatabasePlay.h"

#include <vector>

#include "Data/DadezConstants.h"
#include "Data/PlayerDatabase.h"
#include "IO/DatabaseManager.h"

namespace Dadez
{

using namespace DadezConstants;

namespace
{
std::string li(LevelInfoField field)
{
    return LevelInfoColumns[field];
}

const std::string FilenameIs = li(LI_Filename) + " = ?";

// Callers cannot tell a missing row from a stored 0, since both come back as 0.
int64_t levelInt(const std::string& levelFile, LevelInfoField field)
{
    return PlayerDatabase::readInt(li(field), LevelInfoTable, FilenameIs, {levelFile}).value_or(0);
}

// The read decides the answer and the write does the raising. With 2 stored, a value of 3 writes 3
// and returns true, while 2 or 1 returns false without a write. A missing row also returns false.
// MAX in the statement keeps the larger number even if the row changed after the read.
bool raiseLevelValue(const std::string& levelFile, LevelInfoField field, int value)
{
    const std::optional<int64_t> stored = PlayerDatabase::readInt(li(field), LevelInfoTable, FilenameIs, {levelFile});
    if (!stored || *stored >= value)
        return false;
    PlayerDatabase::update(LevelInfoTable, li(field) + " = MAX(" + li(field) + ", ?)", FilenameIs, {value, levelFile});
    return true;
}
} // namespace

void PlayRecords::addLevelCounters(const std::string& levelFile, const LevelCounters& counters)
{
    // All four sums are made by the database in one statement, so no old value has to be read
    // first. The bound values follow the order of the SQL text, where play time comes third and
    // retries fourth, unlike the order of the struct's fields.
    PlayerDatabase::update(
        LevelInfoTable,
        li(LI_TimesPlayed) + " = " + li(LI_TimesPlayed) + " + ?, " + li(LI_TimesFinished) + " = " + li(LI_TimesFinished)
            + " + ?, " + li(LI_PlayTime) + " = " + li(LI_PlayTime) + " + ?, " + li(LI_TimesRetried) + " = "
            + li(LI_TimesRetried) + " + ?",
        FilenameIs,
        {counters.played, counters.finished, static_cast<double>(counters.playTime), counters.retried, levelFile});
}

int PlayRecords::levelStars(const std::string& levelFile)
{
    return static_cast<int>(levelInt(levelFile, LI_Stars));
}

int PlayRecords::levelParTime(const std::string& levelFile)
{
    return static_cast<int>(levelInt(levelFile, LI_ParTime));
}

int PlayRecords::levelBestScore(const std::string& levelFile)
{
    return static_cast<int>(levelInt(levelFile, LI_BestScore));
}

float PlayRecords::levelPlayTime(const std::string& levelFile)
{
    // Uses the iterator's float getter because readInt would hand back the play time as an
    // integer.
    Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(PlayerDatabase::Key, li(LI_PlayTime), LevelInfoTable,
                                                                 FilenameIs, "", {levelFile});
    return it.next() ? it.getFloatAtIndex(0) : 0.0f;
}

std::string PlayRecords::levelCollectibleFound(const std::string& levelFile)
{
    return PlayerDatabase::readText(li(LI_CollectibleFound), LevelInfoTable, FilenameIs, {levelFile}).value_or("");
}

bool PlayRecords::levelHintsUnlocked(const std::string& levelFile)
{
    return levelInt(levelFile, LI_HintsUnlocked) != 0;
}

bool PlayRecords::raiseLevelStars(const std::string& levelFile, int stars)
{
    return raiseLevelValue(levelFile, LI_Stars, stars);
}

bool PlayRecords::raiseLevelBestScore(const std::string& levelFile, int score)
{
    return raiseLevelValue(levelFile, LI_BestScore, score);
}

void PlayRecords::setLevelCollectibleFound(const std::string& levelFile, const std::string& baseName)
{
    PlayerDatabase::update(LevelInfoTable, li(LI_CollectibleFound) + " = ?", FilenameIs, {baseName, levelFile});
}

void PlayRecords::unlockLevel(const std::string& levelFile)
{
    PlayerDatabase::update(LevelInfoTable, li(LI_Unlocked) + " = 1", FilenameIs, {levelFile});
}

void PlayRecords::unlockLevelHints(const std::string& levelFile)
{
    PlayerDatabase::update(LevelInfoTable, li(LI_HintsUnlocked) + " = 1", FilenameIs, {levelFile});
}

void PlayRecords::addChallengeCounters(int challengeId, int played, int completed)
{
    PlayerDatabase::update("VexlerChallengeInfo", "TimesPlayed = TimesPlayed + ?, TimesCompleted = TimesCompleted + ?",
                           "ID = ?", {played, completed, challengeId});
    // The flag is set only by a completed run and is not cleared here, so a later run with
    // completed at 0 leaves it standing.
    if (completed > 0)
        PlayerDatabase::update("VexlerChallengeInfo", "Completed = 1", "ID = ?", {challengeId});
}

void PlayRecords::unlockCollectible(const std::string& baseName)
{
    PlayerDatabase::update(CollectibleInfoTable, "Unlocked = 1", "BaseName = ?", {baseName});
}

// Works in three steps: find the group and row of the collectible, count what is still locked in
// that row, then look up the row's level. Call it after unlockCollectible, or the collectible just
// earned still counts as locked.
std::string PlayRecords::completedRowRewardLevel(const std::string& baseName)
{
    std::string group;
    int64_t row = 0;
    {
        Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(
            PlayerDatabase::Key, "GroupTitle, RowID", CollectibleInfoTable, "BaseName = ?", "", {baseName});
        if (!it.next())
            return "";
        group = it.getStringAtIndex(0);
        row = it.getLongAtIndex(1);
    }
    // A count that cannot be read becomes 1, which reads as still locked and so gives no reward.
    const int64_t locked = PlayerDatabase::readInt("COUNT(*)", CollectibleInfoTable,
                                                   "GroupTitle = ? AND RowID = ? AND Unlocked = 0", {group, row})
                               .value_or(1);
    if (locked != 0)
        return "";
    return PlayerDatabase::readText("LevelFile", "CollectionInfo", "GroupTitle = ? AND RowID = ?", {group, row})
        .value_or("");
}

// A pack without any level rows is not finished, though it has no unfinished levels either; hence
// the separate row count. The fallbacks 0 and 1 both lead to false.
bool PlayRecords::packAllFinished(const std::string& packName)
{
    const int64_t rows
        = PlayerDatabase::readInt("COUNT(*)", LevelInfoTable, li(LI_PackName) + " = ?", {packName}).value_or(0);
    const int64_t unfinished
        = PlayerDatabase::readInt("COUNT(*)", LevelInfoTable,
                                  li(LI_PackName) + " = ? AND " + li(LI_TimesFinished) + " <= 0", {packName})
              .value_or(1);
    return rows > 0 && unfinished == 0;
}

bool PlayRecords::packAllThreeStars(const std::string& packName)
{
    // The test compares the sum of stars with three per level: a pack of 4 levels needs 12, and 11
    // fails. TOTAL gives 0.0 where SUM would give NULL, so levels without a star value do not
    // upset the comparison.
    Orvel::DatabaseIterator it
        = Orvel::DatabaseIterator::select(PlayerDatabase::Key, "COUNT(*), TOTAL(" + li(LI_Stars) + ")", LevelInfoTable,
                                          li(LI_PackName) + " = ?", "", {packName});
    if (!it.next())
        return false;
    const int64_t rows = it.getLongAtIndex(0);
    return rows > 0 && static_cast<double>(it.getFloatAtIndex(1)) >= 3.0 * static_cast<double>(rows);
}

int PlayRecords::unlockedCollectibleCount()
{
    return static_cast<int>(PlayerDatabase::readInt("COUNT(*)", CollectibleInfoTable, "Unlocked = 1", {}).value_or(0));
}

bool PlayRecords::someCollectionRowHasThreeUnlocked()
{
    // The group names are collected first, so that the iterator is closed before the counting
    // queries below start.
    std::vector<std::string> groups;
    {
        Orvel::DatabaseIterator it(PlayerDatabase::Key, "SELECT DISTINCT GroupTitle FROM CollectionInfo");
        while (it.next())
            groups.push_back(it.getStringAtIndex(0));
    }
    for (const std::string& group : groups)
    {
        for (int row : {0, 1})
        {
            if (PlayerDatabase::readInt("COUNT(*)", CollectibleInfoTable,
                                        "GroupTitle = ? AND RowID = ? AND Unlocked = 1", {group, row})
                    .value_or(0)
                == 3)
                return true;
        }
    }
    return false;
}

int PlayRecords::levelTimesPlayedByName(const std::string& levelName)
{
    // Matches on the level's name column instead of its file name; if several rows share a name,
    // the first one returned counts.
    return static_cast<int>(
        PlayerDatabase::readInt(li(LI_TimesPlayed), LevelInfoTable, li(LI_Name) + " = ?", {levelName}).value_or(0));
}

int PlayRecords::raiseAchievementProgress(const std::string& achievement)
{
    // The update must come before the read, so that the returned number includes this step: stored
    // 4 becomes 5 and 5 is returned.
    PlayerDatabase::update("Achievements", "Progress = Progress + 1", "ID = ?", {achievement});
    return static_cast<int>(PlayerDatabase::readInt("Progress", "Achievements", "ID = ?", {achievement}).value_or(0));
}

} // namespace Dadez
