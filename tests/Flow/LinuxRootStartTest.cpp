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
#include "support/GameStartLoads.h"
#include "IO/DatabaseManager.h"
#include "OrvelGameApp.h"
#include "ScreenManagement/ScreenManager.h"
#include "Math/ScreenCoord.h"
#include "Data/DadezConstants.h"
#include "support/GLTestContext.h"
#include "Flow/MessageID.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/SoundManager.h"

TEST(LinuxRootStart, TheLoadingScreenOpensTheMainMenu)
{
    const std::string content = std::string(DADEZ_BUILD_DIR) + "/Content";
    ASSERT_TRUE(Dadez::mountContentTree(content));
    Dadez::DadezGame_Linux::setContentFolder(content);
    FlowTest::TempDataHome dataHome;
    std::filesystem::create_directories(dataHome.dataFolder());
    std::filesystem::copy_file(content + "/Dadez/Data/danto.db", dataHome.dataFolder() + "/danto.db");

    // A French desktop: the game's texts come from the French column.
    setenv("LANGUAGE", "fr_FR:en", 1);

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
    EXPECT_EQ(Orvel::TextManager::mCurrentLanguage, Orvel::FRENCH_NTSC);
    EXPECT_EQ(Orvel::TextManager::getString("MM_PLAY"), "Jouer");
    // Choosing another language reloads the table with that language's column.
    Orvel::TextManager::mCurrentLanguage = Orvel::GERMAN;
    app.game()->messageRx(Orvel::Message(Orvel::kMessageCategoryGame, Dadez::MID_NotifyLanguageChanged));
    EXPECT_EQ(Orvel::TextManager::getString("MM_PLAY"), "Spielen");
    app.stop();
    unsetenv("LANGUAGE");
    Orvel::TextManager::mCurrentLanguage = Orvel::ENGLISH_NTSC;
    Orvel::TextManager::mDictionary.clear();
    Orvel::TextManager::mSubtitles.clear();
    // The start loaded the game's fonts, achievements and fluid textures; other tests expect none.
    TestSupport::forgetWhatTheGameStartLoaded();
    Orvel::SoundManager::teardown();
    Dadez::DadezGame_Linux::setContentFolder(Dadez::contentFolderBesideExecutable());
    Orvel::DatabaseManager::closeDatabase(DadezConstants::PLAYER_DATABASE_KEY);
    Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(320.0f, 480.0f);
}

TEST(LinuxRootStart, DesktopLocalesGiveTheGamesLanguageCodes)
{
    struct Case
    {
        const char* language;
        const char* lang;
        const char* code;
    };
    const Case cases[] = {
        {"", "fr_FR.UTF-8", "fr"},
        {"de:en", "fr_FR.UTF-8", "de"},
        {"", "es_ES.UTF-8", "es-sp"},
        {"", "es_MX.UTF-8", "es"},
        {"", "zh_TW.UTF-8", "zh-hant"},
        {"", "zh_CN", "zh-hans"},
        {"", "C.UTF-8", ""},
        {"", "POSIX", ""},
        {"", "", ""},
        {"pt_BR", "C", "pt"},
    };
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    for (const Case& c : cases)
    {
        setenv("LANGUAGE", c.language, 1);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(Dadez::DadezGame_Linux::desktopLanguageCode(), c.code) << c.language << " / " << c.lang;
    }
    unsetenv("LANGUAGE");
    unsetenv("LANG");
}
