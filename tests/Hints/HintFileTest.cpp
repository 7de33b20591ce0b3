// The hint-stroke file as the game meets it: old and current versions read into steps, strokes
// smoothed and placed, unknown types kept as -1 and written back as "unknown", the writer's version
// and number format, the built first level's hint file, and saving only under the user's folder.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ContentMount.h"
#include "Data/GameSettings.h"
#include "Flow/MessageID.h"
#include "Hints/HintSteps.h"
#include "Hints/VisualHint.h"
#include "IO/FilesTestSupport.h"
#include "Utilities/BroadcastManager.h"
#include "support/UserDataPaths.h"

using Dadez::FingerStamp;
using Dadez::HintSteps;
namespace HintFile = Dadez::HintFile;

namespace
{

// Reads a document that must be accepted. It uses EXPECT because ASSERT needs a function returning
// void, so the caller still gets the steps after a failure.
HintSteps readText(const std::string& text, bool raw = false)
{
    HintSteps steps;
    EXPECT_TRUE(HintFile::read(text.data(), text.size(), raw, steps)) << text;
    return steps;
}

// The ends step along x by 1 while y alternates between 0 and 1, and each start has y = 0. The
// tests using it compare touch counts, not positions.
std::vector<FingerStamp> straightTouches(int count)
{
    std::vector<FingerStamp> touches;
    for (int i = 0; i < count; ++i)
        touches.push_back(
            FingerStamp{Orvel::Vector2(float(i > 0 ? i - 1 : 0), 0.0f), Orvel::Vector2(float(i), float(i % 2))});
    return touches;
}

// Records the copy requests the hint sends to the shell.
class CopyRequests : public Orvel::MessageReceiver
{
public:
    // The receiver listens to the game category, so it has to be constructed before the save whose
    // request it should record.
    CopyRequests()
        : Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
    {
    }
    bool messageRx(const Orvel::Message& message) override
    {
        // The id is checked first because the destination parameter belongs to the copy request,
        // while other messages of the category may arrive here too.
        if (message.getID() == Dadez::MID_RequestCopyFile)
            mDestinations.push_back(message["dest"].asString());
        return false;
    }
    std::vector<std::string> mDestinations;
};

} // namespace

TEST(HintFile, AVersionZeroStepReadsAsOneSmoothedStroke)
{
    // Without a Meta element the step is read as version 0: Info and the touches stand directly in
    // the Step, so the step holds a single stroke.
    const HintSteps steps = readText(R"(<HintSteps><Step>
        <Info Type="rain" LabelPos="2 7" GroupOffset="0 0"/>
        <Touch PrevPos="0 0" CurPos="0 0"/><Touch PrevPos="0 0" CurPos="2 2"/><Touch PrevPos="2 2" CurPos="4 0"/>
        </Step></HintSteps>)");
    ASSERT_EQ(steps.stepCount, 1);
    ASSERT_EQ(steps.steps.size(), 1u);
    ASSERT_EQ(steps.steps[0].size(), 1u);
    const Dadez::StrokeInfo& stroke = steps.steps[0][0];
    EXPECT_EQ(stroke.type, 2);
    EXPECT_EQ(stroke.objectType, -1);
    EXPECT_TRUE(stroke.open);
    EXPECT_FLOAT_EQ(stroke.labelPos.y, 7.0f);
    ASSERT_EQ(stroke.touches.size(), 9u) << "3 touches smooth to 5, then to 9";
    EXPECT_FLOAT_EQ(stroke.touches.back().cur.x, 4.0f);
    for (size_t i = 1; i < stroke.touches.size(); ++i)
        EXPECT_FLOAT_EQ(stroke.touches[i].prev.x, stroke.touches[i - 1].cur.x) << "the smoothed stroke is joined";
}

