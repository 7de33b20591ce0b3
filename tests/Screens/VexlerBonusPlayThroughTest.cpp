// The villain's bonus levels as a player reaches them: every challenge of a panel completed, the
// challenges screen opens the panel's bonus level of the pack "LP_BONUS_VEXLER" from its badge; the
// level plays as a bonus level, its pause menu's level-list button reads "CHALLENGES", and its
// recorded solution joins the clouds and wins it. Played again in the same process, after the
// pause menu was opened and closed and the level left through it, the level moves frame by frame as
// in its first play and the solution wins it again. Every screen is the game's own, run frame by
// frame at 1/60 s. One case a panel.
#include "support/TextFile.h"
#include "Screens/PackScreensTestSupport.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "Screens/MotionFingerprint.h"
#include "Screens/Packs/Screen_Challenges.h"
#include "Screens/Play/LevelSolution.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Play/Screen_MenuOverlay.h"
#include "Text/TextManager.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_PushButton.h"
#include "World/GameState.h"
#include "World/World.h"

using namespace PackTest;
using TestSupport::readText;

namespace
{

struct VexlerPanel
{
    int panel;
    int firstChallenge; // the panel's three challenges start here
    const char* level;  // the bonus level its badge opens
};

const VexlerPanel kPanels[] = {{0, 1, "vexler_clouds"}, {1, 4, "vexler_storm"}};
constexpr int kBadgeButtonBase = 8700;
constexpr int kFramesToWin = 40 * 60;   // after the last stroke
constexpr int kFramesToWrite = 10 * 60; // the won bonus level waits before its results

class VexlerBonus : public PackScreensFixture, public ::testing::WithParamInterface<VexlerPanel>
{
protected:
    void SetUp() override
    {
        PackScreensFixture::SetUp();
        mStandIns.remove(Dadez::SCREEN_CHALLENGES);
        mStandIns.remove(Dadez::SCREEN_RESULTS_PORTAL);
        Dadez::GameSettings::currentStoryline = 1002;
        Dadez::GameSettings::lastChallengeAttempt = -1;
        Dadez::GameSettings::currentLevelIsBonus = false;
        Dadez::GameSettings::currentLevelIsChallenge = false;
    }

    void TearDown() override
    {
        Dadez::GameSettings::currentLevelIsBonus = false;
        Dadez::GameSettings::currentLevelIsChallenge = false;
        Dadez::GameSettings::currentLevelChallengeID = -1;
        Dadez::GameSettings::challenge2game = false;
        Dadez::GameSettings::mCurrentBonusFileName.clear();
        PackScreensFixture::TearDown();
    }

    static Dadez::Screen_Game* game() { return screen<Dadez::Screen_Game>(Dadez::SCREEN_GAME_STORY); }
    static Dadez::Screen_MenuOverlay* pauseMenu()
    {
        return screen<Dadez::Screen_MenuOverlay>(Dadez::SCREEN_MENU_OVERLAY);
    }
    static bool levelReady() { return game() != nullptr && game()->finishedLoading() && game()->getWorld() != nullptr; }
    static bool framesUntil(const std::function<bool()>& done, int most)
    {
        for (int frame = 0; frame < most && !done(); ++frame)
            frames(1);
        return done();
    }
    static std::string row(const std::string& column)
    {
        return "SELECT " + column + " FROM LevelInfo WHERE Name = '" + GetParam().level + "'";
    }

    // One play of the recorded solution: the level's motion after every frame of it, and how the
    // level ended. A tap ends the intro, the strokes cut the wall, the clouds join.
    struct Play
    {
        std::vector<uint64_t> motion;
        bool won = false;
        int lossReason = 0;
    };
    static Play playTheSolution(const Dadez::LevelSolution& solution)
    {
        Play play;
        Dadez::LevelSolutionPlayer player(solution);
        while (player.beforeFrame(*game()) && !game()->isGameOver())
        {
            frames(1);
            play.motion.push_back(TestSupport::MotionFingerprint(*game()->getWorld()).value());
        }
        framesUntil([] { return game()->isGameOver(); }, kFramesToWin);
        const Dadez::GameState& state = *game()->getWorld()->mGameState;
        play.won = game()->isGameOver() && state.isGameWon();
        play.lossReason = state.mLossReason;
        return play;
    }

