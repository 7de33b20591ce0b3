// The player database under damage: a damaged page is found at start and what still reads goes into
// a fresh copy of the seed (the damaged file kept as a dated backup, the player told once); a table
// or column the seed has and the player's copy lacks is restored with the progress kept; a copy
// newer than the game is refused and left byte for byte as it was; a damaged seed on a first run is
// named and never copied in; the opened copy runs on a write-ahead log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DatabaseVersioningSupport.h"
#include "IO/DatabaseSalvage.h"

using namespace Orvel;
namespace fs = std::filesystem;
using DataUpdatesTest::VersioningGame;

namespace
{
// Each test opens, queries and closes the player database under this one key, so intValue reads
// through the same connection that openUserDatabase opened in runStartSteps.
constexpr int kKey = 1000;
// With a 200-character note, about four rows fit a 1024-byte page, so 400 rows fill roughly 100
// pages, enough to damage one and still have many that read.
constexpr int kLevels = 400;

// Settings with the version, and levels with the player's stars and a note long enough that the
// table spans many pages.
std::string gameDatabase(int version, int stars, bool withAchievements = true, bool withNote = true)
{
    // The page size has to be set before the first table is created, because SQLite fixes it once
    // the file has content. damagePage and the page count in the first test both rely on 1024.
    std::string sql = "PRAGMA page_size = 1024;"
                      "CREATE TABLE Settings (Name TEXT PRIMARY KEY NOT NULL, Value);"
                      "INSERT INTO Settings (Name, Value) VALUES ('DatabaseVersion', "
        + std::to_string(version)
        + ");"
          "CREATE TABLE LevelInfo (ID INTEGER PRIMARY KEY, Stars INTEGER DEFAULT 0"
        + std::string(withNote ? ", Note TEXT DEFAULT 'none'" : "") + ");";
    // Leaving this table out gives a player's copy that lacks something the seed has, while both
    // carry the same version.
    if (withAchievements)
        sql += "CREATE TABLE Achievements (RowID INTEGER PRIMARY KEY, ID TEXT UNIQUE NOT NULL, Progress INTEGER "
               "DEFAULT 0);"
               "INSERT INTO Achievements (ID) VALUES ('ACH_FIRST_DIG'), ('ACH_WATER_WISE');";
    // The recursive query counts i from 1 to 400 and one INSERT turns each number into a level
    // with that ID and the same stars. The printf repeats 'x' 200 times, so a written note never
    // equals the column default 'none'.
    sql += "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kLevels)
        + ") INSERT INTO LevelInfo (ID, Stars" + std::string(withNote ? ", Note" : "") + ") SELECT i, "
        + std::to_string(stars) + std::string(withNote ? ", printf('%.200c', 'x')" : "") + " FROM n;";
    return sql;
}

// A query that fails or yields no row gives -999, a number that none of the equality checks below
// expect, so a missing row cannot pass for a stored 0.
int intValue(int key, const std::string& sql)
{
    DatabaseIterator row(key, sql);
    return row.isValid() && row.next() ? row.getIntAtIndex(0) : -999;
}

// Overwrites one page of the file with bytes no page holds.
void damagePage(const std::string& path, int page, int pageSize = 1024)
{
    // Opening for both reading and writing keeps the rest of the file; opening for output alone
    // would empty it.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // SQLite numbers pages from 1, so page 30 starts at 29 * 1024 = 29696.
    file.seekp(static_cast<std::streamoff>(page - 1) * pageSize);
    const std::string garbage(static_cast<size_t>(pageSize), '\xA5');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

// A test makes the seed and, unless it plays a first run, the player's copy; then runStartSteps
// acts out a start of the game, and the test looks at the files, the log and the notice.
class PlayerDatabaseDamage : public DataUpdatesTest::VersioningFixture
{
protected:
    void makeSeed(const std::string& sql) { ASSERT_TRUE(FilesTest::makeDatabase(mGame.getBundleDatabasePath(), sql)); }
    void makePlayer(const std::string& sql) { ASSERT_TRUE(FilesTest::makeDatabase(mGame.getUserDatabasePath(), sql)); }
    std::string runStartSteps()
    {
        // Capture starts before the steps are counted, so messages from the counting, the updates
        // and the opening all land in the returned log. Nothing may return between here and the
        // matching GetCapturedStderr, which ends the capture.
        testing::internal::CaptureStderr();
        // The count is read once, before the loop, because the updates themselves can bring it
        // down to 0.
        const int steps = mGame.getNumberOfDatabaseUpdateSteps(kKey);
        for (int step = 0; step < steps; ++step)
            mGame.updateDatabase(kKey);
        mOpened = mGame.openUserDatabase(kKey);
        return testing::internal::GetCapturedStderr();
    }
    // Stays -1 until runStartSteps has run; after that the tests expect 1 for an opened database
    // and 0 for a refused one.
    int mOpened = -1;
};

} // namespace

TEST_F(PlayerDatabaseDamage, ADamagedPageIsRecoveredIntoAFreshSeedWithTheProgressThatReads)
{
    // The seed's levels have 0 stars and the player's have 3, so a row with 3 stars after recovery
    // can only have come from the damaged file.
    makeSeed(gameDatabase(5, 0));
    makePlayer(gameDatabase(5, 3));
    const int pages = static_cast<int>(fs::file_size(mGame.getUserDatabasePath()) / 1024);
    ASSERT_GT(pages, 60);
    // LevelInfo is filled last, so a page this near the end holds level rows, and well over half
    // of the levels lie before it.
    damagePage(mGame.getUserDatabasePath(), pages - 10);
    // Read before the start steps, since the file at this path is replaced by the recovered copy.
    const std::string damagedBytes = FilesTest::readFile(mGame.getUserDatabasePath());
    ASSERT_FALSE(DatabaseSalvage::damageOf(mGame.getUserDatabasePath()).empty());

    const std::string log = runStartSteps();
    ASSERT_EQ(mOpened, 1) << log;
    EXPECT_NE(log.find("The player database " + mGame.getUserDatabasePath() + " is damaged"), std::string::npos)
        << log;
    EXPECT_EQ(DatabaseSalvage::damageOf(mGame.getUserDatabasePath()), "") << "the copy in place is sound";
    EXPECT_EQ(intValue(kKey, "SELECT Value FROM Settings WHERE Name = 'DatabaseVersion'"), 5);
    const int recovered = intValue(kKey, "SELECT COUNT(*) FROM LevelInfo WHERE Stars = 3");
    EXPECT_GT(recovered, kLevels / 2) << "the rows before the damaged page keep the player's stars";
    EXPECT_LT(recovered, kLevels) << "the rows of the damaged page are lost";
    EXPECT_EQ(intValue(kKey, "SELECT COUNT(*) FROM LevelInfo"), kLevels) << "the seed's rows fill in the rest";
    EXPECT_EQ(intValue(kKey, "SELECT Stars FROM LevelInfo WHERE ID = 1"), 3);

    const std::vector<std::string> kept = backups();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(FilesTest::readFile(kept[0]), damagedBytes) << "the damaged file is set aside as it was";
    EXPECT_NE(log.find("kept at " + kept[0]), std::string::npos) << log;

    const std::string notice = mGame.takeDatabaseNotice();
    EXPECT_NE(notice.find("recovered"), std::string::npos) << notice;
    EXPECT_NE(notice.find(std::filesystem::path(kept[0]).filename().string()), std::string::npos) << notice;
    EXPECT_EQ(notice.find(kept[0]), std::string::npos) << "the notice names the kept file, not its whole path";
    EXPECT_EQ(mGame.takeDatabaseNotice(), "") << "the player is told once";
    EXPECT_EQ(mGame.getNumberOfDatabaseUpdateSteps(kKey), 0) << "the next start has nothing to mend";
}

TEST_F(PlayerDatabaseDamage, TheSchemaCheckRestoresADroppedTableAndAColumnWithTheProgressKept)
{
    makeSeed(gameDatabase(5, 0));
    // Both copies are at version 5, so no version difference accounts for the missing parts;
    // comparing the schemas has to find them.
    makePlayer(gameDatabase(5, 2, false, false));
    const std::string log = runStartSteps();
    ASSERT_EQ(mOpened, 1) << log;
    EXPECT_NE(log.find("restored: Achievements, LevelInfo.Note"), std::string::npos) << log;
    EXPECT_EQ(intValue(kKey, "SELECT COUNT(*) FROM Achievements WHERE ID IN ('ACH_FIRST_DIG', 'ACH_WATER_WISE')"), 2)
        << "the dropped table comes back with the seed's rows";
    // The seed's own notes are 200 characters of 'x', so 'none' beside 2 stars shows the player's
    // rows were extended, not replaced by the seed's.
    EXPECT_EQ(intValue(kKey, "SELECT COUNT(*) FROM LevelInfo WHERE Stars = 2 AND Note = 'none'"), kLevels)
        << "the missing column comes with its default, the stars stay";
    EXPECT_TRUE(backups().empty());

    // The next start finds nothing missing.
    EXPECT_EQ(runStartSteps().find("restored:"), std::string::npos);
}

TEST_F(PlayerDatabaseDamage, ADatabaseNewerThanTheGameIsRefusedAndLeftUntouched)
{
    makeSeed(gameDatabase(5, 0));
    makePlayer(gameDatabase(7, 3));
    const std::string before = FilesTest::readFile(mGame.getUserDatabasePath());
    EXPECT_TRUE(mGame.isUserDatabaseNewerThanSeed(kKey));
    // Called directly as well, so the refusal is tested even if the step count is 0 and the loop
    // in runStartSteps never calls it.
    mGame.updateDatabase(kKey);
    const std::string log = runStartSteps();
    EXPECT_EQ(mOpened, 0) << "the game does not use it";
    EXPECT_EQ(DatabaseManager::getDatabase(kKey), nullptr);
    EXPECT_NE(log.find("written by a newer version of the game"), std::string::npos) << log;
    EXPECT_EQ(FilesTest::readFile(mGame.getUserDatabasePath()), before) << "not a byte changed";
    // In write-ahead mode changes can wait in this side file while the main file stays the same,
    // so equal bytes alone would not prove that nothing was written.
    EXPECT_FALSE(fs::exists(mGame.getUserDatabasePath() + "-wal"));
    EXPECT_TRUE(backups().empty());
}

TEST_F(PlayerDatabaseDamage, ADamagedSeedOnAFirstRunIsNamedAndNotCopiedIn)
{
    makeSeed(gameDatabase(5, 0));
    // No player database is made here, which is what makes this a first run.
    damagePage(mGame.getBundleDatabasePath(), 30);
    const std::string log = runStartSteps();
    EXPECT_NE(log.find("The seed database " + mGame.getBundleDatabasePath()), std::string::npos) << log;
    EXPECT_NE(log.find("no player database can be made from it"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(mGame.getUserDatabasePath()));
    EXPECT_EQ(mOpened, 0);
    const std::string notice = mGame.takeDatabaseNotice();
    EXPECT_NE(notice.find(fs::path(mGame.getBundleDatabasePath()).filename().string()), std::string::npos)
        << "the player is told: " << notice;
    EXPECT_EQ(notice.find(mGame.getBundleDatabasePath()), std::string::npos) << "the file by its name, not its path";
    EXPECT_NE(notice.find("cannot be saved"), std::string::npos) << notice;
}

TEST_F(PlayerDatabaseDamage, TheOpenedPlayerDatabaseRunsOnAWriteAheadLog)
{
    makeSeed(gameDatabase(5, 0));
    makePlayer(gameDatabase(5, 1));
    runStartSteps();
    ASSERT_EQ(mOpened, 1);
    DatabaseIterator mode(kKey, "PRAGMA journal_mode");
    ASSERT_TRUE(mode.next());
    EXPECT_EQ(mode.getStringAtIndex(0), "wal");
    // The synchronous level belongs to a connection and is not stored in the file, so it must be
    // read through the key the game opened.
    EXPECT_EQ(intValue(kKey, "PRAGMA synchronous"), 1) << "NORMAL, the level documented for a write-ahead log";
}

// The game's own seed with a win recorded, cut short by its last page (a table the win does not
// touch): the schema names a page past the end of the file, so the file's schema does not load,
// yet the win's rows still read and come back.
TEST_F(PlayerDatabaseDamage, ASeedCopyCutShortByItsLastPageStillGivesBackTheWin)
{
    const std::string seed = std::string(DADEZ_BUILD_DIR) + "/Content/Dadez/Data/danto.db";
    ASSERT_TRUE(fs::exists(seed)) << seed;
    fs::copy_file(seed, mGame.getBundleDatabasePath(), fs::copy_options::overwrite_existing);
    // Without the overwrite option the copy throws if a player database is already there.
    fs::copy_file(seed, mGame.getUserDatabasePath());
    ASSERT_TRUE(DatabaseManager::openDatabase(mGame.getUserDatabasePath(), kKey));
    ASSERT_TRUE(DatabaseManager::queryDatabase(
        kKey, "UPDATE LevelInfo SET Stars = 3, TimesPlayed = 2, TimesFinished = 1, Unlocked = 1 WHERE Name = 'test'"));
    // This seed is not made by gameDatabase, so its page size is asked for rather than taken as
    // 1024.
    const int pageSize = intValue(kKey, "PRAGMA page_size");
    // The connection is closed before the file is measured and cut, so the win is in the file and
    // no open handle sees it shrink.
    DatabaseManager::closeDatabase(kKey);
    const auto size = fs::file_size(mGame.getUserDatabasePath());
    ASSERT_GT(size, static_cast<uintmax_t>(pageSize) * 4);
    fs::resize_file(mGame.getUserDatabasePath(), size - static_cast<uintmax_t>(pageSize));
    ASSERT_FALSE(DatabaseSalvage::damageOf(mGame.getUserDatabasePath()).empty());

    const std::string log = runStartSteps();
    ASSERT_EQ(mOpened, 1) << log;
    // The three values are packed into one number: 3 * 100 + 2 * 10 + 1 = 321. As they all differ,
    // two swapped columns would show, for example as 312.
    EXPECT_EQ(intValue(kKey, "SELECT Stars * 100 + TimesPlayed * 10 + TimesFinished FROM LevelInfo WHERE Name = 'test'"),
              321)
        << log;
    const std::string notice = mGame.takeDatabaseNotice();
    EXPECT_NE(notice.find("recovered"), std::string::npos) << notice;
    EXPECT_EQ(DatabaseSalvage::damageOf(mGame.getUserDatabasePath()), "") << "the copy in place is sound";
}
