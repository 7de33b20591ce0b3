// A returning player's way from the start of the program into the first level and through it,
// headless and by touch alone: the start-up loading screen opens the paged main menu, its play button
// opens the pack chooser, the first pack's card opens its level list over the pack's playable
// background, and the first level's button starts the level in the story play screen, which loads it
// on the loading thread. The player then draws the level's solution strokes (the .solution file
// beside the level), the results screen shows the win, its level-list button leads back to the list,
// which shows the level won and the next one open, and the next level's button starts that level.
// Along the way every character finds the scene it is shown in (loading overlay, results portal).
#include <fstream>
#include <regex>
#include <sstream>

#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "LinuxRootSession.h"
#include "Screens/Play/LevelSolution.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Play/Screen_Game_Sandbox.h"
#include "Screens/Packs/Screen_LevelSelect_Sandbox.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Screens/Results/Screen_ResultsPortal.h"
#include "Screens/Packs/Screen_WorldSelect_v2.h"
#include "World/World.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"

namespace
{

constexpr int kFirstPackRowId = 1; // LP_LEMONS's row in LevelPackInfo
constexpr int kLevelsButton = 201; // the results screen's way back to the level list
constexpr int kTotalScoreLabel = 153;

template <typename Screen>
Screen* screen(unsigned int id)
{
    return dynamic_cast<Screen*>(Orvel::ScreenManager::getScreenWithName(id));
}

// The story play screen once it has loaded the level of this file (not the pack's background).
Dadez::Screen_Game* loadedLevel(const std::string& levelFile)
{
    auto* game = screen<Dadez::Screen_Game>(Dadez::SCREEN_GAME_STORY);
    if (game == nullptr || dynamic_cast<const Dadez::Screen_Game_Sandbox*>(game) != nullptr || !game->finishedLoading()
        || game->getLevelPath() != levelFile)
        return nullptr;
    return game;
}

// The level list once its buttons are built and no transition runs.
Dadez::Screen_LevelSelect_Sandbox* readyLevelList()
{
    auto* list = screen<Dadez::Screen_LevelSelect_Sandbox>(Dadez::SCREEN_LEVEL_SELECT_SANDBOX);
    return list != nullptr && !list->buttonInfo().empty() && !Orvel::ScreenManager::isTransitioning() ? list : nullptr;
}

// The program's log while it lives; released however the test ends.
class CapturedLog
{
public:
    CapturedLog() { testing::internal::CaptureStderr(); }
    ~CapturedLog() { take(); }
    const std::string& take()
    {
        if (!mTaken)
            mText = testing::internal::GetCapturedStderr();
        mTaken = true;
        return mText;
    }

private:
    bool mTaken = false;
    std::string mText;
};

// The lines of a character shown in a scene its animation list does not have.
std::string unknownSceneLines(const std::string& log)
{
    static const std::regex unknownScene("unknown scene");
    std::string found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, unknownScene))
            found += line + "\n";
    return found;
}

class MenuToLevel : public FlowTest::LinuxRootSession
{
protected:
    static std::string row(const std::string& column, const std::string& level)
    {
        Orvel::DatabaseIterator it(DadezConstants::PLAYER_DATABASE_KEY,
                                   "SELECT " + column + " FROM LevelInfo WHERE Name = '" + level + "'");
        return it.next() ? it.getStringAtIndex(0) : std::string("<no row>");
    }
};

