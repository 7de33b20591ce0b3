/*
 * Answers which language is current, converts between language names and values, and looks up
 * subtitle texts by key. A build switch selects one of two versions: the first forwards each call
 * to TextManager, while the second keeps the language and a map of texts in its own globals. In
 * the second version the setters must fill that state before the queries can find any text.
 */
#include "Utilities/SoundText.h"

#ifdef ORVEL_SOUND_TEXT_FROM_TEXT_MANAGER

namespace Orvel::SoundText {

Language currentLanguage()
{
    return TextManager::mCurrentLanguage;
}

bool languageFromName(const std::string& name, Language& language)
{
    return TextManager::stringToLanguage(name, language);
}

std::string languageName(Language language)
{
    return TextManager::languageToString(language);
}

bool subtitleExists(const std::string& key)
{
    return TextManager::subtitleExists(key);
}

std::string getString(const std::string& key)
{
    return TextManager::getString(key);
}

} // namespace Orvel::SoundText

#else

#include <iterator>
#include <map>

#include "Text/StringHelper.h"

namespace Orvel::SoundText {

namespace {

struct LanguageName
{
    const char* mName;
    int mLanguage;
};

// Indexed by language value, so the order must match the numbers in kNames. Each entry also
// appears there in lower case, which lets a name from languageName be read back.
const char* const kColumnNames[] = {
    "ENGLISH_NTSC", "ENGLISH_PAL", "FRENCH_NTSC", "FRENCH_PAL", "ITALIAN", "GERMAN",
    "SPANISH_NTSC", "CASTILIANSPANISH", "AMERICAN", "JAPANESE", "KOREAN", "CHINESE - SIMPLIFIED",
    "CHINESE - TRADITIONAL", "RUSSIAN", "DUTCH", "CZECH", "POLISH", "PORTUGUESE_BRAZILIAN",
};

// Names must be lower case, because the input is lowered before the comparison. Several may share
// a number: "spanish_pal" gives 7, which languageName returns as "CASTILIANSPANISH".
const LanguageName kNames[] = {
    {"text_string", 0}, {"dialogue", 0}, {"english_ntsc", 0}, {"english", 0}, {"english_pal", 1},
    {"french_ntsc", 2}, {"french", 2}, {"french_pal", 3}, {"italian", 4}, {"german", 5},
    {"spanish_ntsc", 6}, {"spanish", 6}, {"spanish_pal", 7}, {"castilianspanish", 7}, {"american", 8},
    {"japanese", 9}, {"korean", 10}, {"chinesesimple", 11}, {"chinese - simplified", 11},
    {"chinesetraditional", 12}, {"chinese - traditional", 12}, {"russian", 13}, {"dutch", 14},
    {"czech", 15}, {"polish", 16}, {"brazilianportuguese", 17}, {"portuguese_brazilian", 17},
};

Language gCurrentLanguage = static_cast<Language>(0);
std::map<std::string, std::string> gSubtitles;

} // namespace

Language currentLanguage()
{
    return gCurrentLanguage;
}

bool languageFromName(const std::string& name, Language& language)
{
    const std::string lower = StringHelper::toLower(name);
    for (const LanguageName& entry : kNames)
    {
        if (lower == entry.mName)
        {
            language = static_cast<Language>(entry.mLanguage);
            return true;
        }
    }
    // An unknown name overwrites the caller's value as well as returning false.
    language = LANGUAGE_NONE;
    return false;
}

std::string languageName(Language language)
{
    const int value = static_cast<int>(language);
    if (value < 0 || value >= static_cast<int>(std::size(kColumnNames)))
        return "UNKNOWN LANGUAGE";
    return kColumnNames[value];
}

bool subtitleExists(const std::string& key)
{
    return !key.empty() && gSubtitles.count(key) != 0;
}

std::string getString(const std::string& key)
{
    if (key.empty())
        return std::string();
    const auto found = gSubtitles.find(key);
    // A missing text shows up as its key with a marker: "line1" gives "line1*S*".
    return found == gSubtitles.end() ? key + "*S*" : found->second;
}

void setCurrentLanguage(Language language)
{
    gCurrentLanguage = language;
}

void setSubtitle(const std::string& key, const std::string& text)
{
    gSubtitles[key] = text;
}

void clearSubtitles()
{
    gSubtitles.clear();
}

} // namespace Orvel::SoundText

#endif
