// The hint screens as a player meets them on the first dig level: the hint button offers to spend
// a hint, unlocking spends exactly one (however often the button is pressed) and shows the visual
// hint over the paused level; done resumes the play with the hint still drawn; a level whose hint
// is unlocked opens the hint again without spending; the unlock message takes its number as text.
#include "Screens/PlayScreenSupport.h"

#include "Flow/MessageID.h"
#include "Fluids/FluidSimulation.h"
#include "Hints/HintSteps.h"
#include "Hints/VisualHint.h"
#include "Screens/Play/Screen_Hints.h"
#include "Screens/Play/Screen_VisualHints.h"
#include "Text/TextManager.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "support/FrameCapture.h"
#include "support/GameStartLoads.h"

#include <GLES/gl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace PlayTest;

namespace
{

const std::string kHintsUnlocked = "SELECT HintsUnlocked FROM LevelInfo WHERE Filename = '/Dadez/Levels/first_dig'";

Dadez::Screen_Hints* hintsScreen()
{
    return dynamic_cast<Dadez::Screen_Hints*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_HINTS));
}

Dadez::Screen_VisualHints* visualHints()
{
    return dynamic_cast<Dadez::Screen_VisualHints*>(
        Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_VISUAL_HINTS));
}

int hintCount()
{
    return Dadez::GameSettings::currency.getCount(Dadez::CurrencySystem::CT_Hint);
}

void press(Orvel::WidgetManagerEventHandler* screen, int id)
{
    screen->handleEvent(id, Orvel::Widget::WidgetActionRet(), nullptr);
}

} // namespace

class HintsScreen : public PlayScreenFixture
{
};

TEST_F(HintsScreen, UnlockingSpendsOneHintOnceAndShowsTheHintOverThePausedLevel)
{
    Dadez::GameSettings::currency.init();
    Dadez::GameSettings::currency.addCount(Dadez::CurrencySystem::CT_Hint, 3);
    const int held = hintCount();
    Dadez::Screen_Game* game = play(kFirstDig);
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->getVisualHint() != nullptr && game->getVisualHint()->hintFileExists());
    EXPECT_TRUE(game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Hint)->isVisible())
        << "a level with a hint file shows the hint button";

    press(game, Dadez::Screen_Game::W_Hint);
    frames(1);
    ASSERT_NE(hintsScreen(), nullptr);
    EXPECT_TRUE(game->mPaused);
    EXPECT_TRUE(game->getFluidSimulation()->mPaused);
    auto* count = dynamic_cast<Orvel::Widget_Label*>(hintsScreen()->mWidgetMgr->getWidget(100));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->getText(), std::to_string(held));
    auto* message = dynamic_cast<Orvel::Widget_Label*>(hintsScreen()->mWidgetMgr->getWidget(110));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getText(),
              Dadez::Screen_Hints::formatUnlockMessage(Orvel::TextManager::getString("HINT_UNLOCK_MSG"), 1));
    EXPECT_EQ(message->getText().find('%'), std::string::npos) << message->getText();

    Dadez::Screen_Hints* hints = hintsScreen();
    press(hints, Dadez::Screen_Hints::W_Unlock);
    press(hints, Dadez::Screen_Hints::W_Unlock);
    frames(2);
    EXPECT_EQ(hintCount(), held - 1) << "one hint spent";
    EXPECT_EQ(intValue(kHintsUnlocked), 1);
    EXPECT_EQ(hintsScreen(), nullptr);
    ASSERT_NE(visualHints(), nullptr);
    EXPECT_TRUE(visualHints()->isActive());
    EXPECT_EQ(game->getVisualHint()->getCurrentStep(), 0) << "the first step is shown";
    EXPECT_TRUE(game->mPaused) << "the level waits under the hint";
    EXPECT_FALSE(game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Pause)->isVisible()) << "top bar hidden";

    press(visualHints(), Dadez::Screen_VisualHints::W_Next);
    EXPECT_EQ(game->getVisualHint()->getCurrentStep(), 1);
    press(visualHints(), Dadez::Screen_VisualHints::W_Done);
    frames(1);
    ASSERT_NE(visualHints(), nullptr) << "the screen stays stacked, passive";
    EXPECT_FALSE(visualHints()->consumesInput());
    EXPECT_FALSE(game->mPaused);
    EXPECT_TRUE(game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Pause)->isVisible()) << "top bar back";

    // The hint is unlocked now: the button shows it again without spending.
    press(game, Dadez::Screen_Game::W_Hint);
    frames(1);
    EXPECT_EQ(hintsScreen(), nullptr);
    EXPECT_TRUE(visualHints()->isActive());
    EXPECT_EQ(game->getVisualHint()->getCurrentStep(), 1) << "shown again from the step the player left";
    EXPECT_EQ(hintCount(), held - 1);

    // A stray unlock request for an unlocked level spends nothing either.
    Dadez::sendPlatformMessage(Dadez::MID_RequestUnlockHint);
    frames(1);
    EXPECT_EQ(hintCount(), held - 1);
}