TEST(HintFile, SmoothingAndThinningKeepTheTouchCountsOfTheirRules)
{
    struct Case
    {
        // The input count, then the counts after one subdivision, after smoothing and after
        // thinning. From two touches up, a pass turns an odd n into 2n - 1 and an even n into 2n -
        // 2. Smoothing matches two passes, so 4 becomes 6 and then 10. Thinning leaves n / 2 + 1
        // rounded down, so 5 becomes 3. A single touch stays single throughout.
        int touches, onePass, smoothed, reduced;
    };
    for (const Case& c : {Case{1, 1, 1, 1}, Case{2, 2, 2, 2}, Case{3, 5, 9, 2}, Case{4, 6, 10, 3}, Case{5, 9, 17, 3},
                          Case{6, 10, 18, 4}})
    {
        // Names the input count in a failure message, since the same three checks run for each
        // case.
        SCOPED_TRACE(c.touches);
        const std::vector<FingerStamp> touches = straightTouches(c.touches);
        EXPECT_EQ(HintFile::subdividePoints(touches).size(), size_t(c.onePass));
        EXPECT_EQ(HintFile::smoothCurve(touches).size(), size_t(c.smoothed));
        EXPECT_EQ(HintFile::reduceCurve(touches).size(), size_t(c.reduced));
    }
}

TEST(HintFile, VersionsTypesOffsetsAndEmptyActionsReadAsThePlayerWouldSeeThem)
{
    // The first step is read as version 0 (no Meta before it), the rest as version 1.
    const HintSteps steps = readText(R"(<HintSteps>
        <Step><Info Type="arrow"/><Touch PrevPos="0 0" CurPos="1 0"/></Step>
        <Meta Version="1"/>
        <Step>
          <Action Type="spiral" LabelPos="1 1"><Touch PrevPos="0 0" CurPos="1 0"/></Action>
          <Action Type="arrow" GroupOffset="1 2" LabelPos="5 5">
            <Touch PrevPos="0 0" CurPos="0 0"/><Touch PrevPos="0 0" CurPos="3 0"/></Action>
          <Action Type="circle"/>
        </Step>
        <Step><Action Type="circle"/></Step>
        <Other/>
        </HintSteps>)",
                                     true);
    EXPECT_EQ(steps.stepCount, 3) << "a step left without strokes still counts";
    ASSERT_EQ(steps.steps.size(), 3u);
    EXPECT_EQ(steps.steps[0].size(), 1u);
    // The spiral stays although its type is unknown, because it has a touch. The circle has none
    // and goes, so the arrow is at index 1.
    ASSERT_EQ(steps.steps[1].size(), 2u) << "an action without touches is dropped";
    EXPECT_TRUE(steps.steps[2].empty());
    EXPECT_EQ(steps.steps[1][0].type, -1) << "a type the table does not name";
    // The group offset (1, 2) is added to the label and the touches while reading: (5, 5) becomes
    // (6, 7) and the end (3, 0) becomes (4, 2).
    const Dadez::StrokeInfo& moved = steps.steps[1][1];
    EXPECT_FLOAT_EQ(moved.labelPos.x, 6.0f);
    EXPECT_FLOAT_EQ(moved.labelPos.y, 7.0f);
    EXPECT_FLOAT_EQ(moved.touches[1].cur.x, 4.0f);
    EXPECT_FLOAT_EQ(moved.touches[1].cur.y, 2.0f);
    // The stored offset is zero once it has been added in. If it were kept, writing and reading
    // again would move the stroke a second time.
    EXPECT_FLOAT_EQ(moved.groupOffset.x, 0.0f);

    const std::string written = HintFile::write(steps.steps);
    EXPECT_NE(written.find("<Meta Version=\"1\"/>"), std::string::npos) << written;
    EXPECT_NE(written.find("Type=\"unknown\""), std::string::npos);
    EXPECT_NE(written.find("GroupOffset=\"0.000000 0.000000\" LabelPos=\"6.000000 7.000000\""), std::string::npos);
    EXPECT_NE(written.find("<Touch PrevPos=\"1.000000 2.000000\" CurPos=\"4.000000 2.000000\"/>"), std::string::npos);
    // No action read here names an object, so the writer leaves the word out altogether.
    EXPECT_EQ(written.find("InteractiveObject"), std::string::npos);

    // The round trip keeps both special cases: "unknown" is again a type outside the table and
    // reads as -1, and the end is still at x = 4, not 5, as the offset is applied once.
    const HintSteps again = readText(written, true);
    ASSERT_EQ(again.steps.size(), 3u);
    EXPECT_EQ(again.steps[1][0].type, -1);
    EXPECT_FLOAT_EQ(again.steps[1][1].touches[1].cur.x, 4.0f);
}

