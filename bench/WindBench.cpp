// The wind's fixed step with a full pool of 200 particles (terrain and object tests, flocking,
// integration, deposits and the grid decay over a play-screen-sized level), a vacuum's path budget
// for one update (100 path-finding iterations), and the two together, in microseconds per step.
//
//   ./build/bench/dadez_bench --benchmark_filter=Wind
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Fluids/WindSimulation.h"
#include "Fluids/WindWorld.h"
#include "Objects/ObjectWorld.h"
#include "Objects/WindGenerator.h"
#include "Utilities/PlatformManager.h"

namespace
{

using namespace Dadez;

constexpr float kStep = 1.0f / 60.0f;
// A 90 x 60 cell level at 0.8 units a cell with the game border of 56 cells: 117 x 93 units.
const Orvel::AABB kBounds({-58.4f, -46.4f}, {58.4f, 46.4f});

// Open terrain with a floor, no objects.
class OpenLevel : public WindWorld
{
public:
    int windMaterialAt(const Orvel::Vector2& p) const override { return p.y < -24.0f ? 2 : 0; }
    void resolveWindParticleVsGrid(WindParticle&, bool, bool) override { }
    const std::vector<InteractiveObject*>& windObjects() override { return mObjects; }
    bool isBonusLevel() const override { return false; }

    std::vector<InteractiveObject*> mObjects;
};

class BenchObjectWorld : public ObjectWorld
{
public:
    explicit BenchObjectWorld(WindSimulation& wind)
        : mWind(wind)
    {
    }
    ObjectFluids* getObjectFluids() override { return nullptr; }
    int getMaterialForPosition(const Orvel::Vector2&) const override { return 0; }
    Orvel::Vector2 getCellSize() const override { return Orvel::Vector2(0.8f, 0.8f); }
    WindSimulation* getWindSimulation() override { return &mWind; }

private:
    WindSimulation& mWind;
};

// Keeps the pool full: particles in loose flocks of ten, flying 12 units a second in ten headings.
void refill(WindSimulation& wind)
{
    while (wind.mParticleSet->mLiveCount < WindSimulation::PARTICLE_CAPACITY)
    {
        const int flock = std::rand() % 20;
        const float heading = float(flock % 10) * 0.628f;
        const Orvel::Vector2 centre(-40.0f + float(flock) * 4.0f, -10.0f + float(flock % 5) * 5.0f);
        const Orvel::Vector2 at = centre + Orvel::Vector2(float(std::rand() % 100) * 0.04f, float(std::rand() % 100) * 0.04f);
        const Orvel::Vector2 step(0.2f * std::cos(heading), 0.2f * std::sin(heading));
        if (wind.addParticle(at, at - step, 1.0e6f) == nullptr)
            break;
    }
}

struct WindScene
{
    WindScene()
        : wind(kBounds, &level)
        , objects(wind)
        , vacuum(Orvel::Vector2(50.0f, 0.0f), 3.14159265f, Orvel::Vector2(1.0f, 1.0f))
    {
        std::srand(11);
        vacuum.setWorld(&objects);
        Orvel::PropertyList properties;
        properties.setValueForKey("WindGeneratorType", "vacuum");
        vacuum.setProperties(properties);
    }

    OpenLevel level;
    WindSimulation wind;
    BenchObjectWorld objects;
    WindGenerator vacuum;
};

void fastDevice()
{
    Orvel::PlatformManager::getInstancePtr()->mPerformanceLevel = Orvel::PlatformManager::PL_32;
    MAX_FRAMES_TO_SIMULATE_PER_FRAME = 100;
}

void BM_WindStep200Particles(benchmark::State& state)
{
    fastDevice();
    WindScene scene;
    refill(scene.wind);
    for (auto _ : state)
    {
        scene.wind.update(kStep);
        refill(scene.wind);
    }
    state.counters["live"] = float(scene.wind.mParticleSet->mLiveCount);
}
BENCHMARK(BM_WindStep200Particles)->Unit(benchmark::kMicrosecond);

void BM_WindVacuumPathBudget(benchmark::State& state)
{
    fastDevice();
    WindScene scene;
    int paths = 0;
    for (auto _ : state)
    {
        const bool simulating = scene.vacuum.mSimulating;
        scene.vacuum.update(kStep);
        paths += simulating && !scene.vacuum.mSimulating ? 1 : 0;
    }
    state.counters["paths"] = float(paths);
}
BENCHMARK(BM_WindVacuumPathBudget)->Unit(benchmark::kMicrosecond);

// The goal: one fixed step of both under 200 microseconds.
void BM_WindStepWithVacuum(benchmark::State& state)
{
    fastDevice();
    WindScene scene;
    refill(scene.wind);
    for (auto _ : state)
    {
        scene.wind.update(kStep);
        scene.vacuum.update(kStep);
        refill(scene.wind);
    }
}
BENCHMARK(BM_WindStepWithVacuum)->Unit(benchmark::kMicrosecond);

} // namespace
