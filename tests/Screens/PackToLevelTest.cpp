// A player's way into a level, headless, with every screen built by the game's factory: the pack
// chooser shows the seed packs, a card opens the pack's playable background with the level list
// over it, and a tap on the first level starts it in the story play screen.
#include "Screens/PackScreensTestSupport.h"

#include "Screens/Play/Screen_Game.h"
#include "Screens/Play/Screen_Game_Sandbox.h"
#include "Screens/Packs/Screen_LevelSelect_Sandbox.h"
#include "Screens/Packs/Screen_WorldSelect_v2.h"

using namespace PackTest;

namespace
{

class PackToLevel : public PackScreensFixture
{
};

TEST_F(PackToLevel, FromThePackChooserThroughTheLevelListIntoALevel)
{
    Dadez::ScreenSettings::goChapterSelect_v2(Orvel::PropertyList());
    settle();
    auto* chooser = screen<Dadez::Screen_WorldSelect_v2>(Dadez::SCREEN_WORLD_SELECT_V2);
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(chooser->widgetsLoaded());
    ASSERT_EQ(chooser->pageCount(), 9) << "the first pack, the world pack and the seven prop packs";
    const int seedPack = 1;

    Orvel::Widget::WidgetActionRet pressed;
    chooser->handleEvent(seedPack + Dadez::Screen_WorldSelect_v2::kCardOffset, pressed, nullptr);
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "LP_LEMONS");
    settle();
    EXPECT_EQ(screen<Dadez::Screen_WorldSelect_v2>(Dadez::SCREEN_WORLD_SELECT_V2), nullptr);
    ASSERT_NE(dynamic_cast<Dadez::Screen_Game_Sandbox*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_GAME_STORY)),
              nullptr)
        << "the pack's playable background";
    frames(3);
    auto* list = screen<Dadez::Screen_LevelSelect_Sandbox>(Dadez::SCREEN_LEVEL_SELECT_SANDBOX);
    ASSERT_NE(list, nullptr) << "the level list over the background";
    ASSERT_FALSE(list->buttonInfo().empty());
    EXPECT_TRUE(list->buttonInfo().at(0).unlocked);

    list->handleEvent(Dadez::Screen_LevelSelect_Sandbox::W_FirstLevel, pressed, nullptr);
    EXPECT_EQ(list->chosenLevel(), "/Dadez/Levels/first_steps") << "the first level of the first pack";
    settle();
    frames(5);
    auto* game = screen<Dadez::Screen_Game>(Dadez::SCREEN_GAME_STORY);
    ASSERT_NE(game, nullptr) << "the level plays";
    for (int frame = 0; frame < 20 && !game->finishedLoading(); ++frame)
        frames(1);
    EXPECT_TRUE(game->finishedLoading());
    EXPECT_EQ(screen<Dadez::Screen_LevelSelect_Sandbox>(Dadez::SCREEN_LEVEL_SELECT_SANDBOX), nullptr);
    EXPECT_EQ(Dadez::GameSettings::currentLevelName, "first_steps");
}

