// The game's start as the program runs it, headless at 320 x 480 with a loading context: from the
// game root's creation to the first drawn frame of the start-up loading screen, and to the main menu
// standing still on screen, over a fresh copy of the seed database in a temporary data folder.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "ContentMount.h"
#include "DadezGame_Linux.h"
#include "EGLHeadlessContext.h"
#include "Data/DadezConstants.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/DatabaseManager.h"
#include "OrvelGame.h"
#include "OrvelGameApp.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"

namespace
{

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Polled between frames. An empty screen stack gives a null top and so false, and the menu does
// not count while a transition runs or the loading thread still has work.
bool mainMenuStill()
{
    const Orvel::GameScreen* top = Orvel::ScreenManager::peekTop();
    return top != nullptr && top->mScreenName == Dadez::SCREEN_MAIN_MENU_V2 && !Orvel::ScreenManager::isTransitioning()
        && !Orvel::OrvelGame::isLoadingThreadBusy();
}

void BM_StartToMainMenu(benchmark::State& state)
{
    Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_FATAL;
    // Two parent_path calls drop the last two path components: a returned /a/b/Content would lead
    // to /a/Content.
    const std::string content
        = (std::filesystem::path(Dadez::contentFolderBesideExecutable()).parent_path().parent_path() / "Content").string();
    // The database test comes first, so a missing seed file skips the benchmark before anything is
    // mounted.
    if (!std::filesystem::exists(content + "/Dadez/Data/danto.db") || !Dadez::mountContentTree(content))
    {
        state.SkipWithError(("no built content at " + content).c_str());
        return;
    }
    Dadez::DadezGame_Linux::setContentFolder(content);
    std::string error;
    auto context = Dadez::EGLHeadlessContext::create(320, 480, &error);
    if (!context || !context->makeCurrent())
    {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    // The second makeCurrent makes sure the main context is the one bound to this thread, whatever
    // creating the shared one left current.
    auto loading = context->createSharedContext();
    context->makeCurrent();
    double firstFrameSum = 0.0;
    double menuSum = 0.0;
    int runs = 0;
    for (auto _ : state)
    {
        // mkdtemp overwrites the X characters in place, so each run needs its own writable array.
        char folderTemplate[] = "/tmp/dadez-start-XXXXXX";
        const std::string home = ::mkdtemp(folderTemplate);
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        std::filesystem::create_directories(home + "/dadez");
        std::filesystem::copy_file(content + "/Dadez/Data/danto.db", home + "/dadez/danto.db");
        // These statics outlive a run, so each start begins by clearing what the previous one left
        // in them.
        Orvel::ScreenManager::reset();
        Orvel::GraphicsGL::resetState();
        Orvel::TextureManager::getManager()->resetForNewContext();

        Dadez::HostEnvironment environment;
        environment.viewWidth = environment.pixelWidth = 320;
        environment.viewHeight = environment.pixelHeight = 480;
        environment.headless = true;
        environment.loadingContext = loading.get();
        // The clock starts after the file copy and resets, so only building, starting and running
        // the app is timed.
        const Clock::time_point start = Clock::now();
        Dadez::OrvelGameApp app([] { return std::make_unique<Dadez::DadezGame_Linux>(); });
        app.start(environment);
        // Game time advances a fixed 1/60 s per call however long the frame took. glFinish blocks
        // until the drawing is done, so the timings include it.
        auto frame = [&app] {
            app.update(1.0f / 60.0f);
            glViewport(0, 0, 320, 480);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            app.draw();
            glFinish();
        };
        frame();
        const double firstFrame = millisecondsSince(start);
        // The deadline is tested only between frames, so it cannot interrupt a frame that blocks.
        const Clock::time_point giveUp = Clock::now() + std::chrono::minutes(2);
        while (!mainMenuStill() && Clock::now() < giveUp)
            frame();
        const double menu = millisecondsSince(start);
        const bool reached = mainMenuStill();
        // Manual time is given in seconds: 2500 ms is passed as 2.5.
        state.SetIterationTime(menu / 1e3);
        app.stop();
        Orvel::DatabaseManager::closeDatabase(DadezConstants::PLAYER_DATABASE_KEY);
        Orvel::SoundManager::teardown();
        std::filesystem::remove_all(home);
        // Tested after the teardown, so a run that timed out still closes the database and removes
        // its folder.
        if (!reached)
        {
            state.SkipWithError("the main menu never came");
            return;
        }
        firstFrameSum += firstFrame;
        menuSum += menu;
        ++runs;
    }
    // The divisor is at least 1, which avoids 0/0 when no run finished.
    state.counters["first_loading_frame_ms"] = firstFrameSum / std::max(1, runs);
    state.counters["main_menu_ms"] = menuSum / std::max(1, runs);
}
BENCHMARK(BM_StartToMainMenu)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
