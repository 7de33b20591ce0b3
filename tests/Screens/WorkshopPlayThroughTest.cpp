// The workshop levels (the hidden pack LP_WORKSHOP: test, dig_down, rain_cloud) played through the
// real play screen at a fixed 1/60 s under the game's own results screen, one case a level: the
// recorded solution beside each level (Dadez/Levels/<name>.solution of the built tree) wins it, and
// the win is written to the level's row of the seed database. Left alone, a level is not won.
#include "support/TextFile.h"
#include "Screens/PlayScreenSupport.h"

#include <fstream>
#include <sstream>

#include "Screens/Play/LevelSolution.h"
#include "Screens/Results/Screen_ResultsPortal.h"

using namespace PlayTest;
using TestSupport::readText;

namespace
{

// The pack in its order (the seed database lists the same, see below).
const std::vector<std::string> kWorkshop = {"test", "dig_down", "rain_cloud"};

constexpr int kFramesToWin = 40 * 60;     // after the last stroke
constexpr int kFramesToWrite = 30 * 60;   // from the win to the results written
constexpr int kFramesLeftAlone = 20 * 60; // a level nobody touches

} // namespace

class WorkshopLevel : public PlayScreenFixture, public ::testing::WithParamInterface<std::string>
{
protected:
    WorkshopLevel() { mStandInResults = false; }

    static std::string row(const std::string& column, const std::string& name)
    {
        return "SELECT " + column + " FROM LevelInfo WHERE Name = '" + name + "'";
    }

    void start(const std::string& name)
    {
        ASSERT_EQ(value(row("PackName", name)).value_or(""), "LP_WORKSHOP") << "the level has its workshop row";
        exec("UPDATE LevelInfo SET Unlocked = 1 WHERE Name = '" + name + "'");
        chooseStoryLevel("LP_WORKSHOP", name);
        ASSERT_NE(play("/Dadez/Levels/" + name), nullptr);
        ASSERT_TRUE(screen()->finishedLoading());
        ASSERT_FALSE(screen()->levelLoadFailed()) << "the play screen takes the level (it has a portal)";
        ASSERT_NE(screen()->getWorld(), nullptr);
        ASSERT_NE(realResults(), nullptr);
    }
};

TEST_P(WorkshopLevel, ItsSolutionWinsItAndTheWinIsWritten)
{
    const std::string name = GetParam();
    Dadez::LevelSolution solution;
    std::string error;
    ASSERT_TRUE(solution.parse(readText(kContent + "/Dadez/Levels/" + name + ".solution"), error)) << error;
    ASSERT_FALSE(solution.mSteps.empty()) << "no solution for " << name;
    ASSERT_NO_FATAL_FAILURE(start(name));

    Dadez::LevelSolutionPlayer player(solution);
    while (player.beforeFrame(*screen()) && !screen()->isGameOver())
        frames(1);
    for (int frame = 0; frame < kFramesToWin && !screen()->isGameOver(); ++frame)
        frames(1);
    ASSERT_TRUE(screen()->isGameOver()) << name << " is not over " << kFramesToWin << " frames after the strokes";
    const Dadez::GameState& state = *screen()->getWorld()->mGameState;
    ASSERT_TRUE(state.isGameWon()) << name << (state.mLost ? " lost, reason " : " ")
                                   << (state.mLost ? state.mLossReason : 0);
    for (int frame = 0; frame < kFramesToWrite && intValue(row("TimesFinished", name)) == 0; ++frame)
        frames(1);
    EXPECT_EQ(intValue(row("TimesFinished", name)), 1) << "the win is written";
}

TEST_P(WorkshopLevel, LeftAloneItIsNotWon)
{
    const std::string name = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(name));
    for (int frame = 0; frame < kFramesLeftAlone && !screen()->isGameOver(); ++frame)
        frames(1);
    EXPECT_FALSE(screen()->getWorld()->mGameState->isGameWon()) << name;
    EXPECT_EQ(intValue(row("TimesFinished", name)), 0);
}

INSTANTIATE_TEST_SUITE_P(Workshop, WorkshopLevel, ::testing::ValuesIn(kWorkshop),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

class WorkshopSeed : public PlayerDatabaseFixture
{
};

// The seed database lists the three levels in the hidden workshop pack, in this order.
TEST_F(WorkshopSeed, ListsTheThreeLevelsInTheHiddenPack)
{
    std::vector<std::string> names;
    Orvel::DatabaseIterator it(kKey, "SELECT Name FROM LevelInfo WHERE PackName = 'LP_WORKSHOP' ORDER BY ID");
    while (it.next())
        names.push_back(it.getStringAtIndex(0));
    EXPECT_EQ(names, kWorkshop);
    EXPECT_EQ(intValue("SELECT Hidden FROM LevelPackInfo WHERE PackName = 'LP_WORKSHOP'"), 1);
}
