/*
 * Keeps achievement percentages in two maps: mStored mirrors the JSON file, and the dictionary
 * holds the objects handed to callers. The constructor reads the file into mStored and then fills
 * the dictionary; a report goes the other way, from object to mStored to a rewritten file. Signing
 * in sets the alias and flags and repeats the fill, so caching and storing work without it, while
 * recording in mSent does not. When the service is unavailable, loading, lookup, reporting and
 * reset return early.
 */
#include "GameCenterManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "IO/FileHelper.h"
#include "Utilities/Logger.h"

namespace Dadez
{

namespace
{
const char* const kTag = "Achievements";

std::string desktopLoginName()
{
    for (const char* name : {"USER", "LOGNAME"})
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0')
            return value;
    return "Player";
}
} // namespace

GameCenterManager::GameCenterManager(std::string storePath, bool available)
    : mStorePath(std::move(storePath))
    , mGameCenterAvailable(available)
{
    if (mGameCenterAvailable)
        _readStore();
}

void GameCenterManager::authenticateLocalPlayer()
{
    if (!mGameCenterAvailable)
        return;
    mPlayerAlias = desktopLoginName();
    mIsPlayerAuthenticated = true;
    registerForAuthenticationNotification();
    loadAchievementsIntoDictionary(mAchievementsDictionary);
}

void GameCenterManager::authenticationFailed()
{
    mIsPlayerAuthenticated = false;
}

// Ignored until registerForAuthenticationNotification has run, which authenticateLocalPlayer does
// after setting its own state.
void GameCenterManager::authenticationChanged(bool signedIn)
{
    if (mObservingAuthentication)
        mIsPlayerAuthenticated = signedIn;
}

void GameCenterManager::loadAchievementsIntoDictionary(Dictionary& dictionary)
{
    if (!mGameCenterAvailable)
        return;
    for (const auto& [identifier, percent] : mStored)
    {
        // An object already cached stays, so pointers given out remain valid when sign-in repeats
        // the fill.
        if (dictionary.count(identifier) != 0)
            continue;
        auto achievement = std::make_unique<GameCenterAchievement>();
        achievement->identifier = identifier;
        achievement->percentComplete = percent;
        dictionary.emplace(identifier, std::move(achievement));
    }
}

// The cache owns the result, which stays at the same address while others are added. A new object
// starts at 0 and reaches the store only when reported.
GameCenterAchievement* GameCenterManager::getAchievementForIdentifier(const std::string& identifier)
{
    if (!mGameCenterAvailable)
        return nullptr;
    auto found = mAchievementsDictionary.find(identifier);
    if (found != mAchievementsDictionary.end())
        return found->second.get();
    auto achievement = std::make_unique<GameCenterAchievement>();
    achievement->identifier = identifier;
    return mAchievementsDictionary.emplace(identifier, std::move(achievement)).first->second.get();
}

void GameCenterManager::reportAchievement(GameCenterAchievement* achievement, float percentComplete)
{
    if (!mGameCenterAvailable || achievement == nullptr)
        return;
    achievement->percentComplete = static_cast<double>(percentComplete);
    float& kept = mStored[achievement->identifier];
    // A new identifier starts at 0 in the map. With 60 kept, a report of 40 leaves 60 and one of
    // 130 gives 100.
    kept = std::max(kept, std::clamp(percentComplete, 0.0f, 100.0f));
    _writeStore();
    if (mIsPlayerAuthenticated)
        mSent.emplace_back(achievement->identifier, achievement->percentComplete);
}

void GameCenterManager::resetAchievements()
{
    if (!mGameCenterAvailable)
        return;
    // This destroys the cached objects, so pointers from getAchievementForIdentifier must not be
    // used afterwards.
    mAchievementsDictionary.clear();
    mStored.clear();
    _writeStore();
}

std::string GameCenterManager::getPlayerAliasUTF8String() const
{
    return mGameCenterAvailable && mIsPlayerAuthenticated ? mPlayerAlias : std::string();
}

void GameCenterManager::_readStore()
{
    if (mStorePath.empty())
        return;
    std::ifstream file(mStorePath, std::ios::binary);
    if (!file)
        return;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // With exceptions off, bad JSON yields a discarded value, tested below, instead of a throw out
    // of the constructor.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
    {
        const std::string aside = mStorePath + ".damaged";
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "%s cannot be read (%s); it is kept as %s\n",
                              mStorePath.c_str(), document.is_discarded() ? "not valid JSON" : "not a JSON object",
                              aside.c_str());
        std::rename(mStorePath.c_str(), aside.c_str());
        return;
    }
    for (const auto& [identifier, percent] : document.items())
    {
        if (!percent.is_number() || identifier.empty())
        {
            Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "%s: an entry that is not a percentage is ignored\n",
                                  mStorePath.c_str());
            continue;
        }
        float& kept = mStored[identifier];
        kept = std::max(kept, std::clamp(percent.get<float>(), 0.0f, 100.0f));
    }
    loadAchievementsIntoDictionary(mAchievementsDictionary);
}

void GameCenterManager::_writeStore() const
{
    if (mStorePath.empty())
        return;
    // Starting from an object makes an empty store write {}; a default null value would be turned
    // away by _readStore at the next start.
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [identifier, percent] : mStored)
        document[identifier] = percent;
    std::string why;
    // The replace handler substitutes bytes that are not valid UTF-8; the default one would throw.
    if (!Orvel::FileHelper::writeFileAtomically(
            mStorePath, document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", &why))
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "cannot write %s: %s\n", mStorePath.c_str(), why.c_str());
}

} // namespace Dadez
