// The Linux root driven through the host's frame protocol: it starts on the start-up loading screen,
// whose layout is drawn over the cleared frame from the first frames on.
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <algorithm>

#include "ContentMount.h"
#include "DadezGame_Linux.h"
#include "FlowTestSupport.h"
#include "Graphics/GraphicsTestSupport.h"
#include "OrvelGameApp.h"
#include "TouchEvent.h"
#include "ScreenManagement/ScreenManager.h"
#include "Flow/ScreenTypes.h"
#include "Screens/Menus/Screen_Loading.h"

namespace
{

constexpr int kWidth = 32;
constexpr int kHeight = 48;

// The sky of the built loading layout.
const Dadez::Rgba8 kLoadingSky{91, 192, 235, 255};

} // namespace

TEST(LinuxRootFrame, StartsOnTheStartupLoadingScreen)
{
    FlowTest::TempDataHome dataHome;
    // A content folder without a seed database: the loading screen's database step finds none.
    Dadez::DadezGame_Linux::setContentFolder(dataHome.path() + "/no-content");
    TestSupport::GLTestContext gl(kWidth, kHeight);
    ASSERT_TRUE(gl.isValid()) << gl.error();
    Orvel::ScreenManager::reset();
    Orvel::GraphicsGL::resetState();
    ASSERT_TRUE(GraphicsTest::mountBuiltContent());

    Dadez::OrvelGameApp app([] { return std::make_unique<Dadez::DadezGame_Linux>(); });
    Dadez::HostEnvironment environment;
    environment.viewWidth = kWidth;
    environment.viewHeight = kHeight;
    environment.pixelWidth = kWidth;
    environment.pixelHeight = kHeight;
    environment.headless = true;
    glViewport(0, 0, kWidth, kHeight);
    app.start(environment);
    for (int frame = 0; frame < 3; ++frame)
    {
        app.update(1.0f / 60.0f);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        app.draw();
    }
    const TestSupport::FrameCapture picture = TestSupport::FrameCapture::read();
    picture.saveForInspection("linux_root_loading_screen");
    ASSERT_NE(Orvel::ScreenManager::peekTop(), nullptr);
    EXPECT_EQ(Orvel::ScreenManager::peekTop()->mScreenName, Dadez::SCREEN_LOADING);
    EXPECT_EQ(picture.pixel(4, 4), kLoadingSky);
    app.stop();
    Dadez::DadezGame_Linux::setContentFolder(Dadez::contentFolderBesideExecutable());
    Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(320.0f, 480.0f);
}

// The pause menu standing still is drawn one display refresh in four, so that the process sleeps
// between its frames; a finger on the screen brings the full rate back at once.
TEST(LinuxRootFrame, AnIdlePauseMenuIsDrawnAQuarterAsOften)
{
    FlowTest::TempDataHome dataHome;
    Dadez::DadezGame_Linux::setContentFolder(dataHome.path() + "/no-content");
    TestSupport::GLTestContext gl(kWidth, kHeight);
    ASSERT_TRUE(gl.isValid()) << gl.error();
    Orvel::ScreenManager::reset();
    Orvel::GraphicsGL::resetState();
    ASSERT_TRUE(GraphicsTest::mountBuiltContent());

    Dadez::OrvelGameApp app([] { return std::make_unique<Dadez::DadezGame_Linux>(); });
    Dadez::HostEnvironment environment;
    environment.viewWidth = kWidth;
    environment.viewHeight = kHeight;
    environment.pixelWidth = kWidth;
    environment.pixelHeight = kHeight;
    environment.headless = true;
    app.start(environment);
    app.update(1.0f / 60.0f);
    const int playing = app.frameInterval();
    Orvel::ScreenManager::pushScreen(Dadez::SCREEN_MENU_OVERLAY);
    Orvel::ScreenManager::commitScreenChanges();
    for (int frame = 0; frame < 3; ++frame)
        app.update(1.0f / 60.0f);
    ASSERT_EQ(Orvel::ScreenManager::peekTop()->mScreenName, Dadez::SCREEN_MENU_OVERLAY);
    EXPECT_EQ(app.frameInterval(), std::max(playing, 4)) << "the idle pause menu";
    Dadez::TouchEvent down;
    down.id = 1;
    down.action = Dadez::TouchAction::Down;
    down.x = 0.5f;
    down.y = 0.5f;
    app.touch(down);
    EXPECT_EQ(app.frameInterval(), playing) << "a finger on the pause menu";
    app.stop();
    Dadez::DadezGame_Linux::setContentFolder(Dadez::contentFolderBesideExecutable());
    Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(320.0f, 480.0f);
}
