// A player's database from before the first pack took its lasting id: made at version 4 from the
// version-1 sources and the update scripts up to 4 (the first pack is LP_TUTORIAL there), given
// progress in that pack, then updated the way the game updates it at start-up. The pack, its
// levels and the player's stars, scores and unlocks move to LP_LEMONS, in the same file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ContentMount.h"
#include "DadezGame_Linux.h"
#include "Data/DadezConstants.h"
#include "Flow/FlowTestSupport.h"
#include "IO/DatabaseManager.h"
#include "IO/FilesTestSupport.h"

namespace
{

constexpr int kKey = DadezConstants::PLAYER_DATABASE_KEY;
constexpr int kRenameVersion = 5; // the version whose script renames the first pack

std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The repository's database sources (the test data folder is <repository>/tests/data).
std::string databaseSource(const std::string& relative)
{
    std::filesystem::path root(DADEZ_TEST_DATA_DIR);
    return (root.parent_path().parent_path() / "content/database" / relative).string();
}

std::vector<std::string> rows(const std::string& query, int columns = 1)
{
    std::vector<std::string> out;
    Orvel::DatabaseIterator it(kKey, query);
    while (it.next())
    {
        std::string row;
        for (int column = 0; column < columns; ++column)
            row += (column > 0 ? "|" : "") + it.getStringAtIndex(column);
        out.push_back(row);
    }
    return out;
}

class FirstPackRenameUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dadez::mountContentTree(std::string(DADEZ_BUILD_DIR) + "/Content"));
        mRoot.setDatabaseName("danto.db");
        mRoot.setDatabasePaths(mUser.path() + "/", DADEZ_BUILD_DIR, "/Content/Dadez/Data/", mUser.path());
        std::string sources = readText(databaseSource("schema.sql")) + readText(databaseSource("rows.sql"));
        for (int version = 1; version < kRenameVersion - 1; ++version)
        {
            sources += readText(databaseSource("UpdateScripts/update_db_" + std::to_string(version) + "_"
                                               + std::to_string(version + 1) + ".sql"));
        }
        ASSERT_TRUE(FilesTest::makeDatabase(mRoot.getUserDatabasePath(), sources));
        ASSERT_EQ(mRoot.getDatabaseVersion(kKey, mRoot.getUserDatabasePath()), kRenameVersion - 1);
    }

    void TearDown() override { Orvel::DatabaseManager::closeDatabase(kKey); }

    // Runs the game's update step until the player's copy reaches the seed's version, one step a
    // call as the loading screen runs them; false when a step makes no progress.
    bool updateToTheSeed()
    {
        const int seed = mRoot.getDatabaseVersion(kKey, mRoot.getBundleDatabasePath());
        for (int step = 0; step <= seed; ++step)
        {
            const int before = mRoot.getDatabaseVersion(kKey, mRoot.getUserDatabasePath());
            if (before == seed)
                return true;
            mRoot.updateDatabase(kKey);
            if (mRoot.getDatabaseVersion(kKey, mRoot.getUserDatabasePath()) <= before)
                return false;
        }
        return false;
    }

    bool open() { return Orvel::DatabaseManager::openDatabase(mRoot.getUserDatabasePath(), kKey); }
    static bool exec(const std::string& sql) { return Orvel::DatabaseManager::queryDatabase(kKey, sql); }

    FlowTest::TempDataHome mDataHome;
    FilesTest::TempDir mUser;
    Dadez::DadezGame_Linux mRoot;
};

