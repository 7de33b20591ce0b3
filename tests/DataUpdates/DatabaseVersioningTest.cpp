// Versioning of the player database: the step count, one update script per call, the completion
// called once, failing statements reverting the step, and the player's copy kept as a dated backup
// whenever the seed replaces it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DatabaseCallbackClass.h"
#include "IO/DatabaseManager.h"
#include "IO/FileManager.h"
#include "IO/FilesTestSupport.h"
#include "OrvelGame.h"
#include "support/UserDataPaths.h"

using namespace Orvel;
namespace fs = std::filesystem;

namespace
{
// These tests build a seed and a player database at chosen versions, call updateDatabase() and
// check the version, the backups and the calls the game received. VersioningGame supplies the
// hooks the base class needs and records reverts, completions and analytics events. The fixture
// gives each test its own bundle and user folder, so seeds and player files can be overwritten
// freely. All databases are opened under one key, so a helper that reads a version closes that key
// again, and a test opens the database itself before it queries rows. The last two tests exercise
// the error callback directly, without a database.
constexpr int kKey = 1000;
const std::string kSubDirectory = "/Content/Dadez/Data/";

// LevelInfo already has a Stars column, so a script that adds it again fails with SQLite's generic
// error, the kind the callback forgives. Value has no declared type, so it keeps the version as an
// integer.
std::string databaseAtVersion(int version)
{
    return "CREATE TABLE Settings (Name TEXT PRIMARY KEY NOT NULL, Value);"
           "CREATE TABLE LevelInfo (ID INTEGER PRIMARY KEY, Stars INTEGER DEFAULT 0);"
           "INSERT INTO Settings (Name, Value) VALUES ('DatabaseVersion', "
        + std::to_string(version) + ");";
}

// A failed query and an absent row both give -1, so the tests use -1 to mean "no such setting".
int readSetting(int key, const std::string& name)
{
    DatabaseIterator row = DatabaseIterator::select(key, "Value", "Settings", "Name = ?", "", SQLValues{name});
    return row.isValid() && row.next() ? row.getIntAtIndex(0) : -1;
}

// A game whose database hooks keep the version in the "DatabaseVersion" row of its settings table,
// and record what the base class asks of them.
class VersioningGame : public OrvelGame
{
public:
    void initialize() override { }
    void update(float) override { }
    void draw() override { }
    void onRelaunch() override { }
    void onActivated() override { }
    void loadingThreadFunction(GameScreen*, PropertyList&) override { }
    void sendAnalyticsEvent(const char* name, PropertyList parameters) override
    {
        mEvents.push_back({name, parameters});
    }
    void launchReferralStore() override { }
    void authenticatePlayerWithPlatform() override { }
    void showPlatformAchievementsView() override { }
    void sendAchievementToServer(const PropertyList&) override { }

    // Opens the file just long enough to read its version. The key is closed on return, so code
    // that needs the database afterwards has to open it again. A file that cannot be opened
    // reports -1, the same as one without a version row.
    int getDatabaseVersion(int key, const std::string& path) const override
    {
        if (!DatabaseManager::openDatabase(path, key))
            return -1;
        const int version = readSetting(key, "DatabaseVersion");
        DatabaseManager::closeDatabase(key);
        return version;
    }
    void onDatabaseUpdatingComplete() override { ++mCompletions; }
    // Records the version and also writes it back, so tests can check both the call and its effect
    // on the file. The database must be open under the key.
    void revertDatabaseVersion(int key, int version) override
    {
        mReverts.push_back(version);
        DatabaseManager::updateEntry(key, "Settings", "Value = ?", "Name = 'DatabaseVersion'", SQLValues{version});
    }

    void showAds(int) override { }
    void hideAds(int) override { }
    void hideAds() override { }
    std::uint32_t getFreeMemory() override { return 0; }
    std::uint32_t getMemoryUsedByGame() override { return 0; }
    std::uint32_t getFPS() override { return 60; }
    void cloudSync() override { }
    void openURL(const std::string&, bool) override { }

