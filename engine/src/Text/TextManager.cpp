/*
 * Turns tab-separated tables into texts and subtitles held per language, and answers lookups by
 * key from them. A load stores the requested languages in the shared filter, has _parseTable run
 * on the data directly or through a file callback, and clears the filter again. The tables, the
 * current language and the filter are static, so all callers share them, and nothing here locks
 * them. A second table adds to the first and overwrites entries with the same language and key.
 * Lookups without a language use the current one, which a load for exactly one language can
 * change.
 */
#include "Text/TextManager.h"

#include <algorithm>
#include <cstring>

#include "Containers/PropertyList.h"
#include "IO/FileManager.h"
#include "Text/StringHelper.h"
#include "Utilities/Logger.h"

namespace Orvel
{

std::map<Language, std::map<std::string, std::string>> TextManager::mDictionary;
std::map<Language, std::map<std::string, TextManager::SubtitleInfo>> TextManager::mSubtitles;
Language TextManager::mCurrentLanguage = ENGLISH_NTSC;
std::vector<Language> TextManager::mLanguagesToLoad;

namespace
{
constexpr const char* kTag = "Orvel";

struct LanguageInfo
{
    const char* columnName;
    const char* isoCode;
    const char* localeCode;
    const char* deviceCode; // null: never chosen from the device language
};

// Indexed directly by the Language value, so the rows must stand in the order of the enum. A new
// language needs its row at the matching place: a row left out at the end would hold null
// pointers, from which no std::string may be built.
const LanguageInfo kLanguages[LANGUAGE_NONE] = {
    {"ENGLISH_NTSC", "en", "en_US", nullptr},
    {"ENGLISH_PAL", "en", "en_US", nullptr},
    {"FRENCH_NTSC", "fr", "fr_FR", "fr"},
    {"FRENCH_PAL", "fr", "fr_FR", nullptr},
    {"ITALIAN", "it", "it_IT", "it"},
    {"GERMAN", "de", "de_DE", "de"},
    {"SPANISH_NTSC", "es", "es_ES", "es"},
    {"CASTILIANSPANISH", "es-sp", "es_ES", "es-sp"},
    {"AMERICAN", "en", "en_US", nullptr},
    {"JAPANESE", "ja", "ja_JP", "ja"},
    {"KOREAN", "ko", "ko_KR", "ko"},
    {"CHINESE - SIMPLIFIED", "zh-Hans", "zh_CN", "zh-hans"},
    {"CHINESE - TRADITIONAL", "zh-Hant", "zh_TW", "zh-hant"},
    {"RUSSIAN", "ru", "ru_RU", "ru"},
    {"DUTCH", "nl", "nl_NL", "nl"},
    {"CZECH", "cs", "cs_CZ", "cs"},
    {"POLISH", "pl", "pl_PL", "pl"},
    {"PORTUGUESE_BRAZILIAN", "pt", "pt_BR", "pt"},
};

// The keys must be lower case, because stringToLanguage lowers the name before it searches.
// Several headings may lead to one language: "text_string", "dialogue" and "english" all fill
// ENGLISH_NTSC. Each columnName of kLanguages also has its lowered form here, so languageToString
// can be reversed.
const std::map<std::string, Language>& languageNames()
{
    static const std::map<std::string, Language> names = {
        {"text_string", ENGLISH_NTSC},
        {"dialogue", ENGLISH_NTSC},
        {"english_ntsc", ENGLISH_NTSC},
        {"english", ENGLISH_NTSC},
        {"english_pal", ENGLISH_PAL},
        {"french_ntsc", FRENCH_NTSC},
        {"french", FRENCH_NTSC},
        {"french_pal", FRENCH_PAL},
        {"italian", ITALIAN},
        {"german", GERMAN},
        {"spanish_ntsc", SPANISH_NTSC},
        {"spanish", SPANISH_NTSC},
        {"spanish_pal", CASTILIANSPANISH},
        {"castilianspanish", CASTILIANSPANISH},
        {"american", AMERICAN},
        {"japanese", JAPANESE},
        {"korean", KOREAN},
        {"chinesesimple", CHINESE_SIMPLIFIED},
        {"chinese - simplified", CHINESE_SIMPLIFIED},
        {"chinesetraditional", CHINESE_TRADITIONAL},
        {"chinese - traditional", CHINESE_TRADITIONAL},
        {"russian", RUSSIAN},
        {"dutch", DUTCH},
        {"czech", CZECH},
        {"polish", POLISH},
        {"brazilianportuguese", PORTUGUESE_BRAZILIAN},
        {"portuguese_brazilian", PORTUGUESE_BRAZILIAN},
    };
    return names;
}

// Guards each index into kLanguages; LANGUAGE_NONE is the size of that array and so lies just past
// its last row.
bool isKnown(Language language)
{
    return language >= ENGLISH_NTSC && language < LANGUAGE_NONE;
}

// The role of one column of a table.
enum ColumnRole
{
    CR_KEY,
    CR_SPEAKER,
    CR_LANGUAGE
};

// The defaults describe a language column whose heading was not recognised; _parseTable then
// changes what it finds out from the header.
struct Column
{
    ColumnRole role = CR_LANGUAGE;
    Language language = LANGUAGE_NONE;
};

// An empty filter means that every column is taken, including those with LANGUAGE_NONE.
bool wanted(Language language)
{
    const std::vector<Language>& list = TextManager::mLanguagesToLoad;
    return list.empty() || std::find(list.begin(), list.end(), language) != list.end();
}

// Only tabs end a cell, so the line break between two rows arrives at the front of the next row's
// key: "\nKEY2" has to become "KEY2" or the lookup would miss it. Line breaks inside the text are
// kept.
void stripLeadingLineEnds(std::string& cell)
{
    const size_t first = cell.find_first_not_of("\r\n");
    cell.erase(0, first == std::string::npos ? cell.size() : first);
}
} // namespace

// Reads the header into column roles, then walks the data once and stores cells by role. Both
// header checks come before the first store, so a refused table leaves the loaded texts and the
// current language as they were. A result of true means that the header was accepted, not that any
// entry was stored.
bool TextManager::_parseTable(const char* data, size_t length, bool subtitles)
{
    if (!data || length == 0)
        return false;
    const char* const end = data + length;
    const char* headerEnd = data;
    while (headerEnd < end && *headerEnd != '\n' && *headerEnd != '\r')
        ++headerEnd;
    std::string header(data, headerEnd);
    // A UTF-8 byte order mark would otherwise become part of the first heading and make the
    // comparison below fail.
    if (header.size() >= 3 && std::memcmp(header.data(), "\xEF\xBB\xBF", 3) == 0)
        header.erase(0, 3);
    header = StringHelper::cleanLineEnding(header);
    const std::vector<std::string> cells = StringHelper::split(header, '\t');

    const char* expectedFirst = subtitles ? "SOUND_FILE_REFERENCE" : "TEXT_ID";
    if (cells.empty() || cells[0] != expectedFirst)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "TextManager: table does not start with '%s'; not loaded\n",
                       expectedFirst);
        return false;
    }
    // One entry per heading, and the first is the key. The data loop relies on this count to know
    // where a row ends. A tab after the last heading adds no column, since split opens no piece
    // there.
    std::vector<Column> columns(cells.size());
    columns[0].role = CR_KEY;
    bool hasSpeaker = false;
    for (size_t index = 1; index < cells.size(); ++index)
    {
        Language language = LANGUAGE_NONE;
        // stringToLanguage sets LANGUAGE_NONE when it fails, so an unknown heading still keeps its
        // place and the cells after it stay aligned. The speaker heading is looked for only in
        // subtitle tables.
        if (!stringToLanguage(cells[index], language) && subtitles
            && StringHelper::toLower(cells[index]) == "character_name")
        {
            columns[index].role = CR_SPEAKER;
            hasSpeaker = true;
            continue;
        }
        columns[index].language = language;
    }
    if (subtitles && !hasSpeaker)
    {
        Logger::printf(kTag, Logger::LS_ERROR,
                       "TextManager: subtitle table has no character_name column; not loaded\n");
        return false;
    }

    Logger::printf(kTag, Logger::LS_DEBUG, "===PARSED COLUMNS===\n");
    for (size_t index = 1; index < columns.size(); ++index)
    {
        if (columns[index].role != CR_LANGUAGE)
            continue;
        Logger::printf(kTag, Logger::LS_DEBUG, "column [%d] is %s\n", static_cast<int>(index),
                       languageToString(columns[index].language).c_str());
        Logger::printf(kTag, Logger::LS_DEBUG, "====================\n");
    }

    // Steps over one line end character. With "\r\n" the '\n' is left over and is later stripped
    // from the first key.
    const char* cursor = headerEnd < end ? headerEnd + 1 : end;
    // A load for a single language also makes it the current one, but only if something follows
    // the header.
    if (cursor < end && mLanguagesToLoad.size() == 1)
        mCurrentLanguage = mLanguagesToLoad.front();

    // These live across the whole walk: key and speaker keep their last value until their column
    // comes round again. A speaker column therefore has to stand left of the language columns, or
    // a text would be stored with the speaker of the row before.
    size_t columnIndex = 0;
    std::string cell;
    std::string key;
    std::string speaker;
    for (; cursor < end; ++cursor)
    {
        const char byte = *cursor;
        if (byte == '\r')
            continue;
        // A '\n' is collected like other text, so a cell may span lines. A cell is stored only
        // when its tab arrives, which means that the last cell of a row needs a tab too, and
        // characters after the final tab are not stored.
        if (byte != '\t')
        {
            cell.push_back(byte);
            continue;
        }
        stripLeadingLineEnds(cell);
        const Column& column = columns[columnIndex];
        if (column.role == CR_KEY)
            key = cell;
        else if (column.role == CR_SPEAKER)
            speaker = cell;
        else if (wanted(column.language))
        {
            const std::string columnName = languageToString(column.language);
            if (subtitles)
            {
                mSubtitles[column.language][key] = SubtitleInfo{cell, speaker};
                Logger::printf(kTag, Logger::LS_DEBUG, "Got subtitle for %s ['%s'] spoken by %s\n", key.c_str(),
                               cell.c_str(), speaker.c_str());
            }
            else
            {
                mDictionary[column.language][key] = cell;
                Logger::printf(kTag, Logger::LS_DEBUG, "Inserted \"%s\" into %s at key %s\n", cell.c_str(),
                               columnName.c_str(), key.c_str());
            }
        }
        // With three columns the index runs 0, 1, 2, 0. Rows are told apart by this count alone,
        // so one missing or extra tab shifts the cells that follow it.
        columnIndex = (columnIndex + 1) % columns.size();
        cell.clear();
    }
    return true;
}