// The world pack (ID 2) stands beside the first pack in the chooser and is played the same way.
TEST_F(PackToLevel, TheWorldPacksCardLeadsToItsOpenFirstLevel)
{
    Dadez::ScreenSettings::goChapterSelect_v2(Orvel::PropertyList());
    settle();
    auto* chooser = screen<Dadez::Screen_WorldSelect_v2>(Dadez::SCREEN_WORLD_SELECT_V2);
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(chooser->widgetsLoaded());
    const int worldPack = 2;
    ASSERT_NE(chooser->mWidgetMgr->getWidget(worldPack + Dadez::Screen_WorldSelect_v2::kCardOffset), nullptr)
        << "the world pack has its card";

    // The first tap brings the card to the middle of the screen, the second opens the pack.
    Orvel::Widget::WidgetActionRet pressed;
    chooser->handleEvent(worldPack + Dadez::Screen_WorldSelect_v2::kCardOffset, pressed, nullptr);
    EXPECT_NE(Dadez::GameSettings::currentLevelPackName, "LP_WORLD");
    frames(60);
    chooser->handleEvent(worldPack + Dadez::Screen_WorldSelect_v2::kCardOffset, pressed, nullptr);
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "LP_WORLD");
    settle();
    frames(3);
    auto* list = screen<Dadez::Screen_LevelSelect_Sandbox>(Dadez::SCREEN_LEVEL_SELECT_SANDBOX);
    ASSERT_NE(list, nullptr) << "the level list over the background";
    ASSERT_EQ(list->buttonInfo().size(), 9u) << "seven environments, the shell's level and the two portals' level";
    EXPECT_TRUE(list->buttonInfo().at(0).unlocked);
    EXPECT_FALSE(list->buttonInfo().at(1).unlocked);

    list->handleEvent(Dadez::Screen_LevelSelect_Sandbox::W_FirstLevel, pressed, nullptr);
    EXPECT_EQ(list->chosenLevel(), "/Dadez/Levels/snow_steps");
    settle();
    frames(5);
    auto* game = screen<Dadez::Screen_Game>(Dadez::SCREEN_GAME_STORY);
    ASSERT_NE(game, nullptr) << "the level plays";
    for (int frame = 0; frame < 20 && !game->finishedLoading(); ++frame)
        frames(1);
    EXPECT_TRUE(game->finishedLoading());
    EXPECT_EQ(Dadez::GameSettings::currentLevelName, "snow_steps");
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "LP_WORLD");
}

// The prop packs stand after the world pack in the chooser, one card each: an ordinary one opens
// its level list from its open first level, while the two packs whose content comes by download
// ask for the connection first as long as that content is not installed.
TEST_F(PackToLevel, ThePropPacksCardsOpenTheirLevelListsOrAskForTheirDownload)
{
    struct PropCard
    {
        int id;
        const char* pack;
        const char* firstLevel; // empty: the card asks for the download
    };
    const PropCard cards[] = {{30, "LP_FLAMES", "/Dadez/Levels/ember_pocket"},
                              {32, "LP_GOAT", ""},
                              {33, "LP_VENICE", ""},
                              {35, "LP_XL", "/Dadez/Levels/orbit_steam"}};
    for (const PropCard& card : cards)
    {
        SCOPED_TRACE(card.pack);
        Orvel::ScreenManager::popAllScreens();
        settle();
        Dadez::GameSettings::currentLevelPackName.clear();
        Dadez::ScreenSettings::goChapterSelect_v2(Orvel::PropertyList());
        settle();
        auto* chooser = screen<Dadez::Screen_WorldSelect_v2>(Dadez::SCREEN_WORLD_SELECT_V2);
        ASSERT_NE(chooser, nullptr);
        ASSERT_TRUE(chooser->widgetsLoaded());
        for (int id = 30; id <= 36; ++id)
            EXPECT_NE(chooser->mWidgetMgr->getWidget(id + Dadez::Screen_WorldSelect_v2::kCardOffset), nullptr) << id;

        // Each tap brings the card a step nearer the middle of the screen; a tap on the middle one
        // opens its pack.
        Orvel::Widget::WidgetActionRet pressed;
        for (int taps = 0; taps < 12 && Dadez::GameSettings::currentLevelPackName != card.pack
                           && !chooser->awaitingConnection();
             ++taps)
        {
            chooser->handleEvent(card.id + Dadez::Screen_WorldSelect_v2::kCardOffset, pressed, nullptr);
            frames(60);
        }
        if (std::string(card.firstLevel).empty())
        {
            EXPECT_TRUE(chooser->awaitingConnection()) << "the download is asked for first";
            EXPECT_NE(Dadez::GameSettings::currentLevelPackName, card.pack);
            continue;
        }
        EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, card.pack);
        settle();
        frames(3);
        settle();
        frames(3);
        auto* list = screen<Dadez::Screen_LevelSelect_Sandbox>(Dadez::SCREEN_LEVEL_SELECT_SANDBOX);
        ASSERT_NE(list, nullptr) << "the level list over the background";
        ASSERT_EQ(list->buttonInfo().size(), 2u);
        EXPECT_TRUE(list->buttonInfo().at(0).unlocked);
        EXPECT_FALSE(list->buttonInfo().at(1).unlocked);
        list->handleEvent(Dadez::Screen_LevelSelect_Sandbox::W_FirstLevel, pressed, nullptr);
        EXPECT_EQ(list->chosenLevel(), card.firstLevel);
    }
}

} // namespace