    struct Event
    {
        std::string name;
        PropertyList properties;
    };
    std::vector<Event> mEvents;
    std::vector<int> mReverts;
    int mCompletions = 0;
};

class DatabaseVersioningTest : public ::testing::Test
{
protected:
    // The bundle is copied because makeSeed() writes into it. The name and paths are set last;
    // makeSeed() and makePlayer() depend on them to know where their files go.
    void SetUp() override
    {
        fs::copy(fs::path(DADEZ_TEST_DATA_DIR) / "dataupdates/bundle", mDir.path() + "/bundle",
                 fs::copy_options::recursive);
        fs::create_directories(mDir / "user");
        FileManager::getInstancePtr()->mDefaultHandler->addBasePath(mDir / "bundle", 50);
        mGame.setDatabaseName("danto.db");
        mGame.setDatabasePaths(mDir / "user/", mDir / "bundle", kSubDirectory, mDir / "user");
    }

    // Closing the key covers tests that end with the database open, so the next test can use the
    // same number for another file.
    void TearDown() override
    {
        DatabaseManager::closeDatabase(kKey);
        FileManager::getInstancePtr()->mDefaultHandler->removeBasePath(mDir / "bundle");
    }

    // Writes the seed to the place where the game looks for it in the bundle. Calling this or
    // makePlayer() before updateDatabase() sets the two versions that are compared.
    void makeSeed(int version)
    {
        ASSERT_TRUE(FilesTest::makeDatabase(mGame.getBundleDatabasePath(), databaseAtVersion(version)));
    }
    void makePlayer(int version)
    {
        ASSERT_TRUE(FilesTest::makeDatabase(mGame.getUserDatabasePath(), databaseAtVersion(version)));
    }
    int playerVersion() const { return mGame.getDatabaseVersion(kKey, mGame.getUserDatabasePath()); }

    // Files beside the player database whose names mark them as dated backups.
    std::vector<std::string> backups() const
    {
        std::vector<std::string> found;
        // rfind with position 0 matches only at the start of the name, so this is a prefix test.
        for (const auto& entry : fs::directory_iterator(mDir / "user"))
            if (entry.path().filename().string().rfind("danto.backup-", 0) == 0)
                found.push_back(entry.path().string());
        return found;
    }

