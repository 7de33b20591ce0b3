// The Linux root started headless the way the desktop program starts it: over the built content tree,
// with a copy of the seed player database in a temporary user data folder, on a 320 x 480 view (a
// fixture may set another view size in its constructor) with a second GL context for the loading
// thread. The fixture runs frames, taps widgets through the screen
// manager's touch entry points, and on tear-down puts back what the start loaded into the engine's
// shared state (fonts, fluid textures, achievements, the content folder, the player database, the
// screen size, the sound manager, the play state and the device description).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <GLES/gl.h>

#include "ContentMount.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "DadezGame_Linux.h"
#include "FlowTestSupport.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/Camera.h"
#include "Graphics/FontManager.h"
#include "support/GameStartLoads.h"
#include "Graphics/GraphicsGL.h"
#include "Host.h"
#include "IO/DatabaseManager.h"
#include "Math/ScreenCoord.h"
#include "OrvelGame.h"
#include "OrvelGameApp.h"
#include "Screens/Play/LevelSolution.h"
#include "Screens/Play/Screen_Game.h"
#include "World/World.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/SoundManager.h"
#include "Widgets/Widget.h"
#include "Widgets/WidgetManager.h"
#include "support/DefaultDevice.h"
#include "support/GLTestContext.h"

namespace FlowTest
{

class LinuxRootSession : public ::testing::Test
{
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 480;
    static constexpr int kMenuPlayButton = 302; // the first story page's play button

    void SetUp() override
    {
        ASSERT_TRUE(Dadez::mountContentTree(mContent));
        Dadez::DadezGame_Linux::setContentFolder(mContent);
        std::filesystem::create_directories(mDataHome.dataFolder());
        std::filesystem::copy_file(mContent + "/Dadez/Data/danto.db", mDataHome.dataFolder() + "/danto.db");

        mGL = std::make_unique<TestSupport::GLTestContext>(mViewWidth, mViewHeight);
        ASSERT_TRUE(mGL->isValid()) << mGL->error();
        mLoading = mGL->createSharedContext();
        ASSERT_NE(mLoading, nullptr);
        Orvel::ScreenManager::reset();
        Orvel::GraphicsGL::resetState();
        mApp = std::make_unique<Dadez::OrvelGameApp>([] { return std::make_unique<Dadez::DadezGame_Linux>(); });
    }

    void TearDown() override
    {
        if (mStarted)
            mApp->stop();
        TestSupport::forgetWhatTheGameStartLoaded();
        Dadez::DadezGame_Linux::setContentFolder(Dadez::contentFolderBesideExecutable());
        Orvel::DatabaseManager::closeDatabase(DadezConstants::PLAYER_DATABASE_KEY);
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(static_cast<float>(kWidth), static_cast<float>(kHeight));
        mApp.reset();
        Orvel::SoundManager::teardown();
        Dadez::GameSettings::resetPlayState();
        TestSupport::restoreDefaultDevice();
        mLoading.reset();
        mGL.reset();
    }

    Dadez::HostEnvironment environment() const
    {
        Dadez::HostEnvironment environment;
        environment.viewWidth = mViewWidth;
        environment.viewHeight = mViewHeight;
        environment.pixelWidth = mViewWidth;
        environment.pixelHeight = mViewHeight;
        environment.headless = true;
        environment.loadingContext = mLoading.get();
        return environment;
    }

    void start()
    {
        glViewport(0, 0, mViewWidth, mViewHeight);
        mApp->start(environment());
        mStarted = true;
    }

    // One frame as the host runs it: update, then a draw on a cleared frame (colour and depth, in
    // the whole view, whatever render target the last frame left its viewport at).
    void frame()
    {
        mApp->update(1.0f / 60.0f);
        mLoadingOnly = mLoadingOnly || mApp->lastFrameWasLoadingOnly();
        clearFrame();
        mApp->draw();
    }

