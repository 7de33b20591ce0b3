// What a player sees of the first level, drawn headless through the real game on a desktop device
// description: from the main menu's play button into first_steps, its first playable frame, then
// the level's solution strokes dug through the dirt with the spout's water in its chamber. The
// background picture is drawn at the level's scale and the water through its offscreen target with
// its particle texture. The frames are saved to <build>/test-frames/level_*.png.
#include <fstream>
#include <sstream>

#include "Flow/ScreenTypes.h"
#include "LinuxRootSession.h"
#include "Screens/LevelSolution.h"
#include "Screens/Screen_Game.h"
#include "Screens/Screen_Game_Sandbox.h"
#include "Screens/Screen_MainMenu_v2.h"
#include "World/World.h"
#include "Widgets/WidgetManager.h"
#include "Utilities/PlatformManager.h"
#include "support/FrameCapture.h"

namespace
{

constexpr int kPlayButton = 302;

std::string readText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

Dadez::Screen_Game* storyLevel()
{
    auto* game = dynamic_cast<Dadez::Screen_Game*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_GAME_STORY));
    if (game == nullptr || dynamic_cast<const Dadez::Screen_Game_Sandbox*>(game) != nullptr || !game->finishedLoading())
        return nullptr;
    return game;
}

class LevelLooks : public FlowTest::LinuxRootSession
{
protected:
    Dadez::Screen_Game* playFirstLevel()
    {
        start();
        auto menuReady = []
        {
            const auto* menu = dynamic_cast<Dadez::Screen_MainMenu_v2*>(
                Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2));
            return menu != nullptr && menu->widgetsLoaded()
                && menu->state() == Dadez::Screen_MainMenu_v2::MENU_STATE_PAGES
                && !Orvel::ScreenManager::isTransitioning();
        };
        if (!runUntil(menuReady))
            return nullptr;
        auto* menu = dynamic_cast<Dadez::Screen_MainMenu_v2*>(
            Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2));
        const Orvel::Widget* play = menu->widgets()->getWidget(kPlayButton);
        if (play == nullptr)
            return nullptr;
        // A player without stars goes from the play button straight into the first level.
        tap(*play, menu->camera());
        auto playable = []
        {
            Dadez::Screen_Game* game = storyLevel();
            if (game == nullptr || game->getWorld() == nullptr)
                return false;
            const Orvel::Widget* pause = game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Pause);
            return pause != nullptr && pause->isEnabled() && game->getWorld()->mTouchesAllowed
                && !Orvel::ScreenManager::isTransitioning();
        };
        if (!runUntil(playable))
            return nullptr;
        return storyLevel();
    }
};

// Share of the pixels of a box of the frame that pass a test.
template <typename Test>
double shareOf(const TestSupport::FrameCapture& frame, int x0, int y0, int x1, int y1, Test test)
{
    int passing = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            passing += test(frame.pixel(x, y)) ? 1 : 0;
    return double(passing) / double((x1 - x0) * (y1 - y0));
}

bool cloudWhite(Dadez::Rgba8 c)
{
    return c.r > 235 && c.g > 235 && c.b > 235;
}

bool waterCyan(Dadez::Rgba8 c)
{
    return c.r < 120 && c.g > 170 && c.b > 160;
}

// first_steps on the 320 x 480 view: the spout's chamber at the top middle, a cloud of the level's
// beach picture at the left. Once the solution's strokes are dug the chamber holds the poured water.
TEST_F(LevelLooks, TheFirstLevelShowsItsBackgroundPictureAndItsWater)
{
    Dadez::Screen_Game* game = playFirstLevel();
    ASSERT_NE(game, nullptr) << "the play button starts the first level";
    redraw();
    TestSupport::FrameCapture::read().saveForInspection("level_first_frame");

    Dadez::LevelSolution solution;
    std::string error;
    ASSERT_TRUE(solution.parse(readText(mContent + "/Dadez/Levels/first_steps.solution"), error)) << error;
    Dadez::LevelSolutionPlayer player(solution);
    while (player.beforeFrame(*game) && !game->isGameOver())
        frame();
    const TestSupport::FrameCapture dug = TestSupport::FrameCapture::read();
    dug.saveForInspection("level_dug");

    // The background is the level's picture at the level's scale (a cloud where the sky is), not
    // the picture shrunk to its edge colours.
    EXPECT_GT(shareOf(dug, 0, 90, 100, 160, cloudWhite), 0.2) << "the picture's cloud at the left";
    // The water reads as water: its colour fills much of the chamber.
    EXPECT_GT(shareOf(dug, 100, 40, 220, 180, waterCyan), 0.1) << "the water in the spout's chamber";
}

// The desktop describes itself as a device of the highest class, so the fluids draw through their
// offscreen targets and fans show all their wind; the texture limit follows the pixels per point.
TEST_F(LevelLooks, TheDesktopIsADeviceOfTheHighestClass)
{
    start();
    const Orvel::PlatformManager& device = *Orvel::PlatformManager::getInstancePtr();
    EXPECT_EQ(device.mMemoryClass, Orvel::PlatformManager::MC_1024);
    EXPECT_EQ(device.mPerformanceLevel, Orvel::PlatformManager::PL_32);
    EXPECT_EQ(device.mMaxTextureSize, Orvel::PlatformManager::TS_2048);
    EXPECT_EQ(device.mPlatformFlags,
              device.mMaxTextureSize | device.mDeviceType | device.mPerformanceLevel | device.mMemoryClass);
}

} // namespace