    static void openThePauseMenu()
    {
        game()->backKeyPressed();
        frames(1);
        ASSERT_NE(pauseMenu(), nullptr);
    }
    static void pressInThePauseMenu(int id)
    {
        Orvel::Widget::WidgetActionRet pressed;
        pauseMenu()->handleEvent(id, pressed, nullptr);
        frames(1);
    }
    static void resume()
    {
        pressInThePauseMenu(Dadez::Screen_MenuOverlay::W_Resume);
        ASSERT_TRUE(framesUntil([] { return pauseMenu() == nullptr; }, 60)) << "resume closes the pause menu";
    }

    // Completes the panel's challenges, opens the challenges screen and taps the panel's badge, as
    // a player does; the level it opens is playing when this returns.
    void openFromTheBadge(const VexlerPanel& shipped, const std::string& file, Dadez::LevelSolution& solution)
    {
        std::string error;
        ASSERT_TRUE(solution.parse(readText(kContent + file + ".solution"), error)) << error;
        ASSERT_EQ(value(row("PackName")).value_or(""), "LP_BONUS_VEXLER");
        EXPECT_EQ(intValue(row("IsBonus")), 1);
        EXPECT_EQ(intValue(row("Unlocked")), 0) << "closed until its panel is complete";
        EXPECT_EQ(intValue("SELECT Hidden FROM LevelPackInfo WHERE PackName = 'LP_BONUS_VEXLER'"), 1);

        // The panel's three challenges completed (each is won by play in ChallengePlayThroughTest).
        const std::string panel = "ID BETWEEN " + std::to_string(shipped.firstChallenge) + " AND "
            + std::to_string(shipped.firstChallenge + 2);
        EXPECT_EQ(intValue("SELECT COUNT(*) FROM VexlerChallengeInfo WHERE " + panel), 3);
        exec("UPDATE VexlerChallengeInfo SET Completed = 1 WHERE " + panel);
        Dadez::ScreenSettings::goChallenges(-1);
        tapTheBadge(shipped, file);
    }

    // Taps the completed panel's badge once the challenges screen is up; the level it opens is
    // playing when this returns.
    void tapTheBadge(const VexlerPanel& shipped, const std::string& file)
    {
        frames(40);
        auto* list = screen<Dadez::Screen_Challenges>(Dadez::SCREEN_CHALLENGES);
        ASSERT_NE(list, nullptr);
        ASSERT_GE(list->panelCount(), 2) << "the shipped challenges fill two panels";
        auto* badge
            = dynamic_cast<Orvel::Widget_PushButton*>(list->mWidgetMgr->getWidget(kBadgeButtonBase + shipped.panel));
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->mText, std::to_string(shipped.panel + 1));
        ASSERT_EQ(list->bonusButtons().count(badge), 1u) << "the completed panel's badge opens a level";
        EXPECT_EQ(list->bonusButtons().at(badge), file);
        EXPECT_EQ(intValue(row("Unlocked")), 1) << "the completed panel opens its bonus level";

        Orvel::Widget::WidgetActionRet pressed;
        list->handleEvent(badge->getID(), pressed, badge);
        settle();
        ASSERT_TRUE(framesUntil(levelReady, 120)) << "the bonus level plays";
        EXPECT_EQ(game()->getLevelPath(), file + ".png");
        EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "LP_BONUS_VEXLER");
        EXPECT_TRUE(Dadez::GameSettings::currentLevelIsBonus);
        EXPECT_FALSE(Dadez::GameSettings::currentLevelIsChallenge);
        EXPECT_TRUE(game()->isBonusLevel());
        EXPECT_EQ(game()->getWorld()->mGameState->mPreset, Dadez::GameState::SP_Bonus);
    }
};

