// Collision records: which close pairs reach the registered behaviours, how often, in what order,
// and the cloud-join report.
#include <gtest/gtest.h>

#include "FluidTestSupport.h"

namespace
{

using namespace FluidTest;
using Orvel::Vector2;

TEST(FluidRecords, WaterNearTwoCloudsRecordsOnlyTheFirstFound)
{
    auto solver = makeSolver();
    RecordingBehavior* waterCloud = record(*solver, kWater, kCloud);
    FluidParticle* water = solver->addParticle(kWater, 1.0f, Vector2(50.0f, 50.0f), 0.0f);
    FluidParticle* cloudA = solver->addParticle(kCloud, 1.0f, Vector2(51.0f, 50.0f), 0.0f);
    // As near to the water as cloudA but added later, so it comes after cloudA in the list; by
    // then the water's first record blocks another.
    solver->addParticle(kCloud, 1.0f, Vector2(49.0f, 50.0f), 0.0f);
    solver->update(kStep);
    const auto records = waterCloud->last();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].mParticleA, water);
    EXPECT_EQ(records[0].mParticleB, cloudA) << "same cell: list order";
    // The midpoint comes from the positions before the step moves anything: (50 + 51) / 2 = 50.5,
    // with y still exactly 50 although the water falls in this step.
    EXPECT_EQ(records[0].mMidpoint, Vector2(50.5f, 50.0f));
    for (const Dadez::FluidPair& pair : solver->pairs())
        EXPECT_NE(pair.mParticleA, water) << "water and cloud do not push each other";
}

TEST(FluidRecords, AcidSearchesBeforeCloudAndRecordsOnce)
{
    auto solver = makeSolver();
    // Registered as cloud and acid, and the clouds are added first, yet the record has the acid as
    // particle A. Neither the argument order nor the order of adding decides which side a fluid
    // takes.
    RecordingBehavior* acidCloud = record(*solver, kCloud, kAcid);
    FluidParticle* cloudA = solver->addParticle(kCloud, 1.0f, Vector2(51.0f, 50.0f), 0.0f);
    solver->addParticle(kCloud, 1.0f, Vector2(49.0f, 50.0f), 0.0f);
    FluidParticle* acid = solver->addParticle(kAcid, 1.0f, Vector2(50.0f, 50.0f), 0.0f);
    solver->update(kStep);
    const auto records = acidCloud->last();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].mParticleA, acid);
    EXPECT_EQ(records[0].mParticleB, cloudA);
}

TEST(FluidRecords, CloudWaterRecordsEveryAcidNeighbour)
{
    auto solver = makeSolver();
    RecordingBehavior* cloudWaterAcid = record(*solver, kCloudWater, kAcid);
    solver->addParticle(kCloudWater, 1.0f, Vector2(50.0f, 50.0f), 0.0f);
    // Three acids, each one unit away. Unlike a water or acid particle, which stops at its first
    // record, the cloud-water particle goes on and records all three.
    for (Vector2 at : {Vector2(51.0f, 50.0f), Vector2(49.0f, 50.0f), Vector2(50.0f, 51.0f)})
        solver->addParticle(kAcid, 1.0f, at, 0.0f);
    solver->update(kStep);
    EXPECT_EQ(cloudWaterAcid->last().size(), 3u);
}

// A cloud-water particle's acid records do not block its later ones; its first cloud record
// blocks every later one, acid or cloud.
struct CloudWaterCase
{
    // Becomes part of the gtest test name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<int> neighbours; // fluids, each one unit from the cloud-water particle
    // Expected sizes of the two behaviours' lists after a single step.
    size_t acidRecords;
    size_t cloudRecords;
};

class FluidCloudWaterRecords : public ::testing::TestWithParam<CloudWaterCase>
{
};

TEST_P(FluidCloudWaterRecords, AcidRecordsAllAndTheFirstCloudRecordBlocksTheRest)
{
    const CloudWaterCase& c = GetParam();
    auto solver = makeSolver();
    RecordingBehavior* cloudWaterAcid = record(*solver, kCloudWater, kAcid);
    RecordingBehavior* cloudWaterCloud = record(*solver, kCloudWater, kCloud);
    FluidParticle* cloudWater = solver->addParticle(kCloudWater, 1.0f, Vector2(50.5f, 51.0f), 0.0f);
    // Right, left, above and below the cloud-water particle, each one unit away. A case may name
    // at most four neighbours, as the loop below indexes this array by neighbour.
    const Vector2 around[]
        = {Vector2(51.5f, 51.0f), Vector2(49.5f, 51.0f), Vector2(50.5f, 52.0f), Vector2(50.5f, 50.0f)};
    for (size_t k = 0; k < c.neighbours.size(); ++k)
        solver->addParticle(c.neighbours[k], 1.0f, around[k], 0.0f);
    solver->update(kStep);
    const auto acid = cloudWaterAcid->last();
    const auto cloud = cloudWaterCloud->last();
    EXPECT_EQ(acid.size(), c.acidRecords);
    EXPECT_EQ(cloud.size(), c.cloudRecords);
    for (const auto& r : acid)
        EXPECT_EQ(r.mParticleA, cloudWater);
    for (const auto& r : cloud)
        EXPECT_EQ(r.mParticleA, cloudWater);
}

