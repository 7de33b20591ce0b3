// The canyon pack, which the shipped content does not hold, from publishing to a won level: the
// publishing tool writes it as a server's static files, nginx serves them on loopback, and the game,
// pointed at that server by its settings, is asked for the pack the way the pack chooser asks
// (the content-pack overlay), downloads it through the banner, installs it (levels mounted, its rows
// added by its update script), shows it in the pack chooser, and the player opens its first level
// from there and wins it by drawing the level's solution through real frames.
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "LinuxRootSession.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Screens/Packs/Screen_LevelSelect_Sandbox.h"
#include "Screens/Packs/Screen_WorldSelect_v2.h"
#include "Screens/Play/LevelSolution.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Play/Screen_Game_Sandbox.h"
#include "Screens/Results/Screen_ResultsPortal.h"
#include "Services/TestServers.h"
#include "World/World.h"
#include "Widgets/WidgetManager.h"

namespace
{
namespace fs = std::filesystem;

constexpr int kCanyonRowId = 20; // LP_CANYON's row in LevelPackInfo, added by the pack's script
const std::string kPackFolder = std::string(DADEZ_BUILD_DIR) + "/ContentPacks/canyon";

template <typename Screen>
Screen* screen(unsigned int id)
{
    return dynamic_cast<Screen*>(Orvel::ScreenManager::getScreenWithName(id));
}

// Runs the publishing tool as a maker would, without a shell; true when it succeeded.
bool publish(const fs::path& site)
{
    const std::string tool = std::string(DADEZ_BUILD_DIR) + "/tools/dadez_publish";
    std::vector<std::string> words = {tool,     "--site",    site.string(), "--app",  "kqz-vararuvod-venice-iap",
                                      "--asset", "canyon", "--version",  "1.0",    "--folder",
                                      kPackFolder};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class SecondPackByDownload : public FlowTest::LinuxRootSession
{
protected:
    static std::string row(const std::string& sql)
    {
        Orvel::DatabaseIterator it(DadezConstants::PLAYER_DATABASE_KEY, sql);
        return it.next() ? it.getStringAtIndex(0) : std::string("<no row>");
    }

    // Starts the game over the data folder pointed at the server and downloads the canyon pack
    // through the content-pack overlay and its banner.
    void startAndDownloadThePack()
    {
        start();
        auto menuReady = []
        {
            const auto* menu = screen<Dadez::Screen_MainMenu_v2>(Dadez::SCREEN_MAIN_MENU_V2);
            return menu != nullptr && menu->widgetsLoaded() && menu->state() == Dadez::Screen_MainMenu_v2::MENU_STATE_PAGES
                && !Orvel::ScreenManager::isTransitioning();
        };
        ASSERT_TRUE(runUntil(menuReady));
        EXPECT_EQ(row("SELECT COUNT(*) FROM LevelPackInfo WHERE PackName = 'LP_CANYON'"), "0");

        // The content-pack overlay asks for the catalogue; the offer brings the banner, whose start asks
        // for the download; the pack arrives, the banner fills and leaves.
        Dadez::ScreenSettings::goIAPProcessing();
        Dadez::NotificationSingleton* notices = Dadez::NotificationSingleton::getInstancePtr();
        ASSERT_TRUE(runUntilWithin([notices] { return notices->noticeOnShowName() == "iap_assets"; }))
            << "the offer shows the content-pack banner";
        const fs::path installed = fs::path(dataFolder()) / "DRAV/iapassets/Content/Dadez/Levels/canyon_drop.png";
        ASSERT_TRUE(runUntilWithin([&] { return fs::exists(installed) && notices->noticeOnShowName() != "iap_assets"; }))
            << "the pack downloads and the banner leaves";
        EXPECT_EQ(row("SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_CANYON'"), "6");
        EXPECT_EQ(row("SELECT Unlocked FROM LevelInfo WHERE Name = 'canyon_drop'"), "1");
    }

    // From the main menu: the pack chooser's canyon card opens the pack's level list, whose first
    // level loads.
    void openTheCanyonPacksFirstLevel()
    {
        // The pack chooser now shows the canyon pack; its card opens its level list.
        ASSERT_TRUE(Orvel::DatabaseManager::queryDatabase(DadezConstants::PLAYER_DATABASE_KEY,
                                                          "UPDATE LevelInfo SET Stars = 1 WHERE Name = 'first_steps'"));
        auto* menu = screen<Dadez::Screen_MainMenu_v2>(Dadez::SCREEN_MAIN_MENU_V2);
        ASSERT_NE(menu, nullptr);
        tap(*menu->widgets()->getWidget(kMenuPlayButton), menu->camera());
        auto chooserReady = []
        {
            const auto* chooser = screen<Dadez::Screen_WorldSelect_v2>(Dadez::SCREEN_WORLD_SELECT_V2);
            return chooser != nullptr && chooser->widgetsLoaded() && !Orvel::ScreenManager::isTransitioning()
                && chooser->camera() != nullptr;
        };
        ASSERT_TRUE(runUntil(chooserReady)) << "the play button opens the pack chooser";
        runUntil([] { return false; }, 30);
        auto* chooser = screen<Dadez::Screen_WorldSelect_v2>(Dadez::SCREEN_WORLD_SELECT_V2);
        EXPECT_EQ(chooser->pageCount(), 10)
            << "the first pack, the world pack, the downloaded one and the seven prop packs";
        const Orvel::Widget* card = chooser->mWidgetMgr->getWidget(kCanyonRowId + Dadez::Screen_WorldSelect_v2::kCardOffset);
        ASSERT_NE(card, nullptr) << "the canyon pack's card";
        // The first tap brings the neighbouring card to the middle, the second opens it.
        for (int taps = 0; taps < 3 && Dadez::GameSettings::currentLevelPackName != "LP_CANYON"; ++taps)
        {
            tap(*card, chooser->camera());
            runUntil([] { return false; }, 40);
        }
        EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "LP_CANYON");
        auto listReady = []
        {
            auto* list = screen<Dadez::Screen_LevelSelect_Sandbox>(Dadez::SCREEN_LEVEL_SELECT_SANDBOX);
            return list != nullptr && !list->buttonInfo().empty() && !Orvel::ScreenManager::isTransitioning();
        };
        ASSERT_TRUE(runUntil(listReady)) << "the card opens the pack's level list";
        runUntil([] { return false; }, 10);
        auto* list = screen<Dadez::Screen_LevelSelect_Sandbox>(Dadez::SCREEN_LEVEL_SELECT_SANDBOX);
        ASSERT_EQ(list->buttonInfo().size(), 6u);
        tap(*list->mWidgetMgr->getWidget(Dadez::Screen_LevelSelect_Sandbox::W_FirstLevel), nullptr);
        EXPECT_EQ(list->chosenLevel(), "/Dadez/Levels/canyon_drop");

        auto loaded = []
        {
            auto* game = screen<Dadez::Screen_Game>(Dadez::SCREEN_GAME_STORY);
            return game != nullptr && dynamic_cast<const Dadez::Screen_Game_Sandbox*>(game) == nullptr
                && game->finishedLoading() && game->getLevelPath() == "/Dadez/Levels/canyon_drop.png";
        };
        ASSERT_TRUE(runUntil(loaded)) << "the downloaded level loads";
    }
};

TEST_F(SecondPackByDownload, IsPublishedDownloadedShownInThePackChooserAndItsFirstLevelWon)
{
    ASSERT_TRUE(fs::exists(kPackFolder + "/Content/Dadez/Levels/canyon_drop.png")) << "build dadez_content_packs";
    ASSERT_FALSE(fs::exists(mContent + "/Dadez/Levels/canyon_drop.png")) << "the pack is not shipped";
    TestServers::TempFolder site;
    ASSERT_TRUE(publish(site.path()));
    TestServers::NginxServer nginx(site.path());
    ASSERT_TRUE(nginx.running());
    fs::create_directories(dataFolder());
    std::ofstream(fs::path(dataFolder()) / "settings.json")
        << R"({"contentServer": ")" << nginx.baseURL() << R"(/drav/api/", "allowLoopbackHttp": true})";

    startAndDownloadThePack();
    ASSERT_FALSE(HasFatalFailure());
    openTheCanyonPacksFirstLevel();
    ASSERT_FALSE(HasFatalFailure());
    auto* game = screen<Dadez::Screen_Game>(Dadez::SCREEN_GAME_STORY);
    auto playable = [game]
    {
        const Orvel::Widget* pause = game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Pause);
        return pause != nullptr && pause->isEnabled() && game->getWorld()->mTouchesAllowed;
    };
    ASSERT_TRUE(runUntil(playable)) << "the level's intro ends";

