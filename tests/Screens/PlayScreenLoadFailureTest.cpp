// A level that cannot be loaded, as the player meets it, headless with the game's own screens: a tap
// on the level in the level list (or the next level after a win) starts the story play screen on a
// broken level kept in a temporary content folder. A level that cannot be shown or won (no image, or
// no portal once its level file is gone) is logged once; the player is back at the pack's level list
// with a notice; nothing of the broken level reaches the player database; and a good level then
// plays. A level one of whose objects fails to load plays without that object.
#include "Screens/PackScreensTestSupport.h"
#include "Screens/PlayScreenSupport.h"

#include <fstream>
#include <sstream>

#include "Flow/Notification.h"
#include "Flow/NotificationSingleton.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Play/Screen_Game_DadezStory.h"
#include "Screens/Packs/Screen_LevelSelect_Sandbox.h"
#include "Screens/Packs/Screen_WorldSelect_v2.h"
#include "Utilities/Logger.h"
#include "World/World.h"

using namespace PackTest;

namespace
{

namespace fs = std::filesystem;

const char* const kNotice = "This level could not be opened.";
const int kBrokenRow = 900;

// Keeps the text of every notice it is asked to show.
class RecordingNotice : public Dadez::Notification
{
public:
    explicit RecordingNotice(std::vector<std::string>& texts)
        : mTexts(texts)
    {
    }
    void goNotify(const std::string& text, float, Orvel::Vector2) override { mTexts.push_back(text); }

private:
    std::vector<std::string>& mTexts;
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// One broken level: its name under /Dadez/Levels and the files it has in the temporary folder.
struct BrokenLevel
{
    const char* name;
    bool image;
    bool imageCut;
    bool levelFile;
    bool levelFileCut;
    const char* definition; // the first level's star definition replaced by this one, when set
    // Refused: no level image, or (without its level file) no portal to win by, or a value no level
    // can hold. A level whose star definition fails plays without that star.
    bool refused;
    const char* from = nullptr; // a text of the first level's file replaced by `to`
    const char* to = nullptr;
    bool tinyImage = false; // a map of one cell
};

// A PNG of one pixel.
const std::string kOnePixelPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06"
    "\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\xda\x63\x64\x60\xf8\x5f\x0f\x00\x02\x87"
    "\x01\x80\xeb\x47\xba\x92\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    70);

const BrokenLevel kBrokenLevels[] = {
    {"broken_no_image", false, false, true, false, nullptr, true},
    {"broken_cut_image", true, true, true, false, nullptr, true},
    {"broken_no_level_file", true, false, false, false, nullptr, true},
    {"broken_cut_level_file", true, false, true, true, nullptr, true},
    {"broken_missing_object", true, false, true, false, "/Dadez/Objects/broken_gone.hs", false},
    {"broken_malformed_object", true, false, true, false, "/Dadez/Objects/broken_malformed.hs", false},
    // Values no level can hold: refused with the file named, never played as a loss.
    {"broken_negative_particles", true, false, true, false, nullptr, true, "\"NumberParticles\" value=\"180\"",
     "\"NumberParticles\" value=\"-5\""},
    {"broken_location_not_a_number", true, false, true, false, nullptr, true, "value=\"0.4 36.4\"",
     "value=\"nan inf\""},
    {"broken_one_cell_map", true, false, true, false, nullptr, true, nullptr, nullptr, true},
};

// The broken levels in a temporary content folder, read ahead of the built content while alive.
class BrokenContent
{
public:
    explicit BrokenContent(const std::string& folder)
        : mFolder(folder)
    {
        const std::string image = readFile(kContent + "/Dadez/Levels/first_steps.png");
        const std::string levelFile = readFile(kContent + "/Dadez/Levels/first_steps.xml");
        EXPECT_FALSE(image.empty() || levelFile.empty());
        for (const BrokenLevel& level : kBrokenLevels)
        {
            const fs::path base = fs::path(mFolder) / "Dadez/Levels" / level.name;
            if (level.image)
                writeFile(base.string() + ".png", level.tinyImage ? kOnePixelPng
                                                  : level.imageCut ? image.substr(0, image.size() / 2)
                                                                   : image);
            std::string text = levelFile;
            if (level.from != nullptr)
                text = replaced(text, level.from, level.to);
            if (level.definition != nullptr)
                text = replaced(text, "/Dadez/Objects/star.hs", level.definition);
            if (level.levelFileCut)
                text = text.substr(0, text.size() / 2);
            if (level.levelFile)
                writeFile(base.string() + ".xml", text);
        }
        writeFile(fs::path(mFolder) / "Dadez/Objects/broken_malformed.hs", "<InteractiveObject><Shapes><Shape>");
        Orvel::FileManager* files = Orvel::FileManager::getInstancePtr();
        files->mDefaultHandler->addBasePath(mFolder, 0);
        files->updateFileMapper();
    }
    ~BrokenContent() { Orvel::FileManager::getInstancePtr()->mDefaultHandler->removeBasePath(mFolder); }
    BrokenContent(const BrokenContent&) = delete;
    BrokenContent& operator=(const BrokenContent&) = delete;

private:
    std::string mFolder;
};

class PlayScreenLoadFailure : public PackScreensFixture
{
protected:
    void SetUp() override
    {
        PackScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        mBroken = std::make_unique<BrokenContent>(mDir / "content");
        exec("INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, Type, Available) VALUES ("
             + std::to_string(kBrokenRow) + ", 'broken', '', 'LP_LEMONS', 1, 30, 0, 1)");
        listenForNotices();
        mSeverity = Orvel::Logger::mMinimalSeverityToLog;
        Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_WARN;
    }

