// A player's database from before the front end, brought up to the seed by the game's own update
// step: it is made at version 3 from the version-1 sources and the update scripts up to 3, given a
// player's progress and choices, then updated the way the game updates it at start-up. The front
// end's rows arrive (the main menu's pages, the row that remembers the second story page was seen),
// and what the player had stays, in the same file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ContentMount.h"
#include "DadezGame_Linux.h"
#include "Data/DadezConstants.h"
#include "Data/PlayerDatabase.h"
#include "Flow/FlowTestSupport.h"
#include "IO/DatabaseManager.h"
#include "IO/FilesTestSupport.h"

namespace
{

constexpr int kKey = DadezConstants::PLAYER_DATABASE_KEY;
constexpr int kFrontEndVersion = 4; // the version whose script brings the front end's rows
const std::string kBuiltData = std::string(DADEZ_BUILD_DIR) + "/Content/Dadez/Data/";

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

// Every row the query yields, each as its first `columns` columns joined by "|".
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

std::string one(const std::string& query, int columns = 1)
{
    const std::vector<std::string> found = rows(query, columns);
    return found.empty() ? std::string("<none>") : found.front();
}

std::vector<std::string> rowsOf(const std::string& database, const std::string& query, int columns = 1)
{
    EXPECT_TRUE(Orvel::DatabaseManager::openDatabase(database, kKey)) << database;
    std::vector<std::string> found = rows(query, columns);
    Orvel::DatabaseManager::closeDatabase(kKey);
    return found;
}

class FrontEndRowsUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dadez::mountContentTree(std::string(DADEZ_BUILD_DIR) + "/Content"));
        mRoot.setDatabaseName("danto.db");
        mRoot.setDatabasePaths(mUser.path() + "/", DADEZ_BUILD_DIR, "/Content/Dadez/Data/", mUser.path());
        std::string sources = readText(databaseSource("schema.sql")) + readText(databaseSource("rows.sql"));
        for (int version = 1; version < kFrontEndVersion - 1; ++version)
        {
            sources += readText(databaseSource("UpdateScripts/update_db_" + std::to_string(version) + "_"
                                               + std::to_string(version + 1) + ".sql"));
        }
        ASSERT_TRUE(FilesTest::makeDatabase(mRoot.getUserDatabasePath(), sources));
        ASSERT_EQ(mRoot.getDatabaseVersion(kKey, mRoot.getUserDatabasePath()), kFrontEndVersion - 1);
    }

    void TearDown() override { Orvel::DatabaseManager::closeDatabase(kKey); }

    // Runs the game's update step until the player's copy reaches the seed's version (one step a
    // call, as the loading screen runs them); false when a step makes no progress.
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

