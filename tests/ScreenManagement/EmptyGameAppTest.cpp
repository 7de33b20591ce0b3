// The empty game plugged into the host's frame protocol: it shows a screen, follows a finger, and a
// tap changes behind a fade to a screen loaded on the loading thread, whose own tap goes back.
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <chrono>
#include <thread>

#include "EmptyGame.h"
#include "Flow/FlowTestSupport.h"
#include "Graphics/GraphicsGL.h"
#include "OrvelGameApp.h"
#include "ScreenManagement/GameScreen.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "support/FrameCapture.h"
#include "support/GLTestContext.h"

using Dadez::Rgba8;
using Orvel::ScreenManager;

namespace
{

constexpr int kWidth = 32;
constexpr int kHeight = 48;
const Rgba8 kBackground{30, 60, 90, 255};
const Rgba8 kMarker{240, 240, 240, 255};
const Rgba8 kMarkerTouched{250, 200, 40, 255};

class EmptyGameAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mGL.isValid()) << mGL.error();
        ScreenManager::reset();
        Orvel::GraphicsGL::resetState();
        mLoadingContext = mGL.createSharedContext();
        ASSERT_NE(mLoadingContext, nullptr);
        Dadez::HostEnvironment environment;
        environment.viewWidth = kWidth;
        environment.viewHeight = kHeight;
        environment.pixelWidth = kWidth;
        environment.pixelHeight = kHeight;
        environment.headless = true;
        environment.loadingContext = mLoadingContext.get();
        glViewport(0, 0, kWidth, kHeight);
        mApp.start(environment);
    }

    void TearDown() override
    {
        mApp.stop();
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(320.0f, 480.0f);
    }

    // One host frame: update, clear, draw; returns what was drawn.
    TestSupport::FrameCapture frame()
    {
        mApp.update(1.0f / 60.0f);
        mOverlayFrames += ScreenManager::mLoadingOverlay != nullptr ? 1 : 0;
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        mApp.draw();
        // A load in progress gets a moment, as a display's frame interval would give it.
        if (mApp.lastFrameWasLoadingOnly())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return TestSupport::FrameCapture::read();
    }

    // Runs frames until no transition runs and no load is in progress; returns the last frame.
    TestSupport::FrameCapture settle()
    {
        TestSupport::FrameCapture last = frame();
        // Transition frames are bounded; frames that only wait for the loading thread are not (a load
        // takes as long as the machine needs: under the sanitizers on a busy machine, seconds), but
        // a load that never ends still stops the loop.
        int transitionFrames = 0;
        for (int waits = 0; transitionFrames < 2000 && waits < 1'000'000
             && (ScreenManager::isTransitioning() || Orvel::OrvelGame::isLoadingThreadBusy()
                 || ScreenManager::mLoadingOverlay != nullptr);)
        {
            last = frame();
            if (mApp.lastFrameWasLoadingOnly())
                ++waits;
            else
                ++transitionFrames;
        }
        return frame();
    }

    void touch(Dadez::TouchAction action, float x, float y)
    {
        Dadez::TouchEvent event;
        event.action = action;
        event.id = 1;
        event.x = x;
        event.y = y;
        mApp.touch(event);
    }

    // The Linux root makes its user data folder below $XDG_DATA_HOME: a temporary one, never the
    // player's own.
    FlowTest::TempDataHome mDataHome;
    TestSupport::GLTestContext mGL{kWidth, kHeight};
    std::unique_ptr<Dadez::GLContext> mLoadingContext;
    Dadez::OrvelGameApp mApp{[] { return std::make_unique<Dadez::EmptyGame>(); }};
    // Frames that ended with the loading overlay up: a screen was loading on the loading thread.
    int mOverlayFrames = 0;
};

TEST_F(EmptyGameAppTest, ShowsAScreenFollowsTheFingerAndChangesScreensOnATap)
{
    TestSupport::FrameCapture home = frame();
    EXPECT_EQ(home.pixel(0, 0), kBackground) << home.saveForInspection("empty_game_home");
    EXPECT_EQ(home.pixel(kWidth / 2, kHeight / 2), kMarker);

    touch(Dadez::TouchAction::Down, 0.25f, 0.75f);
    TestSupport::FrameCapture touched = frame();
    EXPECT_EQ(touched.pixel(8, 36), kMarkerTouched) << touched.saveForInspection("empty_game_touched");
    EXPECT_EQ(touched.pixel(kWidth / 2, kHeight / 2), kBackground);

    touch(Dadez::TouchAction::Up, 0.25f, 0.75f);
    TestSupport::FrameCapture picture = settle();
    ASSERT_NE(ScreenManager::peekTop(), nullptr);
    EXPECT_EQ(ScreenManager::peekTop()->mScreenName, Dadez::EmptyGame::SCREEN_PICTURE);
    EXPECT_GT(mOverlayFrames, 0); // the picture screen was loaded on the loading thread
    // The checkerboard made on the loading thread: its two colours alternate every four pixels.
    const Rgba8 light{230, 120, 60, 255};
    const Rgba8 dark{120, 40, 30, 255};
    EXPECT_EQ(picture.countPixels(light), kWidth * kHeight / 2) << picture.saveForInspection("empty_game_picture");
    EXPECT_EQ(picture.countPixels(dark), kWidth * kHeight / 2);
    EXPECT_NE(picture.pixel(0, 0), picture.pixel(4, 0));

    touch(Dadez::TouchAction::Down, 0.5f, 0.5f);
    touch(Dadez::TouchAction::Up, 0.5f, 0.5f);
    TestSupport::FrameCapture back = settle();
    EXPECT_EQ(ScreenManager::peekTop()->mScreenName, Dadez::EmptyGame::SCREEN_HOME);
    EXPECT_EQ(back.pixel(0, 0), kBackground) << back.saveForInspection("empty_game_back");
}

} // namespace
