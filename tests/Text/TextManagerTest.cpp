/*
 * Feeds tab-separated script and subtitle tables to the TextManager and checks what its lookups
 * return, including the marks for missing text. The tables are mostly parsed straight from memory;
 * the last test takes the way through the FileManager and a real folder. The TextManager keeps its
 * texts and current language in static members, so every test starts and ends with a reset. The
 * current language matters because lookups without a language use it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IO/FileManager.h"
#include "IO/FilesTestSupport.h"
#include "Text/TextManager.h"

using namespace Orvel;

namespace
{

class TextManagerTest : public ::testing::Test
{
protected:
    // Resetting on both sides guards against leftovers from earlier suites in the same program and
    // leaves none for later ones.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    // mLanguagesToLoad is not cleared here: a load must empty it by itself, and two tests check
    // that.
    static void reset()
    {
        TextManager::mDictionary.clear();
        TextManager::mSubtitles.clear();
        TextManager::mCurrentLanguage = ENGLISH_NTSC;
    }

    // An empty language list means that every column is loaded.
    static bool script(const std::string& text, const std::vector<Language>& languages = {})
    {
        return TextManager::parseScriptTable(text.data(), text.size(), languages);
    }
    static bool subtitles(const std::string& text, const std::vector<Language>& languages = {})
    {
        return TextManager::parseSubtitleTable(text.data(), text.size(), languages);
    }

    // A tab ends a cell, so the rows close with a tab before the line end, while the header row
    // goes without one. The \r\n ends must not show up in keys or texts.
    const std::string mTable = "TEXT_ID\tENGLISH\tFRENCH\r\n"
                               "PLAY\tPlay\tJouer\t\r\n"
                               "QUIT\tQuit\tQuitter\t\r\n";
};

TEST_F(TextManagerTest, LoadsEveryLanguageOrOnlyTheListedOnes)
{
    ASSERT_TRUE(script(mTable));
    EXPECT_EQ(TextManager::getString("PLAY", ENGLISH_NTSC), "Play");
    EXPECT_EQ(TextManager::getString("QUIT", FRENCH_NTSC), "Quitter");
    EXPECT_EQ(TextManager::mCurrentLanguage, ENGLISH_NTSC);

    reset();
    // Loading with a list also switches the current language to the listed one, so the lookup
    // without a language below finds the French text. The load without a list above left it at
    // English.
    ASSERT_TRUE(script(mTable, {FRENCH_NTSC}));
    EXPECT_EQ(TextManager::mDictionary.count(ENGLISH_NTSC), 0u);
    EXPECT_EQ(TextManager::getString("PLAY"), "Jouer");
    EXPECT_EQ(TextManager::mCurrentLanguage, FRENCH_NTSC);
    EXPECT_TRUE(TextManager::mLanguagesToLoad.empty());
}

TEST_F(TextManagerTest, MissingTextIsMarked)
{
    // "*S*" marks a key that is missing in a loaded language, "*L*" a language that is not loaded
    // at all. An empty key gives an empty text without a mark.
    ASSERT_TRUE(script("TEXT_ID\tFRENCH\nQUIT\tQuitter\t\n"));
    EXPECT_EQ(TextManager::getString("PLAY", FRENCH_NTSC), "PLAY*S*");
    EXPECT_EQ(TextManager::getString("PLAY", JAPANESE), "PLAY*L*");
    EXPECT_EQ(TextManager::getString("", FRENCH_NTSC), "");
}

TEST_F(TextManagerTest, CellsAndLineEnds)
{
    // Line ends inside a cell belong to its text, while those before its first character are
    // skipped, as in B. C has no closing tab, so its cell runs on to the tab after D. Then "next"
    // is taken as a key with "E" as its text, and "dangling" is left as a key without a value, so
    // no entry E exists.
    ASSERT_TRUE(script("\xEF\xBB\xBFTEXT_ID\tENGLISH\n"
                       "A\tline one\nline two\t\n"
                       "B\t\n\n\r\nstarts late\t\n"
                       "C\tno tab before the line end\n"
                       "D\tnext\t\n"
                       "E\tdangling"));
    EXPECT_EQ(TextManager::getString("A", ENGLISH_NTSC), "line one\nline two");
    EXPECT_EQ(TextManager::getString("B", ENGLISH_NTSC), "starts late");
    // The cycle of columns counts cells, not lines: C's text swallows the next row's key.
    EXPECT_EQ(TextManager::getString("C", ENGLISH_NTSC), "no tab before the line end\nD");
    EXPECT_EQ(TextManager::getString("next", ENGLISH_NTSC), "E"); // ...and the rows stay shifted
    EXPECT_EQ(TextManager::getString("E", ENGLISH_NTSC), "E*S*");
}

TEST_F(TextManagerTest, ByteOrderMarkChangesNothing)
{
    ASSERT_TRUE(script("\xEF\xBB\xBF" + mTable));
    // A copy, because the reset below empties the original.
    const auto withMark = TextManager::mDictionary;
    reset();
    ASSERT_TRUE(script(mTable));
    EXPECT_EQ(TextManager::mDictionary, withMark);
}

TEST_F(TextManagerTest, UnknownColumnsAndWrongHeaders)
{
    // Column names match in any case. A column with an unknown name is stored under LANGUAGE_NONE
    // when no list is given, but skipped when there is one.
    ASSERT_TRUE(script("TEXT_ID\tgErMaN\tNotes\nX\tIx\tremember\t\n"));
    EXPECT_EQ(TextManager::getString("X", GERMAN), "Ix");
    EXPECT_EQ(TextManager::getString("X", LANGUAGE_NONE), "remember");
    reset();
    ASSERT_TRUE(script("TEXT_ID\tGerman\tNotes\nX\tIx\tremember\t\n", {GERMAN}));
    EXPECT_EQ(TextManager::mDictionary.count(LANGUAGE_NONE), 0u);

    // Starting from empty maps lets the last two checks show that a refused table leaves nothing
    // behind.
    reset();
    EXPECT_FALSE(script("ID\tENGLISH\nX\tIx\t\n"));
    EXPECT_FALSE(script(""));
    EXPECT_FALSE(subtitles("SOUND_FILE_REFERENCE\tENGLISH\nx\ty\t\n")); // no speaker column
    EXPECT_FALSE(subtitles(mTable));
    EXPECT_TRUE(TextManager::mDictionary.empty());
    EXPECT_TRUE(TextManager::mSubtitles.empty());
}

TEST_F(TextManagerTest, TruncatedUtf8StaysInsideTheBuffer)
{
    // The buffer ends inside a three-byte sequence: the copy of the bytes is exact and bounded.
    const std::string text = "TEXT_ID\tENGLISH\nEURO\t\xE2\x82\xAC\t\nCUT\t\xE2\x82";
    // A vector of exactly the text's size has no terminating zero, unlike the string, so a read
    // beyond the end shows up under a memory checker. The unfinished last cell has no closing tab
    // and is dropped, which leaves CUT missing.
    std::vector<char> exact(text.begin(), text.end());
    ASSERT_TRUE(TextManager::parseScriptTable(exact.data(), exact.size(), {}));
    EXPECT_EQ(TextManager::getString("EURO", ENGLISH_NTSC), "\xE2\x82\xAC");
    EXPECT_EQ(TextManager::getString("CUT", ENGLISH_NTSC), "CUT*S*");
}

TEST_F(TextManagerTest, Subtitles)
{
    // The key and the speaker come before the language columns, and the speaker is returned with
    // the text in each language, so vo_02 gives "Narrator" for French too.
    ASSERT_TRUE(subtitles("SOUND_FILE_REFERENCE\tCharacter_Name\tENGLISH\tFRENCH\n"
                          "vo_01\tWompel\tHello\tBonjour\t\n"
                          "vo_02\tNarrator\tBye\tAu revoir\t\n"));
    const TextManager::SubtitleInfo hello = TextManager::getSubtitle("vo_01");
    EXPECT_EQ(hello.text, "Hello");
    EXPECT_EQ(hello.character, "Wompel");
    EXPECT_EQ(TextManager::getSubtitle("vo_02", FRENCH_NTSC).text, "Au revoir");
    EXPECT_EQ(TextManager::getSubtitle("vo_02", FRENCH_NTSC).character, "Narrator");
    // For a missing subtitle the text carries the key and the mark, while the speaker becomes
    // "ERR" with the same mark. A caller that must not show these can ask subtitleExists() first.
    EXPECT_EQ(TextManager::getSubtitle("vo_03").text, "vo_03*S*");
    EXPECT_EQ(TextManager::getSubtitle("vo_03").character, "ERR *S*");
    EXPECT_EQ(TextManager::getSubtitle("vo_01", JAPANESE).character, "ERR *L*");
    EXPECT_EQ(TextManager::getSubtitle("").text, "");
    EXPECT_TRUE(TextManager::subtitleExists("vo_01"));
    EXPECT_FALSE(TextManager::subtitleExists("vo_03"));
    EXPECT_FALSE(TextManager::subtitleExists("vo_01", JAPANESE));
    EXPECT_FALSE(TextManager::subtitleExists(""));
}

TEST_F(TextManagerTest, LanguageNamesAndCodes)
{
    // The result is written on failure too: an unknown name sets LANGUAGE_NONE instead of keeping
    // the old value, so callers cannot preset a default.
    Language language = ENGLISH_NTSC;
    EXPECT_TRUE(TextManager::stringToLanguage("GERMAN", language));
    EXPECT_EQ(language, GERMAN);
    EXPECT_TRUE(TextManager::stringToLanguage("Chinese - Simplified", language));
    EXPECT_EQ(language, CHINESE_SIMPLIFIED);
    EXPECT_TRUE(TextManager::stringToLanguage("dialogue", language));
    EXPECT_EQ(language, ENGLISH_NTSC);
    EXPECT_FALSE(TextManager::stringToLanguage("Klingon", language));
    EXPECT_EQ(language, LANGUAGE_NONE);

    EXPECT_EQ(TextManager::languageToString(CHINESE_TRADITIONAL), "CHINESE - TRADITIONAL");
    EXPECT_EQ(TextManager::languageToString(LANGUAGE_NONE), "UNKNOWN LANGUAGE");
    // Case does not matter here. A region can decide the result: "es-sp" gives Castilian, while
    // "es" alone gives the general Spanish entry. In the other direction LANGUAGE_NONE falls back
    // to English codes.
    EXPECT_EQ(TextManager::CountryInfoToLanguage("ZH-HANS"), CHINESE_SIMPLIFIED);
    EXPECT_EQ(TextManager::CountryInfoToLanguage("en-GB"), ENGLISH_NTSC);
    EXPECT_EQ(TextManager::CountryInfoToLanguage("es-sp"), CASTILIANSPANISH);
    EXPECT_EQ(TextManager::CountryInfoToLanguage("es"), SPANISH_NTSC);
    EXPECT_EQ(TextManager::getISOCodeForLanguage(CHINESE_SIMPLIFIED), "zh-Hans");
    EXPECT_EQ(TextManager::getISOCodeForLanguage(AMERICAN), "en");
    EXPECT_EQ(TextManager::getISOCodeForLanguage(LANGUAGE_NONE), "en");
    EXPECT_EQ(TextManager::getISOLanguageCountryCodeForLanguage(PORTUGUESE_BRAZILIAN), "pt_BR");
    EXPECT_EQ(TextManager::getISOLanguageCountryCodeForLanguage(LANGUAGE_NONE), "en-US");
    TextManager::mCurrentLanguage = KOREAN;
    EXPECT_EQ(TextManager::getISOCodeForCurrentLanguage(), "ko");
    EXPECT_EQ(TextManager::getISOLanguageCountryCodeForCurrentLanguage(), "ko_KR");
}

TEST_F(TextManagerTest, LoadsThroughTheFileManager)
{
    FilesTest::TempDir tree;
    FilesTest::writeFile(tree / "Script/Qelm.txt", mTable);
    // The file is asked for by its path below this base, so the folder must be registered before
    // loading.
    FileManager::getInstancePtr()->mDefaultHandler->addBasePath(tree.path(), 50);
    FileManager::getInstancePtr()->mFileMapper.addFile(tree / "Script/Qelm.txt");
    TextManager::loadScriptFromTSV("/Script/Qelm.txt", {FRENCH_NTSC});
    // The failed load must leave everything as it was: the French text, the current language and
    // the empty list, although it asked for English.
    TextManager::loadScriptFromTSV("/Script/Missing.txt", {ENGLISH_NTSC});
    // The FileManager is shared and outlives this test, while the folder goes with it, so the path
    // is taken out before the checks.
    FileManager::getInstancePtr()->mDefaultHandler->removeBasePath(tree.path());
    EXPECT_EQ(TextManager::getString("PLAY"), "Jouer");
    EXPECT_EQ(TextManager::mCurrentLanguage, FRENCH_NTSC);
    EXPECT_TRUE(TextManager::mLanguagesToLoad.empty());
}

} // namespace
