// The achievements service of this machine. The phone's service signs the player in, caches the
// player's achievement objects by identifier and reports progress to its server; here the service
// is a local store, achievements.json in the user's data folder (identifier to percent complete),
// the service's own record of what was reported; the game's achievements screen reads the player
// database's Achievements table, not this store. The local player signs in at once (its alias is the
// desktop login name). The cache is the store's copy: a report sets the cached percent and keeps
// it in the store at once, so no progress is lost; while the player is signed in the report is
// also "sent" (recorded in sentReports(), the stand-in for the server). Percentages in the store
// only rise, as a server keeps them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Dadez
{

// One achievement object of the cache.
struct GameCenterAchievement
{
    std::string identifier;
    double percentComplete = 0.0;
};

class GameCenterManager
{
public:
    using Dictionary = std::map<std::string, std::unique_ptr<GameCenterAchievement>>;

    // A manager over the store at storePath (none when empty: nothing is kept). Reads the store.
    explicit GameCenterManager(std::string storePath, bool available = gameCenterAvailable());

    // Whether the service can be used: always on this machine, where it is a local store.
    static bool gameCenterAvailable() { return true; }

    // Signs the local player in, registers for sign-in changes and loads the stored achievements.
    void authenticateLocalPlayer();
    // A sign-in that fails leaves the player signed out (tests use it; the desktop's never fails).
    void authenticationFailed();
    void registerForAuthenticationNotification() { mObservingAuthentication = mGameCenterAvailable; }
    // The sign-in state changed from outside.
    void authenticationChanged(bool signedIn);
    // Puts every stored achievement into the dictionary unless its identifier is there already.
    void loadAchievementsIntoDictionary(Dictionary& dictionary);
    // The cached achievement of the identifier, made and cached when there is none; null when the
    // service is unavailable.
    GameCenterAchievement* getAchievementForIdentifier(const std::string& identifier);
    // Sets the achievement's percent, keeps it in the store and, while signed in, sends it.
    void reportAchievement(GameCenterAchievement* achievement, float percentComplete);
    // Empties the cache and the store.
    void resetAchievements();
    // The alias while signed in, else empty.
    std::string getPlayerAliasUTF8String() const;
    bool IsPlayerAuthenticated() const { return mIsPlayerAuthenticated; }
    void setMIsPlayerAuthenticated(bool signedIn) { mIsPlayerAuthenticated = signedIn; }

    bool isObservingAuthentication() const { return mObservingAuthentication; }
    const Dictionary& achievementsDictionary() const { return mAchievementsDictionary; }
    // The percent of every achievement the store keeps.
    const std::map<std::string, float>& storedPercentages() const { return mStored; }
    // Reports that reached the service (identifier and percent), in order.
    const std::vector<std::pair<std::string, double>>& sentReports() const { return mSent; }

private:
    void _readStore();
    void _writeStore() const;

    std::string mStorePath;
    bool mGameCenterAvailable = false;
    bool mIsPlayerAuthenticated = false;
    bool mObservingAuthentication = false;
    std::string mPlayerAlias;
    Dictionary mAchievementsDictionary;
    std::map<std::string, float> mStored;
    std::vector<std::pair<std::string, double>> mSent;
};

} // namespace Dadez
