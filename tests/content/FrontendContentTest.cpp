// The front end's content: each screen's layout holds the widget ids its screen looks up, every text
// key the layouts and the screens use is written in English, French and German, and the pictures of
// the language names and the art the layouts name are in the built tree.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Compares the front end's layouts, texts and pictures with lists kept in the tests. Layouts and
// pictures are read from the built tree, while texts come from strings.txt in the source tree.
// Layouts are scanned with regular expressions into sets of ids, text keys and texture names; the
// first test checks ids and textures, the second looks the keys up in the parsed texts. Unreadable
// files come back as empty strings, so it is the tests' own checks that turn a missing file into a
// failure.
const std::string kContent = std::string(DADEZ_BUILD_DIR) + "/Content";

std::string sourceRoot()
{
    // Cuts the last two path components: "/a/tests/data" becomes "/a", and the result is
    // "/a/content". A trailing slash would use up one of the two cuts.
    std::string root = DADEZ_TEST_DATA_DIR;
    for (int i = 0; i < 2; ++i)
        root = root.substr(0, root.rfind('/'));
    return root + "/content";
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Text id -> the language codes written for it in content/text/strings.txt.
std::map<std::string, std::set<std::string>> writtenTexts()
{
    // An id gets its entry only with its first language line, so an id with no text under it is
    // absent from the map.
    std::map<std::string, std::set<std::string>> texts;
    std::istringstream lines(readFile(sourceRoot() + "/text/strings.txt"));
    std::string line;
    std::string current;
    // The \S demands some text after the colon: "  fr: Oui" counts, a bare "  fr:" does not. Only
    // two-letter lowercase codes match.
    static const std::regex languageLine(R"(^\s+([a-z]{2}):\s*\S.*$)");
    while (std::getline(lines, line))
    {
        std::smatch match;
        if (line.empty() || line[0] == '#' || line.rfind("languages:", 0) == 0)
            continue;
        // A line that does not start with a space is taken whole as the id for the indented lines
        // after it, so trailing characters would become part of the id.
        if (line[0] != ' ')
            current = line;
        else if (std::regex_match(line, match, languageLine) && !current.empty())
            texts[current].insert(match[1]);
    }
    return texts;
}

struct Layout
{
    // Being a set, this folds repeated ids together, so a count is 0 or 1 and duplicates in a
    // layout go unnoticed.
    std::set<int> ids;
    std::set<std::string> textKeys;
    std::set<std::string> textures;
};

Layout readLayout(const std::string& name)
{
    Layout layout;
    const std::string xml = readFile(kContent + "/Dadez/Data/" + name);
    static const std::regex widget(R"(<Widget\s[^>]*>)");
    // The backslash before the closing quote is needed: a parenthesis directly followed by a quote
    // would end the raw string. The leading \s keeps attributes that merely end in "id" from
    // matching.
    static const std::regex id(R"(\sid="(\d+)\")");
    // Takes only values made wholly of capitals, digits and underscores as keys; literal text such
    // as "Hello" is passed over.
    static const std::regex text(R"(\stext="([A-Z0-9_]+)\")");
    static const std::regex texture(R"(\s(?:texBGName|texNormalName|texOnName|texOffName|texName\d)="([^"]+)\")");
    // Each match is one opening tag, which may span several lines since [^>] also accepts line
    // breaks.
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), widget); it != std::sregex_iterator(); ++it)
    {
        // A named copy, because the matches below point into this string and must not outlive it.
        const std::string element = it->str();
        std::smatch match;
        if (std::regex_search(element, match, id))
            layout.ids.insert(std::stoi(match[1]));
        if (std::regex_search(element, match, text))
            layout.textKeys.insert(match[1]);
        // Iterates where id and text search once, since one widget can name several textures.
        for (auto t = std::sregex_iterator(element.begin(), element.end(), texture); t != std::sregex_iterator(); ++t)
            layout.textures.insert((*t)[1]);
    }
    return layout;
}

