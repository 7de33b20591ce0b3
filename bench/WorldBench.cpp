// The level world's hot paths: loading a full-size level headless (image decode, grids, particles,
// collision edges and strips), one fixed step with the terrain collision run twice, and cutting a
// stroke of dirt across the level frame by frame (the cut and the remesh of the blocks it dirtied).
//
//   ./build/bench/dadez_bench --benchmark_filter=World
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "IO/FileManager.h"
#include "Utilities/Logger.h"
#include "World/LevelWriter.h"
#include "World/World.h"

namespace
{

using namespace Dadez;

constexpr float kCellSize = 0.8f;
constexpr float kStep = 1.0f / 60.0f;

struct QuietLogs
{
    QuietLogs() { Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_FATAL; }
    ~QuietLogs() { Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_VERBOSE; }
};

// A level written into a scratch folder mounted as a content root; removed with the object.
class ScratchLevel
{
public:
    explicit ScratchLevel(const std::vector<std::string>& rows)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dadez-world-bench-XXXXXX").string();
        mRoot = ::mkdtemp(pattern.data()) ? pattern : std::string();
        std::filesystem::create_directories(mRoot + "/Dadez/Levels");
        std::vector<uint8_t> png;
        std::string error;
        LevelWriter::writeImage(rows, png, error);
        write("/Dadez/Levels/bench.png", std::string(png.begin(), png.end()));
        write("/Dadez/Levels/bench.xml", LevelWriter::writeLevelFile({}, {}, {{"RandomSeed", "7"}}));
        Orvel::FileManager* files = Orvel::FileManager::getInstancePtr();
        files->mDefaultHandler->addBasePath(mRoot, 40);
        files->mFileMapper.discoverFilesOnDisk(mRoot);
    }
    ~ScratchLevel()
    {
        Orvel::FileManager::getInstancePtr()->mDefaultHandler->removeBasePath(mRoot);
        std::filesystem::remove_all(mRoot);
    }

    std::unique_ptr<World> load(int particleCapacity = 400) const
    {
        auto world = std::make_unique<World>(kCellSize, 90);
        world->mParticleCapacity = particleCapacity;
        world->loadLevel("/Dadez/Levels/bench.png", Orvel::SharedPtr<Orvel::Callback>());
        return world;
    }

private:
    void write(const std::string& path, const std::string& bytes) const
    {
        std::FILE* file = std::fopen((mRoot + path).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    std::string mRoot;
};

// 90 x 120 cells: bands of dirt, rock and ice with caves, so every block has terrain and surfaces.
std::vector<std::string> fullLevel(int caves)
{
    std::vector<std::string> rows(120, std::string(90, 'd'));
    for (int r = 0; r < 120; ++r)
    {
        for (int c = 0; c < 90; ++c)
        {
            const int band = (r / 10 + c / 15) % 3;
            rows[size_t(r)][size_t(c)] = band == 0 ? 'd' : band == 1 ? 'r' : 'i';
        }
    }
    // Caves: empty boxes of 6 x 4 cells spread over the level.
    for (int i = 0; i < caves; ++i)
    {
        const int c0 = 3 + (i * 37) % 80;
        const int r0 = 3 + (i * 53) % 110;
        for (int r = r0; r < r0 + 4 && r < 119; ++r)
            for (int c = c0; c < c0 + 6 && c < 89; ++c)
                rows[size_t(r)][size_t(c)] = '.';
    }
    return rows;
}

void BM_WorldLoadFullLevel(benchmark::State& state)
{
    QuietLogs quiet;
    const ScratchLevel level(fullLevel(int(state.range(0))));
    for (auto _ : state)
    {
        std::unique_ptr<World> world = level.load();
        benchmark::DoNotOptimize(world->mMaterialGrid.get());
    }
}
BENCHMARK(BM_WorldLoadFullLevel)->Arg(0)->Arg(40)->Arg(160)->Unit(benchmark::kMillisecond);

// An open level with rock walls and `range(1)` rock pillars (more terrain edges); `range(0)`
// water particles spread over it.
void BM_WorldFixedStep(benchmark::State& state)
{
    QuietLogs quiet;
    const int particles = int(state.range(0));
    const int pillars = int(state.range(1));
    std::vector<std::string> rows(120, "r" + std::string(88, '.') + "r");
    rows.front() = rows.back() = std::string(90, 'r');
    for (int i = 0; i < pillars; ++i)
    {
        const int c0 = 4 + (i * 23) % 80;
        const int r0 = 10 + (i * 41) % 100;
        for (int r = r0; r < r0 + 4; ++r)
            for (int c = c0; c < c0 + 4; ++c)
                rows[size_t(r)][size_t(c)] = 'r';
    }
    const ScratchLevel level(rows);
    std::unique_ptr<World> world = level.load(particles);
    int edges = 0;
    for (int i = 0; i < world->mMaterialGrid->mCount; ++i)
        edges += world->mMaterialGrid->mData[i].collisionStatus == CS_Edge;
    for (int i = 0; i < particles; ++i)
    {
        const Orvel::Vector2 p(-34.0f + float(i % 85) * 0.8f, 40.0f - float(i / 85) * 0.8f);
        world->mFluidSimulation->addParticle(WorldDefs::FT_Water, 1.0f, p, 0.0f);
    }
    for (int i = 0; i < 120; ++i)
        world->update(kStep); // let the water reach the terrain
    for (auto _ : state)
        world->update(kStep);
    state.counters["particles"] = world->mFluidSimulation->liveParticleCount();
    state.counters["edge cells"] = edges;
}
BENCHMARK(BM_WorldFixedStep)
    ->Args({500, 0})
    ->Args({1000, 0})
    ->Args({2000, 0})
    ->Args({4000, 0})
    ->Args({2000, 40})
    ->Args({2000, 160})
    ->Unit(benchmark::kMicrosecond);

// A finger crossing the dirt level from left to right, 1.2 cells a frame: the cut and the remesh
// of the blocks it dirtied, as one frame runs them.
void BM_WorldCutStrokeFrame(benchmark::State& state)
{
    QuietLogs quiet;
    const ScratchLevel level(std::vector<std::string>(120, std::string(90, 'd')));
    std::unique_ptr<World> world = level.load();
    const float left = world->mLevelBounds.mMin.x + 1.0f;
    const float right = world->mLevelBounds.mMax.x - 1.0f;
    const float stride = 1.2f * kCellSize;
    float x = left;
    float y = 20.0f;
    world->handleTouchDown(1, {x, y});
    for (auto _ : state)
    {
        if (x + stride > right)
        {
            state.PauseTiming();
            world->handleTouchUp(1, {x, y});
            y = y > -40.0f ? y - 8.0f : 20.0f;
            if (y == 20.0f)
                world = level.load();
            x = left;
            world->handleTouchDown(1, {x, y});
            world->preUpdate(kStep);
            world->postUpdate(kStep);
            state.ResumeTiming();
        }
        world->handleTouchMoved(1, {x + stride, y}, {x, y});
        x += stride;
        world->preUpdate(kStep);
        world->postUpdate(kStep);
    }
}
BENCHMARK(BM_WorldCutStrokeFrame)->Unit(benchmark::kMicrosecond);

} // namespace
