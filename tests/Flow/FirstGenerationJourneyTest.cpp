// A new player on the first-generation main menu, started headless as the desktop program starts:
// the menu comes up over the running game, shows its buttons, the play button leads by touch to the
// hub with its rows, and the main storyline's entry there plays the first level of the first pack.
#include "Flow/ScreenTypes.h"
#include "LinuxRootSession.h"
#include "Screens/FirstGeneration/Screen_Hub.h"
#include "Screens/FirstGeneration/Screen_MainMenu.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Screens/Play/Screen_Game.h"
#include "World/World.h"
#include "Widgets/WidgetManager.h"
#include "support/FrameCapture.h"

namespace
{

// Drives the game headless from its start, through the first-generation main menu and the hub,
// into a playable level, as one test whose stages build on each other. Each stage polls a
// predicate over the screen manager with runUntil, and only when it holds does the test look up a
// widget of the ready screen and tap it. The effects of a tap are read back from the static
// GameSettings fields and from the next screen that opens.
Orvel::GameScreen* screenNamed(unsigned int id)
{
    return Orvel::ScreenManager::getScreenWithName(id);
}

class FirstGenerationJourney : public FlowTest::LinuxRootSession
{
protected:
    void TearDown() override
    {
        // The menu's load state and isSkulker are static and outlive the fixture, so a later test
        // in the same process would otherwise begin with what this one left behind.
        Dadez::Screen_MainMenu::resetLoadState();
        Dadez::GameSettings::isSkulker = false;
        FlowTest::LinuxRootSession::TearDown();
    }
};

TEST_F(FirstGenerationJourney, FromTheFirstGenerationMainMenuThroughTheHubIntoTheFirstLevel)
{
    start();
    auto menuReady = []
    {
        // dynamic_cast gives null both for a missing screen and for one of another type, so the
        // predicate just stays false until the menu exists.
        const auto* menu = dynamic_cast<Dadez::Screen_MainMenu_v2*>(screenNamed(Dadez::SCREEN_MAIN_MENU_V2));
        return menu != nullptr && menu->widgetsLoaded() && !Orvel::ScreenManager::isTransitioning();
    };
    ASSERT_TRUE(runUntil(menuReady)) << "the game starts";
    // The normal start leads to the v2 menu, so the stack is emptied and the first-generation menu
    // is pushed in its place before the commit.
    Orvel::ScreenManager::popAllScreens();
    Orvel::ScreenManager::pushScreen(Dadez::SCREEN_MAIN_MENU);
    Orvel::ScreenManager::commitScreenChanges();
    auto oldMenuReady = []
    {
        // A loaded menu is not enough: it must also be on top with no transition running before
        // the test taps it.
        const auto* menu = dynamic_cast<Dadez::Screen_MainMenu*>(screenNamed(Dadez::SCREEN_MAIN_MENU));
        return menu != nullptr && menu->isLoaded() && Orvel::ScreenManager::peekTop() == menu
            && !Orvel::ScreenManager::isTransitioning();
    };
    ASSERT_TRUE(runUntil(oldMenuReady)) << "the first-generation main menu opens";
    // The predicate never holds, so the limit of 10 alone ends this run and the result is ignored.
    runUntil([] { return false; }, 10);
    TestSupport::FrameCapture::read().saveForInspection("first_generation_menu");
    auto* menu = dynamic_cast<Dadez::Screen_MainMenu*>(screenNamed(Dadez::SCREEN_MAIN_MENU));
    const Orvel::Widget* play = menu->mWidgetMgr->getWidget(Dadez::Screen_MainMenu::W_Play);
    ASSERT_NE(play, nullptr);
    {
        // The play button is drawn: hiding it changes most of its box.
        Orvel::Widget* shown = menu->mWidgetMgr->getWidget(Dadez::Screen_MainMenu::W_Play);
        // The test changes nothing but the button's visibility between the two captures, so pixels
        // that differ inside the box are put down to the button.
        redraw();
        const TestSupport::FrameCapture with = TestSupport::FrameCapture::read();
        shown->setVisible(false);
        redraw();
        const TestSupport::FrameCapture without = TestSupport::FrameCapture::read();
        // The button is shown again because the tap below uses the same widget.
        shown->setVisible(true);
        const Orvel::AABB box = play->getAABB();
        int changed = 0;
        int all = 0;
        // The corners are cut to whole pixels and the far edges are left out. The inner loop's
        // header counts every pixel in all, while changed counts those that differ.
        for (int y = static_cast<int>(box.mMin.y); y < static_cast<int>(box.mMax.y); ++y)
            for (int x = static_cast<int>(box.mMin.x); x < static_cast<int>(box.mMax.x); ++x, ++all)
                if (!(with.pixel(x, y) == without.pixel(x, y)))
                    ++changed;
        // A box of 100 by 50 has 5000 pixels, so more than 1000 must differ. An empty box fails
        // too, as 0 is not greater than 0.
        EXPECT_GT(changed, all / 5) << "the play button shows";
    }
    tap(*play, nullptr);
    EXPECT_TRUE(Dadez::GameSettings::isSkulker);

    auto hubReady = []
    {
        // The rows are part of the condition because the test searches buttonInfo for an entry
        // next.
        const auto* hub = dynamic_cast<Dadez::Screen_Hub*>(screenNamed(Dadez::SCREEN_HUB));
        return hub != nullptr && !hub->buttonInfo().empty() && !Orvel::ScreenManager::isTransitioning();
    };
    ASSERT_TRUE(runUntil(hubReady)) << "play opens the hub with its rows";
    runUntil([] { return false; }, 10);

    // A new player (no star yet) starts the main storyline's entry: its start button plays the
    // first level of the first pack straight away.
    auto* hub = dynamic_cast<Dadez::Screen_Hub*>(screenNamed(Dadez::SCREEN_HUB));
    ASSERT_NE(hub, nullptr);
    // -1 stands for not found; the loop stops at the first entry whose storyline is 1000.
    int mainEntry = -1;
    for (const auto& [id, info] : hub->buttonInfo())
        if (info.storyline == 1000)
        {
            mainEntry = id;
            break;
        }
    ASSERT_NE(mainEntry, -1) << "the hub has an entry of the main storyline";
    // Widget ids are the base id plus the entry's id, so entry 2 has its button at WNH_TEXT_BUTTON
    // + 2.
    const Orvel::Widget* start = hub->mWidgetMgr->getWidget(Dadez::Screen_Hub::WNH_TEXT_BUTTON + mainEntry);
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(start->isVisible() && start->isEnabled());
    tap(*start, nullptr);
    EXPECT_EQ(Dadez::GameSettings::currentStoryline, 1000);
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "LP_LEMONS");

