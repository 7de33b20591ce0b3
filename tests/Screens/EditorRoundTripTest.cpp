// A first-pack level from the editor to the player: first_steps is opened in the level editor, an
// object is moved clear of the water's way with a finger, the Save button writes the level into the
// developer overlay, a test play is won with the level's recorded strokes, and after leaving the
// editor the level is reached through the pack chooser and the level list like any player reaches
// it, holds the moved object and is won again.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "EditorSupport.h"
#include "Screens/PackScreensTestSupport.h"
#include "Screens/Play/LevelSolution.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Play/Screen_Game_Sandbox.h"
#include "Screens/Packs/Screen_LevelSelect_Sandbox.h"
#include "Screens/Packs/Screen_WorldSelect_v2.h"
#include "World/GameState.h"

namespace EditorTest
{

namespace
{

const char* const kLevel = "/Dadez/Levels/first_steps.png";

Dadez::Screen_Game* playScreen()
{
    return dynamic_cast<Dadez::Screen_Game*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_GAME_STORY));
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The absolute location the saved level file gives the named object; false when it has none.
bool savedPosition(const std::string& level, const std::string& name, Orvel::Vector2& position)
{
    const size_t object = level.find("name=\"" + name + "\"");
    if (object == std::string::npos)
        return false;
    const std::string key = "AbsoluteLocation value=\"";
    const size_t location = level.find(key, object);
    if (location == std::string::npos)
        return false;
    return std::sscanf(level.c_str() + location + key.size(), "%f %f", &position.x, &position.y) == 2;
}

Dadez::WorldObject* worldObject(Dadez::World& world, const std::string& name)
{
    for (const auto& holder : world.mObjects)
        if (holder->mName == name)
            return holder.get();
    return nullptr;
}

// Plays the level's recorded strokes on the play screen until the game is over, a minute at most.
void winWithSolution(Dadez::Screen_Game& game)
{
    Dadez::LevelSolution solution;
    std::string error;
    ASSERT_TRUE(solution.parse(readFile(std::string(DADEZ_BUILD_DIR) + "/Content/Dadez/Levels/first_steps.solution"),
                               error))
        << error;
    Dadez::LevelSolutionPlayer player(solution);
    int frames = 0;
    for (; frames < 60 * 60 && !game.isGameOver(); ++frames)
    {
        player.beforeFrame(game);
        Orvel::ScreenManager::update(1.0f / 60.0f);
    }
    ASSERT_TRUE(game.isGameOver()) << "not over after " << frames << " frames";
    EXPECT_TRUE(game.getWorld()->mGameState->isGameWon());
}

} // namespace

class EditorRoundTrip : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        mPlayFlowBefore = Dadez::GameSettings::playFlow;
        mDeviceTypeBefore = Orvel::PlatformManager::getInstancePtr()->mDeviceType;
    }
    void TearDown() override
    {
        EditorFixture::TearDown();
        Dadez::PackScreens::resetClock();
        Dadez::GameSettings::playFlow = mPlayFlowBefore;
        Orvel::PlatformManager::getInstancePtr()->mDeviceType = mDeviceTypeBefore;
    }

    // A frame, for a key or tap to start its screen change, then frames until no transition runs
    // and no screen change waits.
    static void settle()
    {
        frame(0.05f);
        for (int i = 0; i < 400 && (Orvel::ScreenManager::isTransitioning() || !Orvel::ScreenManager::mPrepList.empty());
             ++i)
            frame(0.05f);
        frame(0.05f);
    }

    PackTest::RecordingFlow mFlow;
    Dadez::PlayFlow* mPlayFlowBefore = nullptr;
    int32_t mDeviceTypeBefore = 0;
};

