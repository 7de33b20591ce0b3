#include "CloudSync.h"

#include <map>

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
    mStore.write({{kProbeKey, kProbeValue}});
}

void CloudSync::pollExternalChange()
{
    if (!isAvailable() || !mStore.changedExternally())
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
    if (PlayerDataSerializer::mergeRemoteInfo(packs, levels, achievements, collectibles, challenges, currency, &valid))
        updateLocalPlayerDataAndSendToCloud();
    if (!valid)
        Logger::printf(kTag, Logger::LS_ERROR, "%s: a cloud record was refused; the rest was merged\n",
                       mStore.path().c_str());
}

void CloudSync::_promptOverTheMainMenu()
{
    if (GameSettings::hasPromptedForCloudSync() || Orvel::ScreenManager::isTransitioning()
        || Orvel::ScreenManager::getScreenWithName(SCREEN_MAIN_MENU_V2) == nullptr)
        return;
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
    _writeRecords();
    --mWriteDepth;
}

void CloudSync::clearCloudData()
{
    if (!isAvailable())
        return;
    PlayerDataSerializer::resetAll();
    _writeRecords();
}

void CloudSync::_writeRecords()
{
    mStore.write({
        {PlayerDataSerializer::LevelInfoKey, PlayerDataSerializer::serializeLevelInfo()},
        {PlayerDataSerializer::LevelPackInfoKey, PlayerDataSerializer::serializeLevelPackInfo()},
        {PlayerDataSerializer::CollectibleInfoKey, PlayerDataSerializer::serializeCollectibleInfo()},
        {PlayerDataSerializer::AchievementInfoKey, PlayerDataSerializer::serializeAchievementInfo()},
        {PlayerDataSerializer::ChallengeInfoKey, PlayerDataSerializer::serializeChallengeInfo()},
        {PlayerDataSerializer::CurrencyInfoKey, PlayerDataSerializer::serializeCurrencyInfo()},
    });
}

} // namespace Dadez
