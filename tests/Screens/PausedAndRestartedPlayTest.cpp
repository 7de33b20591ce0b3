// A level's motion depends on the level and the player's fingers only. A first-pack level played
// by its recorded solution, restarted and played by it again, moves the same frame by frame: after
// the level's own retry button, after the pause menu was opened and closed before that, and after
// the pause menu's restart; and the second play wins the level. Cloud levels draw random numbers as
// they rain, so the cases hold only while the level's draws come from its seed alone. The game's
// own pause menu and results screen, frames at 1/60 s.
#include "support/TextFile.h"
#include "Screens/PlayScreenSupport.h"

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>

#include "Screens/MotionFingerprint.h"
#include "Screens/Play/LevelSolution.h"
#include "Screens/Play/Screen_MenuOverlay.h"
#include "Widgets/WidgetManager.h"
#include "World/GameState.h"

using namespace PlayTest;
using TestSupport::readText;

namespace
{

constexpr float kLeftAlone = 0.5f;    // seconds of play before the first stroke of either play
constexpr int kFramesToWin = 40 * 60; // after the last stroke

// How the level is started again after its first play.
enum class Restart
{
    RetryButton,      // the level's own retry button
    PausedThenRetry,  // the pause menu opened and resumed, then the retry button
    PauseMenusRestart // the pause menu's restart
};

struct RestartCase
{
    std::string level;
    Restart restart;
};

std::ostream& operator<<(std::ostream& out, const RestartCase& c)
{
    return out << c.level;
}

std::string caseName(const ::testing::TestParamInfo<RestartCase>& info)
{
    static const char* const kHow[] = {"RetryButton", "PausedThenRetry", "PauseMenusRestart"};
    return info.param.level + "_" + kHow[static_cast<int>(info.param.restart)];
}

class PausedAndRestartedPlay : public PlayScreenFixture, public ::testing::WithParamInterface<RestartCase>
{
protected:
    PausedAndRestartedPlay() { mStandInResults = false; }

    static Dadez::Screen_MenuOverlay* pauseMenu()
    {
        return dynamic_cast<Dadez::Screen_MenuOverlay*>(
            Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MENU_OVERLAY));
    }

    void start(const std::string& name)
    {
        chooseFirstPackLevel(name);
        ASSERT_NE(play("/Dadez/Levels/" + name), nullptr);
        ASSERT_TRUE(screen()->finishedLoading());
        ASSERT_NE(screen()->getWorld(), nullptr);
    }

    // The level's motion after every frame of its solution, the first stroke kLeftAlone seconds
    // into the play.
    static std::vector<uint64_t> playTheSolution(const Dadez::LevelSolution& solution)
    {
        for (int frame = 0; frame < 2 * 60 && screen()->getPlayTime() < kLeftAlone; ++frame)
            frames(1);
        std::vector<uint64_t> motion;
        Dadez::LevelSolutionPlayer player(solution);
        while (player.beforeFrame(*screen()) && !screen()->isGameOver())
        {
            frames(1);
            motion.push_back(TestSupport::MotionFingerprint(*screen()->getWorld()).value());
        }
        return motion;
    }

    static void pressButton(int id)
    {
        Orvel::Widget::WidgetActionRet pressed;
        screen()->handleEvent(id, pressed, screen()->mWidgetMgr->getWidget(id));
    }

    static void openThePauseMenu()
    {
        screen()->backKeyPressed();
        frames(1);
        ASSERT_NE(pauseMenu(), nullptr);
        frames(30);
    }

    static void pressInThePauseMenu(int id)
    {
        Orvel::Widget::WidgetActionRet pressed;
        pauseMenu()->handleEvent(id, pressed, nullptr);
        frames(1);
        for (int frame = 0; frame < 60 && pauseMenu() != nullptr; ++frame)
            frames(1);
        ASSERT_EQ(pauseMenu(), nullptr) << "the pause menu closed";
    }

    static void restart(Restart how)
    {
        if (how == Restart::PausedThenRetry)
        {
            ASSERT_NO_FATAL_FAILURE(openThePauseMenu());
            ASSERT_NO_FATAL_FAILURE(pressInThePauseMenu(Dadez::Screen_MenuOverlay::W_Resume));
            frames(30);
        }
        if (how == Restart::PauseMenusRestart)
        {
            ASSERT_NO_FATAL_FAILURE(openThePauseMenu());
            ASSERT_NO_FATAL_FAILURE(pressInThePauseMenu(Dadez::Screen_MenuOverlay::W_Restart));
        }
        else
        {
            pressButton(Dadez::Screen_Game::W_Retry);
        }
        ASSERT_TRUE(screen()->finishedLoading());
        EXPECT_EQ(screen()->mReplayCount, 1) << "the level was started again";
        EXPECT_LT(screen()->getPlayTime(), kLeftAlone);
    }
};

TEST_P(PausedAndRestartedPlay, TheSecondPlayOfTheSolutionMovesAsTheFirstAndWins)
{
    const RestartCase& param = GetParam();
    Dadez::LevelSolution solution;
    std::string error;
    ASSERT_TRUE(solution.parse(readText(kContent + "/Dadez/Levels/" + param.level + ".solution"), error)) << error;
    ASSERT_NO_FATAL_FAILURE(start(param.level));

    const std::vector<uint64_t> first = playTheSolution(solution);
    ASSERT_FALSE(screen()->isGameOver()) << "the first play is still running when the strokes end";
    ASSERT_NO_FATAL_FAILURE(restart(param.restart));
    const std::vector<uint64_t> second = playTheSolution(solution);

    const size_t same = static_cast<size_t>(
        std::mismatch(first.begin(), first.end(), second.begin(), second.end()).first - first.begin());
    EXPECT_EQ(same, first.size()) << "the plays part at frame " << same << " of " << first.size();
    EXPECT_EQ(second.size(), first.size());

    for (int frame = 0; frame < kFramesToWin && !screen()->isGameOver(); ++frame)
        frames(1);
    const Dadez::GameState& state = *screen()->getWorld()->mGameState;
    EXPECT_TRUE(state.isGameWon()) << "the second play did not win, loss reason " << state.mLossReason;
}

INSTANTIATE_TEST_SUITE_P(FirstPack, PausedAndRestartedPlay,
                         ::testing::Values(RestartCase{"steam_rise", Restart::RetryButton},
                                           RestartCase{"steam_rise", Restart::PausedThenRetry},
                                           RestartCase{"switch_spout", Restart::PausedThenRetry},
                                           RestartCase{"door_gate", Restart::PauseMenusRestart},
                                           RestartCase{"cloud_bowl", Restart::PauseMenusRestart}),
                         caseName);

} // namespace
