// The Linux root driven through the host's frame protocol: with no start-up loading screen built yet
// and no player database to start a level from, it shows the loading overlay's layout over the
// cleared frame.
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include "ContentMount.h"
#include "DadezGame_Linux.h"
#include "FlowTestSupport.h"
#include "Graphics/GraphicsTestSupport.h"
#include "OrvelGameApp.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Screen_LoadingOverlay.h"

namespace
{

constexpr int kWidth = 32;
constexpr int kHeight = 48;

const char* const kOverlayLayout = R"(<Widgets>
  <Widget type="WT_LABEL" id="1" pos="0.5 0.5 0 0" size="1 1 0 0" bgBlendColorRGBA="200 20 40 255"/>
  <Widget type="WT_LABEL" id="100" pos="0.5 0.6 0 0" size="0 0 2 2" bgBlendColorRGBA="0 0 0 0"/>
</Widgets>)";

} // namespace

TEST(LinuxRootFrame, StartsOnTheLoadingOverlayWhileNoLoadingScreenIsBuilt)
{
    FlowTest::TempDataHome dataHome;
    // A content folder without a seed database: no level can be started.
    Dadez::DadezGame_Linux::setContentFolder(dataHome.path() + "/no-content");
    TestSupport::GLTestContext gl(kWidth, kHeight);
    ASSERT_TRUE(gl.isValid()) << gl.error();
    Orvel::ScreenManager::reset();
    Orvel::GraphicsGL::resetState();
    GraphicsTest::writeContentText(Dadez::Screen_LoadingOverlay::kLayoutPath, kOverlayLayout);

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
    picture.saveForInspection("linux_root_loading_overlay");
    EXPECT_NE(Orvel::ScreenManager::mLoadingOverlay, nullptr);
    EXPECT_EQ(Orvel::ScreenManager::peekTop(), nullptr);
    EXPECT_EQ(picture.pixel(4, 4), (Dadez::Rgba8{200, 20, 40, 255}));
    app.stop();
    Dadez::DadezGame_Linux::setContentFolder(Dadez::contentFolderBesideExecutable());
    Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(320.0f, 480.0f);
}