// In the mixed case an acid is added after the first cloud and still both acids are recorded: the
// acids are reached before the first cloud record closes the search. The second cloud then gets
// none, which leaves 2 and 1.
INSTANTIATE_TEST_SUITE_P(Neighbours, FluidCloudWaterRecords,
                         ::testing::Values(CloudWaterCase{"acids_only", {kAcid, kAcid, kAcid}, 3, 0},
                                           CloudWaterCase{"clouds_only", {kCloud, kCloud, kCloud}, 0, 1},
                                           CloudWaterCase{"acids_and_clouds", {kAcid, kCloud, kAcid, kCloud}, 2, 1}),
                         [](const ::testing::TestParamInfo<CloudWaterCase>& info)
                         { return std::string(info.param.name); });

struct EdgeCase
{
    float distance;
    bool recorded;
};

class FluidRecordEdge : public ::testing::TestWithParam<EdgeCase>
{
};

// The density search reaches further than the collision records. At 2.2 the pair counts for both,
// at 2.3 it is still a density pair but leaves no record, so the collision distance lies between
// those two values.
TEST_P(FluidRecordEdge, PairIsAlwaysADensityPairButARecordOnlyBelowTheCollisionDistance)
{
    auto solver = makeSolver();
    RecordingBehavior* waterAcid = record(*solver, kWater, kAcid);
    solver->addParticle(kWater, 1.0f, Vector2(50.0f, 50.0f), 0.0f);
    solver->addParticle(kAcid, 1.0f, Vector2(50.0f + GetParam().distance, 50.0f), 0.0f);
    solver->update(kStep);
    EXPECT_EQ(solver->mPairCount, 1);
    EXPECT_EQ(waterAcid->last().size(), GetParam().recorded ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(RadiusEdge, FluidRecordEdge,
                         ::testing::Values(EdgeCase{2.2f, true}, EdgeCase{2.3f, false}, EdgeCase{0.5f, true}));

TEST(FluidRecords, WithoutBehavioursNothingIsRecordedNotEvenLoneClouds)
{
    auto solver = makeSolver();
    // With a cloud behaviour registered, a cloud that finds no other cloud is recorded against
    // itself; here the step has no behaviour to hand such a record to.
    solver->addParticle(kCloud, 1.0f, Vector2(50.0f, 50.0f), 0.0f);
    solver->addParticle(kWater, 1.0f, Vector2(51.0f, 50.0f), 0.0f);
    solver->update(kStep);
    EXPECT_TRUE(solver->mCollisionBehaviors.empty());
}

// A cloud without a partner is recorded with itself as both A and B, so a callback must expect the
// two pointers to be equal. Here each of the three clouds is particle A of one record: lone with
// itself, a with b, and b with itself.
TEST(FluidRecords, LoneCloudParticleGetsItsOwnRecord)
{
    auto solver = makeSolver();
    RecordingBehavior* cloudCloud = record(*solver, kCloud, kCloud);
    FluidParticle* lone = solver->addParticle(kCloud, 1.0f, Vector2(20.0f, 20.0f), 0.0f);
    FluidParticle* a = solver->addParticle(kCloud, 1.0f, Vector2(60.0f, 60.0f), 0.0f);
    FluidParticle* b = solver->addParticle(kCloud, 1.0f, Vector2(61.0f, 60.0f), 0.0f);
    solver->update(kStep);
    const auto records = cloudCloud->last();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].mParticleA, lone);
    EXPECT_EQ(records[0].mParticleB, lone);
    EXPECT_EQ(records[0].mMidpoint, Vector2(20.0f, 20.0f));
    EXPECT_EQ(records[1].mParticleA, a);
    EXPECT_EQ(records[1].mParticleB, b);
    EXPECT_EQ(records[2].mParticleA, b) << "b found nobody after it, so it has a lone record too";
    EXPECT_EQ(records[2].mParticleB, b);
}

// What the cloud behaviour's callback does with its list: copies it, empties it, or takes it away.
enum class CloudListUse
{
    Copy,
    Clear,
    // Moves the storage out as well as the records, so the next step starts from a list without
    // its old buffer.
    Take
};

