// A player on the first-generation main menu, started headless as the desktop program starts: the
// menu comes up over the running game, shows its buttons, and the play button leads by touch alone
// through the pack chooser and the level list into the first level.
#include "Flow/ScreenTypes.h"
#include "LinuxRootSession.h"
#include "Screens/FirstGeneration/Screen_MainMenu.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Packs/Screen_LevelSelect_Sandbox.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Screens/Packs/Screen_WorldSelect_v2.h"
#include "Widgets/WidgetManager.h"
#include "support/FrameCapture.h"

namespace
{

constexpr int kFirstPackRowId = 1;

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

TEST_F(FirstGenerationJourney, FromTheFirstGenerationMainMenuIntoPlay)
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

    auto chooserReady = []
    {
        const auto* chooser = dynamic_cast<Dadez::Screen_WorldSelect_v2*>(screenNamed(Dadez::SCREEN_WORLD_SELECT_V2));
        return chooser != nullptr && chooser->widgetsLoaded() && !Orvel::ScreenManager::isTransitioning()
            && chooser->camera() != nullptr;
    };
    ASSERT_TRUE(runUntil(chooserReady)) << "play opens the pack chooser";
    runUntil([] { return false; }, 30);
    auto* chooser = dynamic_cast<Dadez::Screen_WorldSelect_v2*>(screenNamed(Dadez::SCREEN_WORLD_SELECT_V2));
    const Orvel::Widget* card = chooser->mWidgetMgr->getWidget(kFirstPackRowId + Dadez::Screen_WorldSelect_v2::kCardOffset);
    ASSERT_NE(card, nullptr);
    tap(*card, chooser->camera());
    auto listReady = []
    {
        const auto* list
            = dynamic_cast<Dadez::Screen_LevelSelect_Sandbox*>(screenNamed(Dadez::SCREEN_LEVEL_SELECT_SANDBOX));
        return list != nullptr && !list->buttonInfo().empty() && !Orvel::ScreenManager::isTransitioning();
    };
    ASSERT_TRUE(runUntil(listReady)) << "the card opens the level list";
    runUntil([] { return false; }, 10);
    const Orvel::Widget* first = screenNamed(Dadez::SCREEN_LEVEL_SELECT_SANDBOX)
                                     ->mWidgetMgr->getWidget(Dadez::Screen_LevelSelect_Sandbox::W_FirstLevel);
    ASSERT_NE(first, nullptr);
    tap(*first, nullptr);
    auto playing = []
    {
        auto* game = dynamic_cast<Dadez::Screen_Game*>(screenNamed(Dadez::SCREEN_GAME_STORY));
        return game != nullptr && game->finishedLoading() && game->getLevelPath() == "/Dadez/Levels/first_steps.png"
            && !Orvel::ScreenManager::isTransitioning();
    };
    EXPECT_TRUE(runUntil(playing)) << "the first level plays";
}

} // namespace