TEST(HintFile, BrokenDocumentsAddNothing)
{
    // An empty text, a wrong root, elements left open and bytes that are no XML. The unclosed Step
    // must not leave a half-read step behind. The calls go to read directly because readText
    // expects success.
    for (const std::string& text :
         {std::string(), std::string("<Other/>"), std::string("<HintSteps><Step>"), std::string("\x01\x02garbage")})
    {
        HintSteps steps;
        EXPECT_FALSE(HintFile::read(text.data(), text.size(), false, steps));
        EXPECT_TRUE(steps.steps.empty());
        EXPECT_EQ(steps.stepCount, 0);
    }
    // The XML itself is well formed, so it is accepted and the numbers alone are odd. CurPos has
    // one number: it becomes x = 3, and the absent y reads as 0.
    const HintSteps odd = readText(R"(<HintSteps><Meta Version="1"/><Step><Action Type="arrow" LabelPos="nan inf">
        <Touch PrevPos="1e40 x" CurPos="3"/></Action></Step></HintSteps>)");
    ASSERT_EQ(odd.steps.size(), 1u);
    ASSERT_EQ(odd.steps[0].size(), 1u);
    EXPECT_FLOAT_EQ(odd.steps[0][0].labelPos.x, 0.0f) << "numbers that are not finite read as 0";
    EXPECT_FLOAT_EQ(odd.steps[0][0].touches[0].cur.x, 3.0f);
    EXPECT_FLOAT_EQ(odd.steps[0][0].touches[0].cur.y, 0.0f);
}

TEST(HintFile, HintFilesAreSavedUnderTheUserFolderOnly)
{
    // The extension is replaced by "_hints.xml", so the hint file has the level's folder and base
    // name.
    EXPECT_EQ(HintFile::hintFilePathFor("/Dadez/Levels/first_dig.png"), "/Dadez/Levels/first_dig_hints.xml");
    // The whole level path is appended to the user folder. The value_or turns a refusal into an
    // empty string, so it shows as a failed comparison instead of a read from an empty optional.
    EXPECT_EQ(HintFile::userSavePath("/home/p/.local/share/dadez", "/Dadez/Levels/first_dig.png").value_or(""),
              "/home/p/.local/share/dadez/Dadez/Levels/first_dig_hints.xml");
    // Paths that climb with "..", also between backslashes, and one that names no file. Both path
    // functions must refuse them.
    for (const char* level : {"/Dadez/Levels/../../../etc/passwd.png", "..", "/Dadez/Levels/..", "../x.png",
                              "/Dadez/Levels/", "a\\..\\b.png"})
    {
        SCOPED_TRACE(level);
        EXPECT_FALSE(HintFile::userSavePath("/tmp/user", level).has_value());
        // The folder list is empty here, so a refusal can come from the level path alone.
        EXPECT_FALSE(HintFile::contentCopyPath({}, level).has_value());
    }
    EXPECT_FALSE(HintFile::userSavePath("", "/Dadez/Levels/first_dig.png").has_value());
    // The folders are placed in their order between Levels and the hint file's name.
    EXPECT_EQ(HintFile::contentCopyPath({"pack", "week2"}, "/Dadez/Levels/a.png").value_or(""),
              "Content/Dadez/Levels/pack/week2/a_hints.xml");
    // Each folder has to be one plain name. "a/b" is refused although it does not climb, and one
    // bad entry refuses the path even after the valid "pack".
    for (const char* folder : {"..", ".", "", "/etc", "a/b", "c:", "x\\y"})
    {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(HintFile::contentCopyPath({"pack", folder}, "/Dadez/Levels/a.png").has_value());
    }
}

