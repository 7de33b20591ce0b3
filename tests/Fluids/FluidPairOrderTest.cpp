// The records, the collision-bubble draws and the pairs of the sorted solver, against a plain
// slot-by-slot search written here from the rules: fluid by fluid, slot by slot, each particle's
// neighbour cells in the neighbour-table order and their lists in order, the first record of a
// particle blocking its later ones (except cloud - cloud and cloud water - acid water), a lone
// cloud record after its particle's own, and the bubbles' random draws in that order. Run on
// every vector path this processor has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "FluidTestSupport.h"
#include "Fluids/FluidVectorPath.h"

namespace
{

using namespace FluidTest;
using Dadez::FluidVectorPath;
using Orvel::Vector2;
using Record = FluidSimulation::FluidCollisionRecord;

struct Before
{
    Vector2 pos;
    Vector2 velocity;
    float radius = 0.0f;
};

struct ExpectedBubble
{
    Vector2 pos;
    float life = 0.0f;
    float size = 0.0f;
};

float randomFraction()
{
    return static_cast<float>(std::rand() % 10001) * 0.0001f;
}

bool isDensityPair(int c, int s)
{
    if (c == kCloudWater)
        return s != kAcid && s != kCloud;
    if (c == kWater || c == kAcid)
        return s != kCloud;
    return true;
}

// The six behaviours of the level world, in its order.
constexpr int kBehaviorPairs[6][2]
    = {{kCloud, kCloud}, {kCloudWater, kCloud}, {kWater, kCloud}, {kAcid, kCloud}, {kCloudWater, kAcid}, {kWater, kAcid}};

class PairOrderScene
{
public:
    // Every fluid mixed in a square (14 x 14 for 300 particles, as dense for more), fast and in
    // all directions, so that water meets water head on (bubbles) and every behaviour gets records.
    explicit PairOrderScene(FluidVectorPath path, int particlesPerFluid = 120, int particles = 300)
    {
        solver = makeSolver(particlesPerFluid);
        EXPECT_TRUE(solver->setVectorPath(path));
        for (int k = 0; k < 6; ++k)
            behaviors[k] = record(*solver, kBehaviorPairs[k][0], kBehaviorPairs[k][1]);
        const float side = 14.0f * std::sqrt(static_cast<float>(particles) / 300.0f);
        std::srand(11);
        for (int i = 0; i < particles; ++i)
        {
            const int type = i % 5;
            const Vector2 pos(40.0f + randomFraction() * side, 40.0f + randomFraction() * side);
            const Vector2 velocity((randomFraction() - 0.5f) * 24.0f, (randomFraction() - 0.5f) * 24.0f);
            solver->addParticle(type, DadezConstants::FluidDescriptions[type].particleMass, pos,
                                pos - velocity * kStep, 0.0f);
        }
    }

