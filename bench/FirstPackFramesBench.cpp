// Each first-pack level at rest in a window of the default size (320 x 480), headless on Mesa's
// software renderer: the wall time of a whole frame (the screen manager's update, its draw, and the
// driver finishing the frame), over two seconds after the level has loaded and settled, and the
// frames a second that gives. The results screen waits above the level as in the game.
//
//   ./build/bench/dadez_bench --benchmark_filter=FirstPackFrame
#include <benchmark/benchmark.h>

#include <GLES/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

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
#include "Screens/Play/Screen_Game.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"

namespace
{

using namespace Dadez;

// The same step drives loading, settling and measuring: 240 settling frames are 4 s of game time
// and 120 measured frames are 2 s.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWidth = 320;
constexpr int kHeight = 480;
// The position in this list is the benchmark argument and also the level index given to the game
// settings. A new name needs a wider range in the registration at the end.
const char* const kLevels[] = {"first_steps", "deep_dig",  "side_tunnel", "hidden_pool", "acid_neighbour",
                               "acid_around", "cloud_burst", "cloud_bowl", "two_bowls",   "acid_pocket",
                               "steam_rise",  "switch_spout", "door_gate"};

Screen_Game* playScreen()
{
    // Null when the name answers to no screen or to one of another class, so callers test the
    // result.
    return dynamic_cast<Screen_Game*>(Orvel::ScreenManager::getScreenWithName(SCREEN_GAME_STORY));
}

void BM_FirstPackFrame(benchmark::State& state)
{
    const std::string level = kLevels[state.range(0)];
    Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_FATAL;
    std::string content = contentFolderBesideExecutable();
    content = (std::filesystem::path(content).parent_path().parent_path() / "Content").string();
    std::string error;
    auto context = EGLHeadlessContext::create(kWidth, kHeight, &error);
    if (!context || !context->makeCurrent() || !std::filesystem::exists(content + "/Dadez/Data/danto.db"))
    {
        state.SkipWithError(("no GL context or content: " + error).c_str());
        return;
    }
    Orvel::GraphicsGL::resetState();
    Orvel::TextureManager::getManager()->resetForNewContext();
    Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(float(kWidth), float(kHeight));
    Orvel::GraphicsGL::setViewport(0, 0, kWidth, kHeight);
    Orvel::PlatformManager::getInstancePtr()->mMemoryClass = 1024;
    static const bool mounted = mountContentTree(content);
    // The process id keeps two runs at the same time from sharing, or deleting, one another's
    // database folder.
    const std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("dadez_frames_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The game opens this copy, so whatever it writes during play leaves the content's own
    // database as it was. Overwriting gives every level a fresh start even if an earlier copy is
    // still there.
    std::filesystem::copy_file(content + "/Dadez/Data/danto.db", folder / "danto.db",
                               std::filesystem::copy_options::overwrite_existing);
    if (!mounted || !Orvel::DatabaseManager::openDatabase(folder / "danto.db", DadezConstants::PLAYER_DATABASE_KEY))
    {
        state.SkipWithError("no content or player database");
        return;
    }
    Orvel::ScreenManager::reset();
    Orvel::ScreenManager::mLayerCount = 2;
    ScreenLoader factory;
    factory.registerWithScreenManager();
    // The settings are filled in before the push, so the screen finds the right pack and level
    // from its first moment.
    GameSettings::currentLevelPackName = "LP_LEMONS";
    GameSettings::currentLevelPackIndex = 0;
    GameSettings::currentLevelIndex = int(state.range(0));
    GameSettings::currentLevelName = level;
    GameSettings::musicOn = false;
    for (auto _ : state)
    {
        Orvel::PropertyList properties;
        // The path is the one inside the mounted content: argument 1 gives
        // /Dadez/Levels/deep_dig.png.
        properties.setValueForKey("Level", Orvel::Property("/Dadez/Levels/" + level + ".png"));
        Orvel::ScreenManager::pushScreen(SCREEN_GAME_STORY, properties);
        Orvel::ScreenManager::commitScreenChanges();
        // Loading is driven by updates alone, without drawing, for at most 600 steps or 10 s of
        // game time.
        for (int frame = 0; frame < 600; ++frame)
        {
            Orvel::ScreenManager::update(kFrame);
            if (Screen_Game* game = playScreen(); game != nullptr && game->finishedLoading())
                break;
        }
        // The level's intro and its water settle.
        for (int frame = 0; frame < 240; ++frame)
        {
            // Drawing here as well moves work done at the first draws out of the measured frames.
            Orvel::ScreenManager::update(kFrame);
            Orvel::ScreenManager::draw(Orvel::ScreenManager::DM_ALL);
        }
        // Commands still queued from the settling frames are finished now, or the first measured
        // frame would pay for them.
        glFinish();
        std::vector<double> frames;
        for (int frame = 0; frame < 120; ++frame)
        {
            const auto start = std::chrono::steady_clock::now();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            Orvel::ScreenManager::update(kFrame);
            Orvel::ScreenManager::draw(Orvel::ScreenManager::DM_ALL);
            glFinish();
            frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        // Sorting serves the percentile. With 120 frames the index is 120 * 95 / 100 = 114, which
        // leaves five entries above it.
        std::sort(frames.begin(), frames.end());
        double sum = 0.0;
        for (double ms : frames)
            sum += ms;
        const double mean = sum / double(frames.size());
        state.counters["frame_ms_mean"] = mean;
        state.counters["frame_ms_p95"] = frames[frames.size() * 95 / 100];
        // The rate follows from the mean, not from the single frames: a mean of 8 ms gives 125.
        state.counters["fps"] = mean > 0.0 ? 1000.0 / mean : 0.0;
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::commitScreenChanges();
        Orvel::ScreenManager::update(0.0f);
    }
    state.SetLabel(level);
    Orvel::ScreenManager::reset();
    // The database is closed before its folder is deleted.
    Orvel::DatabaseManager::closeDatabase(DadezConstants::PLAYER_DATABASE_KEY);
    // With an error code the removal reports failure through it instead of throwing, so leftovers
    // in the temporary folder can't end the run.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_VERBOSE;
}

// Both ends of the range are included, giving 13 runs for the 13 names. One iteration is enough,
// since it measures 120 frames itself.
BENCHMARK(BM_FirstPackFrame)->DenseRange(0, 12)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