class FluidCloudRecordSteps : public ::testing::TestWithParam<CloudListUse>
{
};

TEST_P(FluidCloudRecordSteps, EveryStepDeliversTheSameCloudRecordsAndLeavesTheListEmpty)
{
    auto solver = makeSolver();
    auto* clouds = new FluidSimulation::CollisionBehavior();
    // The callback lambda captures nothing, so it reaches the deliveries and the chosen use
    // through statics. They outlive one parameter's run and are therefore set anew below.
    static std::vector<std::vector<FluidSimulation::FluidCollisionRecord>> deliveries;
    static CloudListUse use;
    deliveries.clear();
    use = GetParam();
    clouds->mCallback = Orvel::CreateCallbackPtr(
        [](void* parameters)
        {
            // A reference to the behaviour's own list, so clearing it or moving from it changes
            // what the solver finds when the callback returns.
            auto& records = static_cast<FluidSimulation::CollisionBehaviorParameters*>(parameters)->behavior->mRecords;
            // Copied before the list is touched, so the checks have the records in all three uses.
            // Take then swaps the moved-out list in for this copy, with the same contents.
            deliveries.push_back(records);
            if (use == CloudListUse::Clear)
                records.clear();
            else if (use == CloudListUse::Take)
                std::vector<FluidSimulation::FluidCollisionRecord>(std::move(records)).swap(deliveries.back());
        });
    solver->addCollisionBehavior(kCloud, kCloud, clouds);
    FluidParticle* lone = solver->addParticle(kCloud, 1.0f, Vector2(20.0f, 20.0f), 0.0f);
    FluidParticle* a = solver->addParticle(kCloud, 1.0f, Vector2(60.0f, 60.0f), 0.0f);
    FluidParticle* b = solver->addParticle(kCloud, 1.0f, Vector2(61.0f, 60.0f), 0.0f);
    for (int step = 0; step < 3; ++step)
    {
        // Saved before the update, because the record's midpoint is set before the step moves the
        // particles.
        const Vector2 lonePosition = lone->mPos;
        solver->update(kStep);
        // In the Copy case the callback leaves the list full, so it is the solver that empties it
        // after delivery.
        EXPECT_TRUE(clouds->mRecords.empty()) << "step " << step;
        // One delivery a step; an assertion, because back() below needs an element.
        ASSERT_EQ(deliveries.size(), static_cast<size_t>(step + 1));
        const auto& records = deliveries.back();
        ASSERT_EQ(records.size(), 3u) << "step " << step;
        EXPECT_EQ(records[0].mParticleA, lone);
        EXPECT_EQ(records[0].mParticleB, lone);
        EXPECT_EQ(records[0].mMidpoint, lonePosition) << "a lone record sits on its particle";
        EXPECT_EQ(records[1].mParticleA, a);
        EXPECT_EQ(records[1].mParticleB, b);
        EXPECT_EQ(records[2].mParticleA, b);
        EXPECT_EQ(records[2].mParticleB, b);
    }
}

INSTANTIATE_TEST_SUITE_P(CallbackUse, FluidCloudRecordSteps,
                         ::testing::Values(CloudListUse::Copy, CloudListUse::Clear, CloudListUse::Take));

TEST(FluidRecords, BehaviourWithoutCallbackStillHasItsRecordsCleared)
{
    auto solver = makeSolver();
    // No callback is set. The step has nothing to call but must still empty the list, or the
    // records would pile up from step to step.
    auto* silent = new FluidSimulation::CollisionBehavior();
    solver->addCollisionBehavior(kWater, kAcid, silent);
    solver->addParticle(kWater, 1.0f, Vector2(50.0f, 50.0f), 0.0f);
    solver->addParticle(kAcid, 1.0f, Vector2(51.0f, 50.0f), 0.0f);
    solver->update(kStep);
    EXPECT_TRUE(silent->mRecords.empty());
}

TEST(FluidRecords, ReRegisteringAPairReplacesItsTableEntry)
{
    auto solver = makeSolver();
    RecordingBehavior* first = record(*solver, kWater, kAcid);
    // The same two fluids in swapped order reach the same table entry, so this registration
    // replaces the first.
    RecordingBehavior* second = record(*solver, kAcid, kWater);
    solver->addParticle(kWater, 1.0f, Vector2(50.0f, 50.0f), 0.0f);
    solver->addParticle(kAcid, 1.0f, Vector2(51.0f, 50.0f), 0.0f);
    solver->update(kStep);
    EXPECT_TRUE(first->deliveries.empty());
    EXPECT_EQ(second->deliveries.size(), 1u);
    // The replaced behaviour gets no more records but stays in the solver's list, which is why
    // first can still be read above.
    EXPECT_EQ(solver->mCollisionBehaviors.size(), 2u);
}