    auto firstLevelLoaded = []
    {
        // The screen can exist before its level is in, so the predicate also waits for the end of
        // loading and compares the path.
        const auto* game = dynamic_cast<Dadez::Screen_Game*>(screenNamed(Dadez::SCREEN_GAME_STORY));
        return game != nullptr && game->finishedLoading() && game->getLevelPath() == "/Dadez/Levels/first_steps.png";
    };
    ASSERT_TRUE(runUntil(firstLevelLoaded)) << "the first level of LP_LEMONS loads in the play screen";
    auto* game = dynamic_cast<Dadez::Screen_Game*>(screenNamed(Dadez::SCREEN_GAME_STORY));
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "LP_LEMONS");
    EXPECT_EQ(Dadez::GameSettings::currentLevelIndex, 0);
    EXPECT_EQ(Dadez::GameSettings::currentLevelName, "first_steps");
    ASSERT_NE(game->getWorld(), nullptr);
    EXPECT_EQ(game->getWorld()->getLoadState(), Dadez::World::LS_Loaded);
    // The lambda copies the screen pointer, so that same screen has to stay alive while runUntil
    // polls it.
    auto playable = [game]
    {
        const Orvel::Widget* pause = game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Pause);
        return pause != nullptr && pause->isEnabled() && game->getWorld()->mTouchesAllowed;
    };
    EXPECT_TRUE(runUntil(playable)) << "the level becomes playable once its intro ends";
}

} // namespace