    TestSupport::UserDataPathsGuard mUserPaths; // update steps point the content root below mDir
    FilesTest::TempDir mDir;
    VersioningGame mGame;
};

TEST_F(DatabaseVersioningTest, PathsAndScriptNames)
{
    EXPECT_EQ(mGame.getUserDatabasePath(), mDir / "user/danto.db");
    EXPECT_EQ(mGame.getBundleDatabasePath(), mDir.path() + "/bundle/Content/Dadez/Data/danto.db");
    // A script is named after the version it starts from and the one it leads to, so 3 gives
    // update_db_3_4.
    EXPECT_EQ(mGame.getUpdateScriptFilename(3),
              mDir.path() + "/bundle/Content/Dadez/Data/UpdateScripts/update_db_3_4.sql");
    EXPECT_EQ(mGame.getDravUpdateScriptFilename(12),
              mDir.path() + "/bundle/Content/Dadez/Data/UpdateScripts/drav_update_12_13.xml");
}

TEST_F(DatabaseVersioningTest, FirstRunCopiesTheSeedInOneStep)
{
    makeSeed(5);
    // Without a player database there is a single step whatever the seed's version is: 5 here does
    // not mean five scripts.
    EXPECT_EQ(mGame.getNumberOfDatabaseUpdateSteps(kKey), 1);
    mGame.updateDatabase(kKey);
    EXPECT_EQ(playerVersion(), 5);
    EXPECT_TRUE(backups().empty());
    // Copying the seed is not reported as a completed update.
    EXPECT_EQ(mGame.mCompletions, 0);
    EXPECT_EQ(mGame.openUserDatabase(kKey), 1);
}

TEST_F(DatabaseVersioningTest, OneScriptPerCallAndCompletionOnce)
{
    makeSeed(5);
    makePlayer(3);
    FilesTest::writeFile(mDir / "user/DRAV/Content/Levels/old_week.xml", "<Level/>");
    // 5 minus 3 leaves two steps, 3 to 4 and 4 to 5, and each updateDatabase() call takes one of
    // them.
    ASSERT_EQ(mGame.getNumberOfDatabaseUpdateSteps(kKey), 2);

    testing::internal::CaptureStderr();
    mGame.updateDatabase(kKey);
    const std::string firstTrace = testing::internal::GetCapturedStderr();
    EXPECT_NE(firstTrace.find("attempting to run update script: " + mGame.getUpdateScriptFilename(3)),
              std::string::npos);
    EXPECT_EQ(playerVersion(), 4);
    EXPECT_EQ(mGame.mCompletions, 0);
    // The forgiven ALTER counted nothing: no revert, no analytics event; the later statements ran.
    EXPECT_TRUE(mGame.mReverts.empty());
    EXPECT_TRUE(mGame.mEvents.empty());
    // The old level must outlive the first step, because the description that deletes it belongs
    // to the second.
    EXPECT_TRUE(fs::exists(mDir / "user/DRAV/Content/Levels/old_week.xml"));

    mGame.updateDatabase(kKey);
    EXPECT_EQ(playerVersion(), 5);
    // Completion is reported by the call that reaches the seed's version, not by the step before
    // it.
    EXPECT_EQ(mGame.mCompletions, 1);
    // The step's description of downloaded content ran against the user content folder.
    EXPECT_FALSE(fs::exists(mDir / "user/DRAV/Content/Levels/old_week.xml"));

    ASSERT_TRUE(DatabaseManager::openDatabase(mGame.getUserDatabasePath(), kKey));
    EXPECT_EQ(readSetting(kKey, "HintsOn"), 1);
    EXPECT_EQ(DatabaseManager::numResults(kKey, "*", "Extras", "Name = 'lantern'"), 1);
    DatabaseManager::closeDatabase(kKey);

    // Up to date: nothing more happens.
    EXPECT_EQ(mGame.getNumberOfDatabaseUpdateSteps(kKey), 0);
    mGame.updateDatabase(kKey);
    EXPECT_EQ(mGame.mCompletions, 1);
    // A call with nothing to do leaves no database open under the key.
    EXPECT_EQ(DatabaseManager::getDatabase(kKey), nullptr);
}

TEST_F(DatabaseVersioningTest, FailingStatementRevertsTheStepAndReportsWithoutDetails)
{
    makeSeed(8);
    makePlayer(7);
    mGame.updateDatabase(kKey);
    // The step from 7 to 8 had a counted failure, so the version is put back to 7 and the same
    // step is due again on the next call.
    EXPECT_EQ(mGame.mReverts, std::vector<int>{7});
    EXPECT_EQ(playerVersion(), 7);
    EXPECT_EQ(mGame.mCompletions, 0);
    ASSERT_EQ(mGame.mEvents.size(), 1u);
    const PropertyList& event = mGame.mEvents[0].properties;
    EXPECT_EQ(mGame.mEvents[0].name, "game_action");
    EXPECT_EQ(event.getValueForKey("context")->asString(), "update_script");
    EXPECT_EQ(event.getValueForKey("action")->asString(), "error");
    // The report carries SQLite's description of the code, not the text naming the table.
    const std::string message = event.getValueForKey("message")->asString();
    EXPECT_FALSE(message.empty());
    // The table name stands for text from the script that must not end up in analytics.
    EXPECT_EQ(message.find("SecretScores"), std::string::npos);
    // The script went on after the failure.
    ASSERT_TRUE(DatabaseManager::openDatabase(mGame.getUserDatabasePath(), kKey));
    // This setting is written by a statement after the failing one. Reverting puts back the
    // version alone; rows that the script had already written remain.
    EXPECT_EQ(readSetting(kKey, "AfterFailure"), 1);
}

TEST_F(DatabaseVersioningTest, MissingScriptLeavesTheVersionAndDoesNotComplete)
{
    makeSeed(3);
    makePlayer(2);
    // The bundle holds no script for 2 to 3. Nothing runs, so there is nothing to revert, and the
    // version stays at 2 instead of moving past a step that did not happen.
    mGame.updateDatabase(kKey);
    EXPECT_EQ(playerVersion(), 2);
    EXPECT_EQ(mGame.mCompletions, 0);
    EXPECT_TRUE(mGame.mReverts.empty());
}

TEST_F(DatabaseVersioningTest, NewerPlayerDatabaseIsLeftAlone)
{
    makeSeed(5);
    makePlayer(6);
    // A player version above the seed's gives a negative count, and updateDatabase() then neither
    // runs a script nor copies the older seed over it.
    EXPECT_EQ(mGame.getNumberOfDatabaseUpdateSteps(kKey), -1);
    mGame.updateDatabase(kKey);
    EXPECT_EQ(playerVersion(), 6);
    EXPECT_TRUE(backups().empty());
}

TEST_F(DatabaseVersioningTest, UnreadablePlayerDatabaseIsKeptAsDatedBackup)
{
    makeSeed(5);
    const std::string broken = "this is not a database, but it is all the player has";
    FilesTest::writeFile(mGame.getUserDatabasePath(), broken);
    // An unreadable file counts like an absent one: one step, which copies the seed.
    EXPECT_EQ(mGame.getNumberOfDatabaseUpdateSteps(kKey), 1);

    testing::internal::CaptureStderr();
    mGame.updateDatabase(kKey);
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(playerVersion(), 5);
    const std::vector<std::string> kept = backups();
    ASSERT_EQ(kept.size(), 1u);
    const std::string backup = kept[0];
    // The backup holds the player's bytes unchanged, even though they do not form a database.
    EXPECT_EQ(FilesTest::readFile(backup), broken);
    EXPECT_EQ(fs::path(backup).extension(), ".db");
    EXPECT_NE(log.find("kept at " + backup), std::string::npos) << log;

    // A second replacement in the same second does not overwrite the first backup.
    FilesTest::writeFile(mGame.getUserDatabasePath(), "broken again");
    mGame.updateDatabase(kKey);
    // The second backup needs a name of its own. Reusing the first name would leave one file and
    // lose the original contents checked below.
    EXPECT_EQ(backups().size(), 2u);
    EXPECT_EQ(FilesTest::readFile(backup), broken);
}

TEST_F(DatabaseVersioningTest, UnreadableSeedKeepsThePlayerDatabase)
{
    FilesTest::writeFile(mGame.getBundleDatabasePath(), "no seed here");
    makePlayer(3);
    // The bundle does have a script for version 3, but with no readable seed there is no target
    // version, so the player's file is neither updated nor replaced.
    mGame.updateDatabase(kKey);
    EXPECT_EQ(playerVersion(), 3);
    EXPECT_TRUE(backups().empty());
}

TEST_F(DatabaseVersioningTest, SeedInsideAZippedBundle)
{
    makeSeed(6);
    const std::string seedBytes = FilesTest::readFile(mGame.getBundleDatabasePath());
    const std::string archive = mDir / "bundle.zip";
    ASSERT_TRUE(FilesTest::makeZip(archive, {{"Content/Dadez/Data/danto.db", seedBytes}}));
    // The game now gets its seed from the archive instead of the folder, while the user paths stay
    // the same.
    mGame.setDatabasePaths(mDir / "user/", archive, kSubDirectory, mDir / "user");

    EXPECT_EQ(mGame.getNumberOfDatabaseUpdateSteps(kKey), 1);
    // Reading a version inside a zip must leave no temporary copy behind in the user folder. This
    // is checked both without and with a player database.
    EXPECT_FALSE(fs::exists(mDir / "user/checked_tmp.db"));
    makePlayer(2);
    // 6 minus 2 gives four steps, so the version was really read from the zipped seed.
    EXPECT_EQ(mGame.getNumberOfDatabaseUpdateSteps(kKey), 4);
    EXPECT_FALSE(fs::exists(mDir / "user/checked_tmp.db"));
    // With the player's file gone, the next call copies the seed in one step and goes straight to
    // 6 instead of running a script from version 2.
    fs::remove(mGame.getUserDatabasePath());
    mGame.updateDatabase(kKey);
    EXPECT_EQ(playerVersion(), 6);
}

TEST_F(DatabaseVersioningTest, ResetDeletesOnRequestAndOpensTheSeed)
{
    makeSeed(5);
    makePlayer(5);
    ASSERT_TRUE(DatabaseManager::openDatabase(mGame.getUserDatabasePath(), kKey));
    // The extra row marks the old copy: if it can still be read after the reset, the file was not
    // replaced.
    ASSERT_TRUE(DatabaseManager::insertEntry(kKey, "Settings", "Name, Value", "'Progress', 9"));
    EXPECT_EQ(mGame.resetUserDatabase(kKey), 1);
    // Both settings are read without opening the database first, because the reset leaves the new
    // copy open under the key.
    EXPECT_EQ(readSetting(kKey, "Progress"), -1);
    EXPECT_EQ(readSetting(kKey, "DatabaseVersion"), 5);
}

// The error callback's decision for one failing statement.
struct ScriptErrorCase
{
    int code;
    const char* statement;
    bool counted;
};

TEST(DatabaseCallbackClassTest, ForgivesOnlyGenericSchemaErrors)
{
    // Code 1 is SQLite's generic error and 19 a constraint violation. An error is forgiven when
    // the code is 1 and the statement contains the upper-case ALTER or CREATE wording; the same
    // ALTER with code 19 counts, and so does an INSERT with code 1.
    const ScriptErrorCase cases[] = {
        {1, "ALTER TABLE LevelInfo ADD COLUMN Stars INTEGER", false}, {1, "CREATE TABLE Extras (ID INTEGER)", false},
        {1, "alter table LevelInfo add column Stars", true}, // the search is case-sensitive
        {19, "ALTER TABLE LevelInfo ADD COLUMN Stars INTEGER", true}, {1, "INSERT INTO Missing VALUES (1)", true},
    };
    VersioningGame game;
    for (const ScriptErrorCase& entry : cases)
    {
        // A fresh callback object for each case keeps one case's errors from affecting the next.
        DatabaseCallbackClass callbacks(game);
        ScriptErrorParameters error;
        error.resultCode = entry.code;
        error.statement = entry.statement;
        error.errorMessage = "detail";
        // The game is shared by all cases and its events add up, so the difference is checked and
        // not the total.
        const size_t eventsBefore = game.mEvents.size();
        callbacks.databaseErrorCallback(&error);
        EXPECT_EQ(!error.ignoreError, entry.counted) << entry.statement;
        // The script goes on after counted errors too; what differs is whether the error is
        // ignored and reported.
        EXPECT_TRUE(error.continueAfterError) << entry.statement;
        EXPECT_EQ(game.mEvents.size() - eventsBefore, entry.counted ? 1u : 0u) << entry.statement;
    }
}

TEST(DatabaseCallbackClassTest, StatementsAreLoggedWholeOnlyInDebugBuilds)
{
    const std::string statement = "INSERT INTO Players (Name) VALUES ('ada lovelace')";
#ifdef NDEBUG
    // A release build logs the first word and the length, here "INSERT ... (50 characters)", so
    // the values in the statement stay out of the log.
    EXPECT_EQ(DatabaseCallbackClass::statementForLog(statement),
              "INSERT ... (" + std::to_string(statement.size()) + " characters)");
#else
    EXPECT_EQ(DatabaseCallbackClass::statementForLog(statement), statement);
#endif
}
} // namespace