    void TearDown() override
    {
        Orvel::Logger::mMinimalSeverityToLog = mSeverity;
        PackScreensFixture::TearDown();
        Dadez::NotificationSingleton::getInstancePtr()->clearNotifications();
        mBroken.reset();
    }

    void listenForNotices()
    {
        Dadez::NotificationSingleton* notices = Dadez::NotificationSingleton::getInstancePtr();
        notices->clearNotifications();
        ASSERT_TRUE(notices->addNotification("standard", new RecordingNotice(mNotices)));
    }
    // Lets the notification service start the notice it was asked for.
    void showNotices()
    {
        float dt = 0.1f;
        Dadez::NotificationSingleton::getInstancePtr()->update(&dt);
        listenForNotices();
    }

    // From the pack chooser to the first pack's level list.
    Dadez::Screen_LevelSelect_Sandbox* openLevelList()
    {
        Dadez::ScreenSettings::goChapterSelect_v2(Orvel::PropertyList());
        settle();
        auto* chooser = screen<Dadez::Screen_WorldSelect_v2>(Dadez::SCREEN_WORLD_SELECT_V2);
        EXPECT_NE(chooser, nullptr);
        if (chooser == nullptr)
            return nullptr;
        Orvel::Widget::WidgetActionRet pressed;
        chooser->handleEvent(1 + Dadez::Screen_WorldSelect_v2::kCardOffset, pressed, nullptr);
        settle();
        frames(3);
        return levelList();
    }
    static Dadez::Screen_LevelSelect_Sandbox* levelList()
    {
        return screen<Dadez::Screen_LevelSelect_Sandbox>(Dadez::SCREEN_LEVEL_SELECT_SANDBOX);
    }
    // The story play screen; the pack's background answers to the same id but is not one.
    static Dadez::Screen_Game_DadezStory* storyScreen()
    {
        return screen<Dadez::Screen_Game_DadezStory>(Dadez::SCREEN_GAME_STORY);
    }

    // Taps the level's button and runs frames until the screens have settled.
    void tapLevel(Dadez::Screen_LevelSelect_Sandbox* list, const std::string& file)
    {
        ASSERT_NE(list, nullptr);
        int button = -1;
        for (const auto& [index, info] : list->buttonInfo())
        {
            if (info.filename == file)
                button = index;
        }
        ASSERT_GE(button, 0) << file << " has no button";
        Orvel::Widget::WidgetActionRet pressed;
        list->handleEvent(Dadez::Screen_LevelSelect_Sandbox::W_FirstLevel + button, pressed, nullptr);
        settle();
        frames(5);
        settle();
        frames(3);
    }

    // Taps a good level: its story play screen once it has finished loading, or null.
    Dadez::Screen_Game_DadezStory* playGoodLevel(Dadez::Screen_LevelSelect_Sandbox* list, const std::string& file)
    {
        tapLevel(list, file);
        Dadez::Screen_Game_DadezStory* game = storyScreen();
        for (int frame = 0; game != nullptr && frame < 20 && !game->finishedLoading(); ++frame)
            frames(1);
        return game != nullptr && game->finishedLoading() ? game : nullptr;
    }

    // Every level's play record, in ID order (the packs' background levels count their own plays).
    static std::string playRecords()
    {
        return value("SELECT group_concat(ID || ':' || TimesPlayed || ':' || TimesFinished || ':' || TimesRetried || "
                     "':' || PlayTime || ':' || Stars || ':' || BestScore || ':' || CollectibleFound, ' ') "
                     "FROM (SELECT * FROM LevelInfo WHERE Filename NOT IN (SELECT Sandbox_Level FROM LevelPackInfo) "
                     "ORDER BY ID)")
            .value_or("");
    }

