// The content tools refuse sources that would make a broken tree, and handle the cases the
// shipped content does not reach (several atlas pages, missing translations).
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "Animation/CurveManager.h"

namespace
{

// Ends in a slash, so a tool's name can follow directly.
const std::string kTools = std::string(DADEZ_BUILD_DIR) + "/tools/";

// Runs the real tools as separate processes. Each test has its own temporary folder, where sources
// are written, the tools put their tree under out, and exit code, output files and log are then
// checked.
class ContentTools : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array is needed because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/dadez_tools_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDir = pattern;
    }
    // The log goes with the folder, which is why the checks print log() in their failure messages.
    void TearDown() override { std::system(("rm -rf '" + mDir + "'").c_str()); }

    // Creates missing parent folders, so a name such as "a/same.xml" works, and replaces a file of
    // the same name. The stream is a temporary that closes at the end of its statement, so the
    // text is on disk before a tool reads it.
    std::string write(const std::string& name, const std::string& text) const
    {
        const std::string path = mDir + "/" + name;
        std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // A file that does not exist reads as an empty string, so a missing output shows up as a
    // failed comparison.
    std::string read(const std::string& name) const
    {
        std::ifstream in(mDir + "/" + name, std::ios::binary);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }
    // Runs a tool with its arguments (all paths below the temporary folder); its exit code.
    int run(const std::string& tool, const std::string& arguments) const
    {
        // Output and errors go to one log that each run overwrites, so log() speaks of the latest
        // run only.
        const std::string command = kTools + tool + " --root '" + mDir + "/out' --list '" + mDir + "/out.list' "
            + arguments + " >'" + mDir + "/log' 2>&1";
        const int status = std::system(command.c_str());
        // system() returns a wait status, not the exit code. A shell that cannot find the tool
        // exits with 127, so a test that expects 1 does not take a missing tool for a refusal. A
        // run ended by a signal gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string log() const { return read("log"); }

    std::string mDir;
};

TEST_F(ContentTools, SeedDatabaseRefusesABrokenUpdateChain)
{
    // The seed starts at version 1, so a valid chain must begin with a script from 1 to 2.
    const std::string schema
        = write("schema.sql",
                "CREATE TABLE Settings (Name TEXT, Value);\nINSERT INTO Settings VALUES ('DatabaseVersion', 1);\n");
    struct Case
    {
        const char* script;
        const char* name;
        const char* text;
        // Stands for both results: the tool exits with 0 and the database exists, or neither.
        bool builds;
    };
    // A trailing comment and a semicolon inside a value are valid SQL and are refused all the
    // same. The ALTER in the last case adds a column the table already has, an error SQLite
    // reports and the tool must pass over.
    const Case cases[] = {
        {"update_db_1_2.sql", "sets the version", "UPDATE Settings SET Value = 2 WHERE Name = 'DatabaseVersion';\n",
         true},
        {"update_db_1_2.sql", "forgets the version", "INSERT INTO Settings VALUES ('AudioOn', 1);\n", false},
        {"update_db_1_2.sql", "a comment after the last statement",
         "UPDATE Settings SET Value = 2 WHERE Name = 'DatabaseVersion';\n-- done here\n", false},
        {"update_db_1_2.sql", "a semicolon inside a value",
         "INSERT INTO Settings VALUES ('Motto', 'dig; flow');\nUPDATE Settings SET Value = 2 WHERE Name = "
         "'DatabaseVersion';\n",
         false},
        {"update_db_2_3.sql", "does not start at the seed's version",
         "UPDATE Settings SET Value = 3 WHERE Name = 'DatabaseVersion';\n", false},
        {"update_db_1_3.sql", "skips a version", "UPDATE Settings SET Value = 3 WHERE Name = 'DatabaseVersion';\n",
         false},
        {"update_db_1_2.sql", "an ALTER the game forgives",
         "ALTER TABLE Settings ADD COLUMN Name TEXT;\nUPDATE Settings SET Value = 2 WHERE Name = 'DatabaseVersion';\n",
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this, the script of the case before would join the chain, and a database built
        // earlier would look like the output of a refused run.
        std::system(("rm -rf '" + mDir + "/scripts' '" + mDir + "/out'").c_str());
        write(std::string("scripts/") + c.script, c.text);
        const int code
            = run("dadez_seeddb", "--out Dadez/Data/danto.db --scripts '" + mDir + "/scripts' '" + schema + "'");
        EXPECT_EQ(code == 0, c.builds) << log();
        EXPECT_EQ(access((mDir + "/out/Dadez/Data/danto.db").c_str(), F_OK) == 0, c.builds)
            << "a refused database must not be left in place";
    }
}

TEST_F(ContentTools, TextTablesFallBackToTheReferenceLanguageAndRefuseUnreadableCells)
{
    // Neither source is complete: the voice line has no French, and QUIT below has none either.
    // The run must still succeed.
    const std::string voice = write("voice.txt", "languages: en fr\ncharacter A voice=+m1\nline vo_a A\n  en: Hi\n");
    write("strings.txt", "languages: en fr\nPLAY\n  en: Play\n  fr: Jouer\nQUIT\n  en: Quit\n");
    ASSERT_EQ(
        run("dadez_texttable",
            "--strings '" + mDir + "/strings.txt' --voice '" + voice + "' --voice-lines '" + mDir + "/lines.tsv'"),
        0)
        << log();
    // Rows end in a tab and the header does not. QUIT shows its English text in the French column.
    EXPECT_EQ(read("out/Dadez/Script/Qelm.txt"),
              "TEXT_ID\tENGLISH_NTSC\tFRENCH_NTSC\nPLAY\tPlay\tJouer\t\nQUIT\tQuit\tQuit\t\n");
    // The gap is filled but not silently: the log names the text and the language.
    EXPECT_NE(log().find("QUIT has no fr text"), std::string::npos) << log();
    EXPECT_EQ(read("out/Dadez/Script/VO.txt"),
              "SOUND_FILE_REFERENCE\tcharacter_name\tENGLISH_NTSC\tFRENCH_NTSC\nvo_a\tA\tHi\tHi\t\n");
    // The French row speaks the English words with the French voice. The character's "+m1" is
    // appended to the language to name the voice, giving "fr+m1".
    EXPECT_EQ(read("lines.tsv"), "vo_a\ten\ten+m1\t50\t160\tHi\nvo_a\tfr\tfr+m1\t50\t160\tHi\n");

    // In order: a cell starting with a written backslash and n, a real tab inside a cell, a
    // language the header does not list, and an identifier given twice.
    for (const char* bad : {"languages: en\nX\n  en: \\nstarts with a line break\n", "languages: en\nX\n  en: a\ttab\n",
                            "languages: en\nX\n  de: Hallo\n", "languages: en\nX\n  en: a\nX\n  en: b\n"})
    {
        // The voice file stays the good one, so the strings alone can cause the refusal.
        write("strings.txt", bad);
        EXPECT_EQ(
            run("dadez_texttable",
                "--strings '" + mDir + "/strings.txt' --voice '" + voice + "' --voice-lines '" + mDir + "/lines.tsv'"),
            1)
            << bad;
    }
}

// Japanese and Chinese voice lines are spoken from their kana and pinyin (espeak-ng reads no kanji
// or hanzi), Chinese by the Mandarin pinyin voice and Portuguese by the Brazilian one; each language
// lists the characters its texts use, and a font baked for that list holds each of them.
TEST_F(ContentTools, VoiceLinesSpeakTheirReadingAndFontsHoldTheCharactersTheirLanguageUses)
{
    // The Japanese and Chinese lines carry both the text to show and a "spoken" reading; English
    // and Portuguese have only their text.
    const std::string voice = write("voice.txt",
                                    "languages: en ja zh-Hans pt\ncharacter A voice=+m1\nline vo_a A\n"
                                    "  en: Hi\n  ja: \xE6\x8E\x98\n  ja spoken: \xE3\x81\xBB\n"
                                    "  zh-Hans: \xE6\x8C\x96\n  zh-Hans spoken: wa1\n  pt: Ol\xC3\xA1\n");
    write("strings.txt",
          "languages: en ja zh-Hans pt\nPLAY\n  en: Play\n  ja: \xE3\x83\x97\n"
          "  zh-Hans: \xE5\xBC\x80\n  pt: Jogar\n");
    ASSERT_EQ(run("dadez_texttable",
                  "--strings '" + mDir + "/strings.txt' --voice '" + voice + "' --voice-lines '" + mDir
                      + "/lines.tsv' --charsets '" + mDir + "/chars'"),
              0)
        << log();
    // The last column holds the reading where one is given, the kana and "wa1", and otherwise the
    // text itself.
    EXPECT_EQ(read("lines.tsv"),
              "vo_a\ten\ten+m1\t50\t160\tHi\n"
              "vo_a\tja\tja+m1\t50\t160\t\xE3\x81\xBB\n"
              "vo_a\tzh-Hans\tcmn-latn-pinyin+m1\t50\t160\twa1\n"
              "vo_a\tpt\tpt-br+m1\t50\t160\tOl\xC3\xA1\n");
    EXPECT_NE(read("out/Dadez/Script/VO.txt").find("CHINESE - SIMPLIFIED"), std::string::npos);
    // The tab after the character shows that the hanzi ends its cell, with no reading added to it.
    EXPECT_NE(read("out/Dadez/Script/VO.txt").find("\xE6\x8C\x96\t"), std::string::npos)
        << "the subtitle keeps its hanzi";
    // U+6398 (the kanji of the subtitle) and U+30D7 (the katakana of the text), not the kana spoken.
    EXPECT_EQ(read("chars/ja.chars"), "12503,25496\n");
    // The letters of "Hi" and "Play" as code points, sorted and each listed once: H, P, a, i, l,
    // y.
    EXPECT_EQ(read("chars/en.chars"), "72,80,97,105,108,121\n");

    // The list written by the first tool is the input of this one, so the two must agree on its
    // format. The machine needs the Noto CJK font at this path.
    ASSERT_EQ(run("dadez_fontbake",
                  "--out Dadez/Fonts/ja --face ja --size 20 --chars 65 --chars-file '" + mDir
                      + "/chars/ja.chars' '/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc#0'"),
              0)
        << log();
    const std::string font = read("out/Dadez/Fonts/ja.fnt");
    // 65 comes from --chars and the other two from the file, so both sources must end up in one
    // font.
    for (const char* code : {"65", "12503", "25496"})
        EXPECT_NE(font.find("<char id=\"" + std::string(code) + "\""), std::string::npos) << code;
    // 12411 is U+307B, the kana given as the spoken reading above.
    EXPECT_EQ(font.find("<char id=\"12411\""), std::string::npos) << "the spoken kana is not drawn";
}

TEST_F(ContentTools, LevelSourcesMustBeRectangularPaletteMaps)
{
    // A map of three by three with the object on its middle cell. The broken sources below each
    // depart from this form in one way.
    const std::string good = "name l\nmap\nrrr\nrwr\nrrr\nend\nobject o cell=1,1 Type=spout\n";
    ASSERT_EQ(run("dadez_levelimage", "--folder Dadez/Levels '" + write("l.level", good) + "'"), 0) << log();
    EXPECT_NE(read("out/Dadez/Levels/l.xml").find("<GridLocation value=\"1,1\"/>"), std::string::npos);
    // In order: a row too short, a letter outside the palette, a map without its end, an object in
    // column 3 where columns run from 0 to 2, and a region whose corners come in the wrong order.
    for (const char* bad :
         {"name l\nmap\nrrr\nrr\nend\n", "name l\nmap\nrqr\nend\n", "name l\nmap\nrrr\n",
          "name l\nmap\nrrr\nend\nobject o cell=3,0 Type=spout\n", "name l\nmap\nrrr\nend\nregion 2,0 0,0\n"})
    {
        EXPECT_EQ(run("dadez_levelimage", "--folder Dadez/Levels '" + write("l.level", bad) + "'"), 1) << bad;
    }
}

TEST_F(ContentTools, AtlasSpillsOntoFurtherPagesAsPageChildren)
{
    // Five 100 x 100 images on pages of at most 256: four fit a page (with padding), so two pages.
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><rect "
                            "width=\"100\" height=\"100\" fill=\"#2ec4b6\"/></svg>";
    std::string images;
    // Two images fit side by side in 256 and three would need 300, so a page holds two rows of two
    // and the fifth image opens a second page.
    for (int i = 0; i < 5; ++i)
    {
        const std::string name = "img" + std::to_string(i);
        write(name + ".svg", svg);
        ASSERT_EQ(
            std::system(("rsvg-convert '" + mDir + "/" + name + ".svg' -o '" + mDir + "/" + name + ".png'").c_str()),
            0);
        // Each path brings its own leading space, so the list can follow the last option directly.
        images += " '" + mDir + "/" + name + ".png'";
    }
    ASSERT_EQ(run("dadez_atlas", "--atlas Dadez/Textures/big --base /Dadez/Textures/ --max-size 256" + images), 0)
        << log();
    const std::string list = read("out/Dadez/Textures/big.imagelist");
    // With several pages the size may not stand on the ImageList element itself.
    EXPECT_EQ(list.find("<ImageList imgSize"), std::string::npos) << "several pages are Page children";
    size_t pages = 0;
    // Searching on from at + 1 steps past the match just found; from at itself the loop would find
    // it again without end.
    for (size_t at = list.find("<Page "); at != std::string::npos; at = list.find("<Page ", at + 1))
        ++pages;
    EXPECT_EQ(pages, 2u) << list;
    EXPECT_NE(list.find("file=\"/Dadez/Textures/big_1.png\""), std::string::npos) << list;
    // The list of written files names the pages first, from number 0, and the image list last.
    EXPECT_EQ(read("out.list"), "Dadez/Textures/big_0.png\nDadez/Textures/big_1.png\nDadez/Textures/big.imagelist\n");
}

TEST_F(ContentTools, CurvePackerRefusesWhatIsNoCurve)
{
    struct Case
    {
        const char* name;
        const char* text;
    };
    // In order: text that is no XML, XML with another root, a curve type that does not exist, and
    // a curve without keys. The names contain spaces, so the paths are quoted on the command line.
    const Case cases[] = {
        {"not xml.xml", "a curve, honestly"},
        {"other root.xml", "<Sprite/>"},
        {"unknown kind.xml", "<Curve type=\"spline\"><Keys><Key position=\"0\" value=\"1\"/></Keys></Curve>"},
        {"no keys.xml", "<Curve type=\"Linear\"><Keys/></Curve>"},
    };
    for (const Case& bad : cases)
    {
        SCOPED_TRACE(bad.name);
        const std::string file = write(bad.name, bad.text);
        EXPECT_EQ(run("dadez_curvepack", "--out Dadez/Curves/c.bin '" + file + "'"), 1) << log();
        // The log must give a reason as well, so a bare exit code of 1 is not enough.
        EXPECT_NE(log().find("error:"), std::string::npos) << log();
    }
    // Two folders allow two files of the same name. Their values differ, so choosing either one
    // would lose a curve.
    const std::string once
        = write("a/same.xml", "<Curve type=\"Linear\"><Keys><Key position=\"0\" value=\"1\"/></Keys></Curve>");
    const std::string twice
        = write("b/same.xml", "<Curve type=\"Linear\"><Keys><Key position=\"0\" value=\"2\"/></Keys></Curve>");
    EXPECT_EQ(run("dadez_curvepack", "--out Dadez/Curves/c.bin '" + once + "' '" + twice + "'"), 1)
        << "two curves under one name";
}

TEST_F(ContentTools, CurvePackerWritesEveryKindAsTheEngineReadsItsFile)
{
    struct Case
    {
        const char* name;
        const char* text;
    };
    // One curve for each form the packer reads: plain linear keys that cycle, a tweened key,
    // bezier handles, and the XNA curve format with five fields for each key.
    const Case kinds[] = {
        {"linear.xml",
         "<Curve type=\"Linear\"><PostLoop value=\"Cycle\"/><Keys><Key position=\"0\" value=\"0\"/>"
         "<Key position=\"0.5\" value=\"2\"/><Key position=\"1\" value=\"0\"/></Keys></Curve>"},
        {"tweened.xml",
         "<Curve type=\"TweenedLinear\"><Keys><Key position=\"0\" value=\"0\" tween=\"dual cubic\" "
         "tweenValue=\"-1\"/><Key position=\"2\" value=\"4\"/></Keys></Curve>"},
        {"bezier.xml",
         "<Curve type=\"bezier\"><Keys><Key position=\"0\" value=\"0\" handle_left=\"-1 0\" "
         "handle_right=\"0.25 0\"/><Key position=\"1\" value=\"1\" handle_left=\"0.75 1\" "
         "handle_right=\"2 1\"/></Keys></Curve>"},
        {"hermite.xml",
         "<XnaContent><Asset Type=\"Framework:Curve\"><PreLoop>Constant</PreLoop><PostLoop>Cycle"
         "</PostLoop><Keys>0 1 0 0 Smooth 1 3 2 2 Smooth</Keys></Asset></XnaContent>"},
    };
    std::string files;
    // The order of the files does not matter below, where each curve is found by its name.
    for (const Case& kind : kinds)
        files += " '" + write(kind.name, kind.text) + "'";
    ASSERT_EQ(run("dadez_curvepack", "--out Dadez/Curves/c.bin --prefix /Test/Curves/" + files), 0) << log();
    EXPECT_EQ(read("out.list"), "Dadez/Curves/c.bin\n");
    const std::string bytes = read("out/Dadez/Curves/c.bin");
    // The manager is shared by the whole process, so the collection is unloaded again at the end
    // of the test.
    Orvel::CurveManager* curves = Orvel::CurveManager::getManager();
    // The path serves only as the collection's name here, as the bytes come from memory. The
    // unload below must use the same string.
    ASSERT_TRUE(curves->loadCurveCollectionFromMemory(mDir + "/c.bin", reinterpret_cast<const uint8_t*>(bytes.data()),
                                                      bytes.size(), {}));
    for (const Case& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        // The packer stores each curve under the prefix followed by its bare file name, without
        // the temporary folder.
        const Orvel::SharedPtr<Orvel::Curve> packed = curves->findCachedCurve(std::string("/Test/Curves/") + kind.name);
        ASSERT_TRUE(packed);
        // The same text is read once more by the engine's own XML loader and gives the curve to
        // compare with.
        xmlDoc* doc = xmlReadMemory(kind.text, static_cast<int>(std::string(kind.text).size()), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        ASSERT_NE(doc, nullptr);
        std::unique_ptr<Orvel::Curve> source(Orvel::Curve::loadFromXml(xmlDocGetRootElement(doc), 0.0f));
        // Freed before the check below, because a failed ASSERT returns at once and would leave
        // the document behind.
        xmlFreeDoc(doc);
        ASSERT_TRUE(source);
        // Runs from -1 to 3, before the first key and past the last one, so the loop modes are
        // compared along with the keys. Steps of 0.125 are exact in binary, so positions such as
        // 0.5 and 1 are hit without rounding.
        for (float position = -1.0f; position <= 3.0f; position += 0.125f)
            EXPECT_FLOAT_EQ(packed->evaluate(position), source->evaluate(position)) << "at " << position;
    }
    curves->unloadCurveCollection(mDir + "/c.bin");
}

} // namespace
