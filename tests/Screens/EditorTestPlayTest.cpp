// Test play from the level editor: an edited first-pack level is played through the game's own play
// screen from the editor's temporary level file, won by its solution strokes, and the back key
// returns to the editor as it was.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "EditorSupport.h"
#include "Screens/Play/LevelSolution.h"
#include "Screens/Play/Screen_Game.h"
#include "World/GameState.h"

namespace EditorTest
{

namespace
{

Dadez::Screen_Game* playScreen()
{
    return dynamic_cast<Dadez::Screen_Game*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_GAME_STORY));
}

std::string readBuilt(const std::string& contentPath)
{
    std::ifstream in(std::string(DADEZ_BUILD_DIR) + "/Content" + contentPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

class EditorTestPlay : public EditorFixture
{
};

TEST_F(EditorTestPlay, AnEditedLevelIsWonInThePlayScreenAndBackReturnsToTheEditor)
{
    Dadez::Screen_Editor* screen = openEditor("/Dadez/Levels/first_steps.png");
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->isReady());
    // The edits: two objects grouped, a new random seed.
    ASSERT_GE(screen->objects().size(), 2u);
    screen->selectObject(screen->objects()[0].object, true);
    screen->selectObject(screen->objects()[1].object, true);
    ASSERT_EQ(screen->selection().size(), 2u);
    click(Dadez::Screen_Editor::W_Group);
    ASSERT_EQ(screen->groups().size(), 1u);
    click(Dadez::Screen_Editor::W_RandomSeed);
    screen->selectObject(nullptr, true);
    const Orvel::Vector2 camera = screen->cameraPosition();

    click(Dadez::Screen_Editor::W_TestPlay);
    for (int i = 0; i < 10 && (playScreen() == nullptr || !playScreen()->finishedLoading()); ++i)
        frame();
    Dadez::Screen_Game* game = playScreen();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->finishedLoading());
    ASSERT_NE(game->getWorld(), nullptr);
    ASSERT_EQ(game->getWorld()->getLoadState(), Dadez::World::LS_Loaded) << game->getWorld()->getLoadError();
    EXPECT_TRUE(std::filesystem::exists(Dadez::EditorFiles::overlayPathFor("/Dadez/Editor/metaTemp.editordata")))
        << "with groups, the metafile is written beside the temporary level file";

    Dadez::LevelSolution solution;
    std::string error;
    ASSERT_TRUE(solution.parse(readBuilt("/Dadez/Levels/first_steps.solution"), error)) << error;
    Dadez::LevelSolutionPlayer player(solution);
    int frames = 0;
    for (; frames < 60 * 60 && !game->isGameOver(); ++frames)
    {
        player.beforeFrame(*game);
        frame();
    }
    ASSERT_TRUE(game->isGameOver()) << "not over after " << frames << " frames";
    EXPECT_TRUE(game->getWorld()->mGameState->isGameWon());

    Orvel::ScreenManager::mBackKeyPressed = true;
    for (int i = 0; i < 5 && playScreen() != nullptr; ++i)
        frame();
    EXPECT_EQ(playScreen(), nullptr);
    EXPECT_EQ(Orvel::ScreenManager::peekTop(), screen);
    EXPECT_TRUE(screen->selection().empty());
    EXPECT_NEAR(screen->cameraPosition().x, camera.x, 1e-6);
    EXPECT_NEAR(screen->cameraPosition().y, camera.y, 1e-6);
    // The editor draws again and takes taps.
    redraw();
    tapWorld(screen->objects().front().object->getWorldPosition2D());
    EXPECT_FALSE(screen->selection().empty());
}

} // namespace EditorTest
