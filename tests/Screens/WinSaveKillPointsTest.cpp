// A win is saved as one transaction in a write-ahead-logged database: the test stands between every
// two statements of the save (the database manager's hook after each write) and keeps the files a
// process killed at that point would leave on disk (the database and its log). Each of those copies,
// opened afresh as the next start would open it, holds all of the win or none of it: no side record
// of the win (its speed-demon record, the achievements it raises) is found without the win itself.
#include "Screens/PlayScreenSupport.h"

#include <sqlite3.h>

#include <tuple>

#include "IO/DatabaseTransaction.h"

using namespace PlayTest;

namespace
{

// What a win changes: the level's counters and results, the pack's unlocked levels, the
// achievements' progress and the speed-demon record of levels won.
using SavedState = std::tuple<int, int, int, int, int, int, int>;

int intOf(sqlite3* database, const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    int value = -999;
    if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

SavedState savedState(const std::string& path)
{
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    {
        sqlite3_close(database);
        return {-1, -1, -1, -1, -1, -1, -1};
    }
    const std::string row = " FROM LevelInfo WHERE Filename = '/Dadez/Levels/first_dig'";
    SavedState state{intOf(database, "SELECT TimesPlayed" + row),
                     intOf(database, "SELECT TimesFinished" + row),
                     intOf(database, "SELECT BestScore" + row),
                     intOf(database, "SELECT CAST(PlayTime * 1000 AS INTEGER)" + row),
                     intOf(database, "SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_WORKSHOP' AND Unlocked = 1"),
                     intOf(database, "SELECT TOTAL(Progress) + TOTAL(PercentComplete) FROM Achievements"),
                     intOf(database, "SELECT TOTAL(LENGTH(EventStringValue)) FROM PlayerData "
                                     "WHERE EventName = 'SpeedDemon_LevelsCompleted'")};
    sqlite3_close(database);
    return state;
}

} // namespace

class WinSaveKillPoints : public PlayScreenFixture
{
protected:
    void TearDown() override
    {
        Orvel::DatabaseManager::afterWriteStatementHook = nullptr;
        PlayScreenFixture::TearDown();
    }

    // Copies what a killed process leaves: the database file and its write-ahead log.
    std::string keepFilesAsKilled(int point)
    {
        const std::string folder = mDir / ("killed-" + std::to_string(point));
        std::filesystem::create_directories(folder);
        for (const char* suffix : {"", "-wal"})
        {
            const std::string from = mDir / (std::string("danto.db") + suffix);
            if (std::filesystem::exists(from))
                std::filesystem::copy_file(from, folder + "/danto.db" + suffix);
        }
        return folder + "/danto.db";
    }
};

TEST_F(WinSaveKillPoints, EveryKillPointInsideAWinLeavesAllOfItOrNone)
{
    ASSERT_TRUE(Orvel::DatabaseManager::useWriteAheadLog(kKey));
    // The next level of the pack is reachable from the level in play.
    exec("UPDATE LevelInfo SET Unlocked = 1 WHERE Name IN ('test', 'dig_down')");
    Dadez::Screen_Game* game = play(kFirstDig);
    ASSERT_NE(game, nullptr);
    frames(120);
    const SavedState before = savedState(keepFilesAsKilled(0));

    std::vector<std::string> killed;
    Orvel::DatabaseManager::afterWriteStatementHook = [&](int key)
    {
        if (key == kKey)
            killed.push_back(keepFilesAsKilled(static_cast<int>(killed.size()) + 1));
    };
    game->getWorld()->mGameState->mWon = true;
    frames(3);
    Orvel::DatabaseManager::afterWriteStatementHook = nullptr;
    ASSERT_EQ(results()->mResultUpdates, 1);
    const SavedState after = savedState(mDir / "danto.db");

    ASSERT_EQ(std::get<1>(after), std::get<1>(before) + 1) << "the win is counted";
    ASSERT_EQ(std::get<4>(after), std::get<4>(before) + 1) << "the next level is unlocked";
    ASSERT_GT(std::get<2>(after), std::get<2>(before)) << "the best score is kept";
    ASSERT_GT(std::get<6>(after), std::get<6>(before)) << "the level joins the speed-demon record";
    ASSERT_GE(killed.size(), 5u) << "the save runs several statements, then its commit";

    // The table: every kill point before the commit holds none of the win, the one after it all.
    for (size_t point = 0; point < killed.size(); ++point)
    {
        SCOPED_TRACE("kill point after statement " + std::to_string(point + 1) + " of "
                     + std::to_string(killed.size()));
        const SavedState found = savedState(killed[point]);
        const bool last = point + 1 == killed.size();
        EXPECT_EQ(found, last ? after : before);
    }
    EXPECT_EQ(Orvel::DatabaseTransaction::depth(kKey), 0);
}

TEST_F(WinSaveKillPoints, ThePlayerDatabaseRunsOnAWriteAheadLog)
{
    ASSERT_TRUE(Orvel::DatabaseManager::useWriteAheadLog(kKey));
    EXPECT_EQ(value("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(value("PRAGMA synchronous"), "1") << "NORMAL, the level documented for a write-ahead log";
}
