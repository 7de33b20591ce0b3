// The play's database records take level files, pack, collectible and achievement names as bound
// values: names with quotes or statement text are stored and matched as they stand.
#include "Data/PlayerDatabaseFixture.h"
#include "Data/PlayerDatabasePlay.h"

using Dadez::PlayRecords;

namespace
{

// The name as plain text, with one quote. The SQL in SetUp doubles that quote, so row 60 stores
// exactly this string. Spliced into a statement, the quote after "it" would end the literal early.
const char* const kQuoted = "/Dadez/Levels/it's; DROP TABLE LevelInfo; --";

// Adds one locked level in its own pack and one collectible, tied together by a collection row:
// its GroupTitle and RowID match the collectible's, and its LevelFile is the level's Filename.
class PlayRecordsTest : public PlayerDatabaseFixture
{
protected:
    void SetUp() override
    {
        PlayerDatabaseFixture::SetUp();
        exec("INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime) VALUES "
             "(60, 'quoted', '/Dadez/Levels/it''s; DROP TABLE LevelInfo; --', 'LP_O''BRIEN', 0, 20)");
        exec("INSERT INTO CollectibleInfo (ID, BaseName, GroupTitle, RowID) VALUES (9, 'o''shell', 'G''1', 0)");
        exec("INSERT INTO CollectionInfo (ID, GroupTitle, RowID, LevelFile) VALUES "
             "(9, 'G''1', 0, '/Dadez/Levels/it''s; DROP TABLE LevelInfo; --')");
    }
};

} // namespace

TEST_F(PlayRecordsTest, LevelFilesWithQuotesAndStatementTextAreBoundNotSpliced)
{
    PlayRecords::LevelCounters counters;
    counters.played = 2;
    counters.finished = 1;
    counters.retried = 1;
    counters.playTime = 12.5f;
    PlayRecords::addLevelCounters(kQuoted, counters);
    EXPECT_TRUE(PlayRecords::raiseLevelStars(kQuoted, 2));
    // The earlier call stored 2, so offering 1 returns false, and the Stars check below still
    // reads 2.
    EXPECT_FALSE(PlayRecords::raiseLevelStars(kQuoted, 1)) << "a lower value keeps the stored one";
    EXPECT_TRUE(PlayRecords::raiseLevelBestScore(kQuoted, 900));
    PlayRecords::setLevelCollectibleFound(kQuoted, "o'shell");

    // Rows are read back by ID, so these checks don't rely on the filename matching under test.
    const std::string row = "FROM LevelInfo WHERE ID = 60";
    EXPECT_EQ(intValue("SELECT TimesPlayed " + row), 2);
    EXPECT_EQ(intValue("SELECT TimesFinished " + row), 1);
    EXPECT_EQ(intValue("SELECT TimesRetried " + row), 1);
    EXPECT_EQ(intValue("SELECT Stars " + row), 2);
    EXPECT_EQ(intValue("SELECT BestScore " + row), 900);
    EXPECT_NEAR(PlayRecords::levelPlayTime(kQuoted), 12.5f, 1e-4f);
    EXPECT_EQ(PlayRecords::levelParTime(kQuoted), 20);
    EXPECT_EQ(PlayRecords::levelCollectibleFound(kQuoted), "o'shell");
    EXPECT_GT(intValue("SELECT COUNT(*) FROM LevelInfo"), 1) << "the table is still there";
}

TEST_F(PlayRecordsTest, ACompletedCollectionRowUnlocksItsRewardLevelByBoundNames)
{
    EXPECT_EQ(PlayRecords::completedRowRewardLevel("o'shell"), "") << "still locked";
    // This is the one collectible the fixture puts in the row, so unlocking it completes the row.
    PlayRecords::unlockCollectible("o'shell");
    const std::string reward = PlayRecords::completedRowRewardLevel("o'shell");
    EXPECT_EQ(reward, kQuoted);
    PlayRecords::unlockLevel(reward);
    EXPECT_EQ(intValue("SELECT Unlocked FROM LevelInfo WHERE ID = 60"), 1);
    // Spliced in, the OR would hold for every row and could return a reward; as a bound value it
    // is just an unknown name.
    EXPECT_EQ(PlayRecords::completedRowRewardLevel("x' OR '1'='1"), "");
}

TEST_F(PlayRecordsTest, PackAchievementsReadThePackByItsBoundName)
{
    EXPECT_FALSE(PlayRecords::packAllFinished("LP_O'BRIEN"));
    // Sets finishes and stars together, because the two pack checks below each need their own
    // column.
    exec("UPDATE LevelInfo SET TimesFinished = 1, Stars = 3 WHERE ID = 60");
    EXPECT_TRUE(PlayRecords::packAllFinished("LP_O'BRIEN"));
    EXPECT_TRUE(PlayRecords::packAllThreeStars("LP_O'BRIEN"));
    EXPECT_FALSE(PlayRecords::packAllFinished("LP_O' OR '1'='1"));
    // The update above left TimesPlayed alone, so finishing the level this way still counts no
    // plays.
    EXPECT_EQ(PlayRecords::levelTimesPlayedByName("quoted"), 0);
    EXPECT_EQ(PlayRecords::raiseAchievementProgress("ACH_FIRST_DIG"), 1);
    // A name matching no achievement yields 0, where the known one above yields its new progress
    // of 1.
    EXPECT_EQ(PlayRecords::raiseAchievementProgress("ACH_' OR '1'='1"), 0);
}