bool builtTextureExists(const std::string& name)
{
    // A texture is a file of the tree or an image of an atlas's image list.
    if (std::ifstream(kContent + "/Dadez/Textures/" + name).good())
        return true;
    // The name is searched with its quotes, so "star.png" is not found inside "big_star.png". An
    // atlas without a list reads as empty and simply does not match.
    for (const char* atlas : {"ui_atlas", "Languages", "objects", "particles", "vexler_ui_atlas"})
        if (readFile(kContent + "/Dadez/Textures/" + atlas + ".imagelist").find("\"" + name + "\"")
            != std::string::npos)
            return true;
    return false;
}

TEST(FrontendContent, LayoutsHoldTheWidgetIdsTheirScreensUse)
{
    // The ids are a minimum: a layout may hold more. An empty list still requires the layout to
    // exist with at least one widget id.
    const std::map<std::string, std::vector<int>> needed = {
        {"SN_Loading.xml", {1}},
        {"SN_Settings.xml", {100, 110, 111, 112, 113, 114, 120, 121, 122, 124, 125, 126, 127, 310, 311, 312, 313, 314}},
        {"SN_SettingsBackground.xml", {}},
        {"SN_SettingsReset.xml", {100, 110, 111, 112, 113, 200, 201}},
        {"SN_Languages.xml", {1, 2, 100, 200}},
        {"SN_Credits.xml", {50, 200, 300, 301, 400, 401, 402, 403, 404}},
        // The modal waiting overlay and the time-limited promotion pop-up.
        {"SN_Processing.xml", {1, 10, 20, 21, 30, 40}},
        {"SN_TimedPromotion.xml", {1, 10, 20, 21, 22, 40}},
        // Packs: the level-of-the-week chooser.
        {"SN_LevelSelect_InspiredBy.xml",
         {11,    100,   101,   200,   10100, 10101, 10102, 10103, 10104, 10105, 10106,
          10107, 10108, 10109, 10110, 10111, 10199, 10200, 10201, 10210, 10211, 10212,
          10213, 10220, 10221, 10222, 10223, 10224, 10225, 10300, 10301, 10302, 10303}},
        // Developer screens.
        {"SN_DebugInfoOverlay.xml", {1400, 1401, 1402}},
        {"SN_DropboxMainMenu.xml", {10, 11}},
        {"SN_DebugMenu.xml", {400, 410, 420, 421, 422, 423, 424, 425, 426, 427, 428, 440, 441, 442, 443, 444, 445, 446,
                              447, 448, 460, 461, 470}},
        {"SN_DebugMenu_Version.xml", {400, 410, 420, 421, 422, 423, 424, 425, 426, 427, 428, 440, 441, 442, 443, 444,
                                      445, 446, 447, 448, 460, 461, 470, 500}},
        {"SN_AnimationTest.xml", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 501, 502, 503, 504, 505}},
        {"SN_AchievementTest.xml", {0, 1, 2, 3, 4, 5, 6, 7}},
        // The level editor's browser, palette and object editor.
        {"SN_EditorLevelSelect.xml", {100, 200, 210, 220, 300, 310}},
        {"SN_EditorObjectSelect.xml", {0, 1}},
        {"SN_EditorObjectEditor.xml", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        // First-generation menus.
        {"SN_MainMenu.xml", {10, 11, 20, 60, 100, 200, 201, 202, 210, 211, 220, 221, 310, 500}},
        {"SN_MenuBackground.xml", {10, 20}},
        {"SN_MenuBackground_vexler.xml", {10, 20}},
        {"SN_SettingsProfile.xml",
         {100, 110, 120, 125, 129, 130, 131, 132, 133, 139, 140, 141, 142, 143, 1000, 1001}},
        // The results over a story, bonus or week's level: star places, score rows and buttons.
        {"SN_ResultsPortal.xml", {120, 121, 122, 150, 151, 152, 153, 182, 183, 184, 186, 200, 201, 203, 204}},
        {"SN_ResultsPortal_bonus.xml", {120, 121, 122, 150, 151, 152, 153, 182, 183, 184, 186, 200}},
        {"SN_ResultsPortal_lotw.xml", {120, 121, 122, 150, 151, 152, 153, 182, 183, 184, 186, 200}},
    };
    for (const auto& [name, ids] : needed)
    {
        const Layout layout = readLayout(name);
        // A missing file gives an empty layout and is reported here; the loop then goes on to the
        // remaining layouts.
        EXPECT_FALSE(layout.ids.empty()) << name << " is missing or empty";
        for (int id : ids)
            EXPECT_EQ(layout.ids.count(id), 1u) << name << " lacks widget " << id;
        for (const std::string& texture : layout.textures)
            EXPECT_TRUE(builtTextureExists(texture)) << name << " names " << texture;
    }
}

