#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Orvel
{

// The languages the content can offer; LANGUAGE_NONE is what a failed name lookup yields.
enum Language
{
    ENGLISH_NTSC = 0,
    ENGLISH_PAL = 1,
    FRENCH_NTSC = 2,
    FRENCH_PAL = 3,
    ITALIAN = 4,
    GERMAN = 5,
    SPANISH_NTSC = 6,
    CASTILIANSPANISH = 7,
    AMERICAN = 8,
    JAPANESE = 9,
    KOREAN = 10,
    CHINESE_SIMPLIFIED = 11,
    CHINESE_TRADITIONAL = 12,
    RUSSIAN = 13,
    DUTCH = 14,
    CZECH = 15,
    POLISH = 16,
    PORTUGUESE_BRAZILIAN = 17,
    LANGUAGE_NONE = 18
};

// Every piece of text the player reads, by text id and language: the text table
// ("/Dadez/Script/Qelm.txt") and the subtitles of voice lines ("/Dadez/Script/VO.txt"), both
// tab-separated tables whose columns are languages.
class TextManager
{
public:
    struct SubtitleInfo
    {
        std::string text;
        std::string character;
    };

    // Reads a text table through the file manager. An empty list loads every column. A list of one
    // language makes it the current language when the file holds data after its header.
    static void loadScriptFromTSV(const std::string& path, const std::vector<Language>& languages);
    static void loadSubtitlesFromTSV(const std::string& path, const std::vector<Language>& languages);

    // Parse table bytes already in memory (what the two loaders do with the file). False, and the
    // tables unchanged, when the header is not of the right kind.
    static bool parseScriptTable(const char* data, size_t length, const std::vector<Language>& languages);
    static bool parseSubtitleTable(const char* data, size_t length, const std::vector<Language>& languages);

    // The text, or the id followed by "*L*" (no table for the language) or "*S*" (id missing).
    static std::string getString(const std::string& id, Language language);
    static std::string getString(const std::string& id);
    static SubtitleInfo getSubtitle(const std::string& key, Language language);
    static SubtitleInfo getSubtitle(const std::string& key);
    static bool subtitleExists(const std::string& key, Language language);
    static bool subtitleExists(const std::string& key);

    static bool stringToLanguage(const std::string& name, Language& language);
    static std::string languageToString(Language language);
    static Language CountryInfoToLanguage(const std::string& code);
    static std::string getISOCodeForLanguage(Language language);
    static std::string getISOCodeForCurrentLanguage();
    static std::string getISOLanguageCountryCodeForLanguage(Language language);
    static std::string getISOLanguageCountryCodeForCurrentLanguage();

    static std::map<Language, std::map<std::string, std::string>> mDictionary;
    static std::map<Language, std::map<std::string, SubtitleInfo>> mSubtitles;
    static Language mCurrentLanguage;
    static std::vector<Language> mLanguagesToLoad;

    static void _scriptLoaded(void* parameters);
    static void _subtitlesLoaded(void* parameters);

private:
    static bool _parseTable(const char* data, size_t length, bool subtitles);
};

} // namespace Orvel
