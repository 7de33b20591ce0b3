// Every level of the first pack played through the real play screen at a fixed 1/60 s: its
// solution strokes (Dadez/Levels/<name>.solution of the built tree) must win it with at least one
// star, and the player database must hold the win; a level left alone is not won and nothing is
// written as won. One case a level, so that they run in parallel.
#include "Screens/PlayScreenSupport.h"

#include <fstream>
#include <sstream>

#include "Screens/LevelSolution.h"

using namespace PlayTest;

namespace
{

// The first pack in its order (the seed database must list the same, see below).
const std::vector<std::string> kFirstPack
    = {"first_steps", "deep_dig",  "side_tunnel", "hidden_pool", "acid_neighbour", "acid_around", "cloud_burst",
       "cloud_bowl",  "two_bowls", "acid_pocket", "steam_rise",  "switch_spout",   "door_gate"};

constexpr int kMapColumns = 90;       // every first-pack level is 90 x 120 cells
constexpr int kFramesToWin = 40 * 60; // after the last stroke

std::string readText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

class FirstPackPlayThrough : public PlayScreenFixture
{
protected:
    // Frames until the level is over (and a win has reached the results screen), at most `most`.
    static int framesUntilOver(int most)
    {
        int frame = 0;
        for (; frame < most && results()->mResultUpdates == 0 && !screen()->isGameOver(); ++frame)
            frames(1);
        for (int extra = 0; extra < 10 && screen()->isGameOver() && results()->mResultUpdates == 0; ++extra)
            frames(1);
        return frame;
    }

    static std::string row(const std::string& name) { return " FROM LevelInfo WHERE Name = '" + name + "'"; }

    void start(const std::string& name)
    {
        Dadez::GameSettings::currentLevelPackName = "LP_TUTORIAL";
        Dadez::GameSettings::currentLevelName = name;
        Dadez::GameSettings::currentLevelIndex
            = static_cast<int>(std::find(kFirstPack.begin(), kFirstPack.end(), name) - kFirstPack.begin());
        ASSERT_NE(play("/Dadez/Levels/" + name), nullptr);
        ASSERT_TRUE(screen()->finishedLoading());
        ASSERT_NE(results(), nullptr);
    }
};

class FirstPackLevel : public FirstPackPlayThrough, public ::testing::WithParamInterface<std::string>
{
};

TEST_P(FirstPackLevel, ItsSolutionWinsItWithAStarAndTheWinIsWritten)
{
    const std::string name = GetParam();
    Dadez::LevelSolution solution;
    std::string error;
    ASSERT_TRUE(solution.parse(readText(kContent + "/Dadez/Levels/" + name + ".solution"), error)) << error;
    ASSERT_FALSE(solution.mSteps.empty()) << "no solution for " << name;
    start(name);
    EXPECT_GE(screen()->getWorld()->getGrid()->mColumns, 80) << "a first-pack level fills the screen";
    EXPECT_EQ(screen()->getWorld()->getGrid()->mRows, 120);

    Dadez::LevelSolutionPlayer player(solution, kMapColumns);
    while (player.beforeFrame(*screen()) && !screen()->isGameOver())
        frames(1);
    const int frame = framesUntilOver(kFramesToWin);
    ASSERT_EQ(results()->mResultUpdates, 1) << name << " not won " << frame << " frames after the strokes"
                                            << (screen()->getWorld()->mGameState->mLost ? ": lost, reason " : "")
                                            << screen()->getWorld()->mGameState->mLossReason;
    EXPECT_TRUE(results()->mEndStates.empty()) << "a win is not a loss";
    const Orvel::PropertyList& shown = results()->mResults;
    ASSERT_NE(shown.getValueForKey("ScoreTotal"), nullptr);
    EXPECT_GE(shown["Stars"].asInt(), 1) << name;
    EXPECT_EQ(intValue("SELECT TimesFinished" + row(name)), 1);
    EXPECT_EQ(intValue("SELECT Stars" + row(name)), shown["Stars"].asInt());
    EXPECT_EQ(intValue("SELECT BestScore" + row(name)), shown["ScoreTotal"].asInt());
    EXPECT_GT(std::stof(value("SELECT PlayTime" + row(name)).value_or("0")), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(FirstPack, FirstPackLevel, ::testing::ValuesIn(kFirstPack),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST_F(FirstPackPlayThrough, TheSeedDatabaseListsThePackInOrderFromItsOpenFirstLevel)
{
    std::vector<std::string> names;
    Orvel::DatabaseIterator it(kKey, "SELECT Name FROM LevelInfo WHERE PackName = 'LP_TUTORIAL' ORDER BY ID");
    while (it.next())
        names.push_back(it.getStringAtIndex(0));
    EXPECT_EQ(names, kFirstPack);
    EXPECT_EQ(intValue("SELECT Unlocked" + row(kFirstPack.front())), 1);
    EXPECT_EQ(intValue("SELECT SUM(Unlocked) FROM LevelInfo WHERE PackName = 'LP_TUTORIAL'"), 1);
}

TEST_F(FirstPackPlayThrough, ALevelLeftAloneIsNotWonAndNothingIsWrittenAsWon)
{
    start(kFirstPack.front());
    framesUntilOver(20 * 60);
    EXPECT_EQ(results()->mResultUpdates, 0);
    leave();
    EXPECT_EQ(intValue("SELECT TimesFinished" + row(kFirstPack.front())), 0);
    EXPECT_EQ(intValue("SELECT Stars" + row(kFirstPack.front())), 0);
    EXPECT_EQ(intValue("SELECT BestScore" + row(kFirstPack.front())), 0);
    EXPECT_EQ(intValue("SELECT TimesPlayed" + row(kFirstPack.front())), 1);
}

TEST(LevelSolution, ReadsEveryStepAndRefusesAnUnreadableLine)
{
    Dadez::LevelSolution solution;
    std::string error;
    ASSERT_TRUE(solution.parse("# a comment\nwait 1.5\nstroke 1,2 3,4\ntap 5,6\nhold 7,8 2\n\n", error)) << error;
    ASSERT_EQ(solution.mSteps.size(), 4u);
    EXPECT_EQ(solution.mSteps[0].kind, Dadez::SolutionStep::Wait);
    EXPECT_FLOAT_EQ(solution.mSteps[0].seconds, 1.5f);
    EXPECT_EQ(solution.mSteps[1].cells.size(), 2u);
    EXPECT_EQ(solution.mSteps[1].cells[1].row, 4);
    EXPECT_EQ(solution.mSteps[2].cells.size(), 1u);
    EXPECT_FLOAT_EQ(solution.mSteps[3].seconds, 2.0f);
    for (const char* bad :
         {"wait", "wait -1", "stroke", "stroke 1;2", "tap 1,2 3,4", "hold 1,2", "jump 1,2", "stroke 1,2x"})
    {
        EXPECT_FALSE(solution.parse(bad, error)) << bad;
        EXPECT_TRUE(solution.mSteps.empty());
    }
}
