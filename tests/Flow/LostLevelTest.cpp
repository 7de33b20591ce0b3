// A lost level as a player meets it (Linux root, headless): the level does not start again on its
// own; a dialogue says why it was lost (no water reached the goal, the machine broke, or the
// challenge's rule was broken) and offers
// "try again" and "levels". Enter (or "try again") replays the level; the back key leads to the level
// list. No score notice ("new best") shows for a lost play. Frames: <build>/test-frames/lost_*.png.
#include "Flow/ScreenTypes.h"
#include "LinuxRootSession.h"
#include "App/DesktopKeys.h"
#include "Screens/Story/Screen_Dialogue.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Packs/Screen_LevelSelect_Sandbox.h"
#include "Screens/Results/Screen_ResultsPortal.h"
#include "Text/TextManager.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "World/GameState.h"
#include "World/World.h"
#include "support/FrameCapture.h"

namespace
{

class LostLevel : public FlowTest::LinuxRootSession
{
protected:
    Dadez::Screen_Game* playable()
    {
        Dadez::Screen_Game* game = startFirstLevelAsNewPlayer();
        if (game == nullptr)
            return nullptr;
        auto ready = [game]
        {
            const Orvel::Widget* pause = game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Pause);
            return pause != nullptr && pause->isEnabled() && game->getWorld()->mTouchesAllowed;
        };
        return runUntil(ready) ? game : nullptr;
    }

    Dadez::Screen_Dialogue* lose(Dadez::Screen_Game& game, int reason)
    {
        game.getWorld()->mGameState->mLost = true;
        game.getWorld()->mGameState->mLossReason = reason;
        auto open = []
        {
            auto* dialogue = dynamic_cast<Dadez::Screen_Dialogue*>(Orvel::ScreenManager::peekTop());
            return dialogue != nullptr && dialogue->focusedButton() >= 0 && dialogue->getAnimationTimer() == 0.0f;
        };
        return runUntil(open, 60 * 10) ? dynamic_cast<Dadez::Screen_Dialogue*>(Orvel::ScreenManager::peekTop())
                                        : nullptr;
    }

    static std::string textOf(const Dadez::Screen_Dialogue& dialogue, int id)
    {
        const auto* label = dynamic_cast<const Orvel::Widget_Label*>(dialogue.mWidgetMgr->getWidget(id));
        return label != nullptr ? label->getText() : std::string("<none>");
    }
};

TEST_F(LostLevel, ADialogueSaysWhyAndTryAgainReplaysTheLevel)
{
    Dadez::Screen_Game* game = playable();
    ASSERT_NE(game, nullptr);
    Dadez::Screen_Dialogue* dialogue = lose(*game, Dadez::GameState::LR_NoFluid);
    ASSERT_NE(dialogue, nullptr) << "the lost level is explained";
    redraw();
    TestSupport::FrameCapture::read().saveForInspection("lost_no_water");
    EXPECT_EQ(textOf(*dialogue, 100), Orvel::TextManager::getString("LEVEL_LOST"));
    EXPECT_EQ(textOf(*dialogue, 110).substr(0, 10), Orvel::TextManager::getString("LOSS_NO_WATER").substr(0, 10));
    EXPECT_TRUE(game->isGameOver()) << "the level waits for the player's choice";
    // No score notice for a lost play.
    const auto* results = dynamic_cast<Dadez::Screen_ResultsPortal*>(
        Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_RESULTS_PORTAL));
    ASSERT_NE(results, nullptr);
    for (int id : {160, 170})
    {
        const auto* label = dynamic_cast<const Orvel::Widget_Label*>(results->mWidgetMgr->getWidget(id));
        EXPECT_FALSE(label != nullptr && label->isVisible()
                     && label->getText() == Orvel::TextManager::getString("HI_SCORE"));
    }

    EXPECT_TRUE(Dadez::pressDesktopKey(Dadez::DesktopKey::Confirm)) << "Enter presses \"try again\"";
    auto replayed = [game]
    {
        const Orvel::Widget* pause = game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Pause);
        return !game->isGameOver() && game->getWorld() != nullptr && game->getWorld()->mGameState != nullptr
            && !game->getWorld()->mGameState->mLost && pause != nullptr && pause->isEnabled();
    };
    EXPECT_TRUE(runUntil(replayed, 60 * 10)) << "the level starts again";
}

// A level lost by the challenge's own rule (its additional requirements failed) says so, in its own
// words, not that the water did not reach the goal.
TEST_F(LostLevel, ALossByTheChallengesRuleIsExplainedAsSuch)
{
    Dadez::Screen_Game* game = playable();
    ASSERT_NE(game, nullptr);
    Dadez::Screen_Dialogue* dialogue = lose(*game, Dadez::GameState::LR_Requirement);
    ASSERT_NE(dialogue, nullptr) << "the lost level is explained";
    redraw();
    TestSupport::FrameCapture::read().saveForInspection("lost_challenge_rule");
    const std::string rule = Orvel::TextManager::getString("LOSS_CHALLENGE_RULE");
    ASSERT_EQ(rule.find("*S*"), std::string::npos) << "the text table has the message";
    EXPECT_NE(rule, Orvel::TextManager::getString("LOSS_NO_WATER"));
    EXPECT_EQ(textOf(*dialogue, 110).substr(0, 10), rule.substr(0, 10));
}

TEST_F(LostLevel, TheBackKeyOnTheExplanationLeadsToTheLevelList)
{
    Dadez::Screen_Game* game = playable();
    ASSERT_NE(game, nullptr);
    Dadez::Screen_Dialogue* dialogue = lose(*game, Dadez::GameState::LR_GeneratorBrokenMain);
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(textOf(*dialogue, 110).substr(0, 10), Orvel::TextManager::getString("LOSS_BROKEN").substr(0, 10));
    backKey();
    auto listReady = []
    {
        const auto* list = dynamic_cast<Dadez::Screen_LevelSelect_Sandbox*>(
            Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_LEVEL_SELECT_SANDBOX));
        return list != nullptr && !list->buttonInfo().empty() && !Orvel::ScreenManager::isTransitioning();
    };
    EXPECT_TRUE(runUntil(listReady, 60 * 10)) << "\"levels\" leads to the level list";
}

} // namespace
