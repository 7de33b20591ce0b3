// Every level of the first pack played through the real play screen at a fixed 1/60 s, under the
// game's own results screen: its solution strokes (Dadez/Levels/<name>.solution of the built tree)
// must win it, the results screen must reveal at least one star, the time and the score, and the
// player database must hold what it shows; a level left alone is not won and nothing is written as
// won. One case a level, so that they run in parallel.
#include "Screens/PlayScreenSupport.h"

#include <fstream>
#include <sstream>

#include "Screens/Play/LevelSolution.h"
#include "Screens/Results/Screen_ResultsPortal.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"

using namespace PlayTest;

namespace
{

// The first pack in its order (the seed database must list the same, see below).
const std::vector<std::string> kFirstPack
    = {"first_steps", "deep_dig",  "side_tunnel", "hidden_pool", "acid_neighbour", "acid_around", "cloud_burst",
       "cloud_bowl",  "two_bowls", "acid_pocket", "steam_rise",  "switch_spout",   "door_gate"};

constexpr int kFramesToWin = 40 * 60;    // after the last stroke
constexpr int kFramesToReveal = 30 * 60; // from the win to the results written and the reveal begun
constexpr int kFramesToCountUp = 3 * 60; // the reveal counting the score up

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
    FirstPackPlayThrough() { mStandInResults = false; }

    static Dadez::Screen_ResultsPortal* realResults()
    {
        return dynamic_cast<Dadez::Screen_ResultsPortal*>(
            Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_RESULTS_PORTAL));
    }

    static std::string label(int id)
    {
        const Dadez::Screen_ResultsPortal* shown = realResults();
        const auto* widget = shown != nullptr && shown->mWidgetMgr
            ? dynamic_cast<const Orvel::Widget_Label*>(shown->mWidgetMgr->getWidget(id))
            : nullptr;
        return widget != nullptr ? widget->getText() : std::string("<no label>");
    }

    // The play screen wrote the win as the portal grew, and the results screen reveals the score.
    static bool resultsRevealed(const std::string& name)
    {
        return realResults()->isScoreShown() && intValue("SELECT TimesFinished" + row(name)) == 1;
    }

    struct Outcome
    {
        int frames = 0; // until the level was over
        bool won = false;
        int lossReason = 0;
    };

    // Frames until the level is over, at most `most`; then, for a win, until the results screen
    // has revealed the score (its floating portal grows, the level is unloaded under it, the gag
    // plays, the score counts up).
    static Outcome framesUntilOver(const std::string& name, int most)
    {
        Outcome outcome;
        for (; outcome.frames < most && !screen()->isGameOver(); ++outcome.frames)
            frames(1);
        const Dadez::GameState& state = *screen()->getWorld()->mGameState;
        outcome.won = state.isGameWon();
        outcome.lossReason = state.mLost ? state.mLossReason : 0;
        for (int extra = 0; outcome.won && extra < kFramesToReveal && !resultsRevealed(name); ++extra)
            frames(1);
        frames(kFramesToCountUp);
        return outcome;
    }

    static std::string row(const std::string& name) { return " FROM LevelInfo WHERE Name = '" + name + "'"; }

    void start(const std::string& name)
    {
        // A story level of the pack, whatever kind of level the process played before.
        Dadez::GameSettings::currentLevelIsBonus = false;
        Dadez::GameSettings::currentLevelIsSecret = false;
        Dadez::GameSettings::currentLevelIsChallenge = false;
        Dadez::GameSettings::currentLevelIsLOTW = false;
        Dadez::GameSettings::currentLevelIsSandbox = false;
        Dadez::GameSettings::currentLevelPackName = "LP_LEMONS";
        Dadez::GameSettings::currentLevelName = name;
        Dadez::GameSettings::currentLevelIndex
            = static_cast<int>(std::find(kFirstPack.begin(), kFirstPack.end(), name) - kFirstPack.begin());
        ASSERT_NE(play("/Dadez/Levels/" + name), nullptr);
        ASSERT_TRUE(screen()->finishedLoading());
        ASSERT_NE(screen()->getWorld(), nullptr);
        ASSERT_NE(screen()->getWorld()->getGrid(), nullptr);
        ASSERT_NE(realResults(), nullptr) << "the game's results screen stands above the level";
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
    ASSERT_NO_FATAL_FAILURE(start(name));
    EXPECT_GE(screen()->getWorld()->getGrid()->mColumns, 80) << "a first-pack level fills the screen";
    EXPECT_EQ(screen()->getWorld()->getGrid()->mRows, 120);

    Dadez::LevelSolutionPlayer player(solution);
    while (player.beforeFrame(*screen()) && !screen()->isGameOver())
        frames(1);
    const Outcome outcome = framesUntilOver(name, kFramesToWin);
    ASSERT_TRUE(outcome.won) << name << " not won " << outcome.frames << " frames after the strokes"
                             << (outcome.lossReason != 0 ? ": lost, reason " : "") << outcome.lossReason;

    // The results screen shows the win: its stars, the time and the score, revealed in full.
    Dadez::Screen_ResultsPortal* shown = realResults();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(resultsRevealed(name)) << name << ": the win was not written and revealed";
    const int stars = static_cast<int>(shown->getStars());
    EXPECT_GE(stars, 1) << name;
    EXPECT_EQ(shown->getStarsShown(), 3) << "every star slot is shown, the earned ones lit";

    // The player database holds what the screen shows.
    EXPECT_EQ(intValue("SELECT TimesFinished" + row(name)), 1);
    EXPECT_EQ(intValue("SELECT Stars" + row(name)), stars);
    EXPECT_EQ(std::to_string(intValue("SELECT BestScore" + row(name))), label(153)) << "the total score";
    EXPECT_GT(std::stof(value("SELECT PlayTime" + row(name)).value_or("0")), 1.0f) << "the time played";
}

INSTANTIATE_TEST_SUITE_P(FirstPack, FirstPackLevel, ::testing::ValuesIn(kFirstPack),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST_F(FirstPackPlayThrough, TheSeedDatabaseListsThePackInOrderFromItsOpenFirstLevel)
{
    std::vector<std::string> names;
    Orvel::DatabaseIterator it(kKey, "SELECT Name FROM LevelInfo WHERE PackName = 'LP_LEMONS' ORDER BY ID");
    while (it.next())
        names.push_back(it.getStringAtIndex(0));
    EXPECT_EQ(names, kFirstPack);
    EXPECT_EQ(intValue("SELECT Unlocked" + row(kFirstPack.front())), 1);
    EXPECT_EQ(intValue("SELECT SUM(Unlocked) FROM LevelInfo WHERE PackName = 'LP_LEMONS'"), 1);
}

TEST_F(FirstPackPlayThrough, ALevelLeftAloneIsNotWonAndNothingIsWrittenAsWon)
{
    ASSERT_NO_FATAL_FAILURE(start(kFirstPack.front()));
    EXPECT_FALSE(framesUntilOver(kFirstPack.front(), 20 * 60).won);
    EXPECT_FALSE(screen()->isGameOver());
    EXPECT_FALSE(realResults()->isScoreShown());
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