    // The error lines of a stretch of log that name the level's image.
    static int errorLinesNaming(const std::string& log, const std::string& level)
    {
        return errorLinesHolding(log, level + ".png");
    }
    static int errorLinesHolding(const std::string& log, const std::string& text)
    {
        int count = 0;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
            count += line.find("ERROR") != std::string::npos && line.find(text) != std::string::npos;
        return count;
    }

    // Back at the pack's level list, over its background, with the notice and one logged failure.
    void expectBackAtTheLevelList(const std::string& what, const std::string& level, const std::string& log)
    {
        std::string ids;
        for (unsigned id : stackIds())
            ids += std::to_string(id) + " ";
        EXPECT_EQ(storyScreen(), nullptr) << what << ": the broken level's play screen is gone; stack " << ids << "\n"
                                          << log;
        EXPECT_NE(levelList(), nullptr) << what << ": the level list is shown again";
        EXPECT_EQ(Orvel::ScreenManager::mScreenStack.size(), 2u) << what << ": the background and its list";
        EXPECT_EQ(errorLinesNaming(log, level), 1) << what << "\n" << log;
        showNotices();
        // One notice, naming the level's file.
        ASSERT_EQ(mNotices.size(), 1u) << what;
        EXPECT_EQ(mNotices[0].rfind(kNotice, 0), 0u) << mNotices[0];
        EXPECT_NE(mNotices[0].find(level), std::string::npos) << what << ": " << mNotices[0];
        mNotices.clear();
    }

    std::unique_ptr<BrokenContent> mBroken;
    std::vector<std::string> mNotices;
    int32_t mSeverity = 0;
};

} // namespace

TEST_F(PlayScreenLoadFailure, ATappedBrokenLevelGoesBackToTheLevelListAndWritesNothing)
{
    for (const BrokenLevel& level : kBrokenLevels)
    {
        if (!level.refused)
            continue;
        const std::string file = std::string("/Dadez/Levels/") + level.name;
        exec("UPDATE LevelInfo SET Filename = '" + file + "' WHERE ID = " + std::to_string(kBrokenRow));
        Dadez::Screen_LevelSelect_Sandbox* list = openLevelList();
        ASSERT_NE(list, nullptr) << level.name;
        const std::string before = playRecords();

        testing::internal::CaptureStderr();
        tapLevel(list, file);
        const std::string log = testing::internal::GetCapturedStderr();
        expectBackAtTheLevelList(level.name, file, log);
        // A few more frames on the level list change nothing.
        frames(30);
        EXPECT_NE(levelList(), nullptr) << level.name;
        EXPECT_EQ(playRecords(), before) << level.name;
    }

    // The next good level plays, and only its play is written.
    Dadez::Screen_Game_DadezStory* game = playGoodLevel(levelList(), "/Dadez/Levels/first_steps");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->getWorld()->getLoadState(), Dadez::World::LS_Loaded);
    EXPECT_FALSE(game->getWorld()->mObjects.empty());
    frames(30);
    EXPECT_NE(storyScreen(), nullptr) << "the good level stays in play";
    EXPECT_TRUE(mNotices.empty());
    Orvel::ScreenManager::popAllScreens();
    Orvel::ScreenManager::commitScreenChanges();
    frames(1);
    EXPECT_EQ(intValue("SELECT TimesPlayed FROM LevelInfo WHERE ID = 101"), 1);
    EXPECT_EQ(intValue("SELECT TimesPlayed FROM LevelInfo WHERE ID = " + std::to_string(kBrokenRow)), 0);
}

TEST_F(PlayScreenLoadFailure, ALevelWithAFailedObjectPlaysWithoutIt)
{
    for (const BrokenLevel& level : kBrokenLevels)
    {
        if (level.refused)
            continue;
        const std::string file = std::string("/Dadez/Levels/") + level.name;
        exec("UPDATE LevelInfo SET Filename = '" + file + "' WHERE ID = " + std::to_string(kBrokenRow));
        Dadez::Screen_LevelSelect_Sandbox* list = openLevelList();
        ASSERT_NE(list, nullptr) << level.name;
        testing::internal::CaptureStderr();
        Dadez::Screen_Game_DadezStory* game = playGoodLevel(list, file);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_NE(game, nullptr) << level.name << "\n" << log;
        const Dadez::World& world = *game->getWorld();
        EXPECT_EQ(world.getLoadState(), Dadez::World::LS_Loaded) << level.name;
        EXPECT_EQ(world.getSkippedObjects().size(), 1u) << level.name;
        // The level's first star seed names the broken definition; the other seeds stay.
        const std::string original = readFile(kContent + "/Dadez/Levels/first_steps.xml");
        size_t seeds = 0;
        for (size_t at = original.find("/Dadez/Objects/star.hs"); at != std::string::npos;
             at = original.find("/Dadez/Objects/star.hs", at + 1))
            ++seeds;
        EXPECT_EQ(world.mStarSeeds.size(), seeds - 1) << level.name << ": the broken star is left out";
        EXPECT_EQ(world.mPortals.size(), 1u) << level.name << ": the rest is there";
        EXPECT_GE(errorLinesHolding(log, level.definition), 1) << level.name << "\n" << log;
        frames(30);
        EXPECT_EQ(storyScreen(), game) << level.name << ": the level stays in play";
        EXPECT_TRUE(mNotices.empty()) << level.name;
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::commitScreenChanges();
        frames(1);
    }
}