    // One step, checked against the plain search.
    void stepAndCompare(int step)
    {
        std::map<const FluidParticle*, Before> before;
        for (Dadez::Fluid& fluid : solver->mFluids)
            for (FluidParticle& p : fluid.mParticleSet.mParticles)
                if (p.mAlive)
                    before[&p] = {p.mPos, p.mVelocity, p.mRadius};
        for (RecordingBehavior* behavior : behaviors)
            behavior->deliveries.clear();
        for (Orvel::Particle& bubble : solver->mBubbleSet.mParticles)
            if (bubble.alive)
                solver->mBubbleSet.removeParticle(static_cast<int32_t>(&bubble - solver->mBubbleSet.mParticles.data()));

        const unsigned int seed = 1000u + static_cast<unsigned int>(step);
        std::srand(seed);
        solver->update(kStep);

        // The cell lists are those of the pass (the step re-bins before it, not after).
        std::srand(seed);
        std::array<std::vector<Record>, 6> expected;
        std::vector<ExpectedBubble> bubbles;
        expect(before, expected, bubbles);

        for (int k = 0; k < 6; ++k)
        {
            const std::vector<Record> got = behaviors[k]->last();
            ASSERT_EQ(got.size(), expected[k].size()) << "step " << step << ", behaviour " << k;
            for (size_t r = 0; r < got.size(); ++r)
            {
                EXPECT_EQ(got[r].mParticleA, expected[k][r].mParticleA) << "step " << step << " behaviour " << k << " record " << r;
                EXPECT_EQ(got[r].mParticleB, expected[k][r].mParticleB) << "step " << step << " behaviour " << k << " record " << r;
                EXPECT_EQ(got[r].mMidpoint.x, expected[k][r].mMidpoint.x);
                EXPECT_EQ(got[r].mMidpoint.y, expected[k][r].mMidpoint.y);
            }
            recordCount += static_cast<int>(got.size());
        }

        std::vector<std::tuple<float, float, float>> gotBubbles;
        for (const Orvel::Particle& bubble : solver->mBubbleSet.mParticles)
            if (bubble.alive)
                gotBubbles.emplace_back(bubble.position.x, bubble.position.y, bubble.lifeLeft);
        std::vector<std::tuple<float, float, float>> wantBubbles;
        for (const ExpectedBubble& bubble : bubbles)
            wantBubbles.emplace_back(bubble.pos.x, bubble.pos.y, bubble.life);
        std::sort(gotBubbles.begin(), gotBubbles.end());
        std::sort(wantBubbles.begin(), wantBubbles.end());
        // A larger scene throws more bubbles than the decorative set holds; those it holds are
        // compared in the smaller ones.
        if (wantBubbles.size() <= solver->mBubbleSet.mParticles.size())
        {
            EXPECT_EQ(gotBubbles, wantBubbles) << "step " << step;
        }
        bubbleCount += static_cast<int>(gotBubbles.size());
    }

    std::unique_ptr<FluidSimulation> solver;
    std::array<RecordingBehavior*, 6> behaviors{};
    int recordCount = 0;
    int bubbleCount = 0;

private:
    RecordingBehavior* behaviorOf(int a, int b) const
    {
        for (int k = 0; k < 6; ++k)
            if ((kBehaviorPairs[k][0] == a && kBehaviorPairs[k][1] == b)
                || (kBehaviorPairs[k][0] == b && kBehaviorPairs[k][1] == a))
                return behaviors[k];
        return nullptr;
    }

    int indexOf(const RecordingBehavior* behavior) const
    {
        return static_cast<int>(std::find(behaviors.begin(), behaviors.end(), behavior) - behaviors.begin());
    }

    void expect(const std::map<const FluidParticle*, Before>& before, std::array<std::vector<Record>, 6>& records,
                std::vector<ExpectedBubble>& bubbles) const
    {
        for (int c = 0; c < 5; ++c)
        {
            Dadez::FluidParticleSet& pool = solver->getParticlesForFluid(c);
            for (unsigned int slot = 0; slot <= pool.mHighestIndex && pool.mLiveCount > 0; ++slot)
            {
                FluidParticle& p = pool.mParticles[slot];
                const auto bp = before.find(&p);
                if (bp == before.end() || p.mFrozen)
                    continue;
                bool flag = false;
                int made = 0;
                const auto& entry = solver->getNeighborListForFluidCellIndex(static_cast<unsigned int>(p.mCellIndex));
                for (int k = 0; k < entry.count; ++k)
                    for (FluidParticle* s : solver->getParticleListForFluidCellIndex(static_cast<unsigned int>(entry.cells[k])))
                    {
                        const int t = s->mFluidType;
                        if (t < c || (t == c && s->mSlotIndex <= p.mSlotIndex))
                            continue;
                        if ((c == kSteam || c == kCloudWater) && t == kWater)
                            continue;
                        const bool density = isDensityPair(c, t);
                        if (!density && flag)
                            continue;
                        const Before& a = bp->second;
                        const Before& b = before.at(s);
                        const float r2 = (b.pos - a.pos).lengthSquared();
                        if (r2 >= DadezConstants::FluidDescriptions[c].interactionRadiusSquared)
                            continue;
                        const float distance = Dadez::FluidMath::fastSqrt(r2);
                        const bool cloudPair = c == kCloud && t == kCloud;
                        RecordingBehavior* behavior = behaviorOf(c, t);
                        if (!flag && behavior && distance < (cloudPair ? a.radius : 2.25f))
                        {
                            records[static_cast<size_t>(indexOf(behavior))].push_back({&p, s, (a.pos + b.pos) * 0.5f});
                            ++made;
                            if (!cloudPair && !(c == kCloudWater && t == kAcid))
                                flag = true;
                        }
                        if (c == kWater)
                            bubble(a, b, bubbles);
                    }
                if (c == kCloud && made == 0)
                    records[0].push_back({&p, &p, bp->second.pos});
            }
        }
    }