TEST_F(MenuToLevel, FromTheMainMenuThroughTheFirstLevelWonBackToTheLevelListAndOnToTheNext)
{
    CapturedLog log;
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
    const Orvel::Widget* play = menu->widgets()->getWidget(kMenuPlayButton);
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
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "LP_LEMONS");

    ASSERT_TRUE(runUntil([] { return readyLevelList() != nullptr; })) << "the card opens the level list";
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

    ASSERT_TRUE(runUntil([] { return loadedLevel("/Dadez/Levels/first_steps.png") != nullptr; }))
        << "the first level loads in the story play screen";
    auto* game = screen<Dadez::Screen_Game>(Dadez::SCREEN_GAME_STORY);
    EXPECT_EQ(screen<Dadez::Screen_LevelSelect_Sandbox>(Dadez::SCREEN_LEVEL_SELECT_SANDBOX), nullptr);
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "LP_LEMONS");
    EXPECT_EQ(Dadez::GameSettings::currentLevelIndex, 0);
    EXPECT_EQ(Dadez::GameSettings::currentLevelName, "first_steps");
    ASSERT_NE(game->getWorld(), nullptr);
    EXPECT_EQ(game->getWorld()->getLoadState(), Dadez::World::LS_Loaded);
    EXPECT_EQ(row("TimesFinished", "first_steps"), "0");

    // The level becomes playable once its intro ends: the pause button wakes and the world takes
    // touches again.
    auto playable = [game]
    {
        const Orvel::Widget* pause = game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Pause);
        return pause != nullptr && pause->isEnabled() && game->getWorld()->mTouchesAllowed;
    };
    ASSERT_TRUE(runUntil(playable)) << "the level's intro ends";

    // The player draws the level's solution.
    ASSERT_TRUE(drawSolution(*game, "first_steps"));
    EXPECT_GT(game->getPlayTime(), 0.4f) << "the level runs";

    // The results screen shows the win: the portal grows, the score is revealed, the buttons wake.
    auto resultsReady = []
    {
        const auto* results = screen<Dadez::Screen_ResultsPortal>(Dadez::SCREEN_RESULTS_PORTAL);
        if (results == nullptr || !results->isScoreShown() || !results->mWidgetMgr->mActive)
            return false;
        const Orvel::Widget* total = results->mWidgetMgr->getWidget(kTotalScoreLabel);
        return total != nullptr && total->isVisible();
    };
    ASSERT_TRUE(runUntil(resultsReady, 60 * 60))
        << "the level is won and the results screen shows it" << (game->isGameOver() ? "" : " (the level is not over)");
    auto* results = screen<Dadez::Screen_ResultsPortal>(Dadez::SCREEN_RESULTS_PORTAL);
    const int stars = static_cast<int>(results->getStars());
    EXPECT_GE(stars, 1);

    // The win is in the player database as the results screen shows it.
    EXPECT_EQ(row("TimesFinished", "first_steps"), "1");
    EXPECT_EQ(row("Stars", "first_steps"), std::to_string(stars));
    const auto* total = dynamic_cast<const Orvel::Widget_Label*>(results->mWidgetMgr->getWidget(kTotalScoreLabel));
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(row("BestScore", "first_steps"), total->getText()) << "the total the results screen shows";
    EXPECT_GT(std::stoi(row("BestScore", "first_steps")), 0);
    const float playTime = std::stof(row("PlayTime", "first_steps"));
    EXPECT_GT(playTime, 1.0f);
    EXPECT_LE(playTime, game->getPlayTime() + 0.5f);
    EXPECT_EQ(row("Unlocked", "deep_dig"), "1") << "the win opens the next level";

    // Back to the level list: the first level shows its stars, the second is open.
    const Orvel::Widget* levels = results->mWidgetMgr->getWidget(kLevelsButton);
    ASSERT_NE(levels, nullptr);
    ASSERT_TRUE(levels->isVisible() && levels->isEnabled());
    tap(*levels, nullptr);
    ASSERT_TRUE(runUntil([] { return readyLevelList() != nullptr; })) << "the results screen leads to the list";
    runUntil([] { return false; }, 10);
    list = readyLevelList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(screen<Dadez::Screen_ResultsPortal>(Dadez::SCREEN_RESULTS_PORTAL), nullptr);
    ASSERT_GE(list->buttonInfo().size(), 2u);
    EXPECT_TRUE(list->buttonInfo().at(0).unlocked);
    EXPECT_TRUE(list->buttonInfo().at(1).unlocked) << "the next level is open";
    const auto* wonButton = dynamic_cast<const Orvel::Widget_PushButton*>(
        list->mWidgetMgr->getWidget(Dadez::Screen_LevelSelect_Sandbox::W_FirstLevel));
    ASSERT_NE(wonButton, nullptr);
    ASSERT_TRUE(wonButton->mTexture);
    // Three stars with the best score there is show the perfect tile.
    const std::string tile = wonButton->mTexture->getFileName();
    const bool showsStars = tile.find("levelTile_even_" + std::to_string(stars)) != std::string::npos
        || (stars == 3 && tile.find("levelTile_even_perfect") != std::string::npos);
    EXPECT_TRUE(showsStars) << "the first level's tile shows its " << stars << " stars: " << tile;

    // The second level's button starts it.
    const Orvel::Widget* secondLevel = list->mWidgetMgr->getWidget(Dadez::Screen_LevelSelect_Sandbox::W_FirstLevel + 1);
    ASSERT_NE(secondLevel, nullptr);
    tap(*secondLevel, nullptr);
    EXPECT_EQ(list->chosenLevel(), "/Dadez/Levels/deep_dig");
    ASSERT_TRUE(runUntil([] { return loadedLevel("/Dadez/Levels/deep_dig.png") != nullptr; }))
        << "the second level loads";
    EXPECT_EQ(Dadez::GameSettings::currentLevelIndex, 1);
    EXPECT_EQ(Dadez::GameSettings::currentLevelName, "deep_dig");
    EXPECT_EQ(row("Stars", "first_steps"), std::to_string(stars)) << "the win stays";
    EXPECT_EQ(unknownSceneLines(log.take()), "");
}

} // namespace
