// The fluid step: gravity per fluid, densities of pairs, which pairs act on each other, the
// minimum-distance constraint, adding, removing and retyping, and the faults it guards against.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <map>

#include "FluidTestSupport.h"

namespace
{

using namespace FluidTest;
using Orvel::Vector2;

struct GravityCase
{
    const char* name;
    int type;
    Vector2 direction;
    Vector2 force; // gravity force of a particle of the fluid's own mass
};

class FluidGravity : public ::testing::TestWithParam<GravityCase>
{
};

TEST_P(FluidGravity, LoneParticleMovesByGravityAlone)
{
    const GravityCase& c = GetParam();
    auto solver = makeSolver();
    solver->mGravityDirection = c.direction;
    const float mass = DadezConstants::FluidDescriptions[c.type].particleMass;
    // Near the origin, where floats are fine enough to see the step exactly.
    FluidParticle* p = solver->addParticle(c.type, mass, Vector2(0.5f, 0.5f), 0.0f);
    ASSERT_NE(p, nullptr);
    solver->update(kStep);
    // From rest the Verlet step moves by dt^2 x force / mass.
    const Vector2 expected = c.force * (kStep * kStep / mass);
    EXPECT_NEAR(p->mPos.x - 0.5f, expected.x, 1e-7f);
    EXPECT_NEAR(p->mPos.y - 0.5f, expected.y, 1e-7f);
    EXPECT_EQ(p->mForce, Vector2::Zero) << "forces are cleared after integration";
    EXPECT_EQ(solver->mPairCount, 0);
}

INSTANTIATE_TEST_SUITE_P(
    EachMass, FluidGravity,
    ::testing::Values(GravityCase{"water_falls", kWater, {0.0f, -1.0f}, {0.0f, -10.0f}},
                      GravityCase{"steam_rises", kSteam, {0.0f, -1.0f}, {0.0f, 1.625f}},
                      GravityCase{"cloud_floats", kCloud, {0.0f, -1.0f}, {0.0f, 0.0f}},
                      GravityCase{"cloud_water_falls_at_half", kCloudWater, {0.0f, -1.0f}, {0.0f, -5.0f}},
                      GravityCase{"acid_falls", kAcid, {0.0f, -1.0f}, {0.0f, -10.0f}},
                      GravityCase{"tilted_water_falls_right", kWater, {1.0f, 0.0f}, {10.0f, 0.0f}},
                      GravityCase{"tilted_steam_rises_left", kSteam, {1.0f, 0.0f}, {-1.625f, 0.0f}}),
    [](const ::testing::TestParamInfo<GravityCase>& info) { return std::string(info.param.name); });

TEST(FluidSolver, PairOneUnitApartGainsTheKernelDensities)
{
    auto solver = makeSolver();
    FluidParticle* a = solver->addParticle(kWater, 1.0f, Vector2(50.0f, 50.0f), 0.0f);
    FluidParticle* b = solver->addParticle(kWater, 1.0f, Vector2(51.0f, 50.0f), 0.0f);
    solver->update(kStep);
    ASSERT_EQ(solver->mPairCount, 1);
    const std::vector<Dadez::FluidPair> pairs = solver->pairs();
    const Dadez::FluidPair& pair = pairs[0];
    EXPECT_EQ(pair.mParticleA, a);
    EXPECT_EQ(pair.mParticleB, b);
    EXPECT_FLOAT_EQ(pair.mWeight, 0.6f);
    EXPECT_EQ(pair.mDirection, Vector2(1.0f, 0.0f));
    for (FluidParticle* p : {a, b})
    {
        EXPECT_FLOAT_EQ(p->mDensity, 0.36f);
        EXPECT_FLOAT_EQ(p->mNearDensity, 0.216f);
    }
    // The near pressure pushes them apart along the pair.
    EXPECT_LT(a->mPos.x, 50.0f);
    EXPECT_GT(b->mPos.x, 51.0f);
}

// The solver keeps each fluid's pair terms with the layout; a change to a fluid's tuning copy
// between steps acts from the next step on. Two water particles without gravity push apart; with
// the stiffness then set to zero no force acts, and each keeps its motion, damped.
TEST(FluidSolver, AStiffnessChangeBetweenStepsActsFromTheNextStep)
{
    auto solver = makeSolver();
    DadezConstants::FluidDescription& water = solver->mFluids[static_cast<size_t>(kWater)].mDescription;
    water.gravityScale = 0.0f;
    FluidParticle* a = solver->addParticle(kWater, 1.0f, Vector2(50.0f, 50.0f), 0.0f);
    FluidParticle* b = solver->addParticle(kWater, 1.0f, Vector2(51.0f, 50.0f), 0.0f);
    solver->update(kStep);
    ASSERT_LT(a->mPos.x, 50.0f);
    ASSERT_GT(b->mPos.x, 51.0f);
    water.stiffness = 0.0f;
    water.nearStiffness = 0.0f;
    const float keep = 1.0f - solver->getParticlesForFluid(kWater).mIntegrator.mDamping;
    const Vector2 expectedA = a->mPos + (a->mPos - a->mOldPos) * keep;
    const Vector2 expectedB = b->mPos + (b->mPos - b->mOldPos) * keep;
    solver->update(kStep);
    EXPECT_NEAR(a->mPos.x, expectedA.x, 1e-5f);
    EXPECT_NEAR(a->mPos.y, expectedA.y, 1e-5f);
    EXPECT_NEAR(b->mPos.x, expectedB.x, 1e-5f);
    EXPECT_NEAR(b->mPos.y, expectedB.y, 1e-5f);
}

struct PairingCase
{
    const char* name;
    int first;
    int second;
    bool densityPair;
};

class FluidPairing : public ::testing::TestWithParam<PairingCase>
{
};

TEST_P(FluidPairing, NeighboursOfTwoFluidsPairOnlyWhereTheyPush)
{
    const PairingCase& c = GetParam();
    auto solver = makeSolver();
    solver->addParticle(c.first, 1.0f, Vector2(50.0f, 50.0f), 0.0f);
    solver->addParticle(c.second, 1.0f, Vector2(51.0f, 50.0f), 0.0f);
    solver->update(kStep);
    EXPECT_EQ(solver->mPairCount, c.densityPair ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(FluidPairs, FluidPairing,
                         ::testing::Values(PairingCase{"steam_water", kSteam, kWater, false},
                                           PairingCase{"cloud_water_water", kCloudWater, kWater, false},
                                           PairingCase{"cloud_water_acid", kCloudWater, kAcid, false},
                                           PairingCase{"cloud_water_cloud", kCloudWater, kCloud, false},
                                           PairingCase{"water_cloud", kWater, kCloud, false},
                                           PairingCase{"acid_cloud", kAcid, kCloud, false},
                                           PairingCase{"water_acid", kWater, kAcid, true},
                                           PairingCase{"steam_cloud", kSteam, kCloud, true},
                                           PairingCase{"cloud_cloud", kCloud, kCloud, true},
                                           PairingCase{"steam_steam", kSteam, kSteam, true}),
                         [](const ::testing::TestParamInfo<PairingCase>& info)
                         { return std::string(info.param.name); });

TEST(FluidSolver, ParticleAddedInTheTopLeftCellJoinsItsListAtTheNextStep)
{
    auto solver = makeSolver();
    FluidParticle* p = solver->addParticle(kWater, 1.0f, Vector2(0.5f, 99.5f), 0.0f);
    EXPECT_TRUE(solver->getParticleListForFluidCellIndex(0).empty());
    solver->update(kStep);
    ASSERT_EQ(p->mCellIndex, 0);
    EXPECT_EQ(cellList(*solver, 0), (std::vector<FluidParticle*>{p}));
    solver->removeParticle(*p);
    EXPECT_TRUE(solver->getParticleListForFluidCellIndex(0).empty());
}

TEST(FluidSolver, ConstraintSeparatesCloseAcidByMassButNeverClouds)
{
    auto solver = makeSolver();
    FluidParticle* a = solver->addParticle(kAcid, 1.0f, Vector2(50.0f, 50.0f), 0.0f);
    FluidParticle* b = solver->addParticle(kAcid, 3.0f, Vector2(50.5f, 50.0f), 0.0f);
    FluidParticle* c = solver->addParticle(kCloud, 1.0f, Vector2(20.0f, 20.0f), 0.0f);
    FluidParticle* d = solver->addParticle(kCloud, 1.0f, Vector2(20.5f, 20.0f), 0.0f);
    solver->update(kStep);
    const float gap = b->mPos.x - a->mPos.x;
    const Vector2 aBefore = a->mPos;
    const Vector2 bBefore = b->mPos;
    const Vector2 cBefore = c->mPos;
    const Vector2 dBefore = d->mPos;
    ASSERT_EQ(solver->mPairCount, 2);
    solver->applyParticleConstraints();
    // Minimum distance 0.5 x 2.5 = 1.25; 30 % of the overlap, three quarters of it moving the light
    // one, along the difference divided by the estimated distance.
    const float distance = Dadez::FluidMath::fastSqrt(gap * gap);
    const float push = (1.25f - distance) * 0.3f * (gap / distance);
    EXPECT_NEAR(aBefore.x - a->mPos.x, push * 0.75f, 1e-5f);
    EXPECT_NEAR(b->mPos.x - bBefore.x, push * 0.25f, 1e-5f);
    EXPECT_EQ(c->mPos, cBefore);
    EXPECT_EQ(d->mPos, dBefore);
}

TEST(FluidSolver, RetypingIntoAFullFluidLosesTheParticle)
{
    auto solver = makeSolver(2);
    solver->addParticle(kAcid, 1.0f, Vector2(10.0f, 10.0f), 0.0f);
    solver->addParticle(kAcid, 1.0f, Vector2(20.0f, 10.0f), 0.0f);
    FluidParticle* water = solver->addParticle(kWater, 1.0f, Vector2(30.0f, 10.0f), 0.0f);
    solver->update(kStep);
    solver->changeParticleToFluidType(*water, kAcid);
    EXPECT_FALSE(water->mAlive);
    EXPECT_EQ(solver->getParticlesForFluid(kWater).mLiveCount, 0);
    EXPECT_EQ(solver->getParticlesForFluid(kAcid).mLiveCount, 2);
    EXPECT_TRUE(solver->getParticleListForFluidCell(solver->mGrid.getCellForPos(Vector2(30.0f, 10.0f))).empty());
}

TEST(FluidSolver, RetypingKeepsMotionAndTheCellPlace)
{
    auto solver = makeSolver();
    FluidParticle* water = solver->addParticle(kWater, 1.0f, Vector2(30.0f, 10.0f), Vector2(30.0f, 10.5f), 4.0f);
    solver->update(kStep);
    const Vector2 position = water->mPos;
    const int cell = water->mCellIndex;
    solver->changeParticleToFluidType(*water, kAcid);
    FluidParticle& acid = solver->getParticlesForFluid(kAcid).mParticles[0];
    ASSERT_TRUE(acid.mAlive);
    EXPECT_EQ(acid.mPos, position);
    EXPECT_EQ(acid.mTemperature, 4.0f);
    EXPECT_EQ(acid.mCellIndex, cell);
    EXPECT_EQ(cellList(*solver, static_cast<unsigned>(cell)), (std::vector<FluidParticle*>{&acid}));
}

TEST(FluidSolver, RemovingTwiceOrRetypingADeadParticleChangesNothingAndIsLogged)
{
    auto solver = makeSolver();
    FluidParticle* p = solver->addParticle(kWater, 1.0f, Vector2(30.0f, 10.0f), 0.0f);
    solver->addParticle(kWater, 1.0f, Vector2(60.0f, 10.0f), 0.0f);
    solver->update(kStep);
    solver->removeParticle(*p);
    const std::vector<int> freeBefore = solver->getParticlesForFluid(kWater).freeSlotsInOrder();
    ::testing::internal::CaptureStderr();
    solver->removeParticle(*p);
    solver->changeParticleToFluidType(*p, kAcid);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("removeParticle"), std::string::npos);
    EXPECT_NE(log.find("changeParticleToFluidType"), std::string::npos);
    EXPECT_EQ(solver->getParticlesForFluid(kWater).freeSlotsInOrder(), freeBefore);
    EXPECT_EQ(solver->getParticlesForFluid(kWater).mLiveCount, 1);
    EXPECT_EQ(solver->getParticlesForFluid(kAcid).mLiveCount, 0);
}

TEST(FluidSolver, AddingToAFullFluidReturnsNullAndIsLogged)
{
    auto solver = makeSolver(1);
    ASSERT_NE(solver->addParticle(kSteam, 0.25f, Vector2(10.0f, 10.0f), 0.0f), nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(solver->addParticle(kSteam, 0.25f, Vector2(12.0f, 10.0f), 0.0f), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("full"), std::string::npos);
    EXPECT_EQ(solver->getParticlesForFluid(kSteam).mLiveCount, 1);
}

struct NonFiniteCase
{
    const char* name;
    float mass;
    Vector2 position;
};

class FluidNonFinite : public ::testing::TestWithParam<NonFiniteCase>
{
};

TEST_P(FluidNonFinite, BadParticleIsRemovedBeforeItReachesItsNeighbours)
{
    auto solver = makeSolver();
    std::vector<FluidParticle*> neighbours;
    for (int i = 0; i < 4; ++i)
        neighbours.push_back(solver->addParticle(kWater, 1.0f, Vector2(50.0f + 0.8f * i, 50.0f), 0.0f));
    FluidParticle* bad = solver->addParticle(kWater, GetParam().mass, GetParam().position, 0.0f);
    ::testing::internal::CaptureStderr();
    for (int step = 0; step < 5; ++step)
    {
        solver->update(kStep);
        solver->applyParticleConstraints();
        solver->applyParticleConstraints();
    }
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("non-finite"), std::string::npos);
    EXPECT_FALSE(bad->mAlive);
    for (FluidParticle* p : neighbours)
    {
        EXPECT_TRUE(std::isfinite(p->mPos.x) && std::isfinite(p->mPos.y));
        EXPECT_TRUE(std::isfinite(p->mVelocity.x) && std::isfinite(p->mVelocity.y));
    }
}

INSTANTIATE_TEST_SUITE_P(BadValues, FluidNonFinite,
                         ::testing::Values(NonFiniteCase{"zero_mass", 0.0f, {50.4f, 50.3f}},
                                           NonFiniteCase{"nan_position", 1.0f, {std::nanf(""), 50.0f}},
                                           NonFiniteCase{"infinite_position", 1.0f, {50.0f, INFINITY}}),
                         [](const ::testing::TestParamInfo<NonFiniteCase>& info)
                         { return std::string(info.param.name); });

// The step reads each particle's values as it re-bins the pools; the world's hook, told of a
// removal there, may remove a particle already read. The step then lays out exactly the particles
// left, as if that one had been removed before the step.
TEST(FluidSolver, ParticleRemovedByTheHookDuringTheStepIsLeftOutOfItsLayout)
{
    auto makeBlock = []
    {
        auto solver = makeSolver();
        for (int i = 0; i < 64; ++i)
            solver->addParticle(kWater, 1.0f, Vector2(40.0f + 0.8f * (i % 8), 40.0f + 0.8f * (i / 8)), 0.0f);
        for (int step = 0; step < 3; ++step)
        {
            solver->update(kStep);
            solver->applyParticleConstraints();
            solver->applyParticleConstraints();
        }
        return solver;
    };
    auto hooked = makeBlock();
    auto reference = makeBlock();
    Dadez::FluidParticleSet& hookedWater = hooked->getParticlesForFluid(kWater);
    Dadez::FluidParticleSet& referenceWater = reference->getParticlesForFluid(kWater);
    constexpr size_t kReadFirst = 3; // a slot the step reads before the bad one
    constexpr size_t kBad = 40;
    FluidSimulation* hookedSolver = hooked.get();
    hooked->mParticleRemovedHook = [hookedSolver, &hookedWater](FluidParticle& removed)
    {
        if (removed.mSlotIndex == static_cast<int>(kBad) && hookedWater.mParticles[kReadFirst].mAlive)
            hookedSolver->removeParticle(hookedWater.mParticles[kReadFirst]);
    };
    hookedWater.mParticles[kBad].mPos.x = std::nanf("");
    reference->removeParticle(referenceWater.mParticles[kReadFirst]);
    reference->removeParticle(referenceWater.mParticles[kBad]);
    ::testing::internal::CaptureStderr();
    hooked->update(kStep);
    reference->update(kStep);
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(hooked->liveParticleCount(), reference->liveParticleCount());
    for (const Dadez::FluidPair& pair : hooked->pairs())
        EXPECT_TRUE(pair.mParticleA->mAlive && pair.mParticleB->mAlive);
    EXPECT_EQ(hooked->pairs().size(), reference->pairs().size());
    for (int slot = 0; slot < 64; ++slot)
    {
        const FluidParticle& a = hookedWater.mParticles[static_cast<size_t>(slot)];
        const FluidParticle& b = referenceWater.mParticles[static_cast<size_t>(slot)];
        ASSERT_EQ(a.mAlive, b.mAlive) << "slot " << slot;
        if (!a.mAlive)
            continue;
        EXPECT_EQ(a.mDensity, b.mDensity) << "slot " << slot;
        EXPECT_EQ(a.mPos.x, b.mPos.x) << "slot " << slot;
        EXPECT_EQ(a.mPos.y, b.mPos.y) << "slot " << slot;
    }
}

// Every live particle is in the cell lists once, in the list of its own cell, and no dead one is.
::testing::AssertionResult cellListsHoldEachLiveParticleOnce(const FluidSimulation& solver)
{
    std::map<const FluidParticle*, int> seen;
    for (int cell = 0; cell < solver.mGrid.cellCount(); ++cell)
        for (const FluidParticle* p : solver.getParticleListForFluidCellIndex(static_cast<unsigned>(cell)))
        {
            if (!p->mAlive)
                return ::testing::AssertionFailure() << "dead particle (fluid " << p->mFluidType << ", slot "
                                                     << p->mSlotIndex << ") in the list of cell " << cell;
            if (p->mCellIndex != cell)
                return ::testing::AssertionFailure() << "particle (fluid " << p->mFluidType << ", slot "
                                                     << p->mSlotIndex << ") of cell " << p->mCellIndex
                                                     << " in the list of cell " << cell;
            if (++seen[p] > 1)
                return ::testing::AssertionFailure() << "particle (fluid " << p->mFluidType << ", slot "
                                                     << p->mSlotIndex << ") twice in the lists";
        }
    for (const Dadez::Fluid& fluid : solver.mFluids)
        for (const FluidParticle& p : fluid.mParticleSet.mParticles)
            if (p.mAlive && seen.count(&p) == 0)
                return ::testing::AssertionFailure() << "live particle (fluid " << p.mFluidType << ", slot "
                                                     << p.mSlotIndex << ") in no list";
    return ::testing::AssertionSuccess();
}

// The removal hook retypes an acid particle into water: the new water particle takes the slot the
// removed one freed, so the record the hook is handed holds it by the time the hook returns. The
// removal, from the step's re-binning (a non-finite particle) or from the caller, takes the removed
// particle out of the cell lists and leaves the new one in the list of its cell, as a removal
// followed by a retype does.
struct HookRetypeCase
{
    const char* name;
    bool removedByTheStep;
};

class FluidHookRetype : public ::testing::TestWithParam<HookRetypeCase>
{
};

TEST_P(FluidHookRetype, RetypeIntoTheFreedSlotKeepsTheCellListsWhole)
{
    const Vector2 low(0.0f, 0.0f);
    const Vector2 high(100.0f, 100.0f);
    auto makeScene = [&]
    {
        auto solver = makeSolver();
        for (int i = 0; i < 64; ++i)
            solver->addParticle(kWater, 1.0f, Vector2(20.0f + 0.8f * (i % 8), 20.0f + 0.8f * (i / 8)), 0.0f);
        for (int i = 0; i < 16; ++i)
            solver->addParticle(kAcid, 1.0f, Vector2(70.0f + 0.8f * (i % 4), 60.0f + 0.8f * (i / 4)), 0.0f);
        for (int step = 0; step < 3; ++step)
            worldStep(*solver, low, high);
        return solver;
    };
    auto hooked = makeScene();
    auto reference = makeScene();
    constexpr size_t kRemoved = 27;
    constexpr size_t kRetyped = 5;
    FluidSimulation* hookedSolver = hooked.get();
    int retypes = 0;
    hooked->mParticleRemovedHook = [hookedSolver, &retypes](FluidParticle& removed)
    {
        FluidParticle& acid = hookedSolver->getParticlesForFluid(kAcid).mParticles[kRetyped];
        if (removed.mFluidType == kWater && acid.mAlive)
        {
            ++retypes;
            hookedSolver->changeParticleToFluidType(acid, kWater);
        }
    };
    FluidParticle& bad = hooked->getParticlesForFluid(kWater).mParticles[kRemoved];
    ::testing::internal::CaptureStderr();
    if (GetParam().removedByTheStep)
    {
        bad.mVelocity.x = std::nanf("");
        worldStep(*hooked, low, high);
    }
    else
    {
        hooked->removeParticle(bad);
        // The same removal and retype, one after the other.
        reference->removeParticle(reference->getParticlesForFluid(kWater).mParticles[kRemoved]);
        reference->changeParticleToFluidType(reference->getParticlesForFluid(kAcid).mParticles[kRetyped], kWater);
        EXPECT_TRUE(cellListsHoldEachLiveParticleOnce(*hooked));
    }
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(retypes, 1);
    const FluidParticle& turned = hooked->getParticlesForFluid(kWater).mParticles[kRemoved];
    ASSERT_TRUE(turned.mAlive) << "the retyped particle took the freed slot";
    for (int step = 0; step < 4; ++step)
    {
        worldStep(*hooked, low, high);
        EXPECT_TRUE(cellListsHoldEachLiveParticleOnce(*hooked)) << "step " << step;
        if (GetParam().removedByTheStep)
            continue;
        worldStep(*reference, low, high);
        for (int type : {kWater, kAcid})
            for (size_t slot = 0; slot < 64; ++slot)
            {
                const FluidParticle& a = hooked->getParticlesForFluid(type).mParticles[slot];
                const FluidParticle& b = reference->getParticlesForFluid(type).mParticles[slot];
                ASSERT_EQ(a.mAlive, b.mAlive) << "fluid " << type << " slot " << slot;
                if (a.mAlive)
                {
                    ASSERT_EQ(std::memcmp(&a.mPos, &b.mPos, sizeof a.mPos), 0) << "fluid " << type << " slot " << slot;
                }
            }
    }
    EXPECT_EQ(hooked->liveParticleCount(), 64 + 16 - 1);
}

INSTANTIATE_TEST_SUITE_P(Removals, FluidHookRetype,
                         ::testing::Values(HookRetypeCase{"removed_by_the_step", true},
                                           HookRetypeCase{"removed_by_the_caller", false}),
                         [](const ::testing::TestParamInfo<HookRetypeCase>& info)
                         { return std::string(info.param.name); });

TEST(FluidSolver, FullPairListDropsFurtherPairsWithOneLogLineAndKeepsGravity)
{
    auto solver = makeSolver();
    // 400 water and 400 acid in one small square: far more than 20000 pairs.
    for (int type : {kWater, kAcid})
        for (int i = 0; i < 399; ++i)
            solver->addParticle(type, 1.0f, Vector2(50.0f + 0.05f * (i % 20), 50.0f + 0.05f * (i / 20)), 0.0f);
    FluidParticle* lastAcid = solver->addParticle(kAcid, 1.0f, Vector2(10.0f, 80.0f), 0.0f);
    ::testing::internal::CaptureStderr();
    solver->update(kStep);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(solver->mPairCount, solver->pairCapacity());
    EXPECT_EQ(solver->pairs().size(), static_cast<size_t>(solver->pairCapacity()));
    EXPECT_EQ(solver->pairList().blocks.capacity(), static_cast<size_t>(solver->pairCapacity())) << "never grown";
    size_t lines = 0;
    for (size_t at = log.find("pair list full"); at != std::string::npos; at = log.find("pair list full", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u);
    EXPECT_NEAR(lastAcid->mPos.y - 80.0f, -10.0f * kStep * kStep, 1e-5f) << "particles past the limit still fall";
}

TEST(FluidSolver, DampingEntryActsItsNumberOfStepsAndFactorZeroStops)
{
    auto solver = makeSolver();
    FluidParticle* p = solver->addParticle(kWater, 1.0f, Vector2(50.0f, 50.0f), Vector2(49.0f, 50.0f), 0.0f);
    solver->mDampingList.push_back({p, 0.0f, 2});
    solver->update(kStep);
    EXPECT_EQ(p->mOldPos, p->mPos);
    EXPECT_EQ(solver->mDampingList.size(), 1u);
    solver->update(kStep);
    EXPECT_TRUE(solver->mDampingList.empty());
}

// Every value of a record the step writes, as bits, so that two solvers can be compared exactly.
std::vector<uint32_t> recordBits(FluidSimulation& solver)
{
    std::vector<uint32_t> bits;
    auto add = [&bits](float value)
    {
        uint32_t word = 0;
        std::memcpy(&word, &value, sizeof(word));
        bits.push_back(word);
    };
    for (Dadez::Fluid& fluid : solver.mFluids)
        for (const FluidParticle& p : fluid.mParticleSet.mParticles)
        {
            bits.push_back(p.mAlive ? 1u : 0u);
            for (const Vector2& v : {p.mPos, p.mOldPos, p.mVelocity, p.mForce, p.mSize})
            {
                add(v.x);
                add(v.y);
            }
            add(p.mDensity);
            add(p.mNearDensity);
        }
    return bits;
}

struct WriteBackCase
{
    const char* name;
    bool frozen;    // a few particles frozen: they keep the step's force in their records
    bool nonFinite; // one particle whose force turns its motion non-finite in the integration
};

class FluidWriteBacks : public ::testing::TestWithParam<WriteBackCase>
{
};

// A step with records to deliver writes the densities and forces to the records before the
// behaviours see them; a step with none leaves that to the integration. Either way every record
// ends the step with the same values, bit for bit.
TEST_P(FluidWriteBacks, RecordsEndTheStepTheSameWhetherOrNotRecordsAreDelivered)
{
    const WriteBackCase& c = GetParam();
    auto quiet = makeSolver();
    auto recorded = makeSolver();
    RecordingBehavior* behavior = record(*recorded, kWater, kAcid);
    for (FluidSimulation* solver : {quiet.get(), recorded.get()})
    {
        for (int i = 0; i < 300; ++i)
        {
            const Vector2 at(30.0f + 0.9f * static_cast<float>(i % 20), 10.0f + 0.9f * static_cast<float>(i / 20));
            solver->addParticle(kWater, 1.0f, at, 0.0f);
            solver->addParticle(kAcid, 1.0f, at + Vector2(0.45f, 20.0f), 0.0f);
        }
        if (c.frozen)
            for (unsigned int slot = 0; slot < 300; slot += 37)
                solver->mFluids[kWater].mParticleSet.mParticles[slot].mFrozen = true;
    }
    ::testing::internal::CaptureStderr();
    for (int step = 0; step < 90; ++step)
    {
        if (c.nonFinite && step == 60)
            for (FluidSimulation* solver : {quiet.get(), recorded.get()})
                solver->mFluids[kAcid].mParticleSet.mParticles[5].mInvMass = INFINITY;
        worldStep(*quiet, Vector2(0.0f, 0.0f), Vector2(100.0f, 100.0f));
        worldStep(*recorded, Vector2(0.0f, 0.0f), Vector2(100.0f, 100.0f));
        ASSERT_EQ(recordBits(*quiet), recordBits(*recorded)) << "step " << step;
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(behavior->deliveries.empty()) << "the water met the acid and records were delivered";
    EXPECT_EQ(log.find("non-finite") != std::string::npos, c.nonFinite);
    EXPECT_EQ(quiet->mFluids[kAcid].mParticleSet.mParticles[5].mAlive, !c.nonFinite);
}

INSTANTIATE_TEST_SUITE_P(Scenes, FluidWriteBacks,
                         ::testing::Values(WriteBackCase{"moving", false, false},
                                           WriteBackCase{"some_frozen", true, false},
                                           WriteBackCase{"one_turns_non_finite", false, true}),
                         [](const ::testing::TestParamInfo<WriteBackCase>& info)
                         { return std::string(info.param.name); });

struct DrawSizeCase
{
    const char* name;
    bool records; // a behaviour is handed records: the densities are written before the integration
};

class FluidDrawSizes : public ::testing::TestWithParam<DrawSizeCase>
{
};

// Each draw size eases toward the size its density asks for: the minimum size up to the low size
// density, the maximum from the high one, and between them the sine easing of the C library's sine,
// bit for bit. The size densities are set within the densities a packed lattice finds, so that
// particles lie below, between and above them.
TEST_P(FluidDrawSizes, DrawSizeEasesTowardTheSineOfItsDensity)
{
    auto solver = makeSolver();
    if (GetParam().records)
        record(*solver, kWater, kAcid);
    for (int i = 0; i < 300; ++i)
    {
        const Vector2 at(30.0f + 0.9f * static_cast<float>(i % 20), 10.0f + 0.9f * static_cast<float>(i / 20));
        solver->addParticle(kWater, 1.0f, at, 0.0f);
        solver->addParticle(kAcid, 1.0f, at + Vector2(0.45f, 0.45f), 0.0f);
    }
    worldStep(*solver, Vector2(0.0f, 0.0f), Vector2(100.0f, 100.0f));
    float lowest = INFINITY;
    float highest = -INFINITY;
    for (int type : {kWater, kAcid})
        for (const FluidParticle& p : solver->mFluids[type].mParticleSet.mParticles)
            if (p.mAlive)
            {
                lowest = std::min(lowest, p.mDensity);
                highest = std::max(highest, p.mDensity);
            }
    solver->mSizeDensityMin = lowest + 0.2f * (highest - lowest);
    solver->mSizeDensityMax = highest - 0.2f * (highest - lowest);
    std::map<const FluidParticle*, Vector2> before;
    for (int type : {kWater, kAcid})
        for (const FluidParticle& p : solver->mFluids[type].mParticleSet.mParticles)
            before[&p] = p.mSize;
    worldStep(*solver, Vector2(0.0f, 0.0f), Vector2(100.0f, 100.0f));
    constexpr float kPi = 3.14159265f;
    const float range = solver->mSizeDensityMax - solver->mSizeDensityMin;
    int below = 0;
    int between = 0;
    int above = 0;
    for (int type : {kWater, kAcid})
    {
        const auto& description = solver->mFluids[type].mDescription;
        const float span = description.maxParticleSize - description.minParticleSize;
        for (const FluidParticle& p : solver->mFluids[type].mParticleSet.mParticles)
        {
            if (!p.mAlive)
                continue;
            const float d = (p.mDensity - solver->mSizeDensityMin) / range;
            float ease = 0.0f;
            if (d <= 0.0f)
            {
                ease = -1.0f;
                ++below;
            }
            else if (d >= 1.0f)
            {
                ease = 1.0f;
                ++above;
            }
            else
            {
                ease = std::sin(d * kPi - kPi * 0.5f);
                ++between;
            }
            const float target = description.minParticleSize + span * (ease * 0.5f + 0.5f);
            Vector2 size = before[&p];
            p.easeSize(size, kStep);
            size.x += (target - size.x) * 0.2f;
            size.y += (target - size.y) * 0.2f;
            ASSERT_EQ(std::bit_cast<uint32_t>(p.mSize.x), std::bit_cast<uint32_t>(size.x))
                << "slot " << p.mSlotIndex << " of fluid " << type << ", density " << p.mDensity;
            ASSERT_EQ(std::bit_cast<uint32_t>(p.mSize.y), std::bit_cast<uint32_t>(size.y));
        }
    }
    EXPECT_GT(below, 0);
    EXPECT_GT(between, 100);
    EXPECT_GT(above, 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, FluidDrawSizes,
                         ::testing::Values(DrawSizeCase{"solver_alone", false}, DrawSizeCase{"records", true}),
                         [](const ::testing::TestParamInfo<DrawSizeCase>& info)
                         { return std::string(info.param.name); });

// A behaviour that gives every water record the same density when it is handed records, as a
// reaction may change a record between the write-back and the integration.
struct DensitySettingBehavior : FluidSimulation::CollisionBehavior
{
    FluidSimulation* solver = nullptr;
    float density = 0.0f;
    int calls = 0;

    static void receive(void* parameters)
    {
        auto* behavior = static_cast<DensitySettingBehavior*>(
            static_cast<FluidSimulation::CollisionBehaviorParameters*>(parameters)->behavior);
        ++behavior->calls;
        for (FluidParticle& p : behavior->solver->mFluids[kWater].mParticleSet.mParticles)
            if (p.mAlive)
                p.mDensity = behavior->density;
    }

    DensitySettingBehavior() { mCallback = Orvel::CreateCallbackPtr(&DensitySettingBehavior::receive); }
};

// The draw size follows the density a record holds at the integration, not the one the pair pass
// found: with every water density set to one value between the two size densities, every water
// particle (all of one size before the step) takes the same size, unlike in the solver whose
// densities are left alone.
TEST(FluidSolver, DrawSizeFollowsADensityABehaviourWrote)
{
    auto changed = makeSolver();
    auto left = makeSolver();
    // A size range wide enough that the packed lattice's densities (its edges lower than its
    // middle) all lie within it.
    for (FluidSimulation* solver : {changed.get(), left.get()})
    {
        solver->mSizeDensityMin = 0.0f;
        solver->mSizeDensityMax = 10000.0f;
    }
    auto* behavior = new DensitySettingBehavior();
    behavior->solver = changed.get();
    behavior->density = changed->mSizeDensityMin + 0.3f * (changed->mSizeDensityMax - changed->mSizeDensityMin);
    changed->addCollisionBehavior(kWater, kAcid, behavior);
    record(*left, kWater, kAcid);
    for (FluidSimulation* solver : {changed.get(), left.get()})
        for (int i = 0; i < 200; ++i)
        {
            const Vector2 at(30.0f + 0.9f * static_cast<float>(i % 20), 10.0f + 0.9f * static_cast<float>(i / 20));
            solver->addParticle(kWater, 1.0f, at, 0.0f);
            solver->addParticle(kAcid, 1.0f, at + Vector2(0.45f, 0.45f), 0.0f);
        }
    changed->update(kStep);
    left->update(kStep);
    ASSERT_EQ(behavior->calls, 1) << "the water met the acid";
    const auto& waters = changed->mFluids[kWater].mParticleSet.mParticles;
    const auto& leftWaters = left->mFluids[kWater].mParticleSet.mParticles;
    bool anyOther = false;
    for (size_t slot = 0; slot < 200; ++slot)
    {
        EXPECT_EQ(waters[slot].mDensity, behavior->density);
        EXPECT_EQ(waters[slot].mSize, waters[0].mSize) << "slot " << slot;
        anyOther = anyOther || leftWaters[slot].mSize != leftWaters[0].mSize;
    }
    EXPECT_TRUE(anyOther) << "the pair pass's densities differ from particle to particle";
}

} // namespace
