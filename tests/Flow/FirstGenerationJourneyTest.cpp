// A player on the first-generation main menu, started headless as the desktop program starts: the
// menu comes up over the running game, shows its buttons, and the play button leads by touch to the
// hub with its rows.
#include "Flow/ScreenTypes.h"
#include "LinuxRootSession.h"
#include "Screens/FirstGeneration/Screen_Hub.h"
#include "Screens/FirstGeneration/Screen_MainMenu.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Widgets/WidgetManager.h"
#include "support/FrameCapture.h"

namespace
{

Orvel::GameScreen* screenNamed(unsigned int id)
{
    return Orvel::ScreenManager::getScreenWithName(id);
}

class FirstGenerationJourney : public FlowTest::LinuxRootSession
{
protected:
    void TearDown() override
    {
        Dadez::Screen_MainMenu::resetLoadState();
        Dadez::GameSettings::isSkulker = false;
        FlowTest::LinuxRootSession::TearDown();
    }
};

TEST_F(FirstGenerationJourney, FromTheFirstGenerationMainMenuToTheHub)
{
    start();
    auto menuReady = []
    {
        const auto* menu = dynamic_cast<Dadez::Screen_MainMenu_v2*>(screenNamed(Dadez::SCREEN_MAIN_MENU_V2));
        return menu != nullptr && menu->widgetsLoaded() && !Orvel::ScreenManager::isTransitioning();
    };
    ASSERT_TRUE(runUntil(menuReady)) << "the game starts";
    Orvel::ScreenManager::popAllScreens();
    Orvel::ScreenManager::pushScreen(Dadez::SCREEN_MAIN_MENU);
    Orvel::ScreenManager::commitScreenChanges();
    auto oldMenuReady = []
    {
        const auto* menu = dynamic_cast<Dadez::Screen_MainMenu*>(screenNamed(Dadez::SCREEN_MAIN_MENU));
        return menu != nullptr && menu->isLoaded() && Orvel::ScreenManager::peekTop() == menu
            && !Orvel::ScreenManager::isTransitioning();
    };
    ASSERT_TRUE(runUntil(oldMenuReady)) << "the first-generation main menu opens";
    runUntil([] { return false; }, 10);
    TestSupport::FrameCapture::read().saveForInspection("first_generation_menu");
    auto* menu = dynamic_cast<Dadez::Screen_MainMenu*>(screenNamed(Dadez::SCREEN_MAIN_MENU));
    const Orvel::Widget* play = menu->mWidgetMgr->getWidget(Dadez::Screen_MainMenu::W_Play);
    ASSERT_NE(play, nullptr);
    {
        // The play button is drawn: hiding it changes most of its box.
        Orvel::Widget* shown = menu->mWidgetMgr->getWidget(Dadez::Screen_MainMenu::W_Play);
        redraw();
        const TestSupport::FrameCapture with = TestSupport::FrameCapture::read();
        shown->setVisible(false);
        redraw();
        const TestSupport::FrameCapture without = TestSupport::FrameCapture::read();
        shown->setVisible(true);
        const Orvel::AABB box = play->getAABB();
        int changed = 0;
        int all = 0;
        for (int y = static_cast<int>(box.mMin.y); y < static_cast<int>(box.mMax.y); ++y)
            for (int x = static_cast<int>(box.mMin.x); x < static_cast<int>(box.mMax.x); ++x, ++all)
                if (!(with.pixel(x, y) == without.pixel(x, y)))
                    ++changed;
        EXPECT_GT(changed, all / 5) << "the play button shows";
    }
    tap(*play, nullptr);
    EXPECT_TRUE(Dadez::GameSettings::isSkulker);

    auto hubReady = []
    {
        const auto* hub = dynamic_cast<Dadez::Screen_Hub*>(screenNamed(Dadez::SCREEN_HUB));
        return hub != nullptr && !hub->buttonInfo().empty() && !Orvel::ScreenManager::isTransitioning();
    };
    EXPECT_TRUE(runUntil(hubReady)) << "play opens the hub with its rows";
}

} // namespace
