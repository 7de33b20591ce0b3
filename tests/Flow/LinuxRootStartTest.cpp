// The Linux root starts on the start-up loading screen, which opens the player database from the
// user's data folder, runs its load steps one a frame and then opens the paged main menu.
#include <gtest/gtest.h>

#include <filesystem>

#include <GLES/gl.h>

#include "ContentMount.h"
#include "DadezGame_Linux.h"
#include "FlowTestSupport.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/FontManager.h"
#include "IO/DatabaseManager.h"
#include "OrvelGameApp.h"
#include "ScreenManagement/ScreenManager.h"
#include "Math/ScreenCoord.h"
#include "Data/DadezConstants.h"
#include "support/GLTestContext.h"

TEST(LinuxRootStart, TheLoadingScreenOpensTheMainMenu)
{
    const std::string content = std::string(DADEZ_BUILD_DIR) + "/Content";
    ASSERT_TRUE(Dadez::mountContentTree(content));
    Dadez::DadezGame_Linux::setContentFolder(content);
    FlowTest::TempDataHome dataHome;
    std::filesystem::create_directories(dataHome.dataFolder());
    std::filesystem::copy_file(content + "/Dadez/Data/danto.db", dataHome.dataFolder() + "/danto.db");

    TestSupport::GLTestContext gl(320, 480);
    ASSERT_TRUE(gl.isValid()) << gl.error();
    std::unique_ptr<Dadez::GLContext> loading = gl.createSharedContext();
    ASSERT_NE(loading, nullptr);
    Orvel::ScreenManager::reset();
    Orvel::GraphicsGL::resetState();

    Dadez::OrvelGameApp app([] { return std::make_unique<Dadez::DadezGame_Linux>(); });
    Dadez::HostEnvironment environment;
    environment.viewWidth = 320;
    environment.viewHeight = 480;
    environment.pixelWidth = 320;
    environment.pixelHeight = 480;
    environment.headless = true;
    environment.loadingContext = loading.get();
    glViewport(0, 0, 320, 480);
    app.start(environment);

    bool sawLoadingScreen = false;
    for (int frame = 0; frame < 600 && !Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2); ++frame)
    {
        app.update(1.0f / 60.0f);
        sawLoadingScreen
            = sawLoadingScreen || Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_LOADING) != nullptr;
        app.draw();
    }
    EXPECT_TRUE(sawLoadingScreen) << "the game starts on the loading screen";
    ASSERT_NE(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2), nullptr)
        << "then opens the main menu";
    for (int frame = 0; frame < 30; ++frame)
    {
        app.update(1.0f / 60.0f);
        app.draw();
    }
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_LOADING), nullptr) << "the loading screen is gone";
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_GAME_STORY), nullptr) << "no level is started";
    EXPECT_TRUE(std::filesystem::exists(dataHome.dataFolder() + "/danto.db"));
    app.stop();
    // The start loaded the game's fonts and the fluid textures; other tests expect none.
    Orvel::FontManager::getInstancePtr()->removeAllFonts();
    for (DadezConstants::FluidDescription& fluid : DadezConstants::FluidDescriptions)
    {
        fluid.particleTexture = Orvel::SharedPtr<Orvel::Texture>();
        fluid.particleTexture2 = Orvel::SharedPtr<Orvel::Texture>();
        fluid.particleTexture3 = Orvel::SharedPtr<Orvel::Texture>();
    }
    Dadez::DadezGame_Linux::setContentFolder(Dadez::contentFolderBesideExecutable());
    Orvel::DatabaseManager::closeDatabase(DadezConstants::PLAYER_DATABASE_KEY);
    Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(320.0f, 480.0f);
}
