// Twenty wins in a row under the game's own results screen, as a player plays them: the first
// pack's rows all hold the first level (so that every next level is won by the same strokes), each
// level is won by its recorded solution, the results must reveal the stars and the score every
// time, and the player goes on by a finger on Restart or Next, in turns. The level plays at
// 1/60 s a frame (its solution is timed so); the results' own animations run at 1/10 s a frame.
#include "support/TextFile.h"
#include "Screens/PlayScreenSupport.h"

#include "Screens/Play/LevelSolution.h"
#include "Screens/Results/Screen_ResultsPortal.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "World/GameState.h"

#include <functional>
#include <iterator>
#include <string>

using namespace PlayTest;

namespace
{

constexpr int kWins = 20;
constexpr int kReplayButton = 200;
constexpr int kNextButton = 203;
constexpr int kTotalScoreLabel = 153;
constexpr float kResultsFrame = 0.1f;
// The results' frames of each win, in turn: the gag and the portal's growth end in either order.
constexpr float kResultsFrames[] = {0.1f, 1.0f / 60.0f, 0.25f, 0.05f, 1.0f / 30.0f};
constexpr int kMostFrames = 40 * 60;

class WinsInARow : public PlayScreenFixture
{
protected:
    WinsInARow() { mStandInResults = false; }

    static bool framesUntil(const std::function<bool()>& done, int most, float dt)
    {
        for (int frame = 0; frame < most && !done(); ++frame)
            frames(1, dt);
        return done();
    }

    // The level under the results is loaded, in play and the portal is back over it.
    static bool readyToPlay()
    {
        Dadez::Screen_Game* game = screen();
        Dadez::Screen_ResultsPortal* results = realResults();
        return game != nullptr && game->finishedLoading() && game->getWorld() != nullptr && !game->isGameOver()
            && results != nullptr && results->getPortal()->isOverWorld() && !results->consumesInput()
            && results->mActionTimeline.getActionUnitsForTrack(Dadez::Screen_ResultsPortal::kTrackPortalMoves) == 0
            && results->mActionTimeline.getActionUnitsForTrack(Dadez::Screen_ResultsPortal::kTrackProgression) == 0;
    }

    static bool revealed()
    {
        Dadez::Screen_ResultsPortal* results = realResults();
        if (results == nullptr || !results->isScoreShown() || results->getStarsShown() != 3)
            return false;
        const auto* total = dynamic_cast<const Orvel::Widget_Label*>(results->mWidgetMgr->getWidget(kTotalScoreLabel));
        return total != nullptr && total->isVisible() && total->getText() != "0";
    }

};

TEST_F(WinsInARow, TwentyWinsAfterRestartAndNextEachRevealStarsAndScore)
{
    exec("UPDATE LevelInfo SET Filename = '/Dadez/Levels/first_steps', Unlocked = 1 WHERE PackName = 'LP_LEMONS'");
    Dadez::LevelSolution solution;
    std::string error;
    ASSERT_TRUE(solution.parse(TestSupport::readText(kContent + "/Dadez/Levels/first_steps.solution"), error)) << error;
    chooseFirstPackLevel("first_steps");
    ASSERT_NE(play("/Dadez/Levels/first_steps"), nullptr);
    ASSERT_NE(realResults(), nullptr);
    ASSERT_TRUE(framesUntil(readyToPlay, kMostFrames, kResultsFrame));

    for (int win = 0; win < kWins; ++win)
    {
        const bool next = win % 2 == 1;
        SCOPED_TRACE(std::string("win ") + std::to_string(win + 1) + " of the level " + std::to_string(
                         Dadez::GameSettings::currentLevelIndex + 1));
        Dadez::LevelSolutionPlayer player(solution);
        while (player.beforeFrame(*screen()) && !screen()->isGameOver())
            frames(1);
        ASSERT_TRUE(framesUntil([] { return screen()->isGameOver(); }, kMostFrames, 1.0f / 60.0f));
        ASSERT_TRUE(screen()->getWorld()->mGameState->isGameWon());
        const float dt = kResultsFrames[static_cast<size_t>(win) % std::size(kResultsFrames)];
        ASSERT_TRUE(framesUntil(revealed, kMostFrames, dt)) << "the results stop before the stars and score";
        EXPECT_GE(realResults()->getStars(), 1.0f);

        const Orvel::Widget* button = realResults()->mWidgetMgr->getWidget(next ? kNextButton : kReplayButton);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible() && realResults()->consumesInput());
        const int levelBefore = Dadez::GameSettings::currentLevelIndex;
        tapWidget(*button);
        ASSERT_TRUE(framesUntil(readyToPlay, kMostFrames, kResultsFrame)) << "the next play does not start";
        EXPECT_EQ(Dadez::GameSettings::currentLevelIndex, levelBefore + (next ? 1 : 0));
        EXPECT_FALSE(realResults()->isScoreShown());
    }
}

} // namespace
