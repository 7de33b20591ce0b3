#pragma once

// The player's progress as cloud records, one text record per store key, so that several devices
// of one player share it. The serializer keeps one in-memory map per kind: the union of what the
// local player database and the cloud store have shown since start. Merging only ever adds:
// numbers grow to the larger value and flags once set stay set, in the maps and in the database.
//
// Record text: entries "key:fields;" in ascending key order, flags one letter, upper case for true.
//   LevelInfo        name:stars,U|u,timesPlayed,timesFinished,collectibleFound,hintsUnlocked,W|w;
//   LevelPackInfo    packName:U|u P|p;        AchievementInfo  id:byte;   (byte = percent x 2.55)
//   CollectibleInfo  baseName:U|u V|v;        ChallengeInfo    id:C|c;
//   CurrencyInfo     H:count;                 (CurrencySystem)
//
// Records from the store are outside input. A record is read whole first; one that is truncated
// or garbled (a missing ";", an entry without one ":", a number that is not plain decimal or is out
// of range, an unknown flag letter) changes nothing and is reported; the shell then leaves that key
// of the store as it is. Entries whose key names no level, pack, achievement, collectible or
// challenge of the player database (another device has content this one lacks) are kept whole in
// the maps, never written to the database, and sent on unchanged with this device's next record,
// so a device never writes a key with less than it read. Stars are clamped to 0..3. Every value
// reaches SQL as a bound parameter.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Dadez
{

class PlayerDataSerializer
{
public:
    PlayerDataSerializer() = delete;

    struct LevelInfo
    {
        int stars = 0;
        bool unlocked = false;
        int timesPlayed = 0;
        int timesFinished = 0;
        std::string collectibleFound;
        int hintsUnlocked = 0;
        bool weekly = false;

        // Numbers take the larger value, flags stay set, a non-empty different collectible replaces
        // the stored one. True when anything changed.
        bool merge(int stars, bool unlocked, int played, int finished, const std::string& collectible, int hints,
                   bool weekly);
    };
    struct LevelPackInfo
    {
        bool unlocked = false;
        bool secondFlag = false;
    };
    struct CollectibleInfo
    {
        bool unlocked = false;
        bool viewed = false;
    };

    // Store keys of the records.
    static constexpr const char* LevelInfoKey = "LevelInfo";
    static constexpr const char* LevelPackInfoKey = "LevelPackInfo";
    static constexpr const char* AchievementInfoKey = "AchievementInfo";
    static constexpr const char* CollectibleInfoKey = "CollectibleInfo";
    static constexpr const char* ChallengeInfoKey = "ChallengeInfo";
    static constexpr const char* CurrencyInfoKey = "CurrencyInfo";

    // Largest count accepted in a record (times played, finished, hints).
    static constexpr int MaxCount = 100000000;

    // Merges the whole local database into the maps (packs, levels, achievements, collectibles,
    // challenges); true when a map changed or the hint count needs sending.
    static bool initAndMergeLocalInfo();
    // Merges fetched records into the maps and the database; true when any brought something new.
    // `allValid`, when given, is false when any record was refused as a whole; `refusedKeys`, when
    // given, receives the store keys of the refused records.
    static bool mergeRemoteInfo(const std::string& levelPackText, const std::string& levelText,
                                const std::string& achievementText, const std::string& collectibleText,
                                const std::string& challengeText, const std::string& currencyText,
                                bool* allValid = nullptr, std::vector<std::string>* refusedKeys = nullptr);

    // Each remote merge on its own: true when the record brought something new; `valid` false
    // when the record was refused.
    static bool mergeRemoteLevelPackInfo(const std::string& text, bool& valid);
    static bool mergeRemoteLevelInfo(const std::string& text, bool& valid);
    static bool mergeRemoteAchievementInfo(const std::string& text, bool& valid);
    static bool mergeRemoteCollectibleInfo(const std::string& text, bool& valid);
    static bool mergeRemoteChallengeInfo(const std::string& text, bool& valid);

    static std::string serializeLevelPackInfo();
    static std::string serializeLevelInfo();
    static std::string serializeAchievementInfo();
    static std::string serializeCollectibleInfo();
    static std::string serializeChallengeInfo();
    static std::string serializeCurrencyInfo();

    // Empties every map (after the player database was reset).
    static void resetAll();

    static std::map<std::string, LevelInfo> mLevelInfo;
    static std::map<std::string, LevelPackInfo> mLevelPackInfo;
    static std::map<std::string, int> mAchievementInfo;
    static std::map<std::string, CollectibleInfo> mCollectibleInfo;
    static std::map<unsigned, bool> mChallengeInfo;
    // Entries of the currency record of kinds this device does not know, by key: their fields as
    // they came; written again after the device's own entries.
    static std::map<std::string, std::string> mCurrencyInfoKept;

private:
    static bool _mergeLocalLevelPacks();
    static bool _mergeLocalLevels();
    static bool _mergeLocalAchievements();
    static bool _mergeLocalCollectibles();
    static bool _mergeLocalChallenges();
};

} // namespace Dadez