TEST_F(PlayScreenLoadFailure, ABrokenNextLevelAfterAWinGoesBackToTheLevelList)
{
    // The pack's second level is won; the third is broken.
    exec("UPDATE LevelInfo SET Unlocked = 1 WHERE ID = 102");
    exec("UPDATE LevelInfo SET Filename = '/Dadez/Levels/broken_no_level_file' WHERE ID = 103");
    Dadez::Screen_Game_DadezStory* game = playGoodLevel(openLevelList(), "/Dadez/Levels/deep_dig");
    ASSERT_NE(game, nullptr);
    frames(60);
    game->getWorld()->mGameState->mWon = true;
    frames(3);
    ASSERT_TRUE(game->isGameOver());
    ASSERT_EQ(intValue("SELECT TimesFinished FROM LevelInfo WHERE ID = 102"), 1);
    const std::string brokenRow = "FROM LevelInfo WHERE ID = 103";
    const std::string before
        = value("SELECT TimesPlayed || TimesFinished || PlayTime || Stars " + brokenRow).value_or("");

    testing::internal::CaptureStderr();
    game->nextLevel(false, false);
    settle();
    frames(3);
    settle();
    const std::string log = testing::internal::GetCapturedStderr();
    expectBackAtTheLevelList("next level", "/Dadez/Levels/broken_no_level_file", log);
    EXPECT_EQ(value("SELECT TimesPlayed || TimesFinished || PlayTime || Stars " + brokenRow).value_or(""), before);
    EXPECT_EQ(intValue("SELECT TimesPlayed FROM LevelInfo WHERE ID = 102"), 1);
    EXPECT_EQ(intValue("SELECT TimesFinished FROM LevelInfo WHERE ID = 102"), 1);
}

// The story play screen pushed on a broken level under the game's own results screen (its floating
// portal waits above the level): both go, the pack's level list comes, the level's row is untouched.
class PlayScreenLoadFailureWithResults : public PlayTest::PlayScreenFixture
{
protected:
    PlayScreenLoadFailureWithResults() { mStandInResults = false; }
    void SetUp() override
    {
        PlayTest::PlayScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        mBroken = std::make_unique<BrokenContent>(mDir / "content");
        exec("INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, Type, Available) VALUES "
             "(51, 'broken', '/Dadez/Levels/broken_no_level_file', 'LP_WORKSHOP', 1, 30, 0, 1)");
    }
    void TearDown() override
    {
        PlayTest::PlayScreenFixture::TearDown();
        mBroken.reset();
    }
    std::unique_ptr<BrokenContent> mBroken;
};

TEST_F(PlayScreenLoadFailureWithResults, TheResultsScreenGoesWithTheBrokenLevel)
{
    const std::string row = "FROM LevelInfo WHERE ID = 51";
    const std::string before = value("SELECT TimesPlayed || TimesFinished || PlayTime || Stars " + row).value_or("");
    play("/Dadez/Levels/broken_no_level_file");
    for (int frame = 0; frame < 400
         && (Orvel::ScreenManager::isTransitioning() || !Orvel::ScreenManager::mPrepList.empty()
             || Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_LEVEL_SELECT_SANDBOX) == nullptr);
         ++frame)
        frames(1, 0.05f);
    EXPECT_EQ(
        dynamic_cast<Dadez::Screen_Game_DadezStory*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_GAME_STORY)),
        nullptr);
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_RESULTS_PORTAL), nullptr);
    EXPECT_NE(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_LEVEL_SELECT_SANDBOX), nullptr);
    leave();
    EXPECT_EQ(value("SELECT TimesPlayed || TimesFinished || PlayTime || Stars " + row).value_or(""), before);
}
