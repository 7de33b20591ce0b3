// The fluid solver on a dam break: a block of water (and one of acid) falling into a closed box
// with steam rising and a cloud with its water floating above, every fluid filled to its pool
// size, stepped at 1/60 s the way the level world steps it (the solver step, then twice the
// minimum-distance constraint and a box standing in for the terrain).
//
//   ./build/bench/dadez_bench --benchmark_filter=Fluid
//
// BM_FluidDamBreak runs the game's solver on a vector path (-1: the widest the processor runs, else
// 0 scalar, 1 SSE2, 2 AVX2, 3 AVX-512).
//
// Reported per step: ns per particle-step, mean neighbours per particle (pairs x 2 / particles),
// ns per neighbour pair, and heap allocations inside the step (the process-wide counter of
// AllocationCounter; -1 where it cannot count, in sanitizer builds).
//
// The cost of records and clouds is measured steadily by BM_FluidDamBreakRecordsPaired: the game's
// solver with records and clouds and the same solver alone on the same dam break, stepped in turn,
// block_steps steps each; every block is timed with the steady clock but for its first step, which
// refills the caches the other side emptied. It reports each side's median ns per particle-step
// (records_ns_per_particle_step, alone_ns_per_particle_step) and the median of the block pairs'
// ratios (records_over_alone). The two blocks of a pair see the same load on the machine, so the
// ratio holds still where two separate benchmarks run at different moments do not. The time column
// is a whole iteration (16 block pairs), not a step:
//
//   nice -n -15 taskset -c 7 ./build/bench/dadez_bench --benchmark_repetitions=7
//     --benchmark_filter='RecordsPaired/per_fluid:[0-9]+/path:-1/block_steps:4'
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "Fluids/CloudTracker.h"
#include "Fluids/FluidSimulation.h"
#include "Utilities/Logger.h"

namespace
{

using Dadez::FluidParticle;
using Dadez::FluidSimulation;
using Orvel::Vector2;

constexpr float kStep = 1.0f / 60.0f;
constexpr int kSettleSteps = 240;

void keepInBox(FluidSimulation& solver, const Vector2& low, const Vector2& high)
{
    // The box in locals: the records' stores could otherwise alias it.
    const float left = low.x;
    const float top = low.y;
    const float right = high.x;
    const float bottom = high.y;
    for (Dadez::Fluid& fluid : solver.mFluids)
    {
        Dadez::FluidParticleSet& pool = fluid.mParticleSet;
        if (pool.mLiveCount == 0)
            continue;
        for (unsigned int i = 0; i <= pool.mHighestIndex; ++i)
        {
            FluidParticle& p = pool.mParticles[i];
            // One test for the particles inside, most of them.
            const bool inside = p.mPos.x >= left && p.mPos.x <= right && p.mPos.y >= top && p.mPos.y <= bottom;
            if (!p.mAlive || inside)
                continue;
            auto clampAxis = [](float& position, float& old, float lowValue, float highValue)
            {
                if (position < lowValue)
                    position = old = lowValue;
                else if (position > highValue)
                    position = old = highValue;
            };
            clampAxis(p.mPos.x, p.mOldPos.x, left, right);
            clampAxis(p.mPos.y, p.mOldPos.y, top, bottom);
        }
    }
}

struct DamBreak
{
    std::unique_ptr<FluidSimulation> solver;
    std::unique_ptr<Dadez::CloudTracker> tracker;
    Vector2 low;
    Vector2 high;
    bool withRecords = false;

    DamBreak(int perFluid, bool records, int path = -1)
        : withRecords(records)
    {
        // A box whose area grows with the particle count, so the density stays the same.
        const float scale = std::sqrt(static_cast<float>(perFluid) / 400.0f);
        low = Vector2(0.0f, 0.0f);
        high = Vector2(70.0f * scale, 90.0f * scale);
        const Orvel::AABB level(low, high);
        const Orvel::AABB extended(low - Vector2(16.0f, 16.0f), high + Vector2(16.0f, 16.0f));
        solver = std::make_unique<FluidSimulation>(perFluid, extended, level);
        tracker = std::make_unique<Dadez::CloudTracker>(perFluid);
        tracker->mSimulation = solver.get();
        if (path >= 0)
            solver->setVectorPath(static_cast<Dadez::FluidVectorPath>(path));
        if (records)
            registerBehaviors();
        fill(perFluid, scale);
        for (int i = 0; i < kSettleSteps; ++i)
            step();
    }