TEST_F(HintsScreen, WithoutHintsNothingIsUnlockedAndTheBackKeyPopsOnce)
{
    Dadez::GameSettings::currency.init();
    while (hintCount() > 0)
        Dadez::GameSettings::currency.decreaseCount(Dadez::CurrencySystem::CT_Hint);
    Dadez::Screen_Game* game = play(kFirstDig);
    ASSERT_NE(game, nullptr);
    press(game, Dadez::Screen_Game::W_Hint);
    frames(1);
    ASSERT_NE(hintsScreen(), nullptr);
    const size_t depth = Orvel::ScreenManager::mScreenStack.size();
    hintsScreen()->backKeyPressed();
    hintsScreen()->backKeyPressed();
    frames(1);
    EXPECT_EQ(Orvel::ScreenManager::mScreenStack.size(), depth - 1) << "one screen popped";
    EXPECT_EQ(hintsScreen(), nullptr);
    EXPECT_FALSE(game->mPaused);

    press(game, Dadez::Screen_Game::W_Hint);
    frames(1);
    ASSERT_NE(hintsScreen(), nullptr);
    press(hintsScreen(), Dadez::Screen_Hints::W_Skip);
    frames(1);
    EXPECT_NE(hintsScreen(), nullptr) << "skip does nothing without the pause menu";
    press(hintsScreen(), Dadez::Screen_Hints::W_Unlock);
    frames(1);
    EXPECT_EQ(hintCount(), 0);
    EXPECT_EQ(intValue(kHintsUnlocked), 0) << "no hint to spend, nothing unlocked";
    EXPECT_EQ(visualHints(), nullptr);
}

TEST(HintsScreenText, TheUnlockMessageIsFilledInNotUsedAsAFormat)
{
    using Dadez::Screen_Hints;
    EXPECT_EQ(Screen_Hints::formatUnlockMessage("Spend %d hint?", 1), "Spend 1 hint?");
    EXPECT_EQ(Screen_Hints::formatUnlockMessage("%s %n %x %d", 1), "1 %n %x %d");
    EXPECT_EQ(Screen_Hints::formatUnlockMessage("100%% sure: %i", 1), "100%% sure: 1");
    EXPECT_EQ(Screen_Hints::formatUnlockMessage("no number", 1), "no number");
    EXPECT_EQ(Screen_Hints::formatUnlockMessage("trailing %", 1), "trailing %");
}

