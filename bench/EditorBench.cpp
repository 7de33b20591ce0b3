// The level editor on a 90 x 120 level with 60 objects and their links, headless at 960 x 640: the
// game's CPU per editor frame (screen-manager update and draw submission, thread CPU time, every
// object selected so every outline and link line is drawn), and saving the level file and the
// editor metafile into the developer overlay.
//
//   SDL_VIDEODRIVER=offscreen ./build/bench/dadez_bench --benchmark_filter=Editor
#include <benchmark/benchmark.h>

#include <GLES/gl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "App/ScreenLoader.h"
#include "ContentMount.h"
#include "Data/GameSettings.h"
#include "EGLHeadlessContext.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/DeveloperMode.h"
#include "Screens/Editor/EditorFiles.h"
#include "Screens/Editor/Screen_Editor.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Widgets/Widget.h"
#include "World/LevelWriter.h"

namespace
{

using namespace Dadez;

constexpr float kFrame = 1.0f / 60.0f;
// The level is a pair of files with the same stem: this image holds the cells and big.xml beside
// it the objects.
constexpr const char* kLevel = "/Dadez/Levels/EditorBench/big.png";

// CPU time of this thread (user and system), in milliseconds.
double threadCpuMs()
{
    // RUSAGE_THREAD leaves out other threads, such as any the GL driver runs. A time of 1 s and
    // 500,000 µs converts to 1500 ms.
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// 90 x 120 cells of dirt and ice bands in a rock frame, 60 objects in 12 sets of five: a drain
// feeding a converter and one or two spouts, the converter feeding a door, and in every other set a
// switch driving the door in place of the second spout.
bool writeBigLevel(std::string& error)
{
    std::vector<std::string> rows(120, std::string(90, '.'));
    // Bands are ten rows high: rows 1 to 9 stay open, rows 10 to 19 are filled, and so on. In a
    // filled band the material changes every 15 columns, so row 12 has dirt at column 5 and ice at
    // column 20. The frame test comes first and so wins at the edges.
    for (int r = 0; r < 120; ++r)
        for (int c = 0; c < 90; ++c)
            if (r == 0 || r == 119 || c == 0 || c == 89)
                rows[size_t(r)][size_t(c)] = 'r';
            else if ((r / 10) % 2 == 1)
                rows[size_t(r)][size_t(c)] = (c / 15) % 2 == 0 ? 'd' : 'i';
    std::vector<uint8_t> png;
    if (!LevelWriter::writeImage(rows, png, error))
        return false;
    std::vector<LevelWriter::Object> objects;
    // The set number picks one of six columns 12 units apart, x from -30 to 30, while y rises by 7
    // after every six objects placed, from -40 to 23. The count is read before the object is
    // added: set 1 starts with count 5, so its first object is at (-18, -40) and its other four at
    // (-18, -33). Objects may therefore share a position.
    auto place = [&](const std::string& name, int index, LevelWriter::Properties properties)
    {
        LevelWriter::Object object;
        object.name = name;
        object.absolute = true;
        object.at = Orvel::Vector2(-30.0f + 12.0f * float(index % 6), -40.0f + 7.0f * float(objects.size() / 6));
        object.properties = std::move(properties);
        objects.push_back(object);
    };
    for (int i = 0; i < 12; ++i)
    {
        const std::string n = std::to_string(i);
        const bool twoSpouts = i % 2 == 0;
        place("spoutA" + n, i, {{"Type", "spout"}, {"Filename", "/Dadez/Objects/spout.hs"}});
        if (twoSpouts)
            place("spoutB" + n, i, {{"Type", "spout"}, {"Filename", "/Dadez/Objects/spout.hs"}});
        else
            place("switch" + n, i,
                  {{"Type", "switch"}, {"Filename", "/Dadez/Objects/switch.hs"}, {"ConnectedObject0", "door" + n}});
        // Links are made by name, and a name may belong to an object placed later, as the
        // converter is here. The number at the end ties the five objects of a set together, so it
        // must be the same in each of them.
        LevelWriter::Properties drain = {{"Type", "spout"},
                                         {"Filename", "/Dadez/Objects/connected_drain.hs"},
                                         {"ConnectedSpout0", "spoutA" + n},
                                         {"ConnectedGenerator0", "converter" + n}};
        // Only sets with a second spout state probabilities, 0.5 for each, adding up to 1; the
        // others name a single spout and leave the property out.
        if (twoSpouts)
        {
            drain.push_back({"ConnectedSpoutProbability0", "0.5"});
            drain.push_back({"ConnectedSpout1", "spoutB" + n});
            drain.push_back({"ConnectedSpoutProbability1", "0.5"});
        }
        place("drain" + n, i, drain);
        place("converter" + n, i,
              {{"Type", "generator"}, {"Filename", "/Dadez/Objects/converter.hs"}, {"ConnectedDoor0", "door" + n}});
        place("door" + n, i, {{"Type", "door"}, {"Filename", "/Dadez/Objects/door.hs"}});
    }
    const std::string level = LevelWriter::writeLevelFile(objects, {}, {{"RandomSeed", "9"}});
    // The image is written first, and the object file only if that succeeded; both are needed to
    // open the level.
    return EditorFiles::writeOverlayFile(kLevel, std::string(png.begin(), png.end()))
        && EditorFiles::writeOverlayFile("/Dadez/Levels/EditorBench/big.xml", level);
}

// Owns all that a headless editor needs and undoes it again, also when make stops halfway, since
// the destructor runs either way. The context is the first member and so is released last, after
// the destructor body has closed the screens.
struct EditorSetup
{
    std::unique_ptr<EGLHeadlessContext> context;
    std::filesystem::path folder;
    ScreenLoader factory;

    bool make(std::string& error)
    {
        Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_FATAL;
        std::string content = contentFolderBesideExecutable();
        // Replaces the last two parts of the path with Content, so a/b/c becomes a/Content.
        content = (std::filesystem::path(content).parent_path().parent_path() / "Content").string();
        context = EGLHeadlessContext::create(960, 640, &error);
        if (!context || !context->makeCurrent())
            return false;
        // Both editor benchmarks create a context of their own in one process, so GL state and
        // textures remembered from the earlier context have to be dropped before anything is
        // loaded.
        Orvel::GraphicsGL::resetState();
        Orvel::TextureManager::getManager()->resetForNewContext();
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(960.0f, 640.0f);
        Orvel::GraphicsGL::setViewport(0, 0, 960, 640);
        Orvel::PlatformManager::getInstancePtr()->mMemoryClass = 1024;
        // Being static, this mounts the content once per process; later setups reuse the result,
        // including a failure.
        static const bool mounted = mountContentTree(content);
        if (!mounted)
        {
            error = "content not mounted";
            return false;
        }
        Orvel::TextureManager::getManager()->loadTextureAtlas("/Dadez/Textures/ui_atlas.imagelist",
                                                              Orvel::SharedPtr<Orvel::Callback>());
        folder = std::filesystem::temp_directory_path() / ("dadez_editor_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        // Points the user store at a folder of this process's own before the level is written and
        // the editor opened; the destructor deletes it.
        GameSettings::UserStoreBasePath = folder.string();
        DeveloperMode::setOn(true);
        if (!writeBigLevel(error))
            return false;
        Orvel::ScreenManager::reset();
        Orvel::ScreenManager::mLayerCount = 2;
        factory.registerWithScreenManager();
        Orvel::PropertyList properties;
        properties.setValueForKey("Level", std::string(kLevel));
        properties.setValueForKey("CameraSize", Orvel::Vector2(72.0f, 108.0f));
        Orvel::ScreenManager::pushScreen(SCREEN_EDITOR, properties);
        Orvel::ScreenManager::commitScreenChanges();
        // Gives the editor up to five updates to become ready. The null test has to come first,
        // because the screen may not exist yet; the same condition afterwards tells success from
        // running out of updates.
        for (int i = 0; i < 5 && (editor() == nullptr || !editor()->isReady()); ++i)
            Orvel::ScreenManager::update(kFrame);
        if (editor() == nullptr || !editor()->isReady())
        {
            error = "the editor did not open the level";
            return false;
        }
        return true;
    }

    // Looks the screen up on each call; the result is null when there is no such screen or it has
    // another type.
    static Screen_Editor* editor()
    {
        return dynamic_cast<Screen_Editor*>(Orvel::ScreenManager::getScreenWithName(SCREEN_EDITOR));
    }

    ~EditorSetup()
    {
        // The screens are closed while the context and their files still exist. The overlay path
        // is removed before its folder is deleted, so that a later setup does not search a folder
        // that has gone.
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::commitScreenChanges();
        Orvel::ScreenManager::update(0.0f);
        Orvel::ScreenManager::reset();
        Orvel::FileManager::getInstancePtr()->mDefaultHandler->removeBasePath(EditorFiles::overlayFolder());
        std::error_code ignored;
        // The overload with an error code reports failure without throwing, which matters in a
        // destructor.
        std::filesystem::remove_all(folder, ignored);
        Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_VERBOSE;
    }
};

void BM_EditorFrame60ObjectsWithLinks(benchmark::State& state)
{
    EditorSetup setup;
    std::string error;
    if (!setup.make(error))
    {
        state.SkipWithError(("no editor setup: " + error).c_str());
        return;
    }
    Screen_Editor* editor = EditorSetup::editor();
    Orvel::Widget::WidgetActionRet ret;
    editor->handleEvent(Screen_Editor::W_SelectAll, ret, nullptr);
    // These two counters let a reader of the results confirm that the whole level was loaded and
    // selected.
    state.counters["objects"] = double(editor->objects().size());
    state.counters["selected"] = double(editor->selection().size());
    std::vector<double> frames;
    for (auto _ : state)
    {
        const double before = threadCpuMs();
        Orvel::ScreenManager::update(kFrame);
        Orvel::ScreenManager::draw(Orvel::ScreenManager::DM_ALL);
        // The CPU time is read before glFinish, so waiting for the renderer stays out of
        // cpu_ms_mean and cpu_ms_p95. The finish keeps one frame's drawing from running into the
        // next, and it does count in the benchmark's own time.
        frames.push_back(threadCpuMs() - before);
        glFinish();
    }
    std::sort(frames.begin(), frames.end());
    double sum = 0.0;
    for (double ms : frames)
        sum += ms;
    state.counters["cpu_ms_mean"] = sum / double(frames.size());
    // The list is sorted upwards, so with 300 frames this is index 285: 14 frames come after it.
    state.counters["cpu_ms_p95"] = frames[frames.size() * 95 / 100];
}
BENCHMARK(BM_EditorFrame60ObjectsWithLinks)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_EditorSaveLevelAndMetafile(benchmark::State& state)
{
    EditorSetup setup;
    std::string error;
    if (!setup.make(error))
    {
        state.SkipWithError(("no editor setup: " + error).c_str());
        return;
    }
    Screen_Editor* editor = EditorSetup::editor();
    Orvel::Widget::WidgetActionRet ret;
    // Six groups of ten, so the metafile is written too.
    const auto& objects = editor->objects();
    // Clears the selection, then adds ten objects one by one and groups them: for g = 2 those at
    // indexes 20 to 29. The second bound on k stops the loop should the level hold fewer than 60.
    for (size_t g = 0; g < 6; ++g)
    {
        editor->selectObject(nullptr, true);
        for (size_t k = g * 10; k < g * 10 + 10 && k < objects.size(); ++k)
            editor->selectObject(objects[k].object, false);
        editor->handleEvent(Screen_Editor::W_Group, ret, nullptr);
    }
    // Filled in by saveLevel on each pass, so the counter shows whether the last save wrote the
    // metafile.
    bool written = false;
    for (auto _ : state)
        editor->saveLevel(editor->savedLevelFilePath(), written);
    state.counters["metafile"] = written ? 1.0 : 0.0;
}
BENCHMARK(BM_EditorSaveLevelAndMetafile)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
