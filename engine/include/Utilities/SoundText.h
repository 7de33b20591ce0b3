// What the sound manager asks of the localised text: the player's language, language names, and
// the subtitles of voice lines. Goes to Orvel::TextManager where the engine has it; otherwise a
// small table of the engine's languages and a subtitle store of its own stand in.
#pragma once

#include <cstdint>
#include <string>

#if __has_include("Text/TextManager.h")
#include "Text/TextManager.h"
#define ORVEL_SOUND_TEXT_FROM_TEXT_MANAGER 1
#else
namespace Orvel {
// The engine's languages, 0 to 17; 18 stands for none.
enum Language : int32_t
{
    LANGUAGE_FIRST = 0,
    LANGUAGE_NONE = 18,
};
} // namespace Orvel
#endif

namespace Orvel::SoundText {

Language currentLanguage();
// The language of a name (any case); false for an unknown name.
bool languageFromName(const std::string& name, Language& language);
// The column name of a language.
std::string languageName(Language language);
bool subtitleExists(const std::string& key);
std::string getString(const std::string& key);

#ifndef ORVEL_SOUND_TEXT_FROM_TEXT_MANAGER
// The stand-in store, for start-up code and tests while no text manager exists.
void setCurrentLanguage(Language language);
void setSubtitle(const std::string& key, const std::string& text);
void clearSubtitles();
#endif

} // namespace Orvel::SoundText
