// GameSettings: villain challenges, collectibles, downloadable content, the settings rows, the
// language and the sound switches in the player database.

#include "Data/GameSettings.h"
#include "Data/PlayerDatabase.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"

#include <algorithm>

namespace Dadez
{

using namespace DadezConstants;

namespace
{
const char* const LogTag = "KQJ";
const int MessageNotifyLanguageChanged = 1078;
const int MessageNotifySoundManagerReinitialized = 1118;

std::string vci(VexlerChallengeInfoField field)
{
    // Returning std::string lets callers join columns with +, which two plain C strings would not
    // allow.
    return VexlerChallengeInfoColumns[field];
}

// The challenge row by ID, or by LevelName when the id is -1.
struct ChallengeKey
{
    std::string condition;
    Orvel::SQLValues parameters;
};

// Builds the WHERE text and its bound value together, so the single ? always has exactly one
// parameter. Id 7 gives the ID column with {7}; id -1 gives the LevelName column with the name. An
// id of -1 with an empty name is not caught here, so callers turn that pair away first.
ChallengeKey challengeKey(int id, const std::string& levelName)
{
    if (id == -1)
    {
        return {vci(VCI_LevelName) + " = ?", {levelName}};
    }
    return {vci(VCI_ID) + " = ?", {id}};
}

void broadcast(int id)
{
    Orvel::Message message(Orvel::kMessageCategoryGame, id);
    Orvel::BroadcastManager::getInstancePtr()->messageTx(message);
}
} // namespace

// ---- Villain challenges -----------------------------------------------------------------------

bool GameSettings::getChallengeAvailability(int id, const std::string& levelName)
{
    // With neither an id nor a name there is nothing to look up, and the challenge counts as
    // unavailable.
    if (id == -1 && levelName.empty())
    {
        return false;
    }
    const ChallengeKey key = challengeKey(id, levelName);
    // The column order matters below: index 0 is the availability and index 1 the ID.
    Orvel::DatabaseIterator it
        = Orvel::DatabaseIterator::select(PlayerDatabase::Key, vci(VCI_Available) + ", " + vci(VCI_ID),
                                          VexlerChallengeInfoTable, key.condition, "", key.parameters);
    if (!it.next())
    {
        return false;
    }
    // A lookup by name also records the ID it found in currentLevelChallengeID. A lookup by id, or
    // one that finds no row, leaves that member as it was, so this getter changes state only on
    // the name path.
    if (id == -1)
    {
        currentLevelChallengeID = it.getIntAtIndex(1);
    }
    return it.getBoolAtIndex(0);
}

std::string GameSettings::getChallengeRequirements(int id, const std::string& levelName)
{
    if (id == -1 && levelName.empty())
    {
        return "";
    }
    // Uses the same key rule as getChallengeAvailability but does not touch
    // currentLevelChallengeID. A missing row reads as an empty string, the same answer as for a
    // missing key.
    const ChallengeKey key = challengeKey(id, levelName);
    return PlayerDatabase::readText(vci(VCI_LevelRequirements), VexlerChallengeInfoTable, key.condition, key.parameters)
        .value_or("");
}

void GameSettings::getChallengeInfo(int id, bool& available, std::string& levelName, std::string& requirements)
{
    Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(
        PlayerDatabase::Key, vci(VCI_Available) + ", " + vci(VCI_LevelName) + ", " + vci(VCI_LevelRequirements),
        VexlerChallengeInfoTable, vci(VCI_ID) + " = ?", "", {id});
    // When the id has no row, the three output arguments keep the values the caller passed in, so
    // the caller should set them beforehand.
    if (!it.next())
    {
        return;
    }
    available = it.getBoolAtIndex(0);
    levelName = it.getStringAtIndex(1);
    requirements = it.getStringAtIndex(2);
}

std::string GameSettings::getChallengeDescription(int id, bool& available)
{
    // Set before the query so that the output is defined on each path: an unknown id returns "ERR"
    // with available left true.
    available = true;
    Orvel::DatabaseIterator it
        = Orvel::DatabaseIterator::select(PlayerDatabase::Key, vci(VCI_Desc) + ", " + vci(VCI_Available),
                                          VexlerChallengeInfoTable, vci(VCI_ID) + " = ?", "", {id});
    if (!it.next())
    {
        return "ERR";
    }
    available = it.getBoolAtIndex(1);
    // The Desc column is passed through TextManager::getString, so the caller receives the
    // looked-up text and not the stored value.
    return Orvel::TextManager::getString(it.getStringAtIndex(0));
}

// ---- Collectibles and content -----------------------------------------------------------------

int GameSettings::getCollectibleTextureIndex(const std::string& baseName)
{
    const std::optional<int64_t> id
        = PlayerDatabase::readInt(CollectibleInfoColumns[CI_ID], CollectibleInfoTable,
                                  std::string(CollectibleInfoColumns[CI_BaseName]) + " = ?", {baseName});
    // IDs count from 1 while texture indexes count from 0: ID 1 gives 0 and ID 5 gives 4. A base
    // name without a row gives -1, so check for that before indexing.
    return id ? static_cast<int>(*id) - 1 : -1;
}

bool GameSettings::isInspiredByContentAvailable()
{
    // Two conditions must hold: the player data flag is nonzero, and the level table has at least
    // one row. An absent flag counts as 0, and the table is then not queried.
    if (PlayerDatabase::playerDataValue("LOTWBaseAssetsDownloaded").value_or(0) == 0)
    {
        return false;
    }
    return Orvel::DatabaseManager::numResults(PlayerDatabase::Key, InspiredByLevelInfoFieldMap[IBL_ID],
                                              InspiredByLevelInfoTable, "")
        > 0;
}

bool GameSettings::isVaraRuvodVeniceDownloaded()
{
    // Looks the purchase up by its internal name. A missing row counts as not downloaded, and any
    // nonzero value as downloaded.
    return PlayerDatabase::readInt(IAPInfoColumns[IAP_Downloaded], IAPInfoTable,
                                   std::string(IAPInfoColumns[IAP_Internal]) + " = ?",
                                   {std::string("DezadOzirEduraDuvideZuVarove")})
               .value_or(0)
        != 0;
}

// ---- Settings rows ----------------------------------------------------------------------------

bool GameSettings::getCloudSyncSetting()
{
    return PlayerDatabase::settingValue("CloudSync").value_or(0) != 0;
}

void GameSettings::setCloudSyncSetting(bool on)
{
    PlayerDatabase::setSettingValue("CloudSync", on ? 1 : 0);
}

bool GameSettings::hasPromptedForCloudSync()
{
    // The prompt flag is kept in the player data, while the CloudSync switch itself is a settings
    // row, so changing one does not alter the other.
    return PlayerDatabase::playerDataValue("CloudSyncPrompted").value_or(0) != 0;
}

void GameSettings::setPromptedForCloudSync(bool prompted)
{
    PlayerDatabase::setPlayerDataValue("CloudSyncPrompted", prompted ? 1 : 0);
}

int GameSettings::getAllowFacebookPublishing()
{
    // Returns -1 when nothing is stored, which keeps "no value yet" distinct from a stored 0. That
    // is why this is an int and not a bool like the cloud switch.
    return static_cast<int>(PlayerDatabase::settingValue("AllowFacebookPublishing").value_or(-1));
}

void GameSettings::setAllowFacebookPublishing(int value)
{
    PlayerDatabase::setSettingValue("AllowFacebookPublishing", value);
}

void GameSettings::loadSettings()
{
    // Settings are read where they are needed.
}

// ---- Language ---------------------------------------------------------------------------------

bool GameSettings::languageIsSupported(Orvel::Language language)
{
    // setCurrentLanguage accepts whatever it is given, so a caller that needs a listed language
    // has to ask here first.
    return std::find(mLanguageList.begin(), mLanguageList.end(), language) != mLanguageList.end();
}

void GameSettings::setLanguageInDB()
{
    // Takes the language from TextManager::mCurrentLanguage and not from an argument, so that must
    // be assigned before the call, as both callers do.
    PlayerDatabase::setPlayerDataValue("PreferredLanguage", 0);
    PlayerDatabase::setPlayerDataString("PreferredLanguage",
                                        Orvel::TextManager::languageToString(Orvel::TextManager::mCurrentLanguage));
}

void GameSettings::setCurrentLanguage(Orvel::Language language)
{
    // Assigned before the broadcast so that receivers reading mCurrentLanguage find the new
    // language.
    Orvel::TextManager::mCurrentLanguage = language;
    broadcast(MessageNotifyLanguageChanged);
    setLanguageInDB();
}

void GameSettings::nextLanguage()
{
    const auto current = std::find(mLanguageList.begin(), mLanguageList.end(), Orvel::TextManager::mCurrentLanguage);
    // Steps through the list and wraps: with A, B, C, A leads to B and C back to A, and a language
    // outside the list also leads to A. The end() test must come first, since current + 1 is
    // invalid there. The list needs at least one entry because next is dereferenced.
    const auto next
        = (current == mLanguageList.end() || current + 1 == mLanguageList.end()) ? mLanguageList.begin() : current + 1;
    Orvel::TextManager::mCurrentLanguage = *next;
    Orvel::Logger::printf(LogTag, Orvel::Logger::LS_INFO, "[GameSettings] Country Code:%s\n",
                          Orvel::TextManager::getISOCodeForCurrentLanguage().c_str());
    broadcast(MessageNotifyLanguageChanged);
    setLanguageInDB();
}

// ---- Sound ------------------------------------------------------------------------------------

void GameSettings::reinitializeSoundManager()
{
    Orvel::SoundManager* sound = Orvel::SoundManager::getInstancePtr();
    sound->mContentBasePath = ContentBasePath;
    // On failure the switches keep their values, no message is sent and no music starts.
    if (!sound->init("/Dadez/Audio/sounds.xml", 16000))
    {
        Orvel::Logger::printf(LogTag, Orvel::Logger::LS_ERROR, "sound manager did not start\n");
        return;
    }
    sound->initDefaultSubtitleText();
    broadcast(MessageNotifySoundManagerReinitialized);

    struct Switch
    {
        const char* row;
        bool* member;
        void (Orvel::SoundManager::*setVolume)(float);
    };
    // Ties each settings row to its in-memory switch and volume setter, so one loop handles all
    // three.
    const Switch switches[] = {
        {"AudioOn", &soundOn, &Orvel::SoundManager::setSoundVolume},
        {"MusicOn", &musicOn, &Orvel::SoundManager::setMusicVolume},
        {"VoiceOn", &voiceOn, &Orvel::SoundManager::setVoiceVolume},
    };
    for (const Switch& entry : switches)
    {
        *entry.member = true;
        // Without a stored row the switch stays on and the volume is not touched. A stored 0 gives
        // false and volume 0.0; any other number gives true and 1.0.
        const std::optional<int64_t> value = PlayerDatabase::settingValue(entry.row);
        if (value)
        {
            *entry.member = *value != 0;
            (sound->*entry.setVolume)(*value != 0 ? 1.0f : 0.0f);
        }
    }
    // Comes after the loop because musicOn and the music volume must reflect the stored row before
    // playback begins.
    if (musicOn)
    {
        sound->playMusicFromGroup(0, false);
    }
}

// ---- Names ------------------------------------------------------------------------------------

std::string GameSettings::appendPromotion(const std::string& name)
{
    // With the suffix "X", "Shop" becomes "Shop_X"; an empty suffix adds no underscore.
    return promotionSuffix.empty() ? name : name + "_" + promotionSuffix;
}

} // namespace Dadez
