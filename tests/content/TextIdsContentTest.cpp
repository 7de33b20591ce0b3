// Every text id the game shows resolves to a text in every language of the text table, as the game
// itself looks it up: the built table is read by the text manager (a language line missing from
// strings.txt falls back to the reference text when the table is built; a missing id or a language
// without a column would reach the screen as "id*S*" or "id*L*"). The ids are taken from every
// layout of the content tree (content/**/SN_*.xml), from the literal ids of the code, and from the
// text columns of the shipped database that the screens look up.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Text/TextManager.h"

namespace
{

const std::string kSource = DADEZ_SOURCE_DIR;
const std::string kContent = std::string(DADEZ_BUILD_DIR) + "/Content";

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Where an id was found, for the failure message.
using Uses = std::map<std::string, std::set<std::string>>;

std::vector<std::filesystem::path> filesUnder(const std::string& root, const std::regex& name)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file() && std::regex_match(entry.path().filename().string(), name))
            files.push_back(entry.path());
    return files;
}

std::string shownPath(const std::filesystem::path& path)
{
    return std::filesystem::relative(path, kSource).string();
}

// Every non-empty text attribute of every widget of every layout: the layout loader looks each up.
void addLayoutIds(Uses& uses)
{
    static const std::regex text(R"re(<Widget\s[^>]*\stext="([^"]+)")re");
    for (const auto& path : filesUnder(kSource + "/content", std::regex(R"(SN_.*\.xml)")))
    {
        const std::string xml = readFile(path.string());
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), text); it != std::sregex_iterator(); ++it)
            uses[(*it)[1]].insert(shownPath(path));
    }
}

// Ids written as literals where the code looks them up.
void addCodeIds(Uses& uses)
{
    static const std::vector<std::regex> lookups = {
        std::regex(R"re(getString\(\s*"([^"]+)"\s*[)+])re"),
        std::regex(R"re(getString\([^;]*?\?\s*"([^"]+)"\s*:\s*"([^"]+)"\s*\))re"),
        std::regex(R"re(\blocalized\(\s*"([^"]+)"\s*\))re"),
    };
    for (const char* folder : {"/src", "/engine/src"})
        for (const auto& path : filesUnder(kSource + folder, std::regex(R"(.*\.(cpp|h))")))
        {
            const std::string code = readFile(path.string());
            for (const std::regex& lookup : lookups)
                for (auto it = std::sregex_iterator(code.begin(), code.end(), lookup); it != std::sregex_iterator(); ++it)
                    for (size_t group = 1; group < it->size(); ++group)
                        if ((*it)[group].matched)
                            uses[(*it)[group]].insert(shownPath(path));
        }
}

// The database's text columns the screens pass to the text manager.
void addDatabaseIds(Uses& uses)
{
    sqlite3* db = nullptr;
    const std::string path = kContent + "/Dadez/Data/danto.db";
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << path;
    const char* columns[][2] = {
        {"LevelPackInfo", "TitleText"}, {"LevelPackInfo", "SubtitleText"}, {"LevelPackInfo", "LockedText"},
        {"Achievements", "ID"},         {"Achievements", "PreEarnedDescription"},
        {"Achievements", "EarnedDescription"},
    };
    for (const auto& column : columns)
    {
        const std::string sql = std::string("SELECT DISTINCT ") + column[1] + " FROM " + column[0] + " WHERE "
                                + column[1] + " IS NOT NULL AND " + column[1] + " <> ''";
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(statement) == SQLITE_ROW)
            uses[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))].insert(
                std::string("danto.db ") + column[0] + "." + column[1]);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
}

// The language codes of the table's header line ("languages: en fr de ...").
std::vector<std::string> declaredLanguages()
{
    std::istringstream lines(readFile(kSource + "/content/text/strings.txt"));
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("languages:", 0) == 0)
        {
            std::istringstream codes(line.substr(10));
            std::vector<std::string> languages;
            for (std::string code; codes >> code;)
                languages.push_back(code);
            return languages;
        }
    return {};
}

class TextIdsContent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mDictionary = Orvel::TextManager::mDictionary;
        mLanguage = Orvel::TextManager::mCurrentLanguage;
        Orvel::TextManager::mDictionary.clear();
        const std::string table = readFile(kContent + "/Dadez/Script/Qelm.txt");
        ASSERT_FALSE(table.empty());
        // Every column the table has, as the game would load any of them.
        ASSERT_TRUE(Orvel::TextManager::parseScriptTable(table.data(), table.size(), {}));
    }

    void TearDown() override
    {
        Orvel::TextManager::mDictionary = mDictionary;
        Orvel::TextManager::mCurrentLanguage = mLanguage;
    }

    std::map<Orvel::Language, std::map<std::string, std::string>> mDictionary;
    Orvel::Language mLanguage = Orvel::ENGLISH_NTSC;
};

TEST_F(TextIdsContent, EveryIdOfTheLayoutsTheCodeAndTheDatabaseShowsTextInEveryLanguage)
{
    // Every declared language is a column the text manager reads.
    const std::vector<std::string> codes = declaredLanguages();
    ASSERT_FALSE(codes.empty());
    std::vector<Orvel::Language> languages;
    for (const std::string& code : codes)
    {
        bool found = false;
        for (const auto& [language, texts] : Orvel::TextManager::mDictionary)
            if (!texts.empty() && Orvel::TextManager::getISOCodeForLanguage(language) == code)
            {
                languages.push_back(language);
                found = true;
            }
        EXPECT_TRUE(found) << "language " << code << " of strings.txt has no column the game reads";
    }

    Uses uses;
    addLayoutIds(uses);
    addCodeIds(uses);
    addDatabaseIds(uses);
    ASSERT_GT(uses.size(), 100u) << "the scan found the ids";
    // The editor's, the developer menus' and the debug menu's layouts are among those read.
    for (const char* id : {"LEVEL_EDITOR_ADD", "DEV_LEVEL_EDITOR", "DEBUG_APPLY", "DEBUG_DEVELOPER_MENU"})
        EXPECT_EQ(uses.count(id), 1u) << id;

    for (const auto& [id, where] : uses)
        for (Orvel::Language language : languages)
        {
            const std::string shown = Orvel::TextManager::getString(id, language);
            const bool missing = shown.find("*S*") != std::string::npos || shown.find("*L*") != std::string::npos;
            EXPECT_FALSE(missing) << "\"" << id << "\" shows as \"" << shown << "\" in "
                                  << Orvel::TextManager::getISOCodeForLanguage(language) << " (used in "
                                  << *where.begin() << ")";
        }
}

} // namespace
