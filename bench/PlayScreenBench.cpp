// The play screen on the busiest first-pack level, headless at 480 x 320, with the results screen
// above it as in the game: the game's CPU per frame (the screen manager's update and its draw
// submission, thread CPU time) over a scripted minute of play (the level's solution strokes, then
// the level running on), and the wall time from tapping the level (pushing the play screen, which
// loads the level in place without a game root) to its first drawn frame.
//
//   ./build/bench/dadez_bench --benchmark_filter=PlayScreen
#include <benchmark/benchmark.h>

#include <GLES/gl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ContentMount.h"
#include "EGLHeadlessContext.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "App/ScreenLoader.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/DatabaseManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Play/LevelSolution.h"
#include "Screens/Play/Screen_Game.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"

namespace
{

using namespace Dadez;

constexpr float kFrame = 1.0f / 60.0f;
constexpr const char* kBusiestLevel = "two_bowls"; // two spouts, 240 particles, two star seeds

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

Screen_Game* playScreen()
{
    return dynamic_cast<Screen_Game*>(Orvel::ScreenManager::getScreenWithName(SCREEN_GAME_STORY));
}

// A GL context, a copy of the seed player database, the content tree and the game's screens.
struct PlaySetup
{
    std::unique_ptr<EGLHeadlessContext> context;
    std::filesystem::path folder;
    std::string content = contentFolderBesideExecutable();
    ScreenLoader factory;
    LevelSolution solution;

    bool make(std::string& error)
    {
        Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_FATAL;
        // The program sits in build/bench, the content tree in build/Content.
        content = (std::filesystem::path(content).parent_path().parent_path() / "Content").string();
        const std::string seed = content + "/Dadez/Data/danto.db";
        if (!std::filesystem::exists(seed))
        {
            error = "no built content at " + content;
            return false;
        }
        context = EGLHeadlessContext::create(480, 320, &error);
        if (!context || !context->makeCurrent())
            return false;
        Orvel::GraphicsGL::resetState();
        Orvel::TextureManager::getManager()->resetForNewContext();
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(480.0f, 320.0f);
        Orvel::GraphicsGL::setViewport(0, 0, 480, 320);
        Orvel::PlatformManager::getInstancePtr()->mMemoryClass = 1024;
        static const bool mounted = mountContentTree(content);
        if (!mounted)
        {
            error = "content not mounted";
            return false;
        }
        folder = std::filesystem::temp_directory_path() / ("dadez_play_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(seed, folder / "danto.db", std::filesystem::copy_options::overwrite_existing);
        if (!Orvel::DatabaseManager::openDatabase(folder / "danto.db", DadezConstants::PLAYER_DATABASE_KEY))
        {
            error = "no player database";
            return false;
        }
        std::ifstream file(content + "/Dadez/Levels/" + kBusiestLevel + ".solution");
        std::stringstream text;
        text << file.rdbuf();
        if (!solution.parse(text.str(), error))
            return false;
        Orvel::ScreenManager::reset();
        Orvel::ScreenManager::mLayerCount = 2;
        factory.registerWithScreenManager();
        GameSettings::currentLevelPackName = "LP_LEMONS";
        GameSettings::currentLevelPackIndex = 0;
        GameSettings::currentLevelIndex = 8;
        GameSettings::currentLevelName = kBusiestLevel;
        GameSettings::musicOn = false;
        return true;
    }

    // Taps the level: pushes the play screen and runs frames until the first frame of the level
    // is drawn. Wall milliseconds.
    double tapToFirstFrame()
    {
        const auto start = std::chrono::steady_clock::now();
        Orvel::PropertyList properties;
        properties.setValueForKey("Level", Orvel::Property(std::string("/Dadez/Levels/") + kBusiestLevel + ".png"));
        properties.setValueForKey("CameraSize", Orvel::Property(Orvel::Vector2(64.0f, 96.0f)));
        Orvel::ScreenManager::pushScreen(SCREEN_GAME_STORY, properties);
        Orvel::ScreenManager::commitScreenChanges();
        for (int frame = 0; frame < 600; ++frame)
        {
            Orvel::ScreenManager::update(kFrame);
            Screen_Game* game = playScreen();
            if (game != nullptr && game->finishedLoading())
                break;
        }
        Orvel::ScreenManager::draw(Orvel::ScreenManager::DM_ALL);
        glFinish();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    void leave()
    {
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::commitScreenChanges();
        Orvel::ScreenManager::update(0.0f);
    }

    ~PlaySetup()
    {
        leave();
        Orvel::ScreenManager::reset();
        Orvel::DatabaseManager::closeDatabase(DadezConstants::PLAYER_DATABASE_KEY);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_VERBOSE;
    }
};

// Makes the setup, or marks the benchmark skipped with the reason.
bool makeOrSkip(PlaySetup& setup, benchmark::State& state)
{
    std::string error;
    if (setup.make(error))
        return true;
    state.SkipWithError(("no play setup: " + error).c_str());
    return false;
}

void BM_PlayScreenMinuteOfPlay(benchmark::State& state)
{
    PlaySetup setup;
    if (!makeOrSkip(setup, state))
        return;
    for (auto _ : state)
    {
        setup.tapToFirstFrame();
        if (playScreen() == nullptr)
        {
            state.SkipWithError("the play screen did not open");
            return;
        }
        LevelSolutionPlayer player(setup.solution, kFrame);
        std::vector<double> frames;
        frames.reserve(3600);
        for (int frame = 0; frame < 3600; ++frame)
        {
            if (Screen_Game* game = playScreen(); game != nullptr && !game->isGameOver())
                player.beforeFrame(*game);
            const double before = threadCpuMs();
            Orvel::ScreenManager::update(kFrame);
            Orvel::ScreenManager::draw(Orvel::ScreenManager::DM_ALL);
            frames.push_back(threadCpuMs() - before);
        }
        glFinish();
        std::sort(frames.begin(), frames.end());
        double sum = 0.0;
        for (double ms : frames)
            sum += ms;
        state.counters["cpu_ms_mean"] = sum / double(frames.size());
        state.counters["cpu_ms_p95"] = frames[frames.size() * 95 / 100];
        state.counters["cpu_ms_max"] = frames.back();
        const Screen_Game* game = playScreen();
        state.counters["won"] = game != nullptr && game->isGameOver() ? 1.0 : 0.0;
        setup.leave();
    }
}
BENCHMARK(BM_PlayScreenMinuteOfPlay)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PlayScreenTapToFirstFrame(benchmark::State& state)
{
    PlaySetup setup;
    if (!makeOrSkip(setup, state))
        return;
    double worst = 0.0;
    double sum = 0.0;
    int runs = 0;
    for (auto _ : state)
    {
        const double ms = setup.tapToFirstFrame();
        state.SetIterationTime(ms / 1e3);
        worst = std::max(worst, ms);
        sum += ms;
        ++runs;
        setup.leave();
    }
    state.counters["wall_ms_mean"] = sum / std::max(1, runs);
    state.counters["wall_ms_max"] = worst;
}
BENCHMARK(BM_PlayScreenTapToFirstFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