// The filter is set before parsing because wanted() reads it, and cleared afterwards on success
// and failure alike, so that it does not narrow a later load.
bool TextManager::parseScriptTable(const char* data, size_t length, const std::vector<Language>& languages)
{
    mLanguagesToLoad = languages;
    const bool parsed = _parseTable(data, length, false);
    mLanguagesToLoad.clear();
    return parsed;
}

bool TextManager::parseSubtitleTable(const char* data, size_t length, const std::vector<Language>& languages)
{
    mLanguagesToLoad = languages;
    const bool parsed = _parseTable(data, length, true);
    mLanguagesToLoad.clear();
    return parsed;
}

// Takes over the buffer of the finished read, which must have come from new[]. The parser copies
// what it keeps into strings, so the buffer can be released right after; the pointer is then
// nulled so that the holder of the parameters does not use it again. A null buffer skips the
// parsing.
void TextManager::_scriptLoaded(void* parameters)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(parameters);
    if (read->buffer)
        _parseTable(reinterpret_cast<const char*>(read->buffer), read->length, false);
    delete[] read->buffer;
    read->buffer = nullptr;
    mLanguagesToLoad.clear();
}

void TextManager::_subtitlesLoaded(void* parameters)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(parameters);
    if (read->buffer)
        _parseTable(reinterpret_cast<const char*>(read->buffer), read->length, true);
    delete[] read->buffer;
    read->buffer = nullptr;
    mLanguagesToLoad.clear();
}