TEST(FrontendContent, EveryTextKeyIsWrittenInEnglishFrenchAndGerman)
{
    const std::map<std::string, std::set<std::string>> texts = writtenTexts();
    std::set<std::string> keys = {
        // Set by the screens themselves.
        "ON", "OFF", "LANGUAGES", "ARE_YOU_SURE", "CANNOT_BE_UNDONE", "RESET", "GAME_IS_RESET", "LOADING",
        "ARE_YOU_SURE_BASIC", "QUIT_APP", "WHOOPS", "ERROR_NETWORK",
    };
    // A layout that cannot be read would add no keys here without failing, but each of these names
    // is also in the first test's table, which catches that.
    for (const char* name : {"SN_Loading.xml", "SN_Settings.xml", "SN_SettingsReset.xml", "SN_Languages.xml",
                             "SN_Credits.xml", "SN_MainMenu.xml", "SN_SettingsProfile.xml", "SN_DropboxMainMenu.xml",
                             "SN_EditorLevelSelect.xml", "SN_EditorObjectEditor.xml",
                             "SN_Processing.xml", "SN_TimedPromotion.xml"})
        for (const std::string& key : readLayout(name).textKeys)
            keys.insert(key);
    for (const std::string& key : keys)
    {
        const auto written = texts.find(key);
        // Has to stop the test, because the next lines dereference the iterator.
        ASSERT_NE(written, texts.end()) << key << " is not in strings.txt";
        for (const char* language : {"en", "fr", "de"})
            EXPECT_EQ(written->second.count(language), 1u) << key << " has no " << language << " text";
    }
    // The version line is a format with exactly one "%s" and nothing else after a "%".
    const std::string version = readFile(sourceRoot() + "/text/strings.txt");
    // The line breaks on both sides make the id match as a whole line, not as part of a longer id.
    const size_t at = version.find("\nVERSION_LINE\n");
    ASSERT_NE(at, std::string::npos);
    // Runs from the id to the end of the first "de:" line after it, so languages written before
    // German are covered too.
    const std::string entry = version.substr(at, version.find("\n", version.find("de:", at)) - at);
    // With each "%s" removed no percent sign may remain: "v%s" becomes "v" and passes, while "%d"
    // or "%%" leaves one and fails.
    EXPECT_EQ(std::regex_replace(entry, std::regex("%s"), "").find('%'), std::string::npos);
}

TEST(FrontendContent, EveryLanguageOfTheListHasItsPicture)
{
    // Each entry is the middle of a file name, so "english" is looked up as
    // "KQJ_UI_lg_english.png", either as a loose file or in an atlas list.
    for (const char* picture : {"english", "french", "italian", "german", "spanish", "japanese", "chinese_simp",
                                "chinese_trad", "russian", "korean", "portuguese"})
        EXPECT_TRUE(builtTextureExists(std::string("KQJ_UI_lg_") + picture + ".png")) << picture;
}

} // namespace