// One behaviour for two fluid pairs gets both pairs' records in one delivery a step, in the
// search's order, and the solver, which owns it, deletes it once (the sanitizer build catches a
// second delete). The two pairs lie apart: a particle's first record blocks its later ones.
TEST(FluidRecords, OneBehaviourRegisteredForTwoPairsIsOwnedAndDeliveredOnce)
{
    auto solver = makeSolver();
    auto* shared = new RecordingBehavior();
    solver->addCollisionBehavior(kWater, kAcid, shared);
    solver->addCollisionBehavior(kWater, kCloud, shared);
    FluidParticle* nearAcid = solver->addParticle(kWater, 1.0f, Vector2(50.0f, 50.0f), 0.0f);
    FluidParticle* acid = solver->addParticle(kAcid, 1.0f, Vector2(51.0f, 50.0f), 0.0f);
    FluidParticle* nearCloud = solver->addParticle(kWater, 1.0f, Vector2(20.0f, 20.0f), 0.0f);
    FluidParticle* cloud = solver->addParticle(kCloud, 1.0f, Vector2(21.0f, 20.0f), 0.0f);
    solver->update(kStep);
    // The second registration of the same pointer adds a table entry but no second list entry;
    // that keeps both the delivery and the delete to one.
    EXPECT_EQ(solver->mCollisionBehaviors.size(), 1u);
    ASSERT_EQ(shared->deliveries.size(), 1u);
    const auto records = shared->last();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].mParticleA, nearAcid);
    EXPECT_EQ(records[0].mParticleB, acid);
    EXPECT_EQ(records[1].mParticleA, nearCloud);
    EXPECT_EQ(records[1].mParticleB, cloud);
}

TEST(FluidRecords, ABehaviourRegisteredAfterTheSolverHasSteppedRecordsFromTheNextStepOn)
{
    auto solver = makeSolver();
    FluidParticle* water = solver->addParticle(kWater, 1.0f, Vector2(50.0f, 50.0f), 0.0f);
    FluidParticle* cloud = solver->addParticle(kCloud, 1.0f, Vector2(51.0f, 50.0f), 0.0f);
    for (int step = 0; step < 3; ++step)
        solver->update(kStep);
    // The three steps before ran with no behaviour at all, so registering one has to switch
    // recording on in a solver that is already running.
    RecordingBehavior* waterCloud = record(*solver, kWater, kCloud);
    solver->update(kStep);
    const auto records = waterCloud->last();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].mParticleA, water);
    EXPECT_EQ(records[0].mParticleB, cloud);
}

int gJoins = 0;
// Read by the gate below, a lambda without captures. It starts false so that a closed gate is
// tried before an open one.
bool gPlayTimeAboveThreshold = false;

TEST(FluidRecords, CloudsOfDifferentPoolsReportJoiningOnlyWhileTheGateAllows)
{
    gJoins = 0;
    auto solver = makeSolver();
    // No collision behaviour is registered in this test: the join report does not depend on one.
    solver->mCloudsJoinCallback = Orvel::CreateCallbackPtr([](void*) { ++gJoins; });
    Dadez::FluidPool left;
    Dadez::FluidPool right;
    FluidParticle* a = solver->addParticle(kCloud, 1.0f, Vector2(50.0f, 50.0f), 0.0f);
    FluidParticle* b = solver->addParticle(kCloud, 1.0f, Vector2(51.0f, 50.0f), 0.0f);
    // The particles were added without a pool. Two different addresses are enough to make them
    // count as separate clouds.
    a->mPool = &left;
    b->mPool = &right;
    solver->update(kStep);
    EXPECT_EQ(gJoins, 0) << "no play screen";
    // The gate is static and so shared by all solvers; it is set back to null at the end so that
    // later tests start without one.
    FluidSimulation::sCloudsJoinGate = [] { return gPlayTimeAboveThreshold; };
    solver->update(kStep);
    EXPECT_EQ(gJoins, 0) << "play time not yet above 0.1 s";
    gPlayTimeAboveThreshold = true;
    solver->update(kStep);
    // One report for the pair in this step. The two earlier steps, held back by the gate, are not
    // made up for, or the count would be 3.
    EXPECT_EQ(gJoins, 1);
    // Both particles now share a pool, so the open gate alone no longer brings a report.
    b->mPool = &left;
    solver->update(kStep);
    EXPECT_EQ(gJoins, 1) << "same cloud";
    FluidSimulation::sCloudsJoinGate = nullptr;
}

} // namespace
