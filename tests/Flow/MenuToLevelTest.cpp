// A returning player's way from the start of the program into the first level, headless and by touch
// alone: the start-up loading screen opens the paged main menu, its play button opens the pack
// chooser, the first pack's card opens its level list over the pack's playable background, and the
// first level's button starts the level in the story play screen, which loads it on the loading
// thread and runs it.
#include <chrono>

#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "LinuxRootSession.h"
#include "Screens/Screen_Game.h"
#include "Screens/Screen_Game_Sandbox.h"
#include "Screens/Screen_LevelSelect_Sandbox.h"
#include "Screens/Screen_MainMenu_v2.h"
#include "Screens/Screen_WorldSelect_v2.h"
#include "World/World.h"
#include "Widgets/WidgetManager.h"

namespace
{

constexpr int kPlayButton = 302;   // the play button of the first story page
constexpr int kFirstPackRowId = 1; // LP_TUTORIAL's row in LevelPackInfo

template <typename Screen>
Screen* screen(unsigned int id)
{
    return dynamic_cast<Screen*>(Orvel::ScreenManager::getScreenWithName(id));
}

class MenuToLevel : public FlowTest::LinuxRootSession
{
};

TEST_F(MenuToLevel, PlayPackCardAndFirstLevelTappedFromTheMainMenu)
{
    start();
    auto menuReady = []
    {
        const auto* menu = screen<Dadez::Screen_MainMenu_v2>(Dadez::SCREEN_MAIN_MENU_V2);
        return menu != nullptr && menu->widgetsLoaded() && menu->state() == Dadez::Screen_MainMenu_v2::MENU_STATE_PAGES
            && !Orvel::ScreenManager::isTransitioning();
    };
    ASSERT_TRUE(runUntil(menuReady)) << "the loading screen opens the main menu and its first-load slide ends";
    auto* menu = screen<Dadez::Screen_MainMenu_v2>(Dadez::SCREEN_MAIN_MENU_V2);
    EXPECT_EQ(menu->currentPage(), 0);

    // A player with a star from the first level: the play button leads to the pack chooser (a
    // player without stars goes straight into a level).
    ASSERT_TRUE(Orvel::DatabaseManager::queryDatabase(DadezConstants::PLAYER_DATABASE_KEY,
                                                      "UPDATE LevelInfo SET Stars = 1 WHERE Name = 'first_steps'"));
    const Orvel::Widget* play = menu->widgets()->getWidget(kPlayButton);
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(play->isVisible());
    tap(*play, menu->camera());

    auto chooserReady = []
    {
        const auto* chooser = screen<Dadez::Screen_WorldSelect_v2>(Dadez::SCREEN_WORLD_SELECT_V2);
        return chooser != nullptr && chooser->widgetsLoaded() && !Orvel::ScreenManager::isTransitioning()
            && chooser->camera() != nullptr;
    };
    ASSERT_TRUE(runUntil(chooserReady)) << "the play button opens the pack chooser";
    EXPECT_EQ(screen<Dadez::Screen_MainMenu_v2>(Dadez::SCREEN_MAIN_MENU_V2), nullptr);
    runUntil([] { return false; }, 30); // the chooser's camera settles on its first page
    auto* chooser = screen<Dadez::Screen_WorldSelect_v2>(Dadez::SCREEN_WORLD_SELECT_V2);
    ASSERT_NE(chooser, nullptr);
    const Orvel::Widget* card
        = chooser->mWidgetMgr->getWidget(kFirstPackRowId + Dadez::Screen_WorldSelect_v2::kCardOffset);
    ASSERT_NE(card, nullptr) << "the first pack's card";
    tap(*card, chooser->camera());
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "LP_TUTORIAL");

    auto listReady = []
    {
        const auto* list = screen<Dadez::Screen_LevelSelect_Sandbox>(Dadez::SCREEN_LEVEL_SELECT_SANDBOX);
        return list != nullptr && !list->buttonInfo().empty() && !Orvel::ScreenManager::isTransitioning();
    };
    ASSERT_TRUE(runUntil(listReady)) << "the card opens the level list";
    EXPECT_EQ(screen<Dadez::Screen_WorldSelect_v2>(Dadez::SCREEN_WORLD_SELECT_V2), nullptr);
    EXPECT_NE(screen<Dadez::Screen_Game_Sandbox>(Dadez::SCREEN_GAME_STORY), nullptr)
        << "the pack's playable background";
    runUntil([] { return false; }, 10);
    auto* list = screen<Dadez::Screen_LevelSelect_Sandbox>(Dadez::SCREEN_LEVEL_SELECT_SANDBOX);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->buttonInfo().at(0).unlocked);
    const Orvel::Widget* firstLevel = list->mWidgetMgr->getWidget(Dadez::Screen_LevelSelect_Sandbox::W_FirstLevel);
    ASSERT_NE(firstLevel, nullptr);
    tap(*firstLevel, nullptr);
    EXPECT_EQ(list->chosenLevel(), "/Dadez/Levels/first_steps");

    auto levelLoaded = []
    {
        const auto* game = screen<Dadez::Screen_Game>(Dadez::SCREEN_GAME_STORY);
        return game != nullptr && dynamic_cast<const Dadez::Screen_Game_Sandbox*>(game) == nullptr
            && game->finishedLoading();
    };
    ASSERT_TRUE(runUntil(levelLoaded)) << "the first level loads in the story play screen";
    auto* game = screen<Dadez::Screen_Game>(Dadez::SCREEN_GAME_STORY);
    EXPECT_EQ(screen<Dadez::Screen_LevelSelect_Sandbox>(Dadez::SCREEN_LEVEL_SELECT_SANDBOX), nullptr);
    EXPECT_EQ(game->getLevelPath(), "/Dadez/Levels/first_steps.png");
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "LP_TUTORIAL");
    EXPECT_EQ(Dadez::GameSettings::currentLevelIndex, 0);
    EXPECT_EQ(Dadez::GameSettings::currentLevelName, "first_steps");
    ASSERT_NE(game->getWorld(), nullptr);
    EXPECT_EQ(game->getWorld()->getLoadState(), Dadez::World::LS_Loaded);

    // The level runs. The wall-clock limit only ends a run that would otherwise never finish.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (game->getPlayTime() <= 0.4f && std::chrono::steady_clock::now() < limit)
        frame();
    EXPECT_GT(game->getPlayTime(), 0.4f) << "the level runs";
}

} // namespace
