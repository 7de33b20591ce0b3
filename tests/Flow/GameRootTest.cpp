// The game root: the frame-time clamp and the loading gate of update and draw, the database version
// row, the single instance, and the desktop stand-ins of the platform operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "DadezGame_Linux.h"
#include "App/DadezGame.h"
#include "FlowTestSupport.h"
#include "IO/FilesTestSupport.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/AchievementManager.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "ContentMount.h"

using Dadez::DadezGame;
using Dadez::DadezGame_Linux;
using Orvel::ScreenManager;

namespace
{

// Exercises the desktop game root on a temporary data folder, with a new root built for each test.
// Frame handling is observed through a probe screen that notes what the root passes down to it,
// and the platform operations through the files they write, the messages they send and the state
// the root exposes. The screen manager and the loading flag are static, so the fixture clears them
// around each test. Tests about stored data destroy the root and build another to play a second
// session.
constexpr unsigned int kProbeScreenId = 9001;

// Records the dt of every update and counts its draws.
class ProbeScreen : public Orvel::GameScreen
{
public:
    ProbeScreen(std::vector<float>& updates, int& draws)
        : GameScreen(kProbeScreenId)
        , mUpdates(updates)
        , mDraws(draws)
    {
    }
    void enter() override { }
    void exit() override { }
    void update(float dt, bool) override { mUpdates.push_back(dt); }
    void draw(int) override { ++mDraws; }

    // These refer to the fixture's own members, so the probe must not be used after the fixture is
    // gone.
    std::vector<float>& mUpdates;
    int& mDraws;
};

class GameRootTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Screens and loaders live in static state, so the reset comes before the new root is
        // built.
        ScreenManager::reset();
        mRoot = std::make_unique<DadezGame_Linux>();
    }
    void TearDown() override
    {
        // The flag is static; left set, it would stop updates and draws in the next test as well.
        Orvel::OrvelGame::mLoadingThreadIsRunning.store(false);
        // The screens are dropped while the root and the probe's counters still exist.
        ScreenManager::reset();
        // Does nothing when a test has already destroyed the root itself.
        mRoot.reset();
    }

    // Loader callback: the request arrives as an untyped pointer and the answer goes back in its
    // screen field. Requests for other ids are left as they came.
    void _build(void* parameters)
    {
        auto* record = static_cast<ScreenManager::ScreenLoaderParameters*>(parameters);
        if (record->screenId == kProbeScreenId)
            record->screen = new ProbeScreen(mUpdates, mDraws);
    }

    void pushProbe()
    {
        // The loader has to be registered before the push, since it is what builds the probe for
        // this id.
        ScreenManager::addScreenLoader(Orvel::CreateMemberCallbackPtr(*this, &GameRootTest::_build), 10);
        ScreenManager::pushScreen(kProbeScreenId);
        ScreenManager::commitScreenChanges();
        // This update lets the pushed screen settle in; whatever it records is cleared, so tests
        // start from an empty list.
        mRoot->update(0.0f);
        mUpdates.clear();
    }

    // Built before SetUp runs, so XDG_DATA_HOME already points at the temporary folder when the
    // root is made. As it is declared before mRoot, it is also destroyed after it.
    FlowTest::TempDataHome mDataHome;
    std::unique_ptr<DadezGame_Linux> mRoot;
    std::vector<float> mUpdates;
    int mDraws = 0;
};

} // namespace

