// The Linux root starts on the start-up loading screen, which opens the player database from the
// user's data folder and, while the screen factory builds no main menu, goes on into the first level
// of the first pack: the story play screen loads the level on the loading thread behind the loading
// overlay.
#include <gtest/gtest.h>

#include <chrono>

#include <filesystem>

#include <GLES/gl.h>

#include "ContentMount.h"
#include "DadezGame_Linux.h"
#include "Data/GameSettings.h"
#include "FlowTestSupport.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/FontManager.h"
#include "IO/DatabaseManager.h"
#include "OrvelGameApp.h"
#include "ScreenManagement/ScreenManager.h"
#include "Math/ScreenCoord.h"
#include "Screens/Screen_Game.h"
#include "World/World.h"
#include "Data/DadezConstants.h"
#include "support/GLTestContext.h"

TEST(LinuxRootFirstLevel, StartsTheFirstLevelOfTheFirstPackOnTheLoadingThread)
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

    bool loadingOnly = false;
    Dadez::Screen_Game* play = nullptr;
    for (int frame = 0; frame < 600 && !(play && play->finishedLoading()); ++frame)
    {
        app.update(1.0f / 60.0f);
        loadingOnly = loadingOnly || app.lastFrameWasLoadingOnly();
        app.draw();
        play = dynamic_cast<Dadez::Screen_Game*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_GAME_STORY));
    }
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(play->finishedLoading());
    EXPECT_TRUE(loadingOnly) << "the level loaded behind the loading overlay";
    EXPECT_EQ(play->getLevelPath(), "/Dadez/Levels/first_steps.png") << "the first level of the first pack";
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "LP_TUTORIAL");
    EXPECT_EQ(Dadez::GameSettings::currentLevelIndex, 0);
    ASSERT_NE(play->getWorld(), nullptr);
    EXPECT_EQ(play->getWorld()->getLoadState(), Dadez::World::LS_Loaded);
    // The results screen stacked above the level loads on the loading thread first; then the level
    // runs. The wall-clock limit only ends a run that would otherwise never finish.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (play->getPlayTime() <= 0.4f && std::chrono::steady_clock::now() < limit)
    {
        app.update(1.0f / 60.0f);
        app.draw();
    }
    EXPECT_GT(play->getPlayTime(), 0.4f) << "the level runs";
    EXPECT_NE(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_RESULTS_PORTAL), nullptr)
        << "the results screen waits above the level";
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