// The filter is in force only until readFile returns, so it reaches a callback that runs within
// that call.
void TextManager::loadScriptFromTSV(const std::string& path, const std::vector<Language>& languages)
{
    mLanguagesToLoad = languages;
    FileManager::getInstancePtr()->readFile(path, CreateCallbackPtr(&TextManager::_scriptLoaded));
    mLanguagesToLoad.clear();
}

void TextManager::loadSubtitlesFromTSV(const std::string& path, const std::vector<Language>& languages)
{
    mLanguagesToLoad = languages;
    FileManager::getInstancePtr()->readFile(path, CreateCallbackPtr(&TextManager::_subtitlesLoaded));
    mLanguagesToLoad.clear();
}

// A failed lookup returns the id with a mark that shows the cause on screen: "MENU*L*" when
// nothing is loaded for the language, "MENU*S*" when the language lacks this id. An empty id gives
// an empty string without a mark.
std::string TextManager::getString(const std::string& id, Language language)
{
    if (id.empty())
        return std::string();
    const auto table = mDictionary.find(language);
    if (table == mDictionary.end())
        return id + "*L*";
    const auto text = table->second.find(id);
    if (text == table->second.end())
        return id + "*S*";
    return text->second;
}

std::string TextManager::getString(const std::string& id)
{
    return getString(id, mCurrentLanguage);
}

