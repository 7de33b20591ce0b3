#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Callback.h"

namespace Orvel
{

// One achievement as its table row describes it.
struct Achievement
{
    std::string identifier;           // "ID"; also the text id of its localised name
    std::string preEarnedDescription; // "PreEarnedDescription"
    std::string earnedDescription;    // "EarnedDescription"
    std::string socialDescription;    // "FacebookDescription"
    std::string imagePath;            // image folder + "Image"
    float percentComplete = 0.0f;     // "PercentComplete", 0 to 100
    int32_t points = 0;               // "Points"
    bool hidden = false;              // "Hidden"
};

// Sent on the message bus whenever an achievement's percentage changes (category 16, id 0).
class Message_AchievementUnlocked : public Message
{
public:
    static const char* const kPropAchievementIdentifier; // "ach_identifier"
    static const char* const kPropAchievementPercent;    // "ach_percent"

    Message_AchievementUnlocked(const std::string& identifier, float percent);
};

// Handed by address to the notice callback.
struct AchievementNotifyParameters
{
    std::string text;
    float duration = 0.0f;
    int32_t context = -1;
};

// The game's achievements: definitions and progress from a table of the player database, progress
// reports stored back and announced on the message bus.
class AchievementManager
{
public:
    static const char* const AchievementDBFieldNames[9];
    // The achievements table (named "Achievements" in the player database): the columns read here
    // plus those the game's cloud records and counters use (RowID, HasViewed, Progress).
    static const char* const kTableSchema;

    static AchievementManager* getInstancePtr();

    // Reads every row of the table (ordered by "SortingGroup"). A second load replaces the first.
    void loadAchievements(int databaseKey, const std::string& tableName);
    // Records a new percentage; true when it changed something.
    bool reportAchievement(const std::string& identifier, int context, float percent, bool notify);
    bool _setDBPercentComplete(const std::string& identifier, float percent);
    void sendAchievementsToPlatform();
    void resetAchievementProgress();
    void clearCompletedAchievementsToPublishToFacebook() { mChangedAchievements.clear(); }
    // Forgets the loaded table and every change not yet published, as before the first load (a
    // session that ends hands no achievements of its database on to the next).
    void unloadAchievements();

    const Achievement* getAchievement(const std::string& identifier) const;

    std::map<std::string, Achievement*> mAchievementsByIdentifier;
    std::vector<Achievement> mAchievements;
    std::string mImageFolder;
    int32_t mDatabaseKey = -1;
    std::string mTableName;
    float mNotificationDuration = 3.0f;
    SharedPtr<Callback> mNotificationCallback;
    std::vector<Achievement*> mChangedAchievements;

private:
    AchievementManager() = default;
};

} // namespace Orvel