TEST(HintFile, SavingWritesTheCurrentVersionIntoTheUserFolderAndAsksForTheCopy)
{
    const TestSupport::UserDataPathsGuard userPaths;
    FilesTest::TempDir user;
    // The folder list is static and outlives this test, so its value is kept here and put back at
    // the end.
    const std::vector<std::string> savedFolders = Dadez::GameSettings::currentDropboxFolder;
    Dadez::GameSettings::UserStoreBasePath = user.path();
    Dadez::GameSettings::currentDropboxFolder = {"mine"};
    CopyRequests copies;

    Orvel::Vector2 position(0.0f, 0.0f), view(64.0f, 96.0f), reference(64.0f, 96.0f);
    Dadez::VisualHint hint;
    hint.initHints(&position, &view, &reference, "/Dadez/Levels/dig.png", false);
    // With no steps the save reports false, and no copy is requested either.
    EXPECT_FALSE(hint.saveEditorData()) << "no steps, nothing written";
    EXPECT_TRUE(copies.mDestinations.empty());

    hint.getSteps() = readText(R"(<HintSteps><Meta Version="1"/><Step><Action Type="warning" LabelPos="1.5 2">
        <Touch PrevPos="0 0" CurPos="0.25 -3"/></Action></Step></HintSteps>)")
                          .steps;
    // The numbers are written with six decimals, so 0.25 in the source text is looked for as
    // 0.250000 in the saved file.
    EXPECT_TRUE(hint.saveEditorData());
    std::ifstream in(user.path() + "/Dadez/Levels/dig_hints.xml");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<Meta Version=\"1\"/>"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("CurPos=\"0.250000 -3.000000\""), std::string::npos) << text.str();
    EXPECT_EQ(copies.mDestinations, std::vector<std::string>{"Content/Dadez/Levels/mine/dig_hints.xml"});

    // The base folder is still valid, so this refusal comes from the copy's folder. The request
    // count stays at 1, so nothing was asked for.
    Dadez::GameSettings::currentDropboxFolder = {".."};
    EXPECT_FALSE(hint.saveEditorData()) << "a folder escaping the content tree is refused";
    EXPECT_EQ(copies.mDestinations.size(), 1u);

    // The checks above are EXPECTs, so this line is reached even when one fails. An ASSERT would
    // return early and leave ".." set for later tests.
    Dadez::GameSettings::currentDropboxFolder = savedFolders;
}

TEST(HintFile, TheFirstLevelsHintFileIsBuiltFromItsSolutionStrokes)
{
    const std::string content = std::string(DADEZ_BUILD_DIR) + "/Content";
    // A static local, so the content tree is mounted when the test first runs and not again if it
    // is repeated in the same process.
    static const bool mounted = Dadez::mountContentTree(content);
    ASSERT_TRUE(mounted);
    Orvel::Vector2 reference(64.0f, 96.0f);
    // A typed null stands for the camera: finding and loading the hint file work without one.
    Orvel::Camera* none = nullptr;
    Dadez::VisualHint hint;
    hint.initHints(none, &reference, "/Dadez/Levels/first_dig.png", false);
    int answers = 0;
    // Both lookups below report to this one counter, so the total is 1 after the first and 2 after
    // the second.
    struct Counter
    {
        int* count;
        void done(void*) { ++*count; }
    } counter{&answers};
    hint.checkHintFileExists(true, Orvel::CreateMemberCallbackPtr(counter, &Counter::done));
    // The count is read straight after the call, so the answer has to arrive before
    // checkHintFileExists returns.
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(hint.hintFileExists());
    EXPECT_TRUE(hint.hintsLoaded());
    ASSERT_EQ(hint.getStepCount(), 2);
    const Dadez::StrokeInfo& cut = hint.getSteps()[0][0];
    EXPECT_EQ(cut.type, 0);
    // Cells (5, 9) to (5, 14) of the 30 x 20 map: x = -12 + 5.5 x 0.8, y from 8 - 9.5 x 0.8 down.
    EXPECT_NEAR(cut.touches.front().cur.x, -7.6f, 1e-4f);
    EXPECT_NEAR(cut.touches.front().cur.y, 0.4f, 1e-4f);
    // The half in these sums picks the centre of a cell: row 14 gives 8 - 14.5 x 0.8 = -3.6. The
    // stroke's two ends keep their places in the loaded steps.
    EXPECT_NEAR(cut.touches.back().cur.y, -3.6f, 1e-4f);

    Dadez::VisualHint missing;
    missing.initHints(none, &reference, "/Dadez/Levels/no_such_level.png", false);
    missing.checkHintFileExists(true, Orvel::CreateMemberCallbackPtr(counter, &Counter::done));
    EXPECT_EQ(answers, 2) << "a missing file still answers once";
    EXPECT_FALSE(missing.hintFileExists());
}
