// The solver's vector paths against its one-lane path on a table of scenes, the same motion run
// after run on one path, and a long dam break that keeps every particle and every value finite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FluidTestSupport.h"
#include "Fluids/FluidVectorPath.h"

namespace
{

using namespace FluidTest;
using Dadez::FluidVectorPath;
using Orvel::Vector2;

const Vector2 kLow(0.0f, 0.0f);
const Vector2 kHigh(100.0f, 100.0f);

struct Scene
{
    const char* name;
    int perFluid;
    // Blocks of one fluid each: type, corner, columns, count.
    struct Block
    {
        int type;
        Vector2 corner;
        int columns;
        int count;
    };
    std::vector<Block> blocks;
};

const std::vector<Scene>& scenes()
{
    static const std::vector<Scene> table = {
        {"WaterColumn", 200, {{kWater, {10.0f, 2.0f}, 10, 200}}},
        {"DamBreakOfEveryFluid",
         120,
         {{kWater, {2.0f, 2.0f}, 12, 120},
          {kAcid, {2.0f, 30.0f}, 12, 120},
          {kSteam, {60.0f, 2.0f}, 12, 120},
          {kCloud, {60.0f, 50.0f}, 12, 120},
          {kCloudWater, {64.0f, 54.0f}, 8, 60}}},
        {"WaterOnAcid", 150, {{kAcid, {30.0f, 2.0f}, 15, 150}, {kWater, {30.0f, 20.0f}, 15, 150}}},
    };
    return table;
}

std::unique_ptr<FluidSimulation> build(const Scene& scene, FluidVectorPath path)
{
    auto solver = makeSolver(scene.perFluid);
    EXPECT_TRUE(solver->setVectorPath(path));
    for (const Scene::Block& block : scene.blocks)
        for (int i = 0; i < block.count; ++i)
            solver->addParticle(block.type, DadezConstants::FluidDescriptions[block.type].particleMass,
                                block.corner + Vector2(0.9f * static_cast<float>(i % block.columns),
                                                       0.9f * static_cast<float>(i / block.columns)),
                                0.0f);
    return solver;
}

std::vector<Vector2> positions(FluidSimulation& solver)
{
    std::vector<Vector2> all;
    for (Dadez::Fluid& fluid : solver.mFluids)
        for (const FluidParticle& p : fluid.mParticleSet.mParticles)
            if (p.mAlive)
                all.push_back(p.mPos);
    return all;
}

uint64_t hashOf(FluidSimulation& solver, uint64_t hash)
{
    for (const Vector2& pos : positions(solver))
    {
        uint32_t bits[2];
        std::memcpy(&bits[0], &pos.x, 4);
        std::memcpy(&bits[1], &pos.y, 4);
        for (uint32_t word : bits)
            hash = (hash ^ word) * 1099511628211ull;
    }
    return hash;
}

struct PathCase
{
    FluidVectorPath path;
    size_t scene;
    // Run on the one-lane path itself from the second step on (the path is changed mid-run).
    bool oneLaneAfterFirstStep = false;
};

std::vector<PathCase> pathCases()
{
    std::vector<PathCase> cases;
    for (FluidVectorPath path : Dadez::FluidVectorPaths::kAll)
        if (path != FluidVectorPath::Scalar)
            for (size_t scene = 0; scene < scenes().size(); ++scene)
                cases.push_back({path, scene});
    for (FluidVectorPath path : Dadez::FluidVectorPaths::kAll)
        if (path != FluidVectorPath::Scalar)
            cases.push_back({path, 1, true});
    return cases;
}

class FluidVectorPathMatch : public ::testing::TestWithParam<PathCase>
{
};

// The paths add the same terms in another order, so the motion drifts apart by rounding only:
// the first step's pairs are the same, and after 30 steps no particle is more than a tenth of a
// unit (a twenty-fifth of the interaction radius) from where the one-lane path put it. No path
// fuses multiplies and adds, so the AVX-512 path moves as the AVX2 one; the scenes measured 0.001
// to 0.012 at most. A run moved to the one-lane path after its first step moves as one that was
// on it throughout (the narrow paths read values that the eight-lane ones leave unwritten, so the
// change has them all written again).
TEST_P(FluidVectorPathMatch, MovesAsTheOneLanePathWithinRounding)
{
    const PathCase c = GetParam();
    if (!Dadez::FluidVectorPaths::supported(c.path))
        GTEST_SKIP() << "this processor lacks the path";
    const Scene& scene = scenes()[c.scene];
    auto reference = build(scene, FluidVectorPath::Scalar);
    auto solver = build(scene, c.path);
    worldStep(*reference, kLow, kHigh);
    worldStep(*solver, kLow, kHigh);
    EXPECT_EQ(solver->mPairCount, reference->mPairCount);
    ASSERT_GT(reference->mPairCount, 100);
    if (c.oneLaneAfterFirstStep)
    {
        ASSERT_TRUE(solver->setVectorPath(FluidVectorPath::Scalar));
    }
    for (int step = 1; step < 30; ++step)
    {
        worldStep(*reference, kLow, kHigh);
        worldStep(*solver, kLow, kHigh);
    }
    const std::vector<Vector2> want = positions(*reference);
    const std::vector<Vector2> got = positions(*solver);
    ASSERT_EQ(got.size(), want.size());
    float worst = 0.0f;
    for (size_t i = 0; i < got.size(); ++i)
        worst = std::max(worst, (got[i] - want[i]).length());
    EXPECT_LT(worst, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Scenes, FluidVectorPathMatch, ::testing::ValuesIn(pathCases()),
                         [](const ::testing::TestParamInfo<PathCase>& info)
                         {
                             return std::string(Dadez::FluidVectorPaths::name(info.param.path)) + "_"
                                 + scenes()[info.param.scene].name
                                 + (info.param.oneLaneAfterFirstStep ? "_ThenOneLane" : "");
                         });

class FluidDeterminism : public ::testing::TestWithParam<FluidVectorPath>
{
};

TEST_P(FluidDeterminism, SameInputsGiveTheSameMotionOverSixHundredSteps)
{
    if (!Dadez::FluidVectorPaths::supported(GetParam()))
        GTEST_SKIP() << "this processor lacks the path";
    const Scene& scene = scenes()[1];
    uint64_t hashes[2] = {};
    for (uint64_t& hash : hashes)
    {
        auto solver = build(scene, GetParam());
        hash = 1469598103934665603ull;
        for (int step = 0; step < 600; ++step)
        {
            worldStep(*solver, kLow, kHigh);
            hash = hashOf(*solver, hash);
        }
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

INSTANTIATE_TEST_SUITE_P(Paths, FluidDeterminism, ::testing::ValuesIn(Dadez::FluidVectorPaths::kAll),
                         [](const ::testing::TestParamInfo<FluidVectorPath>& info)
                         { return std::string(Dadez::FluidVectorPaths::name(info.param)); });

TEST(FluidVectorPath, TheFastestSupportedPathIsChosen)
{
    auto solver = makeSolver(10);
    EXPECT_EQ(solver->vectorPath(), Dadez::FluidVectorPaths::best());
    EXPECT_TRUE(Dadez::FluidVectorPaths::supported(FluidVectorPath::Scalar));
    EXPECT_TRUE(Dadez::FluidVectorPaths::supported(solver->vectorPath()));
}

TEST(FluidConservation, DamBreakKeepsEveryParticleFiniteOverTenThousandSteps)
{
    const Scene& scene = scenes()[1];
    auto solver = build(scene, Dadez::FluidVectorPaths::best());
    const int count = solver->liveParticleCount();
    ASSERT_EQ(count, 540);
    for (int step = 0; step < 10000; ++step)
    {
        worldStep(*solver, kLow, kHigh);
        if (step % 500 != 499)
            continue;
        ASSERT_EQ(solver->liveParticleCount(), count) << "step " << step;
        for (Dadez::Fluid& fluid : solver->mFluids)
        {
            for (const FluidParticle& p : fluid.mParticleSet.mParticles)
            {
                if (!p.mAlive)
                    continue;
                ASSERT_TRUE(std::isfinite(p.mPos.x) && std::isfinite(p.mPos.y) && std::isfinite(p.mVelocity.x)
                            && std::isfinite(p.mVelocity.y) && std::isfinite(p.mDensity))
                    << "step " << step;
            }
        }
    }
}

} // namespace