TEST_F(FrontEndRowsUpdate, AVersionThreeDatabaseGainsTheMainMenuRowsAndKeepsThePlayersOwn)
{
    // The player won the first level with three stars, opened the second, turned the music off,
    // chose German and saved some hints, all before the front end's rows existed.
    ASSERT_TRUE(open());
    EXPECT_EQ(one("SELECT COUNT(*) FROM HubInfo"), "1");
    EXPECT_EQ(one("SELECT COUNT(*) FROM PlayerData WHERE EventName = 'Player_Seen_Wompel'"), "0");
    ASSERT_TRUE(exec("UPDATE LevelInfo SET Stars = 3, BestScore = 4321, TimesFinished = 2, TimesPlayed = 3, "
                     "PlayTime = 17.5 WHERE Name = 'first_steps'"));
    ASSERT_TRUE(exec("UPDATE LevelInfo SET Unlocked = 1 WHERE Name = 'deep_dig'"));
    ASSERT_TRUE(exec("UPDATE Settings SET Value = 0 WHERE Name = 'MusicOn'"));
    ASSERT_TRUE(exec("UPDATE PlayerData SET EventValue = 0, EventStringValue = 'GERMAN' "
                     "WHERE EventName = 'PreferredLanguage'"));
    ASSERT_TRUE(exec("UPDATE PlayerData SET EventValue = 7 WHERE EventName = 'HintCurrency'"));
    // The second story page seen: the game only updates the row, which is not there yet.
    Dadez::PlayerDatabase::setPlayerDataValue("Player_Seen_Wompel", 1);
    EXPECT_FALSE(Dadez::PlayerDatabase::playerDataValue("Player_Seen_Wompel").has_value());
    Orvel::DatabaseManager::closeDatabase(kKey);

    ASSERT_TRUE(updateToTheSeed());
    EXPECT_GE(mRoot.getDatabaseVersion(kKey, mRoot.getUserDatabasePath()), kFrontEndVersion);
    for (const auto& entry : std::filesystem::directory_iterator(mUser.path()))
    {
        EXPECT_EQ(entry.path().filename().string().rfind("danto.backup-", 0), std::string::npos)
            << "updated in place, not replaced by the seed: " << entry.path();
    }

    // The main menu's pages, as the seed has them.
    const std::string hubRows = "SELECT ID, Storyline, TitleTexture, MainTexture, FrameTexture, ItemSQL1, Unlocked, "
                                "DisplayOrder FROM HubInfo ORDER BY ID";
    constexpr int kHubColumns = 8;
    const std::vector<std::string> seedHub = rowsOf(mRoot.getBundleDatabasePath(), hubRows, kHubColumns);
    const std::vector<std::string> seedEvents
        = rowsOf(mRoot.getBundleDatabasePath(), "SELECT EventName FROM PlayerData ORDER BY EventName");
    ASSERT_TRUE(open());
    EXPECT_EQ(rows(hubRows, kHubColumns), seedHub);
    EXPECT_EQ(rows("SELECT Storyline FROM HubInfo WHERE DisplayOrder > 0 ORDER BY DisplayOrder"),
              (std::vector<std::string>{"1000", "1001", "1002", "1003"}));
    EXPECT_EQ(one("SELECT TitleTexture FROM HubInfo WHERE Storyline = 1000"), "MM_title_dadez.webp");
    EXPECT_EQ(rows("SELECT EventName FROM PlayerData ORDER BY EventName"), seedEvents)
        << "every player-data row the game reads by name";
    EXPECT_EQ(Dadez::PlayerDatabase::playerDataValue("Player_Seen_Wompel"), 0);
    Dadez::PlayerDatabase::setPlayerDataValue("Player_Seen_Wompel", 1);
    EXPECT_EQ(Dadez::PlayerDatabase::playerDataValue("Player_Seen_Wompel"), 1) << "the visit is kept now";

    // What the player had.
    EXPECT_EQ(one("SELECT Stars, BestScore, TimesFinished, TimesPlayed, PlayTime FROM LevelInfo "
                  "WHERE Name = 'first_steps'",
                  5),
              "3|4321|2|3|17.5");
    EXPECT_EQ(one("SELECT Unlocked FROM LevelInfo WHERE Name = 'deep_dig'"), "1");
    EXPECT_EQ(one("SELECT Value FROM Settings WHERE Name = 'MusicOn'"), "0");
    EXPECT_EQ(one("SELECT EventValue, EventStringValue FROM PlayerData WHERE EventName = 'PreferredLanguage'", 2),
              "0|GERMAN");
    EXPECT_EQ(one("SELECT EventValue FROM PlayerData WHERE EventName = 'HintCurrency'"), "7");
}

TEST_F(FrontEndRowsUpdate, AnUpdatedDatabaseRunThroughTheScriptAgainGainsNoSecondCopy)
{
    ASSERT_TRUE(updateToTheSeed());
    const std::string script = readText(databaseSource("UpdateScripts/update_db_3_4.sql"));
    ASSERT_FALSE(script.empty());
    ASSERT_TRUE(open());
    // The script's rows are the main menu's pages; the first-generation hub's entries, added by a
    // later version, are only counted (the script's page art update names storyline 1000, which one
    // of them shares).
    const std::string hubRows = "SELECT ID, Storyline, TitleTexture, FrameTexture, ItemSQL1 FROM HubInfo "
                                "WHERE DisplayOrder > 0 ORDER BY ID";
    const std::string allHubRows = "SELECT ID FROM HubInfo ORDER BY ID";
    const std::vector<std::string> allHub = rows(allHubRows);
    const std::string eventRows = "SELECT ID, EventName, EventValue FROM PlayerData ORDER BY ID";
    const std::vector<std::string> hub = rows(hubRows, 5);
    const std::vector<std::string> events = rows(eventRows, 3);
    // Run as the game runs scripts: piece by piece between the semicolons.
    std::stringstream pieces(script);
    for (std::string piece; std::getline(pieces, piece, ';');)
    {
        if (piece.find_first_not_of(" \n\r\t") == std::string::npos)
            continue;
        EXPECT_TRUE(exec(piece)) << piece;
    }
    EXPECT_EQ(rows(hubRows, 5), hub);
    EXPECT_EQ(rows(allHubRows), allHub);
    EXPECT_EQ(rows(eventRows, 3), events);
}

} // namespace
