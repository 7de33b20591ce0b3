/*
 * Keeps achievements in memory as a copy of a database table, records progress in both and tells
 * the rest of the program about it. loadAchievements has to run first, since the other methods
 * work on the list it fills. The identifier map and the list of changed achievements hold pointers
 * into that list, so all three are emptied together. A reported change goes to memory, then to the
 * database, then out as a broadcast and, if wanted, a notification.
 */
#include "Utilities/AchievementManager.h"

#include <cmath>

#include "IO/DatabaseManager.h"
#include "Text/StringHelper.h"
#include "Text/TextManager.h"

namespace Orvel
{

const char* const Message_AchievementUnlocked::kPropAchievementIdentifier = "ach_identifier";
const char* const Message_AchievementUnlocked::kPropAchievementPercent = "ach_percent";

Message_AchievementUnlocked::Message_AchievementUnlocked(const std::string& identifier, float percent)
    : Message(16, 0)
{
    setValueForKey(kPropAchievementIdentifier, Property(identifier));
    setValueForKey(kPropAchievementPercent, Property(percent));
}

// FieldIndex gives the positions in this array, so the two must be changed together. The names
// also have to match the columns of kTableSchema, because the queries are built from them.
const char* const AchievementManager::AchievementDBFieldNames[9]
    = {"ID",     "Hidden",          "PreEarnedDescription", "EarnedDescription",  "Image",
       "Points", "PercentComplete", "SortingGroup",         "FacebookDescription"};

const char* const AchievementManager::kTableSchema = "CREATE TABLE IF NOT EXISTS Achievements ("
                                                     "RowID INTEGER PRIMARY KEY, "
                                                     "ID TEXT UNIQUE NOT NULL, "
                                                     "HasViewed INTEGER NOT NULL DEFAULT 0, "
                                                     "Progress INTEGER NOT NULL DEFAULT 0, "
                                                     "PercentComplete REAL NOT NULL DEFAULT 0, "
                                                     "Hidden INTEGER NOT NULL DEFAULT 0, "
                                                     "PreEarnedDescription TEXT NOT NULL DEFAULT '', "
                                                     "EarnedDescription TEXT NOT NULL DEFAULT '', "
                                                     "FacebookDescription TEXT NOT NULL DEFAULT '', "
                                                     "Image TEXT NOT NULL DEFAULT '', "
                                                     "Points INTEGER NOT NULL DEFAULT 0, "
                                                     "SortingGroup INTEGER NOT NULL DEFAULT 0)";

namespace
{
enum FieldIndex
{
    F_ID = 0,
    F_HIDDEN = 1,
    F_PRE_EARNED = 2,
    F_EARNED = 3,
    F_IMAGE = 4,
    F_POINTS = 5,
    F_PERCENT = 6,
    F_SORTING = 7,
    F_SOCIAL = 8
};
} // namespace

AchievementManager* AchievementManager::getInstancePtr()
{
    static AchievementManager instance;
    return &instance;
}

// Replaces whatever was loaded before, so pointers handed out by getAchievement earlier must no
// longer be used.
void AchievementManager::loadAchievements(int databaseKey, const std::string& tableName)
{
    mDatabaseKey = databaseKey;
    mTableName = tableName;
    mChangedAchievements.clear();
    mAchievementsByIdentifier.clear();
    mAchievements.clear();

    const char* const* names = AchievementDBFieldNames;
    // The order of this list fixes the numbers used when reading a row below, and it is not the
    // order of FieldIndex: names[F_SOCIAL] has index 8 but is read as result column 4.
    const std::string columns = std::string(names[F_ID]) + ", " + names[F_HIDDEN] + ", " + names[F_PRE_EARNED] + ", "
        + names[F_EARNED] + ", " + names[F_SOCIAL] + ", " + names[F_IMAGE] + ", " + names[F_POINTS] + ", "
        + names[F_PERCENT];
    DatabaseIterator rows = DatabaseIterator::select(databaseKey, columns, tableName, std::string(),
                                                     std::string(names[F_SORTING]) + " ASC");
    while (rows.next())
    {
        Achievement achievement;
        achievement.identifier = rows.getStringAtIndex(0);
        achievement.hidden = rows.getBoolAtIndex(1);
        achievement.preEarnedDescription = rows.getStringAtIndex(2);
        achievement.earnedDescription = rows.getStringAtIndex(3);
        achievement.socialDescription = rows.getStringAtIndex(4);
        achievement.imagePath = mImageFolder + rows.getStringAtIndex(5);
        achievement.points = rows.getIntAtIndex(6);
        achievement.percentComplete = rows.getFloatAtIndex(7);
        mAchievements.push_back(achievement);
    }
    // The pointers are taken only after the last push_back, because adding elements can move the
    // earlier ones, depending on the container.
    for (Achievement& achievement : mAchievements)
        mAchievementsByIdentifier[achievement.identifier] = &achievement;
}

// Also ends the validity of pointers from getAchievement. With the map empty, later reports return
// false before they reach the database.
void AchievementManager::unloadAchievements()
{
    mChangedAchievements.clear();
    mAchievementsByIdentifier.clear();
    mAchievements.clear();
    mDatabaseKey = -1;
    mTableName.clear();
}

const Achievement* AchievementManager::getAchievement(const std::string& identifier) const
{
    const auto found = mAchievementsByIdentifier.find(identifier);
    return found == mAchievementsByIdentifier.end() ? nullptr : found->second;
}

bool AchievementManager::_setDBPercentComplete(const std::string& identifier, float percent)
{
    // The percentage is the program's own number; the identifier may come from a cloud record and
    // is bound.
    return DatabaseManager::updateEntry(mDatabaseKey, mTableName,
                                        std::string(AchievementDBFieldNames[F_PERCENT]) + " = "
                                            + StringHelper::floatToStr(percent),
                                        std::string(AchievementDBFieldNames[F_ID]) + " = ?", {SQLValue(identifier)});
}

// Returns true only when a known achievement receives a new, finite percentage. A different value
// counts even if it is lower, and no range is enforced here. Receivers and the notification
// callback must not load or unload achievements, since the pointer found here is still used after
// they return.
bool AchievementManager::reportAchievement(const std::string& identifier, int context, float percent, bool notify)
{
    const auto found = mAchievementsByIdentifier.find(identifier);
    // NaN and infinity have to stop here: the number is written into the SQL as text, and NaN,
    // being unequal to itself, would count as a change on every report.
    if (found == mAchievementsByIdentifier.end() || !std::isfinite(percent))
        return false;
    Achievement* achievement = found->second;
    if (achievement->percentComplete == percent)
        return false;
    // Set before the broadcast, which calls its receivers directly. A receiver that reports the
    // same percentage again then finds it unchanged and gets false, instead of starting another
    // round.
    achievement->percentComplete = percent;
    _setDBPercentComplete(identifier, percent);

    BroadcastManager::getInstancePtr()->messageTx(Message_AchievementUnlocked(identifier, percent));

    if (mNotificationCallback && notify)
    {
        // Both parts are looked up as text ids in the current language, so a missing text appears
        // with the mark that getString adds. The parameters live on the stack and are valid only
        // during the call.
        AchievementNotifyParameters parameters;
        parameters.text
            = TextManager::getString("ACHIEVEMENT_UNLOCKED_PREFIX") + " " + TextManager::getString(identifier);
        parameters.duration = mNotificationDuration;
        parameters.context = context;
        mNotificationCallback->invoke(&parameters);
    }
    // One entry per change, not per achievement: reports of 25 and then 50 add the same pointer
    // twice.
    mChangedAchievements.push_back(achievement);
    return true;
}

// Repeats the broadcast for achievements with progress, without touching the stored values, the
// notification callback or the list of changes.
void AchievementManager::sendAchievementsToPlatform()
{
    for (const auto& entry : mAchievementsByIdentifier)
    {
        if (entry.second->percentComplete > 0.0f)
            BroadcastManager::getInstancePtr()->messageTx(
                Message_AchievementUnlocked(entry.first, entry.second->percentComplete));
    }
}

// Sends no broadcast and adds nothing to the list of changes. Afterwards the percentage an
// achievement had before counts as new if it is reported again, unless it was 0.
void AchievementManager::resetAchievementProgress()
{
    for (Achievement& achievement : mAchievements)
    {
        achievement.percentComplete = 0.0f;
        _setDBPercentComplete(achievement.identifier, 0.0f);
    }
}

} // namespace Orvel
