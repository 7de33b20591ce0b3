// The shipped challenges as a player meets them: the challenges screen lists each, its button starts
// the level with the challenge's rules (every star seed hatched, a most number of strokes), the
// level's recorded solution meets them and wins it, and the challenge is written as completed. Every
// screen is the game's own, run frame by frame at 1/60 s. One case a challenge.
#include "support/TextFile.h"
#include "Screens/PackScreensTestSupport.h"

#include <fstream>
#include <functional>
#include <sstream>

#include "Screens/Packs/Screen_Challenges.h"
#include "Screens/Play/LevelSolution.h"
#include "Screens/Play/Screen_Game.h"
#include "World/GameState.h"
#include "World/World.h"

using namespace PackTest;
using TestSupport::readText;

namespace
{

// What one challenge is expected to ask of its level. The level's file is not listed here because
// the test reads it from the challenge's own row.
struct ShippedChallenge
{
    int id;
    int seeds;   // star seeds to hatch
    int touches; // strokes at most
};

// In the order id, seeds, touches: {3, 3, 10} expects challenge 3 to ask for three hatched seeds
// in at most ten strokes. The same numbers must reach the level's GameState, so a changed rule has
// to be changed here too.
const ShippedChallenge kChallenges[] = {{2, 3, 3}, {3, 3, 10}, {4, 3, 3}, {5, 3, 6}, {6, 3, 6}};
constexpr int kFramesToWin = 40 * 60;   // after the last stroke
constexpr int kFramesToWrite = 30 * 60; // the results portal grows and writes the win

class ChallengeLevel : public PackScreensFixture, public ::testing::WithParamInterface<ShippedChallenge>
{
protected:
    void SetUp() override
    {
        PackScreensFixture::SetUp();
        // Done after the base set-up, so that the real challenge list and results portal take part
        // in the test.
        mStandIns.remove(Dadez::SCREEN_CHALLENGES);
        mStandIns.remove(Dadez::SCREEN_RESULTS_PORTAL);
        Dadez::GameSettings::currentStoryline = 1002;
        Dadez::GameSettings::lastChallengeAttempt = -1;
    }

    void TearDown() override
    {
        // These settings are static and outlive the fixture; left set, they would make the next
        // test start as a challenge.
        Dadez::GameSettings::currentLevelIsChallenge = false;
        Dadez::GameSettings::currentLevelChallengeID = -1;
        Dadez::GameSettings::challenge2game = false;
        PackScreensFixture::TearDown();
    }

    static Dadez::Screen_Game* game() { return screen<Dadez::Screen_Game>(Dadez::SCREEN_GAME_STORY); }
    static bool levelReady()
    {
        // The order matters: game() is null until the play screen exists, and the world is asked
        // for only once loading has finished.
        return game() != nullptr && game()->finishedLoading() && game()->getWorld() != nullptr;
    }
    static bool framesUntil(const std::function<bool()>& done, int most)
    {
        // The condition is asked before each frame, so one that already holds runs none, and once
        // more after the last, so one met by the final frame still counts.
        for (int frame = 0; frame < most && !done(); ++frame)
            frames(1);
        return done();
    }
    static std::string challenge(const std::string& column)
    {
        // Static, as GetParam is, so that the captureless lambda waiting for the win can call it.
        return "SELECT " + column + " FROM VexlerChallengeInfo WHERE ID = " + std::to_string(GetParam().id);
    }
};

TEST_P(ChallengeLevel, ItsButtonStartsTheLevelWithItsRulesAndTheSolutionCompletesIt)
{
    const ShippedChallenge shipped = GetParam();
    ASSERT_EQ(intValue(challenge("Available")), 1);
    EXPECT_EQ(intValue(challenge("Completed")), 0);
    Dadez::LevelSolution solution;
    std::string error;
    const std::string level = value(challenge("LevelName")).value_or("");
    ASSERT_TRUE(solution.parse(readText(kContent + level + ".solution"), error)) << level << ": " << error;

    Dadez::ScreenSettings::goChallenges(-1);
    frames(40);
    auto* list = screen<Dadez::Screen_Challenges>(Dadez::SCREEN_CHALLENGES);
    ASSERT_NE(list, nullptr);
    // Found by challenge id, since the widget's own ID need not match it.
    Orvel::Widget* button = nullptr;
    for (const auto& [widget, id] : list->challengeButtons())
        if (id == shipped.id)
            button = widget;
    ASSERT_NE(button, nullptr) << "the challenge has its button";

    Orvel::Widget::WidgetActionRet pressed;
    list->handleEvent(button->getID(), pressed, button);
    settle();
    ASSERT_TRUE(framesUntil(levelReady, 120)) << "the challenge's level plays";
    EXPECT_TRUE(Dadez::GameSettings::currentLevelIsChallenge);
    EXPECT_EQ(Dadez::GameSettings::currentLevelChallengeID, shipped.id);
    EXPECT_EQ(game()->getLevelPath(), level + ".png");
    const Dadez::GameState& state = *game()->getWorld()->mGameState;
    EXPECT_EQ(state.mRequiredHatched, shipped.seeds) << "the challenge's rules reach the level";
    EXPECT_EQ(state.mMaxTouches, shipped.touches);

    Dadez::LevelSolutionPlayer player(solution);
    // The player gives its input before the frame that uses it. The loop ends with the recording
    // or with the level, whichever comes first; the wait below gives a level still running time to
    // finish.
    while (player.beforeFrame(*game()) && !game()->isGameOver())
        frames(1);
    ASSERT_TRUE(framesUntil([] { return game()->isGameOver(); }, kFramesToWin)) << "the level is not over";
    ASSERT_TRUE(game()->getWorld()->mGameState->isGameWon())
        << "lost, reason " << game()->getWorld()->mGameState->mLossReason;
    // The win is written some frames after the level ends, so the row is polled; TimesCompleted is
    // read only after that wait.
    EXPECT_TRUE(framesUntil([] { return intValue(challenge("Completed")) == 1; }, kFramesToWrite))
        << "the challenge is written as completed";
    EXPECT_GE(intValue(challenge("TimesCompleted")), 1);
}

// The id names each case, as in challenge2, so the ids in the table must differ.
INSTANTIATE_TEST_SUITE_P(Shipped, ChallengeLevel, ::testing::ValuesIn(kChallenges),
                         [](const ::testing::TestParamInfo<ShippedChallenge>& info)
                         { return "challenge" + std::to_string(info.param.id); });

} // namespace
