#include "CloudSync.h"

#include <map>
#include <set>
#include <vector>

#include "Data/GameSettings.h"
#include "Data/PlayerDataSerializer.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenTypes.h"
#include "ScreenManagement/ScreenManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"

namespace Dadez
{

using Orvel::Logger;

namespace
{

constexpr const char* kTag = "Orvel";
// The store has a seventh key on other machines; it carries nothing the game merges here.
constexpr const char* kPlayerDataInfoKey = "PlayerDataInfo";
constexpr int kMaxWriteDepth = 2;

} // namespace

CloudSync::CloudSync(std::string cloudFolder)
    : mStore(std::move(cloudFolder))
{
}

void CloudSync::setCloudFolder(const std::string& folder)
{
    mStore = CloudKeyValueFile(folder);
    // A new folder has not had its probe yet.
    mProbeWritten = false;
}

void CloudSync::initCloudSync()
{
    mGameHasLoaded = true;
    PlayerDataSerializer::initAndMergeLocalInfo();
    getRemotePlayerData();
}

void CloudSync::registerNotifications()
{
    if (!isAvailable())
        return;
    mObserving = true;
    // The probe is written once per start; coming back to the foreground only observes again.
    if (mProbeWritten)
        return;
    mProbeWritten = mStore.write({{kProbeKey, kProbeValue}});
}

void CloudSync::pollExternalChange()
{
    if (!isAvailable())
        return;
    // The prompt waits until the main menu stands on the stack with no transition running.
    if (mPromptPending && mGameHasLoaded)
        _promptOverTheMainMenu();
    if (!mStore.changedExternally())
        return;
    Logger::printf(kTag, Logger::LS_DEBUG, "remotePlayerDataChanged notification!\n");
    if (mGameHasLoaded && mObserving)
        getRemotePlayerData();
}

void CloudSync::getRemotePlayerData()
{
    if (!isAvailable())
        return;
    const std::map<std::string, std::string> records = mStore.read();
    auto text = [&records](const char* key) {
        const auto found = records.find(key);
        const std::string value = found != records.end() ? found->second : std::string();
        Logger::printf(kTag, Logger::LS_DEBUG, "%s: %zu bytes\n", key, value.size());
        return value;
    };
    const std::string levels = text(PlayerDataSerializer::LevelInfoKey);
    const std::string packs = text(PlayerDataSerializer::LevelPackInfoKey);
    const std::string collectibles = text(PlayerDataSerializer::CollectibleInfoKey);
    const std::string achievements = text(PlayerDataSerializer::AchievementInfoKey);
    const std::string playerData = text(kPlayerDataInfoKey);
    const std::string challenges = text(PlayerDataSerializer::ChallengeInfoKey);
    const std::string currency = text(PlayerDataSerializer::CurrencyInfoKey);
    if (levels.empty() && packs.empty() && collectibles.empty() && achievements.empty() && playerData.empty()
        && challenges.empty() && currency.empty())
        return;
    if (!GameSettings::getCloudSyncSetting())
    {
        _promptOverTheMainMenu();
        return;
    }
    bool valid = true;
    std::vector<std::string> refused;
    const bool changed = PlayerDataSerializer::mergeRemoteInfo(packs, levels, achievements, collectibles, challenges,
                                                               currency, &valid, &refused);
    mRefusedKeys = std::set<std::string>(refused.begin(), refused.end());
    if (!valid)
        Logger::printf(kTag, Logger::LS_ERROR,
                       "%s: a cloud record was refused and is left as it is; the rest was merged\n",
                       mStore.path().c_str());
    if (changed)
        updateLocalPlayerDataAndSendToCloud();
}

void CloudSync::_promptOverTheMainMenu()
{
    mPromptPending = false;
    if (GameSettings::hasPromptedForCloudSync() || GameSettings::getCloudSyncSetting())
        return;
    // Asked for while the main menu is still being put on the stack (the loading screen's closing
    // message comes with it) or sliding in: asked again once it has settled.
    if (Orvel::ScreenManager::isTransitioning() || Orvel::ScreenManager::getScreenWithName(SCREEN_MAIN_MENU_V2) == nullptr
        || !Orvel::ScreenManager::mPrepList.empty() || Orvel::ScreenManager::mLoadingOverlay != nullptr)
    {
        mPromptPending = true;
        return;
    }
    Orvel::PropertyList properties;
    properties.setValueForKey("DialogueType", kPromptDialogueType);
    properties.setValueForKey("Header", Orvel::TextManager::getString("CLOUD_SYNC_PROMPT_HEADER"));
    properties.setValueForKey("Body", Orvel::TextManager::getString("CLOUD_SYNC_PROMPT_BODY"));
    properties.setValueForKey("ID", kCloudSyncPromptDialogueId);
    Orvel::ScreenManager::pushScreen(SCREEN_DIALOGUE, properties);
    Orvel::ScreenManager::commitScreenChanges();
    GameSettings::setPromptedForCloudSync(true);
}

void CloudSync::updateLocalPlayerDataAndSendToCloud()
{
    if (GameSettings::getCloudSyncSetting() && PlayerDataSerializer::initAndMergeLocalInfo())
        sendPlayerDataToCloud();
}

void CloudSync::sendPlayerDataToCloud()
{
    if (!isAvailable() || mWriteDepth >= kMaxWriteDepth)
        return;
    ++mWriteDepth;
    // Remote changes first, so the state written holds them.
    getRemotePlayerData();
    _writeRecords(true);
    --mWriteDepth;
}

void CloudSync::clearCloudData()
{
    if (!isAvailable())
        return;
    PlayerDataSerializer::resetAll();
    mRefusedKeys.clear();
    _writeRecords(false);
}

void CloudSync::_writeRecords(bool keepRefused)
{
    std::map<std::string, std::string> records = {
        {PlayerDataSerializer::LevelInfoKey, PlayerDataSerializer::serializeLevelInfo()},
        {PlayerDataSerializer::LevelPackInfoKey, PlayerDataSerializer::serializeLevelPackInfo()},
        {PlayerDataSerializer::CollectibleInfoKey, PlayerDataSerializer::serializeCollectibleInfo()},
        {PlayerDataSerializer::AchievementInfoKey, PlayerDataSerializer::serializeAchievementInfo()},
        {PlayerDataSerializer::ChallengeInfoKey, PlayerDataSerializer::serializeChallengeInfo()},
        {PlayerDataSerializer::CurrencyInfoKey, PlayerDataSerializer::serializeCurrencyInfo()},
    };
    // A record this device could not read may hold another device's progress: it is left as it
    // is rather than written over with less.
    if (keepRefused)
        for (const std::string& key : mRefusedKeys)
        {
            Logger::printf(kTag, Logger::LS_WARN, "cloud record %s left as it is: it could not be read\n",
                           key.c_str());
            records.erase(key);
        }
    mStore.write(records);
}

} // namespace Dadez
