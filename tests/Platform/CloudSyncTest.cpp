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

// Machine A has a downloaded pack (its levels, unlock, a shell and an achievement); machine B does
// not. B merges A's records, wins a level of its own and writes: the cloud still holds every record
// of A's pack, and A, started again, gets B's win with its own pack progress intact.
TEST_F(CloudSyncTest, APackOnlyOneMachineHasStaysInTheCloud)
{
    const char* const packEntries[][2] = {
        {"LevelInfo", "pearl_dive:3,U,2,1,pearl,0,w;"},
        {"LevelInfo", "pearl_reef:2,U,1,1,,0,w;"},
        {"LevelPackInfo", "LP_PEARLS:Up;"},
        {"CollectibleInfo", "pearl:Uv;"},
        {"CollectibleInfo", "pearl_black:uv;"},
        {"AchievementInfo", "ACH_LP_PEARLS:255;"},
    };
    switchTo("a.db");
    Dadez::GameSettings::setCloudSyncSetting(true);
    CloudSync first(cloudFolder());
    first.initCloudSync();
    // The pack arrives by download and is played.
    exec("INSERT INTO LevelPackInfo (PackName, Unlocked) VALUES ('LP_PEARLS', 1)");
    exec("INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, Stars, TimesPlayed, TimesFinished, "
         "CollectibleFound) VALUES (700, 'pearl_dive', '/Dadez/Levels/pearl_dive', 'LP_PEARLS', 1, 3, 2, 1, 'pearl'), "
         "(701, 'pearl_reef', '/Dadez/Levels/pearl_reef', 'LP_PEARLS', 1, 2, 1, 1, '')");
    exec("INSERT INTO CollectibleInfo (BaseName, Unlocked, HasViewed) VALUES ('pearl', 1, 0), ('pearl_black', 0, 0)");
    exec("INSERT INTO Achievements (ID, PercentComplete) VALUES ('ACH_LP_PEARLS', 100)");
    first.updateLocalPlayerDataAndSendToCloud();
    // Machine B: no such pack; it syncs, wins "dig_down" and writes.
    switchTo("b.db");
    Dadez::GameSettings::setCloudSyncSetting(true);
    {
        CloudSync cloud(cloudFolder());
        cloud.initCloudSync();
        win("dig_down");
        cloud.updateLocalPlayerDataAndSendToCloud();
        EXPECT_EQ(intValue("SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_PEARLS'"), 0)
            << "nothing of a pack B lacks reaches its database";
    }
    const auto records = CloudSync(cloudFolder()).store().read();
    for (const auto& entry : packEntries)
        EXPECT_NE(records.at(entry[0]).find(entry[1]), std::string::npos)
            << entry[0] << " lost " << entry[1] << ": " << records.at(entry[0]);
    EXPECT_NE(records.at("LevelInfo").find("dig_down:3,U,1,1,"), std::string::npos);

    // Machine A again: B's win arrives, A's pack stays as it was.
    switchTo("a.db");
    {
        CloudSync cloud(cloudFolder());
        cloud.initCloudSync();
    }
    EXPECT_EQ(progressOf("dig_down"), "3/1");
    EXPECT_EQ(progressOf("pearl_dive"), "3/1");
    EXPECT_EQ(value("SELECT CollectibleFound FROM LevelInfo WHERE Name = 'pearl_dive'"), "pearl");
}

// A record this machine cannot read (garbled by another machine or a sync tool) is left in the
// cloud as it is: the machine writes its other records, never its own smaller one over it.
TEST_F(CloudSyncTest, ARecordThatDoesNotReadIsNeverWrittenOver)
{
    const std::string garbled = "pearl_dive:3,U,2,1,pearl,0,w;pearl_reef:2,U";
    Dadez::CloudKeyValueFile other(cloudFolder());
    ASSERT_TRUE(other.write({{"LevelInfo", garbled}, {"ChallengeInfo", "1:C;"}}));
    switchTo("b.db");
    Dadez::GameSettings::setCloudSyncSetting(true);
    CloudSync cloud(cloudFolder());
    testing::internal::CaptureStderr();
    cloud.initCloudSync();
    win("dig_down");
    cloud.updateLocalPlayerDataAndSendToCloud();
    const std::string log = testing::internal::GetCapturedStderr();
    const auto records = cloud.store().read();
    EXPECT_EQ(records.at("LevelInfo"), garbled) << log;
    EXPECT_EQ(intValue("SELECT Completed FROM VexlerChallengeInfo WHERE ID = 1"), 1) << "the rest was merged";
    EXPECT_NE(records.at("LevelPackInfo"), "") << "the other records are written";
    EXPECT_NE(log.find("left as it is"), std::string::npos) << log;
}
