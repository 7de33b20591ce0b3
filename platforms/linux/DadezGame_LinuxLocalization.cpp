/*
 * Turns the settings' override or the desktop's locale variables into the text manager's current
 * language, then fills the text and subtitle tables for it. The two steps share only the static
 * mCurrentLanguage, so the choice has to come before the load. A language-changed message runs the
 * load alone, and so relies on mCurrentLanguage already holding the new language.
 */
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "ContentDownloads.h"
#include "DadezGame_Linux.h"
#include "Data/GameSettings.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"

namespace Dadez
{

namespace
{
constexpr const char* kLocalizationTag = "Orvel";

// "fr_FR.UTF-8" -> language "fr", region "FR"; "C" and "POSIX" name no language.
bool splitLocale(const std::string& locale, std::string& language, std::string& region)
{
    // Without a "." or "@" the search gives npos, and substr then keeps the whole name.
    const std::string name = locale.substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return false;
    const std::size_t separator = name.find_first_of("_-");
    language = name.substr(0, separator);
    region = separator == std::string::npos ? std::string() : name.substr(separator + 1);
    // Only the language is lowered; the region keeps its case, which the caller compares with
    // capitals. The unsigned char parameter keeps tolower defined for bytes above 127.
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return !language.empty();
}
} // namespace

std::string DadezGame_Linux::desktopLanguageCode()
{
    std::string locale;
    // LANGUAGE may be a list: "fr:en" gives "fr". A leading colon gives an empty entry, and the
    // variables below are tried.
    if (const char* list = std::getenv("LANGUAGE"); list && *list)
        locale = std::string(list).substr(0, std::string(list).find(':'));
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        if (!locale.empty())
            break;
        if (const char* value = std::getenv(variable); value && *value)
            locale = value;
    }
    std::string language;
    std::string region;
    // The first non-empty variable decides alone: LC_ALL=C ends here with an empty code, even when
    // LANG is "fr_FR".
    if (!splitLocale(locale, language, region))
        return std::string();
    // Spanish from Spain has its own column; other Spanish keeps the Latin-American one.
    if (language == "es" && region == "ES")
        return "es-sp";
    if (language == "zh")
        return region == "TW" || region == "HK" ? "zh-hant" : "zh-hans";
    return language;
}

void DadezGame_Linux::_chooseLanguage()
{
    if (mResponder.settings().languageOverride.empty())
    {
        const Orvel::Language language = Orvel::TextManager::CountryInfoToLanguage(desktopLanguageCode());
        Orvel::TextManager::mCurrentLanguage
            = GameSettings::languageIsSupported(language) ? language : Orvel::ENGLISH_NTSC;
    }
    else
    {
        // An override that matches no language leaves mCurrentLanguage as it was.
        _applyLanguageOverride();
    }
}

void DadezGame_Linux::_initLocalization()
{
    _chooseLanguage();
    _loadLocalizationScript();
}

void DadezGame_Linux::_loadLocalizationScript()
{
    // The constructor chooses the language before it makes this object, and the destructor
    // releases it early.
    if (mAnalyticsServices)
        mAnalyticsServices->setLanguage(Orvel::TextManager::getISOCodeForCurrentLanguage());
    const std::vector<Orvel::Language> only = {Orvel::TextManager::mCurrentLanguage};
    Orvel::TextManager::mDictionary.clear();
    Orvel::TextManager::loadScriptFromTSV("/Dadez/Script/Qelm.txt", only);
    Orvel::TextManager::mSubtitles.clear();
    Orvel::TextManager::loadSubtitlesFromTSV("/Dadez/Script/VO.txt", only);
    // Downloaded level-of-the-week text comes into the same table for the same language.
    const std::string& extra = GameSettings::LOTWDRAVLanguageTextPath;
    // With an error code, a missing folder answers false instead of throwing.
    std::error_code error;
    if (extra.empty() || !std::filesystem::is_directory(extra, error))
        return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(extra, error))
    {
        if (!entry.is_regular_file(error) || entry.path().extension() != ".txt")
            continue;
        Orvel::Logger::printf(kLocalizationTag, Orvel::Logger::LS_INFO, "loading additional script: %s\n",
                              entry.path().c_str());
        loadDownloadedTextTable(entry.path());
    }
}

} // namespace Dadez