TEST_F(GameRootTest, FramesLongerThanAFifteenthOfASecondAreCut)
{
    pushProbe();
    // Pairs of frame time and expected dt. Half a second is cut to 1/15, about 0.067, while 0.01
    // and the limit itself pass unchanged. Negative, NaN and infinite times all give 0, so
    // infinity is not treated as merely a long frame.
    for (const auto& [frame, advanced] :
         std::vector<std::pair<float, float>>{{0.5f, 1.0f / 15.0f},
                                              {0.01f, 0.01f},
                                              {1.0f / 15.0f, 1.0f / 15.0f},
                                              {0.0f, 0.0f},
                                              {-0.25f, 0.0f},
                                              {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                                              {std::numeric_limits<float>::infinity(), 0.0f}})
    {
        mUpdates.clear();
        mRoot->update(frame);
        // The update must reach the screen exactly once even when dt is 0.
        ASSERT_EQ(mUpdates.size(), 1u) << frame;
        EXPECT_FLOAT_EQ(mUpdates[0], advanced) << frame;
    }
}

TEST_F(GameRootTest, NothingAdvancesOrDrawsWhileTheLoadingThreadRuns)
{
    pushProbe();
    // Only the flag is set, no thread is started; the gate depends on the flag alone.
    Orvel::OrvelGame::mLoadingThreadIsRunning.store(true);
    mRoot->update(0.02f);
    mRoot->draw();
    EXPECT_TRUE(mUpdates.empty());
    EXPECT_EQ(mDraws, 0);
    Orvel::OrvelGame::mLoadingThreadIsRunning.store(false);
    mRoot->update(0.02f);
    mRoot->draw();
    // One update, not two: the frame skipped while the flag was set is not made up for later.
    EXPECT_EQ(mUpdates.size(), 1u);
    EXPECT_GT(mDraws, 0);
}

TEST_F(GameRootTest, OneInstanceNamedByItsDatabase)
{
    EXPECT_EQ(DadezGame::getInstance(), mRoot.get());
    EXPECT_EQ(DadezGame::getInstance(), DadezGame::getInstance());
    EXPECT_EQ(mRoot->getDatabaseName(), "danto.db");
    // Destroying the root also clears the instance pointer, so getInstance does not return a
    // dangling one.
    mRoot.reset();
    EXPECT_EQ(DadezGame::getInstance(), nullptr);
}

TEST_F(GameRootTest, DatabaseVersionRow)
{
    FilesTest::TempDir dir;
    const std::string schema = "CREATE TABLE Settings (Name TEXT, Value TEXT);";
    // The version is stored as text and read back as a number. The other files cover a table
    // without the row and a database without the table, and missing.db is never created; all three
    // give -1.
    ASSERT_TRUE(FilesTest::makeDatabase(dir / "seven.db",
                                        schema + "INSERT INTO Settings VALUES ('DatabaseVersion', '7'), ('X', '3');"));
    ASSERT_TRUE(FilesTest::makeDatabase(dir / "norow.db", schema + "INSERT INTO Settings VALUES ('X', '3');"));
    ASSERT_TRUE(FilesTest::makeDatabase(dir / "notable.db", "CREATE TABLE Other (A TEXT);"));
    constexpr int kKey = 4711;
    EXPECT_EQ(mRoot->getDatabaseVersion(kKey, dir / "seven.db"), 7);
    EXPECT_EQ(mRoot->getDatabaseVersion(kKey, dir / "norow.db"), -1);
    EXPECT_EQ(mRoot->getDatabaseVersion(kKey, dir / "notable.db"), -1);
    EXPECT_EQ(mRoot->getDatabaseVersion(kKey, dir / "missing.db"), -1);
    EXPECT_EQ(Orvel::DatabaseManager::getDatabase(kKey), nullptr) << "the database is closed again";

    // revertDatabaseVersion works on a database already open under the key. It is closed before
    // getDatabaseVersion opens the file by path, so the 5 read back comes from disk.
    ASSERT_TRUE(Orvel::DatabaseManager::openDatabase(dir / "seven.db", kKey));
    mRoot->revertDatabaseVersion(kKey, 5);
    Orvel::DatabaseManager::closeDatabase(kKey);
    EXPECT_EQ(mRoot->getDatabaseVersion(kKey, dir / "seven.db"), 5);
}

TEST_F(GameRootTest, AnalyticsEventsAreJsonLinesInTheDataFolder)
{
    Orvel::PropertyList properties;
    properties.setValueForKey("location", "screen_collection");
    properties.setValueForKey("count", 3);
    mRoot->sendAnalyticsEvent("page_view", properties);
    mRoot->sendAnalyticsEvent("MiscEvent", Orvel::PropertyList());

    // The comparison is exact to the byte. device_id and player_id come first, empty here, then
    // the event's own properties, with count before location although they were set the other way
    // round. The integer 3 is written as the string "3", and each event ends its own line.
    const std::string expected
        = R"({"event":"page_view","parameters":{"device_id":"","player_id":"","count":"3","location":"screen_collection"}})"
          "\n"
          R"({"event":"MiscEvent","parameters":{"device_id":"","player_id":""}})"
          "\n";
    EXPECT_EQ(FilesTest::readFile(mDataHome.dataFolder() + "/analytics.jsonl"), expected);
    ASSERT_EQ(mRoot->analyticsEvents().size(), 2u);
    EXPECT_EQ(mRoot->analyticsEvents()[0]["parameters"]["location"], "screen_collection");
}

TEST_F(GameRootTest, AchievementsAreKeptLocallyAndTheMessageTravelsOn)
{
    FlowTest::MessageRecorder recorder;
    Orvel::BroadcastManager::getInstancePtr()->messageTx(Orvel::Message_AchievementUnlocked("ACH_FIRST_DIG", 100.0f));
    Orvel::BroadcastManager::getInstancePtr()->messageTx(Orvel::Message_AchievementUnlocked("ACH_FIRST_DIG", 50.0f));
    // Both messages still reach another receiver, so the root does not consume them.
    EXPECT_EQ(recorder.ids(), (std::vector<int>{0, 0}));
    // The second report of 50 leaves the stored 100 alone, yet it still produces an analytics
    // event of its own, hence the two events below.
    EXPECT_EQ(mRoot->achievements(), (std::map<std::string, float>{{"ACH_FIRST_DIG", 100.0f}}));
    ASSERT_EQ(mRoot->analyticsEvents().size(), 2u);
    EXPECT_EQ(
        mRoot->analyticsEvents()[0].dump(),
        R"({"event":"game_action","parameters":{"device_id":"","player_id":"","action":"unlocked","context":"achievement","type":"ACH_FIRST_DIG"}})");
    EXPECT_NE(FilesTest::readFile(mDataHome.dataFolder() + "/achievements.json").find("\"ACH_FIRST_DIG\": 100"),
              std::string::npos);
}

TEST_F(GameRootTest, AdsStoreAndAchievementsViewKeepTheirState)
{
    mRoot->showAds(526);
    mRoot->showAds(541);
    // With an id only that screen is taken out, leaving 541; without an argument the whole set is
    // emptied.
    mRoot->hideAds(526);
    EXPECT_EQ(mRoot->screensShowingAds(), (std::set<int>{541}));
    mRoot->hideAds();
    EXPECT_TRUE(mRoot->screensShowingAds().empty());

    FlowTest::MessageRecorder recorder;
    // Before sign-in the request only sends message 2 and the view stays closed; the same call
    // opens it after authentication.
    mRoot->showPlatformAchievementsView();
    EXPECT_FALSE(mRoot->isAchievementsViewShown());
    EXPECT_EQ(recorder.ids(), (std::vector<int>{2})) << "not signed in yet";
    mRoot->authenticatePlayerWithPlatform();
    mRoot->showPlatformAchievementsView();
    EXPECT_TRUE(mRoot->isAchievementsViewShown());

    mRoot->launchReferralStore();
    EXPECT_TRUE(mRoot->isReferralStoreShown());
    EXPECT_FALSE(mRoot->isVideoPlaying());
    EXPECT_GT(mRoot->getMemoryUsedByGame(), 0u);
    EXPECT_GT(mRoot->getFreeMemory(), 0u);
}

TEST_F(GameRootTest, FramesPerSecondFromTheSmoothedFrameTime)
{
    // One over the smoothed frame time, cut (not rounded) to a whole number.
    const std::vector<std::pair<float, std::uint32_t>> cases = {{0.016f, 62u}, {0.03f, 33u}, {0.007f, 142u}};
    for (const auto& [frameTime, fps] : cases)
    {
        // Each call keeps 0.4 of the old smoothed value, as the last check shows, so after 60
        // calls nothing measurable of the previous case remains. 1 / 0.016 is 62.5 and gives 62; 1
        // / 0.007 is about 142.9 and gives 142.
        for (int i = 0; i < 60; ++i)
            mRoot->noteFrameTime(frameTime);
        EXPECT_EQ(mRoot->getFPS(), fps) << frameTime;
    }
    // Zero is the case where one over the frame time has no value; getFPS answers 0.
    Dadez::GameSettings::frameTime = 0.0f;
    EXPECT_EQ(mRoot->getFPS(), 0u) << "no frame time yet";
    for (int i = 0; i < 60; ++i)
        mRoot->noteFrameTime(0.025f);
    mRoot->noteFrameTime(0.05f);
    // The newest frame weighs 0.6: 0.4 * 0.025 + 0.6 * 0.05 = 0.01 + 0.03 = 0.04.
    EXPECT_NEAR(mRoot->smoothedFrameTime(), 0.4f * 0.025f + 0.6f * 0.05f, 1e-6f);
}

TEST_F(GameRootTest, ResetGivesTheSeedDatabaseBackWithCloudSyncOff)
{
    ASSERT_TRUE(Dadez::mountContentTree(std::string(DADEZ_BUILD_DIR) + "/Content"));
    constexpr int kKey = DadezConstants::PLAYER_DATABASE_KEY;
    FilesTest::TempDir user;
    // The player's copy goes to a temporary folder and the seed is taken from the build tree. The
    // paths must be set before updateDatabase, which provides the file opened next.
    mRoot->setDatabasePaths(user.path() + "/", DADEZ_BUILD_DIR, "/Content/Dadez/Data/", user.path());
    mRoot->updateDatabase(kKey);
    ASSERT_TRUE(Orvel::DatabaseManager::openDatabase(mRoot->getUserDatabasePath(), kKey));
    // Sync and stars are both moved away from the values expected after the reset, and the
    // assertion on sync makes sure that the later false means something.
    Dadez::GameSettings::setCloudSyncSetting(true);
    ASSERT_TRUE(Orvel::DatabaseManager::updateEntry(kKey, "LevelInfo", "Stars = 3", "ID = 1"));
    ASSERT_TRUE(Dadez::GameSettings::getCloudSyncSetting());

    // The checks after the reset query the same key without opening it again, so the reset must
    // leave the new database open.
    EXPECT_EQ(mRoot->resetUserDatabase(kKey), 1);
    EXPECT_FALSE(Dadez::GameSettings::getCloudSyncSetting());
    Orvel::DatabaseIterator stars = Orvel::DatabaseIterator::select(kKey, "Stars", "LevelInfo", "ID = 1");
    ASSERT_TRUE(stars.next());
    EXPECT_EQ(stars.getIntAtIndex(0), 0) << "the player's progress is gone";
    // The reset left the database open in the static manager, so it is closed before the temporary
    // folder goes.
    Orvel::DatabaseManager::closeDatabase(kKey);
}

TEST_F(GameRootTest, AchievementsAreReadAtStartAndOnlyRiseAcrossSessions)
{
    auto report = [](const char* identifier, float percent)
    {
        Orvel::BroadcastManager::getInstancePtr()->messageTx(Orvel::Message_AchievementUnlocked(identifier, percent));
    };
    report("ACH_FIRST_DIG", 100.0f);
    report("ACH_WATER_WISE", 40.0f);
    // The second session starts from what the first kept; a lower report does not lower it.
    mRoot.reset();
    // The old root is destroyed first; assigning straight away would build the new one while the
    // old still existed.
    mRoot = std::make_unique<DadezGame_Linux>();
    EXPECT_EQ(mRoot->achievements(),
              (std::map<std::string, float>{{"ACH_FIRST_DIG", 100.0f}, {"ACH_WATER_WISE", 40.0f}}));
    // 20 is below the stored 40 and must change nothing, whereas an identifier not seen before is
    // added at 10.
    report("ACH_WATER_WISE", 20.0f);
    report("ACH_SPEED_DEMON", 10.0f);
    mRoot.reset();
    mRoot = std::make_unique<DadezGame_Linux>();
    EXPECT_EQ(mRoot->achievements(), (std::map<std::string, float>{
                                         {"ACH_FIRST_DIG", 100.0f}, {"ACH_WATER_WISE", 40.0f}, {"ACH_SPEED_DEMON", 10.0f}}));
    for (const auto& entry : std::filesystem::directory_iterator(mDataHome.dataFolder()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
            << "the file is written through a temporary file that is renamed over it";
}

TEST_F(GameRootTest, ADamagedAchievementsFileIsNamedAndSetAside)
{
    const std::string path = mDataHome.dataFolder() + "/achievements.json";
    // Cut off inside the object, with no closing brace, so it cannot be parsed as JSON.
    FilesTest::writeFile(path, "{\"ACH_FIRST_DIG\": 10");
    // Dropped before the capture begins, so the log holds only what the new root writes.
    mRoot.reset();
    testing::internal::CaptureStderr();
    mRoot = std::make_unique<DadezGame_Linux>();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(path + " cannot be read (not valid JSON); it is kept as " + path + ".damaged"),
              std::string::npos)
        << log;
    EXPECT_EQ(FilesTest::readFile(path + ".damaged"), "{\"ACH_FIRST_DIG\": 10");
    EXPECT_TRUE(mRoot->achievements().empty());
    // With the damaged file moved aside, the next report starts a new file at the original path.
    Orvel::BroadcastManager::getInstancePtr()->messageTx(Orvel::Message_AchievementUnlocked("ACH_FIRST_DIG", 50.0f));
    EXPECT_NE(FilesTest::readFile(path).find("\"ACH_FIRST_DIG\": 50"), std::string::npos);
}