    // Runs frames until the condition holds, at most `limit` of them; returns whether it held.
    // Frames that run while the loading thread works do not count: how many of them a load takes
    // depends on the machine's load, not on the game. A load that never ends still fails, once the
    // loading frames alone have taken `bound` (two minutes unless told). Counted frames have no
    // time bound: on a busy machine they only run slower.
    template <typename Condition>
    bool runUntil(Condition condition, int limit = 600,
                  std::chrono::steady_clock::duration bound = std::chrono::minutes(2))
    {
        std::chrono::steady_clock::duration loadingTime{};
        for (int counted = 0; counted < limit && loadingTime < bound;)
        {
            if (condition())
                return true;
            const bool loading = Orvel::OrvelGame::isLoadingThreadBusy();
            const auto before = std::chrono::steady_clock::now();
            frame();
            if (loading)
            {
                std::this_thread::yield();
                loadingTime += std::chrono::steady_clock::now() - before;
            }
            else
                ++counted;
        }
        return condition();
    }

    // Frames until the condition holds, bounded by time rather than by frames: for waits on transfers
    // and servers, which run on their own threads at the machine's pace, whatever the frame rate.
    template <typename Condition>
    bool runUntilWithin(Condition condition, std::chrono::steady_clock::duration bound = std::chrono::seconds(60))
    {
        const auto giveUp = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < giveUp)
        {
            if (condition())
                return true;
            const bool loading = Orvel::OrvelGame::isLoadingThreadBusy();
            frame();
            if (loading)
                std::this_thread::yield();
        }
        return condition();
    }

    // Puts a finger down on the middle of the widget's touch box and lifts it there, a few frames
    // later. `camera` is the camera of a screen whose widgets live in a world the camera looks at
    // (the screen turns view positions into that world by the camera's offset); null for a screen
    // whose widgets sit in view units.
    void tap(const Orvel::Widget& widget, const Orvel::Camera* camera)
    {
        const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
        Orvel::Vector2 at = (widget.getAABB().mMin + widget.getAABB().mMax) * 0.5f;
        if (camera != nullptr)
            at = at - (camera->getPosition() - size * 0.5f);
        const Orvel::Vector2 fraction(at.x / size.x, at.y / size.y);
        Orvel::ScreenManager::touchDown(0, fraction);
        frame();
        frame();
        Orvel::ScreenManager::touchUp(0, fraction);
        frame();
    }

    // Stops the program and starts it again over the same user data folder, as a player does.
    void restart()
    {
        mApp->stop();
        mStarted = false;
        TestSupport::forgetWhatTheGameStartLoaded();
        Orvel::DatabaseManager::closeDatabase(DadezConstants::PLAYER_DATABASE_KEY);
        Orvel::ScreenManager::reset();
        Orvel::GraphicsGL::resetState();
        mApp = std::make_unique<Dadez::OrvelGameApp>([] { return std::make_unique<Dadez::DadezGame_Linux>(); });
        start();
    }

    // The back key (Escape), as the host delivers it.
    void backKey() { mApp->backKey(); }
    // A lifecycle event (the window's focus or visibility, quitting), as the host delivers it.
    void lifecycle(Dadez::LifecycleEvent event) { mApp->lifecycle(event); }
    bool suspended() const { return mApp->isSuspended(); }
    Dadez::DadezGame_Linux& game() { return *mApp->game(); }
    Dadez::OrvelGameApp& app() { return *mApp; }

    // Clears and draws the stacked screens again, as the host does, without running a frame (nothing
    // moves in between).
    void redraw()
    {
        clearFrame();
        mApp->draw();
    }

