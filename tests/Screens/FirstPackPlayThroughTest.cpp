// Every level of the first pack played through the real play screen at a fixed 1/60 s, under the
// game's own results screen: its solution strokes (Dadez/Levels/<name>.solution of the built tree)
// must win it, the results screen must reveal its stars (all three), the time and the score, and
// the player database must hold what it shows; the level's par time comes from its solution's
// time. A careless stroke on each of those levels loses it or earns fewer stars; a level left alone
// is not won and nothing is written as won. One case a level, so that they run in parallel.
//
// The levels play on the fluid solver's vector path chosen at start. To see that the solutions win
// on every path (their margin: the paths differ only by the order of float sums), run the cases
// with DADEZ_FIRST_PACK_FLUID_PATH set to a path's name (scalar, sse2, avx2, avx512).
#include "support/TextFile.h"
#include "Screens/PlayScreenSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include "Fluids/FluidSimulation.h"
#include "Fluids/FluidVectorPath.h"
#include "Screens/Play/LevelSolution.h"
#include "Screens/Results/Screen_ResultsPortal.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"

using namespace PlayTest;
using TestSupport::readText;

namespace
{

// Every level holds three star seeds; the first two keep the par times they were shipped with.
constexpr size_t kShippedParLevels = 2;

constexpr int kFramesToWin = 40 * 60;    // after the last stroke
constexpr int kFramesToReveal = 30 * 60; // from the win to the results written and the reveal begun
constexpr int kFramesToCountUp = 3 * 60; // the reveal counting the score up

// The vector path named by DADEZ_FIRST_PACK_FLUID_PATH, or none when it is not set.
std::optional<Dadez::FluidVectorPath> requestedFluidPath()
{
    const char* requested = std::getenv("DADEZ_FIRST_PACK_FLUID_PATH");
    if (requested == nullptr || *requested == '\0')
        return std::nullopt;
    for (Dadez::FluidVectorPath path : Dadez::FluidVectorPaths::kAll)
        if (std::string(Dadez::FluidVectorPaths::name(path)) == requested)
            return path;
    ADD_FAILURE() << "no fluid vector path is named " << requested;
    return std::nullopt;
}

} // namespace

class FirstPackPlayThrough : public PlayScreenFixture
{
protected:
    FirstPackPlayThrough() { mStandInResults = false; }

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
        int hatched = 0; // star seeds hatched before the level was over
        int seeds = 0;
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
        outcome.seeds = static_cast<int>(state.mSecondaryGoals.size());
        outcome.hatched = static_cast<int>(std::count_if(state.mSecondaryGoals.begin(), state.mSecondaryGoals.end(),
                                                         [](const auto& goal) { return goal.hatched; }));
        for (int extra = 0; outcome.won && extra < kFramesToReveal && !resultsRevealed(name); ++extra)
            frames(1);
        frames(kFramesToCountUp);
        return outcome;
    }

    static std::string row(const std::string& name) { return " FROM LevelInfo WHERE Name = '" + name + "'"; }

    void start(const std::string& name)
    {
        chooseFirstPackLevel(name);
        ASSERT_NE(play("/Dadez/Levels/" + name), nullptr);
        ASSERT_TRUE(screen()->finishedLoading());
        ASSERT_NE(screen()->getWorld(), nullptr);
        ASSERT_NE(screen()->getWorld()->getGrid(), nullptr);
        ASSERT_NE(realResults(), nullptr) << "the game's results screen stands above the level";
        if (const std::optional<Dadez::FluidVectorPath> path = requestedFluidPath())
        {
            ASSERT_TRUE(Dadez::FluidVectorPaths::supported(*path))
                << "this processor lacks the fluid path " << Dadez::FluidVectorPaths::name(*path);
            ASSERT_NE(screen()->getWorld()->mFluidSimulation, nullptr);
            ASSERT_TRUE(screen()->getWorld()->mFluidSimulation->setVectorPath(*path));
            std::printf("%s: fluid vector path %s\n", name.c_str(), Dadez::FluidVectorPaths::name(*path));
        }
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
    const bool shippedPar = std::find(kFirstPack.begin(), kFirstPack.end(), name) - kFirstPack.begin()
        < static_cast<std::ptrdiff_t>(kShippedParLevels);
    EXPECT_EQ(outcome.seeds, 3) << name << ": star seeds in the level";
    EXPECT_EQ(stars, outcome.seeds) << name << ": the solution wakes every star seed";
    EXPECT_EQ(shown->getStarsShown(), 3) << "every star slot is shown, the earned ones lit";

    // The player database holds what the screen shows.
    EXPECT_EQ(intValue("SELECT TimesFinished" + row(name)), 1);
    EXPECT_EQ(intValue("SELECT Stars" + row(name)), stars);
    EXPECT_EQ(std::to_string(intValue("SELECT BestScore" + row(name))), label(153)) << "the total score";
    const float played = std::stof(value("SELECT PlayTime" + row(name)).value_or("0"));
    EXPECT_GT(played, 1.0f) << "the time played";

    // The par time of a reworked level is its solution's time rounded up, with seconds to spare: the
    // recorded solution earns the whole time bonus, and a player a little slower part of it.
    const int par = intValue("SELECT ParTime" + row(name));
    std::printf("%s: solution won in %.2f s, par %d s, %d of %d star seeds hatched when the level was won\n",
                name.c_str(), played, par, outcome.hatched, outcome.seeds);
    if (!shippedPar)
    {
        EXPECT_GE(static_cast<float>(par), played + 5.0f) << name << ": par time too close to the solution's time";
        EXPECT_LE(static_cast<float>(par), played + 20.0f) << name << ": par time far above the solution's time";
    }
}