    static void bubble(const Before& p, const Before& s, std::vector<ExpectedBubble>& bubbles)
    {
        const DadezConstants::FluidDescription& water = DadezConstants::FluidDescriptions[kWater];
        const float speedP = p.velocity.lengthSquared();
        const float speedS = s.velocity.lengthSquared();
        if (!(speedP > water.collisionBubbleSpeedSquared || speedS > water.collisionBubbleSpeedSquared))
            return;
        if (p.velocity.dot(s.velocity) > 0.0f)
            return;
        if (randomFraction() > water.collisionBubbleChance)
            return;
        std::rand(); // texture
        const float f = 1.0f + randomFraction();
        const float life = 0.4f + static_cast<float>(std::rand() % 10001) * 0.00011f;
        bubbles.push_back({speedS < speedP ? p.pos : s.pos, life, f});
    }
};

class FluidPairOrder : public ::testing::TestWithParam<FluidVectorPath>
{
};

TEST_P(FluidPairOrder, RecordsAndBubbleDrawsFollowTheSlotBySlotSearch)
{
    if (!Dadez::FluidVectorPaths::supported(GetParam()))
        GTEST_SKIP() << "this processor lacks the path";
    PairOrderScene scene(GetParam());
    for (int step = 0; step < 8; ++step)
        scene.stepAndCompare(step);
    EXPECT_GT(scene.recordCount, 100) << "the scene makes records";
    EXPECT_GT(scene.bubbleCount, 3) << "the scene throws bubbles";
}

// The search writes each event as one word, owner key above neighbour rank: of 32 bits while the
// pools have at most 65,536 slots in all and of 64 beyond (each vector path writing its own way);
// the sort reads them so, or sorts a few events (fewer than an eighth of the slots) by comparison.
// The counting sort takes its running sums four slots at a time, the last few slots one by one,
// and splits its counts while the slots fit the first-level cache. Each way gives the
// slot-by-slot order.
TEST(FluidPairOrderSorts, EverySortOfTheEventsGivesTheSlotBySlotOrder)
{
    struct Case
    {
        const char* what;
        int particlesPerFluid;
        int particles;
        bool everyPath;
        bool fewEvents;
    };
    const Case cases[] = {
        {"32-bit words, one slot past the groups of four", 120, 300, false, false},
        {"32-bit words, two slots past the groups of four", 121, 300, false, false},
        {"32-bit words, three slots past the groups of four", 122, 300, false, false},
        {"32-bit words, the slots in groups of four", 123, 300, false, false},
        {"32-bit words, counts not split", 2000, 2400, false, false},
        {"a few events, sorted by comparison", 4000, 300, false, true},
        {"64-bit words", 14000, 2400, true, false},
    };
    for (const Case& c : cases)
        for (FluidVectorPath path : Dadez::FluidVectorPaths::kAll)
        {
            if (c.everyPath ? !Dadez::FluidVectorPaths::supported(path) : path != Dadez::FluidVectorPaths::best())
                continue;
            SCOPED_TRACE(std::string(c.what) + " on " + Dadez::FluidVectorPaths::name(path));
            PairOrderScene scene(path, c.particlesPerFluid, c.particles);
            EXPECT_EQ(scene.solver->pairList().events.wide, 5 * c.particlesPerFluid > 65536);
            for (int step = 0; step < 3; ++step)
                scene.stepAndCompare(step);
            const int events = scene.solver->pairList().events.count;
            const int slots = 5 * c.particlesPerFluid;
            EXPECT_EQ(8 * events < slots + 1, c.fewEvents) << events << " events";
            EXPECT_GT(scene.recordCount, 100) << "the scene makes records";
        }
}

INSTANTIATE_TEST_SUITE_P(Paths, FluidPairOrder, ::testing::ValuesIn(Dadez::FluidVectorPaths::kAll),
                         [](const ::testing::TestParamInfo<FluidVectorPath>& info)
                         { return std::string(Dadez::FluidVectorPaths::name(info.param)); });

} // namespace