    void registerBehaviors()
    {
        const int pairs[6][2] = {{4, 4}, {1, 4}, {2, 4}, {3, 4}, {1, 3}, {2, 3}};
        for (int k = 0; k < 6; ++k)
        {
            auto* behavior = new FluidSimulation::CollisionBehavior();
            behavior->mCallback
                = Orvel::CreateMemberCallbackPtr(*this, k == 0 ? &DamBreak::cloudRecords : &DamBreak::otherRecords);
            solver->addCollisionBehavior(pairs[k][0], pairs[k][1], behavior);
        }
    }

    void cloudRecords(void* parameters)
    {
        auto* behavior = static_cast<FluidSimulation::CollisionBehaviorParameters*>(parameters)->behavior;
        tracker->joinCloudRecords(behavior->mRecords);
    }
    void otherRecords(void*) { }

    // Blocks on a 0.9-unit lattice: water and acid on the left, steam low on the right, the cloud
    // and its water high on the right.
    void fill(int perFluid, float scale)
    {
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(perFluid))));
        auto block = [&](int type, Vector2 corner)
        {
            const float mass = DadezConstants::FluidDescriptions[type].particleMass;
            for (int i = 0; i < perFluid; ++i)
                solver->addParticle(type, mass, corner + Vector2(0.9f * (i % side), 0.9f * (i / side)), 0.0f);
        };
        block(DadezConstants::FT_Water, Vector2(2.0f, 4.0f * scale));
        block(DadezConstants::FT_AcidWater, Vector2(2.0f, 40.0f * scale));
        block(DadezConstants::FT_Steam, Vector2(40.0f * scale, 2.0f));
        block(DadezConstants::FT_Cloud, Vector2(40.0f * scale, 50.0f * scale));
        block(DadezConstants::FT_CloudWater, Vector2(44.0f * scale, 54.0f * scale));
    }

    void step()
    {
        if (withRecords)
            tracker->reset();
        solver->update(kStep);
        if (withRecords)
            tracker->update(kStep);
        for (int pass = 0; pass < 2; ++pass)
        {
            solver->applyParticleConstraints();
            keepInBox(*solver, low, high);
        }
    }
};

