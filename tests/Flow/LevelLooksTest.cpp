// What a player sees of the first level, drawn headless through the real game on a desktop device
// description: from the main menu's play button into first_steps, its first playable frame, then
// the level's solution strokes dug through the dirt with the spout's water in its chamber. The
// background picture is drawn at the level's scale and the water through its offscreen target with
// its particle texture. The frames are saved to <build>/test-frames/level_*.png.
#include "LinuxRootSession.h"
#include "Screens/Play/Screen_Game.h"
#include "World/World.h"
#include "Utilities/PlatformManager.h"
#include "support/FrameCapture.h"

namespace
{

class LevelLooks : public FlowTest::LinuxRootSession
{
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
    Dadez::Screen_Game* game = playableFirstLevel();
    ASSERT_NE(game, nullptr) << "the play button starts the first level";
    redraw();
    TestSupport::FrameCapture::read().saveForInspection("level_first_frame");

    ASSERT_TRUE(drawSolution(*game, "first_steps"));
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