    void clearFrame() const
    {
        glViewport(0, 0, mViewWidth, mViewHeight);
        glClearColor(Dadez::Host::kClearColour.r / 255.0f, Dadez::Host::kClearColour.g / 255.0f,
                     Dadez::Host::kClearColour.b / 255.0f, Dadez::Host::kClearColour.a / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Graphics context rebuild: the host's sequence between two frames over the test's contexts (the
    // app is told, the loading and main contexts are destroyed, new ones made, the app told again).
    void loseGraphicsContext()
    {
        mApp->graphicsContextLost();
        mLoading.reset();
        ASSERT_TRUE(mGL->loseAndRecreate()) << mGL->error();
        mLoading = mGL->createSharedContext();
        ASSERT_NE(mLoading, nullptr);
        glViewport(0, 0, mViewWidth, mViewHeight);
        mApp->graphicsContextRecreated(environment());
    }

    // From the start into the first level as a new player does: the main menu's play button leads
    // straight into it. The story play screen once its level has loaded; nullptr if it never does.
    // The first pack opens with its intro movie for a new player: once a level was tapped, its two
    // seconds run to their end (however long its worker takes to decode them on a busy machine)
    // before the level's frames are counted. False when a movie never ends.
    bool waitOutThePackIntroMovie()
    {
        auto game = [] {
            return dynamic_cast<Dadez::Screen_Game*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_GAME_STORY));
        };
        Dadez::MoviePlayer& movie = mApp->game()->responder().movie();
        runUntil([&game, &movie] { return game() != nullptr || movie.hasMovie(); }, 120);
        return !movie.hasMovie() || runUntilWithin([&movie] { return !movie.hasMovie(); });
    }

    Dadez::Screen_Game* startFirstLevelAsNewPlayer()
    {
        start();
        auto menu = []
        {
            return dynamic_cast<Dadez::Screen_MainMenu_v2*>(
                Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2));
        };
        auto menuReady = [&menu]
        {
            const Dadez::Screen_MainMenu_v2* shown = menu();
            return shown != nullptr && shown->widgetsLoaded()
                && shown->state() == Dadez::Screen_MainMenu_v2::MENU_STATE_PAGES
                && !Orvel::ScreenManager::isTransitioning();
        };
        if (!runUntil(menuReady))
            return nullptr;
        const Orvel::Widget* play = menu()->widgets()->getWidget(kMenuPlayButton);
        if (play == nullptr)
            return nullptr;
        tap(*play, menu()->camera());
        auto game = [] {
            return dynamic_cast<Dadez::Screen_Game*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_GAME_STORY));
        };
        if (!waitOutThePackIntroMovie())
            return nullptr;
        auto loaded = [&game]
        {
            const Dadez::Screen_Game* shown = game();
            return shown != nullptr && shown->finishedLoading() && shown->getWorld() != nullptr
                && !Orvel::ScreenManager::isTransitioning();
        };
        return runUntil(loaded) ? game() : nullptr;
    }

    // The first level as a new player starts it, once its intro has ended, it takes touches and no
    // screen is moving; null when it never gets there.
    Dadez::Screen_Game* playableFirstLevel()
    {
        Dadez::Screen_Game* game = startFirstLevelAsNewPlayer();
        if (game == nullptr)
            return nullptr;
        auto playable = [game]
        {
            const Orvel::Widget* pause = game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Pause);
            return pause != nullptr && pause->isEnabled() && game->getWorld()->mTouchesAllowed
                && !Orvel::ScreenManager::isTransitioning();
        };
        return runUntil(playable) ? game : nullptr;
    }

    // Draws the level's solution strokes (the .solution file beside the level) frame by frame until
    // they end or the level is over; false when the file does not read.
    bool drawSolution(Dadez::Screen_Game& game, const std::string& level)
    {
        std::ifstream file(mContent + "/Dadez/Levels/" + level + ".solution");
        std::stringstream text;
        text << file.rdbuf();
        Dadez::LevelSolution solution;
        std::string error;
        if (!solution.parse(text.str(), error))
        {
            ADD_FAILURE() << level << ".solution: " << error;
            return false;
        }
        Dadez::LevelSolutionPlayer player(solution);
        while (player.beforeFrame(game) && !game.isGameOver())
            frame();
        return true;
    }

    // Whether a run of frames saw one in which only the loading overlay was drawn.
    bool sawLoadingOnlyFrame() const { return mLoadingOnly; }

    const std::string mContent = std::string(DADEZ_BUILD_DIR) + "/Content";
    // The view's size in points and pixels; a fixture's constructor may change it.
    int mViewWidth = kWidth;
    int mViewHeight = kHeight;

    // The player's data folder the game runs over (settings.json, danto.db, DRAV).
    std::string dataFolder() const { return mDataHome.dataFolder(); }
    // Quits the program as the player does (the root ends with it).
    void quit()
    {
        if (mStarted)
            mApp->stop();
        mStarted = false;
    }

private:
    TempDataHome mDataHome;
    std::unique_ptr<TestSupport::GLTestContext> mGL;
    std::unique_ptr<Dadez::GLContext> mLoading;
    std::unique_ptr<Dadez::OrvelGameApp> mApp;
    bool mStarted = false;
    bool mLoadingOnly = false;
};

} // namespace FlowTest
