// The player's settings as the front end keeps them: the language stored in the player database
// (with the move of the old Settings row into PlayerData), and the sound, music, voice and subtitle
// switches, each a Settings row ("AudioOn", "MusicOn", "VoiceOn", "SubtitlesOn", Value 1 or 0).
#pragma once

#include <optional>

namespace Dadez
{

class FrontendSettings
{
public:
    FrontendSettings() = delete;

    // Moves an old Settings row "PreferredLanguage" (an index into the game's language list, -1 for
    // none) into the PlayerData row of that name (the language's name, EventValue 0) and deletes it.
    // An index outside the list is logged and dropped.
    static void migrateOldLanguageRow();
    // The migration, then the stored language (PlayerData "PreferredLanguage", unless its EventValue
    // is -1) made current. True when the language changed: 1078 has then been broadcast.
    static bool applyStoredLanguage();

    // Starts the sound manager with the sound list, sets the default volumes, then applies the stored
    // switches; registers the subtitles. 1118 is broadcast once the sound list is read.
    static void startSounds();
    // Reads the four switches into GameSettings and the sound manager's volumes; a missing row means on.
    static void applyStoredAudioSettings();

    // One switch: the in-memory flag, the volume and the Settings row. Row names are the constants above.
    enum class Switch
    {
        Sound,
        Music,
        Voice,
        Subtitles,
    };
    static void setSwitch(Switch which, bool on);
    static bool switchIsOn(Switch which);
    static const char* rowName(Switch which);
};

} // namespace Dadez