TEST_F(FirstPackRenameUpdate, AnOldSaveKeepsItsStarsUnderTheNewPackId)
{
    ASSERT_TRUE(open());
    const std::vector<std::string> levels = rows("SELECT Name FROM LevelInfo WHERE PackName = 'LP_TUTORIAL' ORDER BY ID");
    ASSERT_GE(levels.size(), 10U) << "the first pack under its former id";
    EXPECT_TRUE(rows("SELECT ID FROM LevelInfo WHERE PackName = 'LP_LEMONS'").empty());
    // Three levels won, the fourth opened, the pack's page seen.
    ASSERT_TRUE(exec("UPDATE LevelInfo SET Stars = 3, BestScore = 900, TimesFinished = 1 WHERE Name = 'first_steps'"));
    ASSERT_TRUE(exec("UPDATE LevelInfo SET Stars = 2, BestScore = 650, TimesFinished = 2 WHERE Name = 'deep_dig'"));
    ASSERT_TRUE(exec("UPDATE LevelInfo SET Stars = 1, BestScore = 120, TimesFinished = 1 WHERE Name = 'side_tunnel'"));
    ASSERT_TRUE(exec("UPDATE LevelInfo SET Unlocked = 1 WHERE Name IN ('deep_dig', 'side_tunnel', 'hidden_pool')"));
    ASSERT_TRUE(exec("UPDATE LevelPackInfo SET LS_Unlocked = 1, SimulateUnlock = 1 WHERE PackName = 'LP_TUTORIAL'"));
    // The levels of this save: later versions add levels of their own after them.
    const std::string saved = "SELECT ID, Name, Stars, BestScore, TimesFinished, Unlocked FROM LevelInfo WHERE ID <= "
        + rows("SELECT MAX(ID) FROM LevelInfo").at(0) + " ORDER BY ID";
    const std::vector<std::string> progress = rows(saved, 6);
    Orvel::DatabaseManager::closeDatabase(kKey);

    ASSERT_TRUE(updateToTheSeed());
    EXPECT_GE(mRoot.getDatabaseVersion(kKey, mRoot.getUserDatabasePath()), kRenameVersion);
    for (const auto& entry : std::filesystem::directory_iterator(mUser.path()))
    {
        EXPECT_EQ(entry.path().filename().string().rfind("danto.backup-", 0), std::string::npos)
            << "updated in place, not replaced by the seed: " << entry.path();
    }

    ASSERT_TRUE(open());
    EXPECT_EQ(rows("SELECT Name FROM LevelInfo WHERE PackName = 'LP_LEMONS' ORDER BY ID"), levels);
    EXPECT_TRUE(rows("SELECT ID FROM LevelInfo WHERE PackName = 'LP_TUTORIAL'").empty());
    EXPECT_TRUE(rows("SELECT ID FROM LevelPackInfo WHERE PackName = 'LP_TUTORIAL'").empty());
    EXPECT_EQ(rows(saved, 6), progress)
        << "every level keeps its stars, score and unlock";
    EXPECT_EQ(rows("SELECT ID, Unlocked, LS_Unlocked, SimulateUnlock, TitleText, SubtitleText FROM LevelPackInfo "
                   "WHERE PackName = 'LP_LEMONS'",
                   6),
              (std::vector<std::string>{"1|1|1|1|LP_LEMONS_TITLE|LP_LEMONS_SUBTITLE"}));

}

TEST_F(FirstPackRenameUpdate, TheSeedAndAnUpdatedSaveHoldTheSameFirstPack)
{
    ASSERT_TRUE(updateToTheSeed());
    const std::string packQuery = "SELECT L.ID, L.Name, L.PackName, P.TitleText FROM LevelInfo L JOIN LevelPackInfo P "
                                  "ON P.PackName = L.PackName WHERE L.PackName = 'LP_LEMONS' ORDER BY L.ID";
    ASSERT_TRUE(Orvel::DatabaseManager::openDatabase(mRoot.getBundleDatabasePath(), kKey));
    const std::vector<std::string> seed = rows(packQuery, 4);
    Orvel::DatabaseManager::closeDatabase(kKey);
    ASSERT_FALSE(seed.empty());
    ASSERT_TRUE(open());
    EXPECT_EQ(rows(packQuery, 4), seed);
}

} // namespace