TEST_P(VexlerBonus, ACompletedPanelsBadgeOpensItsBonusLevelWhoseSolutionWinsIt)
{
    const VexlerPanel shipped = GetParam();
    const std::string file = std::string("/Dadez/Levels/") + shipped.level;
    Dadez::LevelSolution solution;
    openFromTheBadge(shipped, file, solution);
    if (HasFatalFailure())
        return;

    const Play play = playTheSolution(solution);
    ASSERT_TRUE(play.won) << "not won, loss reason " << play.lossReason;
    EXPECT_TRUE(framesUntil([] { return intValue(row("TimesFinished")) == 1; }, kFramesToWrite))
        << "the win is written";
}

// What the process did before (a level played and won, its results, the challenges screen, the
// level opened again, its pause menu opened, closed, opened again and left by its main-menu button)
// leaves the level's motion alone: opened from the badge once more, it moves frame by frame as in
// its first play.
TEST_P(VexlerBonus, PlayedAgainAfterItsPauseMenuTheLevelMovesAsInItsFirstPlay)
{
    const VexlerPanel shipped = GetParam();
    const std::string file = std::string("/Dadez/Levels/") + shipped.level;
    Dadez::LevelSolution solution;
    openFromTheBadge(shipped, file, solution);
    if (HasFatalFailure())
        return;
    const Play first = playTheSolution(solution);
    ASSERT_TRUE(first.won) << "not won, loss reason " << first.lossReason;
    ASSERT_TRUE(framesUntil([] { return intValue(row("TimesFinished")) == 1; }, kFramesToWrite));

    Dadez::ScreenSettings::goChallenges(-1);
    ASSERT_NO_FATAL_FAILURE(tapTheBadge(shipped, file));
    ASSERT_NO_FATAL_FAILURE(openThePauseMenu());
    ASSERT_NO_FATAL_FAILURE(resume());
    frames(30);
    ASSERT_NO_FATAL_FAILURE(openThePauseMenu());
    pressInThePauseMenu(Dadez::Screen_MenuOverlay::W_MainMenu);
    settle();
    ASSERT_EQ(game(), nullptr) << "the main menu's button left the level";
    Dadez::ScreenSettings::goChallenges(-1);
    ASSERT_NO_FATAL_FAILURE(tapTheBadge(shipped, file));

    const Play again = playTheSolution(solution);
    const size_t same = static_cast<size_t>(
        std::mismatch(first.motion.begin(), first.motion.end(), again.motion.begin(), again.motion.end()).first
        - first.motion.begin());
    EXPECT_EQ(same, first.motion.size()) << "the plays part at frame " << same << " of " << first.motion.size();
    EXPECT_TRUE(again.won) << "not won again, loss reason " << again.lossReason;
}

// The bonus level's pause menu: its level-list button leads to the challenges, and resume closes it.
TEST_P(VexlerBonus, TheBonusLevelsPauseMenuLeadsToTheChallenges)
{
    const VexlerPanel shipped = GetParam();
    const std::string file = std::string("/Dadez/Levels/") + shipped.level;
    Dadez::LevelSolution solution;
    openFromTheBadge(shipped, file, solution);
    if (HasFatalFailure())
        return;

    // The pause menu's level-list button leads back to the challenges.
    ASSERT_NO_FATAL_FAILURE(openThePauseMenu());
    auto* levels = dynamic_cast<Orvel::Widget_PushButton*>(
        pauseMenu()->mWidgetMgr->getWidget(Dadez::Screen_MenuOverlay::W_LevelList));
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(levels->mText, Orvel::TextManager::getString("CHALLENGES"));
    EXPECT_EQ(levels->mText, "Challenges") << "the English text of CHALLENGES";
    ASSERT_NO_FATAL_FAILURE(resume());
}

INSTANTIATE_TEST_SUITE_P(Shipped, VexlerBonus, ::testing::ValuesIn(kPanels),
                         [](const ::testing::TestParamInfo<VexlerPanel>& info)
                         { return std::string(info.param.level); });

} // namespace