// The hint's stroke labels: each stroke's number stands over the paused level in the step's
// colour. Its label once took that colour for its box as well, and the number sat on a plain
// yellow rectangle; now what the number changes in a frame is the digits' own shape.
TEST_F(HintsScreen, AStrokesNumberIsDrawnWithoutABoxBehindIt)
{
    Dadez::GameSettings::reloadGameFonts();
    Dadez::GameSettings::currency.init();
    Dadez::GameSettings::currency.addCount(Dadez::CurrencySystem::CT_Hint, 3);
    Dadez::Screen_Game* game = play(kFirstDig);
    ASSERT_NE(game, nullptr);
    press(game, Dadez::Screen_Game::W_Hint);
    frames(1);
    ASSERT_NE(hintsScreen(), nullptr);
    press(hintsScreen(), Dadez::Screen_Hints::W_Unlock);
    frames(30);
    ASSERT_NE(visualHints(), nullptr);
    Orvel::Widget_Label* number = game->getVisualHint()->getNumberLabel(0, 0);
    ASSERT_NE(number, nullptr);
    ASSERT_TRUE(number->isVisible());
    ASSERT_EQ(number->getText(), "1");

    auto drawFrame = [] {
        glViewport(0, 0, 320, 480);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Orvel::ScreenManager::draw(Orvel::ScreenManager::DM_ALL);
        return TestSupport::FrameCapture::read(0, 0, 320, 480);
    };
    const TestSupport::FrameCapture with = drawFrame();
    number->setVisible(false);
    const TestSupport::FrameCapture without = drawFrame();
    number->setVisible(true);

    int changed = 0;
    int left = 320, top = 480, right = -1, bottom = -1;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 320; ++x)
            if (!TestSupport::colourNear(with.pixel(x, y), without.pixel(x, y), 12))
            {
                ++changed;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GT(changed, 20) << "the number is drawn";
    const int area = (right - left + 1) * (bottom - top + 1);
    EXPECT_LT(changed, area * 24 / 25) << "the number fills its box: " << changed << " of " << area;
    TestSupport::forgetWhatTheGameStartLoaded();
}

// A first-pack level's hint counts its moves: step after step the numbers read 1, 2, 3..., and the
// strokes of one move (a tunnel's two strokes, the strokes that widen a cut) share the place of
// their number, so it is drawn once, never "111". Played as a player meets it: the hint unlocked
// over acid_around and stepped through with the next button. Every level's hint file keeps the rule.
TEST_F(HintsScreen, AHintsStepsAreNumberedInTheOrderOfTheMoves)
{
    Dadez::GameSettings::currency.init();
    Dadez::GameSettings::currency.addCount(Dadez::CurrencySystem::CT_Hint, 3);
    chooseFirstPackLevel("acid_around");
    Dadez::Screen_Game* game = play("/Dadez/Levels/acid_around");
    ASSERT_NE(game, nullptr);
    press(game, Dadez::Screen_Game::W_Hint);
    frames(1);
    ASSERT_NE(hintsScreen(), nullptr);
    press(hintsScreen(), Dadez::Screen_Hints::W_Unlock);
    frames(2);
    ASSERT_NE(visualHints(), nullptr);
    const Dadez::VisualHint& hint = *game->getVisualHint();
    ASSERT_GE(hint.getStepCount(), 2) << "the moves are steps of their own";
    std::vector<Orvel::Vector2> numberPlaces;
    for (int step = 0; step < hint.getStepCount(); ++step)
    {
        SCOPED_TRACE(step);
        EXPECT_EQ(hint.getCurrentStep(), step);
        const Orvel::Widget_Label* first = hint.getNumberLabel(step, 0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->getText(), std::to_string(step + 1));
        EXPECT_TRUE(first->isVisible());
        for (int stroke = 1; const Orvel::Widget_Label* other = hint.getNumberLabel(step, stroke); ++stroke)
        {
            EXPECT_EQ(other->getText(), first->getText());
            EXPECT_LT((other->getWorldPosition2D() - first->getWorldPosition2D()).length(), 0.5f)
                << "stroke " << stroke << "'s number stands on its move's number";
        }
        for (const Orvel::Vector2& earlier : numberPlaces)
            EXPECT_GT((first->getWorldPosition2D() - earlier).length(), 4.0f) << "two moves' numbers apart";
        numberPlaces.push_back(first->getWorldPosition2D());
        press(visualHints(), Dadez::Screen_VisualHints::W_Next);
    }

    // Every built level's hint: within a step the numbers share one place.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kContent))
    {
        const std::string path = entry.path().string();
        if (path.size() < 10 || path.compare(path.size() - 10, 10, "_hints.xml") != 0)
            continue;
        std::ifstream file(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Dadez::HintSteps steps;
        ASSERT_TRUE(Dadez::HintFile::read(text.data(), text.size(), true, steps)) << path;
        for (const Dadez::HintStep& step : steps.steps)
            for (const Dadez::StrokeInfo& stroke : step)
                EXPECT_LT((stroke.labelPos - step.front().labelPos).length(), 0.01f) << path;
    }
}