// Uses the same marks as getString and also fills the speaker with an error text. Since a miss
// still returns a filled subtitle, callers that need to know whether one exists should ask
// subtitleExists.
TextManager::SubtitleInfo TextManager::getSubtitle(const std::string& key, Language language)
{
    if (key.empty())
        return SubtitleInfo();
    const auto table = mSubtitles.find(language);
    if (table == mSubtitles.end())
        return SubtitleInfo{key + "*L*", "ERR *L*"};
    const auto subtitle = table->second.find(key);
    if (subtitle == table->second.end())
        return SubtitleInfo{key + "*S*", "ERR *S*"};
    return subtitle->second;
}

TextManager::SubtitleInfo TextManager::getSubtitle(const std::string& key)
{
    return getSubtitle(key, mCurrentLanguage);
}

bool TextManager::subtitleExists(const std::string& key, Language language)
{
    if (key.empty())
        return false;
    const auto table = mSubtitles.find(language);
    return table != mSubtitles.end() && table->second.count(key) != 0;
}

bool TextManager::subtitleExists(const std::string& key)
{
    return subtitleExists(key, mCurrentLanguage);
}

// The case of the name does not matter. The output is written on failure too, so a value the
// caller had there before is lost.
bool TextManager::stringToLanguage(const std::string& name, Language& language)
{
    const auto found = languageNames().find(StringHelper::toLower(name));
    if (found == languageNames().end())
    {
        language = LANGUAGE_NONE;
        return false;
    }
    language = found->second;
    return true;
}

std::string TextManager::languageToString(Language language)
{
    return isKnown(language) ? kLanguages[language].columnName : "UNKNOWN LANGUAGE";
}

// The whole code has to match, apart from case, and rows without a device code are passed over:
// "fr" gives FRENCH_NTSC, not FRENCH_PAL. No English row has a device code, so "en" reaches
// ENGLISH_NTSC through the fallback, as do unknown codes.
Language TextManager::CountryInfoToLanguage(const std::string& code)
{
    const std::string lower = StringHelper::toLower(code);
    for (int index = 0; index < LANGUAGE_NONE; ++index)
    {
        const char* deviceCode = kLanguages[index].deviceCode;
        if (deviceCode && lower == deviceCode)
            return static_cast<Language>(index);
    }
    return ENGLISH_NTSC;
}

std::string TextManager::getISOCodeForLanguage(Language language)
{
    return isKnown(language) ? kLanguages[language].isoCode : "en";
}

std::string TextManager::getISOCodeForCurrentLanguage()
{
    return getISOCodeForLanguage(mCurrentLanguage);
}

std::string TextManager::getISOLanguageCountryCodeForLanguage(Language language)
{
    return isKnown(language) ? kLanguages[language].localeCode : "en-US";
}

std::string TextManager::getISOLanguageCountryCodeForCurrentLanguage()
{
    return getISOLanguageCountryCodeForLanguage(mCurrentLanguage);
}

} // namespace Orvel
