// The level editor's object palette opening with one preview per object definition of the content,
// headless at 960 x 640 on Mesa's software renderer: every frame from the push until the last preview
// is placed, each timed whole (the screen manager's update, its draw, and the driver finishing the
// frame; and the game's CPU time on the main thread, apart from the driver's raster threads). The
// listing the platform would answer is made from the content folder inside the first
// frame, so its cost is counted too. Goal: no frame over 16 ms.
//
//   ./build/bench/dadez_bench --benchmark_filter=EditorPaletteOpen
#include <benchmark/benchmark.h>

#include <GLES/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "App/ScreenLoader.h"
#include "ContentMount.h"
#include "EGLHeadlessContext.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/DeveloperMode.h"
#include "Screens/Editor/Screen_EditorObjectSelect.h"
#include "Utilities/Logger.h"

namespace
{

using namespace Dadez;

constexpr int kWidth = 960;
constexpr int kHeight = 640;

// The CPU time this thread has used, user and system.
double threadMilliseconds()
{
    // RUSAGE_THREAD counts the calling thread alone, so raster work on the driver's own threads
    // stays out. Seconds and microseconds are summed apart and joined in milliseconds: 1 s and
    // 250000 us give 1000 + 250 = 1250.
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3;
}

// What the platform answers for the objects folder.
void answerListing(const std::string& content)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(content + "/Dadez/Objects"))
        if (entry.path().extension() == ".hs")
            names.push_back(entry.path().filename().string());
    // A directory iterator promises no order. Sorting gives each name the same index in every run,
    // so the palette builds its previews in a comparable sequence.
    std::sort(names.begin(), names.end());
    Orvel::Message message(Orvel::kMessageCategoryGame, MID_NotifyDirectoryListing);
    // The message carries the number of names under "count" and the paths under "0", "1" and so
    // on. The paths start with the palette's own folder constant, not with the folder on disk that
    // was listed.
    message.mProperties.setValueForKey("count", static_cast<int>(names.size()));
    for (size_t index = 0; index < names.size(); ++index)
        message.mProperties.setValueForKey(std::to_string(index),
                                           std::string(Screen_EditorObjectSelect::kObjectsFolder) + "/" + names[index]);
    Orvel::BroadcastManager::getInstancePtr()->messageTx(message);
}

void BM_EditorPaletteOpen(benchmark::State& state)
{
    Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_FATAL;
    std::string content = contentFolderBesideExecutable();
    // Two parents are taken before "Content" is appended: from /a/b/Content the steps give /a/b,
    // then /a, then /a/Content.
    content = (std::filesystem::path(content).parent_path().parent_path() / "Content").string();
    std::string error;
    auto context = EGLHeadlessContext::create(kWidth, kHeight, &error);
    if (!context || !context->makeCurrent() || !std::filesystem::exists(content + "/Dadez/Objects"))
    {
        state.SkipWithError(("no GL context or content: " + error).c_str());
        return;
    }
    // The GL context was made just above, so cached state and textures from an earlier one don't
    // apply to it. These resets need the new context to be current already.
    Orvel::GraphicsGL::resetState();
    Orvel::TextureManager::getManager()->resetForNewContext();
    Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(float(kWidth), float(kHeight));
    Orvel::GraphicsGL::setViewport(0, 0, kWidth, kHeight);
    // A static local runs the mount once per process. Later calls of this function reuse the first
    // result.
    static const bool mounted = mountContentTree(content);
    if (!mounted)
    {
        state.SkipWithError("no content");
        return;
    }
    const bool developerBefore = DeveloperMode::isOn();
    DeveloperMode::setOn(true);
    Orvel::ScreenManager::reset();
    Orvel::ScreenManager::mLayerCount = 2;
    ScreenLoader factory;
    factory.registerWithScreenManager();
    double worst = 0.0;
    double worstCpu = 0.0;
    int worstFrame = 0;
    double total = 0.0;
    int frames = 0;
    size_t previews = 0;
    for (auto _ : state)
    {
        std::vector<double> times;
        std::vector<double> cpuTimes;
        Screen_EditorObjectSelect* palette = nullptr;
        // 600 frames is the upper bound; the loop normally ends through the break below, once the
        // palette reports that it has stopped building.
        for (int frame = 0; frame < 600; ++frame)
        {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadMilliseconds();
            if (frame == 0)
            {
                // The push lies after the clock has started, so making the screen is charged to
                // frame 0.
                Orvel::ScreenManager::pushScreen(SCREEN_EDITOR_OBJECT_SELECT);
                Orvel::ScreenManager::commitScreenChanges();
            }
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            Orvel::ScreenManager::update(1.0f / 60.0f);
            if (frame == 0)
            {
                // The cast gives null when the name answers to no such screen; the loop then stops
                // after this one frame and the preview count stays 0.
                palette = dynamic_cast<Screen_EditorObjectSelect*>(
                    Orvel::ScreenManager::getScreenWithName(SCREEN_EDITOR_OBJECT_SELECT));
                answerListing(content);
            }
            Orvel::ScreenManager::draw(Orvel::ScreenManager::DM_ALL);
            // Without waiting here, the clock would stop while drawing is still queued, and its
            // cost would slip into a later frame.
            glFinish();
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            cpuTimes.push_back(threadMilliseconds() - cpuStart);
            // Frame 0 can't end the loop for a palette that was found, because the listing has
            // only just been sent in that frame.
            if (palette == nullptr || (frame > 0 && !palette->isBuilding()))
                break;
        }
        // The count is read before the screens are popped, while the palette pointer still refers
        // to a screen held by the manager.
        previews = palette != nullptr ? palette->previews().size() : 0;
        for (double ms : times)
            total += ms;
        frames += static_cast<int>(times.size());
        // At least one time was pushed before any break, so the iterator can be dereferenced.
        const auto slowest = std::max_element(times.begin(), times.end());
        if (*slowest > worst)
        {
            worst = *slowest;
            worstFrame = static_cast<int>(slowest - times.begin());
        }
        worstCpu = std::max(worstCpu, *std::max_element(cpuTimes.begin(), cpuTimes.end()));
        // Taking the palette down lies outside the per-frame times but inside the benchmark's own
        // loop time. Each iteration starts again with a push onto an empty stack.
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::commitScreenChanges();
        Orvel::ScreenManager::update(0.0f);
    }
    state.counters["previews"] = static_cast<double>(previews);
    // Frames are averaged over the iterations, so 400 frames in 5 openings report 80. The worst
    // values are maxima over all openings, and the index is the frame within its own opening.
    state.counters["frames_to_build"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["frame_ms_worst"] = worst;
    state.counters["worst_frame_index"] = worstFrame;
    state.counters["cpu_ms_worst"] = worstCpu;
    state.counters["frame_ms_mean"] = frames > 0 ? total / frames : 0.0;
    Orvel::ScreenManager::reset();
    DeveloperMode::setOn(developerBefore);
    Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_VERBOSE;
}

// The count is fixed because one iteration is a whole opening of many frames; the library would
// otherwise choose the count from the elapsed time.
BENCHMARK(BM_EditorPaletteOpen)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