TEST_F(EditorRoundTrip, AMovedObjectIsSavedPlayedAndReachedThroughThePackScreens)
{
    // The edit: the converter, off to the left of the bowl, moved further left and up with a finger.
    Dadez::Screen_Editor* screen = openEditor(kLevel);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->isReady());
    ASSERT_NE(object("converter"), nullptr);
    const Orvel::Vector2 before = position("converter");
    const Orvel::Vector2 tapAt = onScreen(before);
    ASSERT_TRUE(tapAt.x > 0.0f && tapAt.x < 1.0f && tapAt.y > 0.0f && tapAt.y < 1.0f) << "the converter shows";
    selectOnly({"converter"});
    ASSERT_EQ(screen->selection().size(), 1u);
    dragWorld(before, before + Orvel::Vector2(-5.0f, 3.0f));
    const Orvel::Vector2 moved = position("converter");
    ASSERT_GT((moved - before).length(), 3.0f) << "the drag moved the converter";

    click(Dadez::Screen_Editor::W_Save);
    const std::string savedPath = Dadez::EditorFiles::overlayPathFor("/Dadez/Levels/first_steps.xml");
    Orvel::Vector2 saved;
    ASSERT_TRUE(savedPosition(readFile(savedPath), "converter", saved)) << savedPath;
    EXPECT_NEAR(saved.x, moved.x, 1e-3);
    EXPECT_NEAR(saved.y, moved.y, 1e-3);

    // Test play from the editor, won with the recorded strokes; back returns to the editor.
    screen->selectObject(nullptr, true);
    click(Dadez::Screen_Editor::W_TestPlay);
    for (int i = 0; i < 10 && (playScreen() == nullptr || !playScreen()->finishedLoading()); ++i)
        frame();
    Dadez::Screen_Game* game = playScreen();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->finishedLoading());
    ASSERT_EQ(game->getWorld()->getLoadState(), Dadez::World::LS_Loaded) << game->getWorld()->getLoadError();
    winWithSolution(*game);
    Orvel::ScreenManager::mBackKeyPressed = true;
    for (int i = 0; i < 5 && playScreen() != nullptr; ++i)
        frame();
    ASSERT_EQ(playScreen(), nullptr);
    ASSERT_EQ(Orvel::ScreenManager::peekTop(), screen);

    // Leaving the editor: back to its level browser, back again to the main menu.
    Orvel::ScreenManager::mBackKeyPressed = true;
    settle();
    ASSERT_EQ(editor(), nullptr);
    ASSERT_NE(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_EDITOR_LEVEL_SELECT), nullptr);
    Orvel::ScreenManager::mBackKeyPressed = true;
    settle();
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_EDITOR_LEVEL_SELECT), nullptr);

    // The player's way in: the pack chooser's first card, then first_steps on the level list.
    Dadez::GameSettings::playFlow = &mFlow;
    Dadez::GameSettings::currentLevelPackViewIndex = 0;
    Orvel::PlatformManager::getInstancePtr()->mDeviceType = Orvel::PlatformManager::DT_PHONE;
    Dadez::ScreenSettings::goChapterSelect_v2(Orvel::PropertyList());
    settle();
    auto* chooser = dynamic_cast<Dadez::Screen_WorldSelect_v2*>(
        Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_WORLD_SELECT_V2));
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(chooser->widgetsLoaded());
    Orvel::Widget* card = chooser->mWidgetMgr->getWidget(1 + Dadez::Screen_WorldSelect_v2::kCardOffset);
    ASSERT_NE(card, nullptr);
    tap(*card, 1.0f / 60.0f);
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "LP_LEMONS");
    settle();
    frames(3);
    auto* list = dynamic_cast<Dadez::Screen_LevelSelect_Sandbox*>(
        Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_LEVEL_SELECT_SANDBOX));
    ASSERT_NE(list, nullptr) << "the level list over the pack's background";
    Orvel::Widget* first = list->mWidgetMgr->getWidget(Dadez::Screen_LevelSelect_Sandbox::W_FirstLevel);
    ASSERT_NE(first, nullptr);
    tap(*first, 1.0f / 60.0f);
    EXPECT_EQ(list->chosenLevel(), "/Dadez/Levels/first_steps");
    settle();
    frames(5);
    auto level = []()
    {
        Dadez::Screen_Game* shown = playScreen();
        return dynamic_cast<Dadez::Screen_Game_Sandbox*>(shown) == nullptr ? shown : nullptr;
    };
    for (int i = 0; i < 20 && (level() == nullptr || !level()->finishedLoading()); ++i)
        frame();
    EXPECT_EQ(Dadez::GameSettings::currentLevelName, "first_steps");
    game = level();
    ASSERT_NE(game, nullptr) << "the level plays, in place of the pack's background";
    ASSERT_TRUE(game->finishedLoading());
    ASSERT_EQ(game->getWorld()->getLoadState(), Dadez::World::LS_Loaded) << game->getWorld()->getLoadError();
    Dadez::WorldObject* converter = worldObject(*game->getWorld(), "converter");
    ASSERT_NE(converter, nullptr);
    ASSERT_NE(converter->mObject, nullptr);
    EXPECT_NEAR(converter->mObject->getWorldPosition2D().x, moved.x, 1e-3) << "the play screen holds the edit";
    EXPECT_NEAR(converter->mObject->getWorldPosition2D().y, moved.y, 1e-3);
    winWithSolution(*game);
}

} // namespace EditorTest
