// The first level on a landscape view (640 x 360 points, as `--size 640x360` gives), drawn headless
// through the real game: the level lies across the window, in its middle with its whole height shown,
// not in the window's left part, and beside it the level's own backdrop picture, not bands of one
// colour. The frame is saved to <build>/test-frames/level_landscape.png.
#include "LinuxRootSession.h"
#include "Screens/Play/Screen_Game.h"
#include "World/World.h"
#include "support/FrameCapture.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

class LandscapeLevel : public FlowTest::LinuxRootSession
{
protected:
    LandscapeLevel()
    {
        mViewWidth = 640;
        mViewHeight = 360;
    }

    // The first level once its intro has ended, the camera has settled where the level is laid out
    // and the title card has left; null when it never gets there.
    Dadez::Screen_Game* settledFirstLevel()
    {
        Dadez::Screen_Game* game = playableFirstLevel();
        if (game == nullptr)
            return nullptr;
        runUntil([] { return false; }, 240);
        return game;
    }
};

// The share of the frame's rows in which the pixel of column x is the level's grey rock.
double rockShareOfColumn(const TestSupport::FrameCapture& frame, int x)
{
    int rock = 0;
    for (int y = 0; y < frame.height(); ++y)
    {
        const Dadez::Rgba8 c = frame.pixel(x, y);
        const bool grey = std::abs(int(c.r) - int(c.g)) < 16 && std::abs(int(c.g) - int(c.b)) < 20 && c.r > 90
            && c.r < 210;
        rock += grey ? 1 : 0;
    }
    return double(rock) / double(frame.height());
}

TEST_F(LandscapeLevel, TheLevelLiesAcrossTheWindowWithItsWholeHeight)
{
    Dadez::Screen_Game* game = settledFirstLevel();
    ASSERT_NE(game, nullptr) << "the play button starts the first level and its intro ends";
    redraw();
    const TestSupport::FrameCapture frame = TestSupport::FrameCapture::read();
    frame.saveForInspection("level_landscape");
    ASSERT_EQ(frame.width(), mViewWidth);

    // Where the level's edges are drawn: in the middle of the window, its height the window's.
    const Orvel::AABB& bounds = game->getWorld()->mLevelBounds;
    const Orvel::Vector2 topLeft = game->worldToScreen(Orvel::Vector2(bounds.mMin.x, bounds.mMax.y));
    const Orvel::Vector2 bottomRight = game->worldToScreen(Orvel::Vector2(bounds.mMax.x, bounds.mMin.y));
    const float width = static_cast<float>(mViewWidth);
    EXPECT_LT(topLeft.x, width / 2.0f - 0.1f * width) << "the level starts left of the middle";
    EXPECT_GT(bottomRight.x, width / 2.0f + 0.1f * width) << "the level reaches into the right half";
    EXPECT_NEAR(topLeft.x, width - bottomRight.x, 2.0f) << "the level stands in the middle";
    EXPECT_NEAR(topLeft.y, 0.0f, 2.0f) << "the level's top at the window's top";
    EXPECT_NEAR(bottomRight.y, static_cast<float>(mViewHeight), 2.0f) << "the level's floor at the window's foot";

    // The frame shows it there: the level's rock walls run down its two sides, from the window's
    // top to its foot, and beside them lies the level's backdrop.
    const int right = static_cast<int>(bottomRight.x);
    const int left = static_cast<int>(topLeft.x);
    EXPECT_GT(rockShareOfColumn(frame, right - 4), 0.8) << "the level's right wall at x " << right - 4;
    EXPECT_GT(rockShareOfColumn(frame, left + 4), 0.8) << "the level's left wall at x " << left + 4;
    EXPECT_LT(rockShareOfColumn(frame, right + 8), 0.5) << "beside the level, its backdrop";
}

// Beside the level lies the level's own backdrop picture, drawn on across the view: down a column
// of each side band the picture's sea shows, and no band of one flat colour runs down it (the
// picture's edge column stretched sideways made a dark band of its outline some eighty rows high).
TEST_F(LandscapeLevel, BesideTheLevelLiesItsOwnBackdrop)
{
    Dadez::Screen_Game* game = settledFirstLevel();
    ASSERT_NE(game, nullptr) << "the play button starts the first level and its intro ends";
    redraw();
    const TestSupport::FrameCapture frame = TestSupport::FrameCapture::read();
    const Orvel::AABB& bounds = game->getWorld()->mLevelBounds;
    const int left = static_cast<int>(game->worldToScreen(Orvel::Vector2(bounds.mMin.x, bounds.mMax.y)).x);
    const int right = static_cast<int>(game->worldToScreen(Orvel::Vector2(bounds.mMax.x, bounds.mMin.y)).x);
    ASSERT_GT(left, 40) << "the level leaves a band at its left";
    ASSERT_LT(right, mViewWidth - 40) << "and at its right";

    // The picture's sea: a clear mid blue.
    auto sea = [](Dadez::Rgba8 c) { return c.b > 200 && c.g > 160 && c.g < 215 && c.r < 120; };
    // Its outline colour, a dark navy.
    auto dark = [](Dadez::Rgba8 c) { return int(c.r) + int(c.g) + int(c.b) < 200; };
    for (const int x : {left / 2, (right + mViewWidth) / 2})
    {
        SCOPED_TRACE("column " + std::to_string(x));
        int seaRows = 0;
        int darkRun = 0;
        int longestDarkRun = 0;
        for (int y = 0; y < frame.height(); ++y)
        {
            const Dadez::Rgba8 c = frame.pixel(x, y);
            seaRows += sea(c) ? 1 : 0;
            darkRun = dark(c) ? darkRun + 1 : 0;
            longestDarkRun = std::max(longestDarkRun, darkRun);
        }
        EXPECT_GT(seaRows, 10) << "the backdrop's sea shows beside the level";
        EXPECT_LT(longestDarkRun, 12) << "a dark band of " << longestDarkRun << " rows beside the level";
    }
}

} // namespace