INSTANTIATE_TEST_SUITE_P(FirstPack, FirstPackLevel, ::testing::ValuesIn(kFirstPack),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// A careless try at each level after the first two: its own opening move done right, then one
// straight stroke down from where the water arrives (or into the acid), instead of the winding
// way past the star seeds. It loses the level, or wins it with fewer than three stars.
enum class Careless
{
    Loses,     // not won: the water stays stuck or the level is lost
    FewerStars // won, with fewer than three stars
};

struct CarelessCase
{
    std::string level;
    std::string strokes; // a solution text
    Careless outcome;
};

std::ostream& operator<<(std::ostream& out, const CarelessCase& c)
{
    return out << c.level;
}

class FirstPackCareless : public FirstPackPlayThrough, public ::testing::WithParamInterface<CarelessCase>
{
};

TEST_P(FirstPackCareless, AStraightStrokeLosesOrEarnsFewerStars)
{
    const CarelessCase& careless = GetParam();
    Dadez::LevelSolution solution;
    std::string error;
    ASSERT_TRUE(solution.parse(careless.strokes, error)) << error;
    ASSERT_NO_FATAL_FAILURE(start(careless.level));
    Dadez::LevelSolutionPlayer player(solution);
    while (player.beforeFrame(*screen()) && !screen()->isGameOver())
        frames(1);
    const Outcome outcome = framesUntilOver(careless.level, kFramesToWin);
    std::printf("%s careless: won %d, lost %d, stars %d of %d\n", careless.level.c_str(), outcome.won,
                outcome.lossReason, outcome.hatched, outcome.seeds);
    EXPECT_EQ(outcome.seeds, 3);
    if (careless.outcome == Careless::Loses)
        EXPECT_FALSE(outcome.won) << careless.level << ": won with " << outcome.hatched << " stars";
    else
    {
        EXPECT_TRUE(outcome.won) << careless.level << " not won, loss reason " << outcome.lossReason;
        EXPECT_LT(outcome.hatched, 3) << careless.level;
    }
}

INSTANTIATE_TEST_SUITE_P(
    FirstPack, FirstPackCareless,
    ::testing::Values(
        CarelessCase{"side_tunnel", "wait 1.5\nstroke 22,36 22,72\nstroke 22,22 22,33\n", Careless::Loses},
        CarelessCase{"hidden_pool", "wait 1.5\nstroke 24,34 24,80\n", Careless::FewerStars},
        CarelessCase{"acid_neighbour", "wait 1.5\nstroke 39,34 39,80\n", Careless::FewerStars},
        CarelessCase{"acid_around", "wait 1.5\nstroke 23,36 23,80\nstroke 23,22 23,33\n", Careless::FewerStars},
        CarelessCase{"cloud_burst", "wait 1.5\nstroke 36,44 36,80\nhold 45,33 8\n", Careless::FewerStars},
        CarelessCase{"cloud_bowl", "wait 1.5\nhold 45,16 8\nhold 36,16 4\nhold 54,16 4\nstroke 45,38 45,82\n",
                     Careless::FewerStars},
        CarelessCase{"two_bowls", "wait 1.5\nstroke 24,34 24,80\n", Careless::FewerStars},
        CarelessCase{"acid_pocket", "wait 1.5\nstroke 55,30 55,82\n", Careless::FewerStars},
        CarelessCase{"steam_rise", "wait 1.5\nstroke 45,40 45,89\n", Careless::FewerStars},
        CarelessCase{"switch_spout", "wait 1.5\nstroke 45,50 45,82\nstroke 17,27 17,34\n", Careless::FewerStars},
        CarelessCase{"door_gate", "wait 1.5\nstroke 39,56 39,82\nstroke 43,56 43,82\nwait 2.5\nstroke 58,36 58,47\n",
                     Careless::FewerStars}),
    [](const ::testing::TestParamInfo<CarelessCase>& info) { return info.param.level; });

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
