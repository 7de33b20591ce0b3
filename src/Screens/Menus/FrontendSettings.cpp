/*
 * Keeps the language and four on/off switches in step between the player database, the flags in
 * GameSettings and the running sound and notification systems. A switch goes through one path both
 * ways: its enum value picks the database row, the flag and the volume action, so a change and a
 * start-up load have the same audible effect. Only a change writes to the database. The language
 * is read after an old-style row has been converted, and a broadcast tells the rest of the game
 * when it differs.
 */
#include "Screens/Menus/FrontendSettings.h"

#include <string>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Data/PlayerDatabase.h"
#include "Flow/MessageID.h"
#include "Flow/NotificationSingleton.h"
#include "IO/DatabaseManager.h"
#include "Screens/Common/FrontendHelpers.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"

namespace Dadez
{

using Orvel::Logger;

namespace
{
constexpr const char* kTag = "KQJ";
constexpr const char* kLanguageRow = "PreferredLanguage";
} // namespace

void FrontendSettings::migrateOldLanguageRow()
{
    const std::optional<int64_t> old = PlayerDatabase::settingValue(kLanguageRow);
    if (!old)
        return;
    // A stored -1 means no choice was made, so nothing is carried over, but the row is still
    // deleted below.
    if (*old != -1)
    {
        if (*old < 0 || *old >= GameSettings::mLanguageCount)
            Logger::printf(kTag, Logger::LS_ERROR, "[Settings] old language row %lld names no language; dropped\n",
                           static_cast<long long>(*old));
        else
        {
            const Orvel::Language language = GameSettings::mLanguageList[static_cast<size_t>(*old)];
            PlayerDatabase::setPlayerDataString(kLanguageRow, Orvel::TextManager::languageToString(language));
            // The value must be something other than -1, because applyStoredLanguage reads -1 as
            // no language stored and would ignore the name just written.
            PlayerDatabase::setPlayerDataValue(kLanguageRow, 0);
        }
    }
    // Reached for a converted, a dropped and a -1 row alike, so the next call finds no old row and
    // leaves newer PlayerData alone.
    Orvel::DatabaseManager::queryDatabase(PlayerDatabase::Key, "DELETE FROM Settings WHERE Name = ?",
                                          Orvel::SQLValues{Orvel::SQLValue(std::string(kLanguageRow))});
}

bool FrontendSettings::applyStoredLanguage()
{
    migrateOldLanguageRow();
    const std::optional<int64_t> value = PlayerDatabase::playerDataValue(kLanguageRow);
    if (!value || *value == -1)
        return false;
    Orvel::Language language = Orvel::TextManager::mCurrentLanguage;
    const std::string name = PlayerDatabase::playerDataString(kLanguageRow).value_or(std::string());
    // A text that names no language keeps the current one.
    if (!Orvel::TextManager::stringToLanguage(name, language) || !GameSettings::languageIsSupported(language))
        return false;
    // Choosing the language already in use counts as no change, which spares the receivers a
    // needless broadcast.
    if (language == Orvel::TextManager::mCurrentLanguage)
        return false;
    // Set before the broadcast, so that receivers asking for the current language get the new one.
    Orvel::TextManager::mCurrentLanguage = language;
    Frontend::broadcast(MID_NotifyLanguageChanged);
    return true;
}

const char* FrontendSettings::rowName(Switch which)
{
    switch (which)
    {
    case Switch::Sound:
        return "AudioOn";
    case Switch::Music:
        return "MusicOn";
    case Switch::Voice:
        return "VoiceOn";
    case Switch::Subtitles:
        break;
    }
    // Subtitles leaves the switch by break, which gives the function a return value on every path.
    return "SubtitlesOn";
}

namespace
{
// Returns a reference, so the same lookup serves reading in switchIsOn and writing in the two
// setters.
bool& flagOf(FrontendSettings::Switch which)
{
    switch (which)
    {
    case FrontendSettings::Switch::Sound:
        return GameSettings::soundOn;
    case FrontendSettings::Switch::Music:
        return GameSettings::musicOn;
    case FrontendSettings::Switch::Voice:
        return GameSettings::voiceOn;
    case FrontendSettings::Switch::Subtitles:
        break;
    }
    return GameSettings::subtitlesOn;
}

void applyVolume(FrontendSettings::Switch which, bool on)
{
    Orvel::SoundManager* sound = Orvel::SoundManager::getInstancePtr();
    switch (which)
    {
    case FrontendSettings::Switch::Sound:
        sound->setSoundVolume(on ? DadezConstants::SFX_VOL : 0.0f);
        break;
    case FrontendSettings::Switch::Music:
        sound->setMusicVolume(on ? DadezConstants::MUSIC_VOL : 0.0f);
        // Turning music off also stops the track rather than leaving it to play on at volume 0;
        // turning it on restores the volume but starts nothing here.
        if (!on && sound->isMusicPlaying())
            sound->stopMusic();
        break;
    case FrontendSettings::Switch::Voice:
        sound->setVoiceVolume(on ? DadezConstants::VOICE_VOL : 0.0f);
        if (!on)
            sound->stopVoices();
        break;
    case FrontendSettings::Switch::Subtitles:
        if (!on)
            NotificationSingleton::getInstancePtr()->hideSubtitle();
        break;
    }
}

constexpr FrontendSettings::Switch kSwitches[] = {FrontendSettings::Switch::Sound, FrontendSettings::Switch::Music,
                                                  FrontendSettings::Switch::Voice, FrontendSettings::Switch::Subtitles};
} // namespace

bool FrontendSettings::switchIsOn(Switch which)
{
    return flagOf(which);
}

void FrontendSettings::setSwitch(Switch which, bool on)
{
    flagOf(which) = on;
    applyVolume(which, on);
    PlayerDatabase::setSettingValue(rowName(which), on ? 1 : 0);
}

void FrontendSettings::applyStoredAudioSettings()
{
    for (Switch which : kSwitches)
    {
        // Any stored value but 0 counts as on. The default of 1 is not written back, so a missing
        // row stays missing until setSwitch is called.
        const bool on = PlayerDatabase::settingValue(rowName(which)).value_or(1) != 0;
        flagOf(which) = on;
        applyVolume(which, on);
    }
}

void FrontendSettings::startSounds()
{
    Orvel::SoundManager* sound = Orvel::SoundManager::getInstancePtr();
    sound->mContentBasePath = GameSettings::ContentBasePath;
    // A failed start is only logged; the volumes, switches and subtitle registration below still
    // run.
    if (!sound->init("/Dadez/Audio/sounds.xml", 16000))
        Logger::printf(kTag, Logger::LS_ERROR, "[Settings] the sound manager did not start\n");
    sound->updateMusicMuteStatus();
    sound->initDefaultSubtitleText();
    Frontend::broadcast(MID_NotifySoundManagerReinitialized);
    sound->setMusicVolume(DadezConstants::MUSIC_VOL);
    sound->setSoundVolume(DadezConstants::SFX_VOL);
    sound->setVoiceVolume(DadezConstants::VOICE_VOL);
    // Must follow the three default volumes: a switch that is off sets its volume to 0, and the
    // defaults would otherwise turn it up again.
    applyStoredAudioSettings();
    NotificationSingleton::getInstancePtr()->registerForSubtitles();
}

} // namespace Dadez