void runDamBreak(benchmark::State& state, int path)
{
    Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_ERROR;
    const int perFluid = static_cast<int>(state.range(0));
    if (path >= 0 && !Dadez::FluidVectorPaths::supported(static_cast<Dadez::FluidVectorPath>(path)))
    {
        state.SkipWithError("vector path not supported here");
        return;
    }
    DamBreak dam(perFluid, state.range(1) != 0, path);
    long pairs = 0;
    long blocks = 0;
    long events = 0;
    long steps = 0;
    const uint64_t allocationsBefore = Bench::allocationCount();
    for (auto _ : state)
    {
        dam.step();
        pairs += dam.solver->mPairCount;
        blocks += dam.solver->pairList().blockCount;
        events += dam.solver->pairList().events.count;
        ++steps;
    }
    const uint64_t allocations = Bench::allocationCount() - allocationsBefore;
    const double live = dam.solver->liveParticleCount();
    const double meanPairs = static_cast<double>(pairs) / static_cast<double>(std::max(1L, steps));
    state.counters["particles"] = live;
    state.counters["blocks_per_particle"] = static_cast<double>(blocks) / static_cast<double>(std::max(1L, steps)) / live;
    state.counters["events_per_particle"]
        = static_cast<double>(events) / static_cast<double>(std::max(1L, steps)) / live;
    state.counters["neighbours"] = 2.0 * meanPairs / live;
    state.counters["ns_per_particle_step"]
        = benchmark::Counter(live, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["ns_per_pair"]
        = benchmark::Counter(meanPairs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_step"] = Bench::allocationCounting()
        ? static_cast<double>(allocations) / static_cast<double>(std::max(1L, steps))
        : -1.0;
}

void BM_FluidDamBreak(benchmark::State& state)
{
    runDamBreak(state, static_cast<int>(state.range(2)));
}

using PairedClock = std::chrono::steady_clock;

// Block pairs stepped per benchmark iteration in a paired run: with the repetitions' several
// iterations, enough blocks for a steady median even at 20,000 particles.
constexpr int kPairedBlocksPerIteration = 16;

// Steps one dam break `steps` times and returns the ns per particle-step of all but the first step,
// which refills the caches the other side of the pair emptied (the separate benchmarks never pay
// for that refill).
double timeBlock(DamBreak& dam, int steps)
{
    dam.step();
    const PairedClock::time_point start = PairedClock::now();
    for (int i = 1; i < steps; ++i)
        dam.step();
    const PairedClock::duration time = PairedClock::now() - start;
    const double ns = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(time).count());
    return ns / (steps - 1) / std::max(1, dam.solver->liveParticleCount());
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The names of a paired run's counters: each side's ns per particle-step and their ratio.
struct PairedCounterNames
{
    const char* first;
    const char* second;
    const char* ratio;
};

// Two dam breaks stepped in turn, a block of `block_steps` steps each, and each block timed on its
// own. The two blocks of a pair run within milliseconds of each other and see the same load on
// the machine, so their ratio holds still where the medians of two benchmarks run at different
// moments do not; the median over all pairs drops the blocks another process cut into. Reported:
// the median of the pairs' ratios, and each side's median ns per particle-step.
void runPaired(benchmark::State& state, DamBreak& first, DamBreak& second, const PairedCounterNames& names)
{
    const int blockSteps = std::max(2, static_cast<int>(state.range(2)));
    std::vector<double> firstTimes;
    std::vector<double> secondTimes;
    std::vector<double> ratios;
    for (auto _ : state)
    {
        for (int block = 0; block < kPairedBlocksPerIteration; ++block)
        {
            // Each side leads every other pair: whatever running first or second costs falls on
            // both alike.
            double firstTime = 0.0;
            double secondTime = 0.0;
            if (block % 2 == 0)
            {
                firstTime = timeBlock(first, blockSteps);
                secondTime = timeBlock(second, blockSteps);
            }
            else
            {
                secondTime = timeBlock(second, blockSteps);
                firstTime = timeBlock(first, blockSteps);
            }
            firstTimes.push_back(firstTime);
            secondTimes.push_back(secondTime);
            ratios.push_back(secondTime > 0.0 ? firstTime / secondTime : 0.0);
        }
    }
    state.counters["particles"] = first.solver->liveParticleCount();
    state.counters[names.first] = median(firstTimes);
    state.counters[names.second] = median(secondTimes);
    state.counters[names.ratio] = median(ratios);
}

bool pathRunsHere(benchmark::State& state, int path)
{
    if (path >= 0 && !Dadez::FluidVectorPaths::supported(static_cast<Dadez::FluidVectorPath>(path)))
    {
        state.SkipWithError("vector path not supported here");
        return false;
    }
    return true;
}

// The game's solver with records and clouds against the same solver alone, on the same scene.
void BM_FluidDamBreakRecordsPaired(benchmark::State& state)
{
    Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_ERROR;
    const int perFluid = static_cast<int>(state.range(0));
    const int path = static_cast<int>(state.range(1));
    if (!pathRunsHere(state, path))
        return;
    DamBreak withRecords(perFluid, true, path);
    DamBreak alone(perFluid, false, path);
    runPaired(state, withRecords, alone,
              {"records_ns_per_particle_step", "alone_ns_per_particle_step", "records_over_alone"});
}

} // namespace

BENCHMARK(BM_FluidDamBreak)
    ->ArgNames({"per_fluid", "records_and_clouds", "path"})
    ->Args({400, 0, -1})
    ->Args({400, 1, -1})
    ->Args({4000, 0, -1})
    ->Args({4000, 1, -1})
    ->Args({400, 0, 0})
    ->Args({400, 0, 1})
    ->Args({400, 0, 2})
    ->Args({400, 0, 3})
    ->Args({4000, 0, 0})
    ->Args({4000, 0, 1})
    ->Args({4000, 0, 2})
    ->Args({4000, 0, 3})
    ->Unit(benchmark::kMicrosecond);

// Paired runs: block lengths 4 and 8 (the second shows the block length does not move the ratio).
BENCHMARK(BM_FluidDamBreakRecordsPaired)
    ->ArgNames({"per_fluid", "path", "block_steps"})
    ->ArgsProduct({{400, 4000}, {-1}, {4, 8}})
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);
