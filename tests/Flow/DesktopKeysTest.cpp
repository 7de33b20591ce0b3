// The keys a desktop player uses, through the Linux root as the host delivers them: Escape on the
// main menu asks whether to leave and Enter answers "yes" (the host then ends the program); in a
// level Space or P opens the pause menu and closes it again, and R starts the level again.
#include "DadezGame_Linux.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenTypes.h"
#include "LinuxRootSession.h"
#include "App/DesktopKeys.h"
#include "Screens/Common/GameQuit.h"
#include "Screens/Story/Screen_Dialogue.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Text/TextManager.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "World/World.h"

namespace
{

unsigned int topScreen()
{
    const Orvel::GameScreen* top = Orvel::ScreenManager::peekTop();
    return top != nullptr ? top->mScreenName : 0u;
}

class DesktopKeys : public FlowTest::LinuxRootSession
{
protected:
    bool settledOn(unsigned int id)
    {
        return runUntil([id] { return topScreen() == id && !Orvel::ScreenManager::isTransitioning(); }, 240);
    }
    Dadez::Screen_Dialogue* openDialogue()
    {
        auto open = []
        {
            auto* dialogue = dynamic_cast<Dadez::Screen_Dialogue*>(Orvel::ScreenManager::peekTop());
            return dialogue != nullptr && dialogue->focusedButton() >= 0 && dialogue->getAnimationTimer() == 0.0f;
        };
        return runUntil(open, 120) ? dynamic_cast<Dadez::Screen_Dialogue*>(Orvel::ScreenManager::peekTop()) : nullptr;
    }
};

TEST_F(DesktopKeys, EscapeOnTheMainMenuAsksToLeaveAndEnterSaysYes)
{
    start();
    auto menuReady = []
    {
        const auto* menu = dynamic_cast<Dadez::Screen_MainMenu_v2*>(
            Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2));
        return menu != nullptr && menu->widgetsLoaded() && menu->state() == Dadez::Screen_MainMenu_v2::MENU_STATE_PAGES
            && !Orvel::ScreenManager::isTransitioning();
    };
    ASSERT_TRUE(runUntil(menuReady));
    // "No" first (Escape on the prompt): the menu stays and a second Escape asks again.
    backKey();
    Dadez::Screen_Dialogue* prompt = openDialogue();
    ASSERT_NE(prompt, nullptr) << "Escape opens the quit prompt";
    const auto* header = dynamic_cast<const Orvel::Widget_Label*>(prompt->mWidgetMgr->getWidget(100));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->getText(), Orvel::TextManager::getString("QUIT_GAME"));
    backKey();
    ASSERT_TRUE(settledOn(Dadez::SCREEN_MAIN_MENU_V2));
    EXPECT_FALSE(Dadez::gameQuitRequested());

    backKey();
    ASSERT_NE(openDialogue(), nullptr) << "Escape asks again";
    EXPECT_TRUE(Dadez::pressDesktopKey(Dadez::DesktopKey::Confirm));
    EXPECT_TRUE(runUntil([] { return Dadez::gameQuitRequested(); }, 120)) << "Enter says yes: the game ends";
    Dadez::clearGameQuitRequest();
}

TEST_F(DesktopKeys, SpaceOrPPausesALevelAndResumesItAndRRestartsIt)
{
    Dadez::Screen_Game* game = startFirstLevelAsNewPlayer();
    ASSERT_NE(game, nullptr);
    auto playable = [game]
    {
        const Orvel::Widget* pause = game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Pause);
        return pause != nullptr && pause->isEnabled() && pause->isVisible() && game->getWorld()->mTouchesAllowed;
    };
    ASSERT_TRUE(runUntil(playable)) << "the level's intro ends";

    EXPECT_TRUE(Dadez::pressDesktopKey(Dadez::DesktopKey::Pause));
    ASSERT_TRUE(settledOn(Dadez::SCREEN_MENU_OVERLAY)) << "Space shows the pause menu";
    runUntil([] { return false; }, 30);
    EXPECT_TRUE(Dadez::pressDesktopKey(Dadez::DesktopKey::Pause));
    EXPECT_TRUE(runUntil([] { return Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MENU_OVERLAY) == nullptr; },
                         240))
        << "Space again closes it";
    ASSERT_TRUE(runUntil(playable)) << "the level plays on";

    // Nothing to confirm in a level.
    EXPECT_FALSE(Dadez::pressDesktopKey(Dadez::DesktopKey::Confirm));
    const int retriesBefore = game->getRetryCount();
    EXPECT_TRUE(Dadez::pressDesktopKey(Dadez::DesktopKey::Restart));
    EXPECT_EQ(game->getRetryCount(), retriesBefore + 1) << "R starts the level again";
}

// The game losing focus (the shell's "will resign active", sent when its window loses focus or is
// minimised) opens a playing level's pause menu, so the player comes back to it; a second loss of
// focus leaves the menu open.
TEST_F(DesktopKeys, LosingFocusPausesALevelAndThePauseMenuShowsOnReturn)
{
    Dadez::Screen_Game* game = startFirstLevelAsNewPlayer();
    ASSERT_NE(game, nullptr);
    auto playable = [game]
    {
        const Orvel::Widget* pause = game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Pause);
        return pause != nullptr && pause->isEnabled() && pause->isVisible() && game->getWorld()->mTouchesAllowed;
    };
    ASSERT_TRUE(runUntil(playable)) << "the level's intro ends";
    Dadez::sendPlatformMessage(Dadez::MID_NotifyAppWillResignActive);
    ASSERT_TRUE(settledOn(Dadez::SCREEN_MENU_OVERLAY)) << "losing focus shows the pause menu";
    Dadez::sendPlatformMessage(Dadez::MID_NotifyAppWillResignActive);
    runUntil([] { return false; }, 60);
    EXPECT_EQ(topScreen(), Dadez::SCREEN_MENU_OVERLAY) << "the pause menu stays for the player's return";
}

} // namespace
