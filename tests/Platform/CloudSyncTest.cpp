// Two machines sharing one cloud folder (a folder a file-sync service keeps alike): each wins a
// different level, and both end with both through the game's merge. Also the file as outside input,
// the setting that keeps remote records out, outside changes and clearing.
#include "CloudSync.h"

#include <filesystem>
#include <fstream>

#include "Data/PlayerDatabaseFixture.h"

using Dadez::CloudSync;

namespace
{

class CloudSyncTest : public PlayerDatabaseFixture
{
protected:
    // The level row's stars and finishes, as "stars/finished".
    static std::string progressOf(const std::string& level)
    {
        return value("SELECT Stars || '/' || TimesFinished FROM LevelInfo WHERE Name = '" + level + "'")
            .value_or("missing");
    }

    static void win(const std::string& level)
    {
        exec("UPDATE LevelInfo SET Stars = 3, Unlocked = 1, TimesPlayed = 1, TimesFinished = 1 WHERE Name = '" + level
             + "'");
    }

    // Another machine, or this one started again: its own player database, and the game's maps
    // starting empty as in a new process.
    void switchTo(const std::string& database)
    {
        Orvel::DatabaseManager::closeDatabase(kKey);
        resetPlayState();
        if (!std::filesystem::exists(mDir / database))
            std::filesystem::copy_file(seedPath(), mDir / database);
        ASSERT_TRUE(Orvel::DatabaseManager::openDatabase(mDir / database, kKey));
    }

    std::string cloudFolder() const { return mCloudDir.path() + "/synced"; }

    FilesTest::TempDir mCloudDir;
};

} // namespace

TEST_F(CloudSyncTest, TwoMachinesShareProgressThroughOneCloudFolder)
{
    // Machine A: the game loads, the player wins "test", the window is minimised.
    switchTo("a.db");
    Dadez::GameSettings::setCloudSyncSetting(true);
    {
        CloudSync cloud(cloudFolder());
        cloud.registerNotifications();
        cloud.initCloudSync();
        win("test");
        cloud.updateLocalPlayerDataAndSendToCloud();
    }
    ASSERT_TRUE(std::filesystem::exists(cloudFolder() + "/" + Dadez::CloudKeyValueFile::kFileName));

    // Machine B: a new player who turns cloud sync on, wins "dig_down", and leaves.
    switchTo("b.db");
    Dadez::GameSettings::setCloudSyncSetting(true);
    {
        CloudSync cloud(cloudFolder());
        cloud.initCloudSync();
        EXPECT_EQ(progressOf("test"), "3/1"); // A's win arrived
        win("dig_down");
        cloud.updateLocalPlayerDataAndSendToCloud();
    }
    EXPECT_EQ(progressOf("test"), "3/1");
    EXPECT_EQ(progressOf("dig_down"), "3/1");

    // Machine A again: B's win arrives; A's own stays.
    switchTo("a.db");
    {
        CloudSync cloud(cloudFolder());
        cloud.initCloudSync();
    }
    EXPECT_EQ(progressOf("test"), "3/1");
    EXPECT_EQ(progressOf("dig_down"), "3/1");
}

TEST_F(CloudSyncTest, RemoteRecordsStayOutWhileTheSettingIsOff)
{
    switchTo("a.db");
    Dadez::GameSettings::setCloudSyncSetting(true);
    {
        CloudSync cloud(cloudFolder());
        cloud.initCloudSync();
        win("test");
        cloud.updateLocalPlayerDataAndSendToCloud();
    }
    switchTo("b.db");
    Dadez::GameSettings::setCloudSyncSetting(false);
    CloudSync cloud(cloudFolder());
    cloud.initCloudSync();
    EXPECT_NE(progressOf("test"), "3/1");
    // No main menu is stacked: the player was not asked.
    EXPECT_FALSE(Dadez::GameSettings::hasPromptedForCloudSync());
}

TEST_F(CloudSyncTest, AnOutsideChangeIsMergedOnlyOnceTheGameHasLoaded)
{
    switchTo("b.db");
    Dadez::GameSettings::setCloudSyncSetting(true);
    CloudSync cloud(cloudFolder());
    cloud.registerNotifications();
    cloud.pollExternalChange();

    // Another machine's records arrive through the synced folder.
    Dadez::CloudKeyValueFile other(cloudFolder());
    ASSERT_TRUE(other.write({{"LevelInfo", "test:3,U,1,1,,0,w;"}}));
    cloud.pollExternalChange(); // before the game has loaded: noticed, not merged
    EXPECT_NE(progressOf("test"), "3/1");

    cloud.initCloudSync();
    EXPECT_EQ(progressOf("test"), "3/1");
    ASSERT_TRUE(other.write({{"LevelInfo", "dig_down:2,U,1,1,,0,w;test:3,U,1,1,,0,w;"}}));
    cloud.pollExternalChange();
    EXPECT_EQ(progressOf("dig_down"), "2/1");
}

TEST_F(CloudSyncTest, ABrokenCloudFileReadsAsEmptyWithOneError)
{
    switchTo("a.db");
    Dadez::GameSettings::setCloudSyncSetting(true);
    std::filesystem::create_directories(cloudFolder());
    const std::string before = progressOf("test");
    for (const char* broken : {"{\"LevelInfo\": \"test:3,U,1", "[1,2,3]", "{\"LevelInfo\": 7}", "\xff\xfe"})
    {
        std::ofstream(cloudFolder() + "/" + Dadez::CloudKeyValueFile::kFileName, std::ios::trunc) << broken;
        testing::internal::CaptureStderr();
        CloudSync cloud(cloudFolder());
        cloud.initCloudSync();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(Dadez::CloudKeyValueFile::kFileName), std::string::npos) << broken << log;
        EXPECT_EQ(progressOf("test"), before) << broken;
    }
}

TEST_F(CloudSyncTest, ClearingWritesEmptyRecordsAndLeavesTheDatabase)
{
    switchTo("a.db");
    Dadez::GameSettings::setCloudSyncSetting(true);
    CloudSync cloud(cloudFolder());
    cloud.registerNotifications();
    cloud.initCloudSync();
    win("test");
    cloud.updateLocalPlayerDataAndSendToCloud();
    cloud.clearCloudData();
    const auto records = cloud.store().read();
    ASSERT_EQ(records.count("LevelInfo"), 1u);
    EXPECT_EQ(records.at("LevelInfo"), "");
    EXPECT_EQ(records.at(CloudSync::kProbeKey), CloudSync::kProbeValue);
    EXPECT_EQ(progressOf("test"), "3/1");
}