    // The player draws the solution that came with the pack.
    std::ifstream file(fs::path(dataFolder()) / "DRAV/iapassets/Content/Dadez/Levels/canyon_drop.solution");
    std::stringstream text;
    text << file.rdbuf();
    Dadez::LevelSolution solution;
    std::string error;
    ASSERT_TRUE(solution.parse(text.str(), error)) << error;
    Dadez::LevelSolutionPlayer player(solution);
    while (player.beforeFrame(*game) && !game->isGameOver())
        frame();
    auto resultsShown = []
    {
        const auto* results = screen<Dadez::Screen_ResultsPortal>(Dadez::SCREEN_RESULTS_PORTAL);
        return results != nullptr && results->isScoreShown();
    };
    ASSERT_TRUE(runUntil(resultsShown, 60 * 60)) << "the downloaded level is won and the results show it";
    EXPECT_EQ(row("SELECT TimesFinished FROM LevelInfo WHERE Name = 'canyon_drop'"), "1");
    EXPECT_GE(std::stoi(row("SELECT Stars FROM LevelInfo WHERE Name = 'canyon_drop'")), 1);
    EXPECT_EQ(row("SELECT Unlocked FROM LevelInfo WHERE Name = 'canyon_shaft'"), "1") << "the win opens the next";
}

TEST_F(SecondPackByDownload, IsFoundAfterARestartWithoutAServer)
{
    TestServers::TempFolder site;
    ASSERT_TRUE(publish(site.path()));
    {
        TestServers::NginxServer nginx(site.path());
        ASSERT_TRUE(nginx.running());
        fs::create_directories(dataFolder());
        std::ofstream(fs::path(dataFolder()) / "settings.json")
            << R"({"contentServer": ")" << nginx.baseURL() << R"(/drav/api/", "allowLoopbackHttp": true})";
        startAndDownloadThePack();
        ASSERT_FALSE(HasFatalFailure());
    }
    // The player comes back later, with no content server: the pack's rows stay in the database
    // and its levels are still found.
    fs::remove(fs::path(dataFolder()) / "settings.json");
    restart();
    auto menuReady = []
    {
        const auto* menu = screen<Dadez::Screen_MainMenu_v2>(Dadez::SCREEN_MAIN_MENU_V2);
        return menu != nullptr && menu->widgetsLoaded() && menu->state() == Dadez::Screen_MainMenu_v2::MENU_STATE_PAGES
            && !Orvel::ScreenManager::isTransitioning();
    };
    ASSERT_TRUE(runUntil(menuReady));
    EXPECT_EQ(row("SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_CANYON'"), "6");
    openTheCanyonPacksFirstLevel();
}

} // namespace
