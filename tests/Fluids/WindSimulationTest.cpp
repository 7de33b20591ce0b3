// The wind simulation on its own: the square-root estimate and tolerant comparison, the pool's
// slots, flocking on a small set, deposits read back, the decay, a drain's repulsion field, the
// bounds, the end-of-distance curl and the deflection along a surface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Fluids/WindMath.h"
#include "WindTestSupport.h"

namespace
{

using Dadez::WindParticle;
using Dadez::WindParticleSet;
using Dadez::WindSimulation;
using Orvel::Vector2;
using WindTest::StubWindWorld;

// Velocities are implied by the distance covered in a step, so at this rate 0.2 units a step means
// 12 units per second.
constexpr float kStep = 1.0f / 60.0f;

// The estimate as bit arithmetic through a byte copy: the value the wind code must keep.
float estimateByCopy(float squared)
{
    int32_t bits = 0;
    std::memcpy(&bits, &squared, sizeof bits);
    // 0x3F800000 is the bit pattern of 1.0f, and halving the distance from it roughly halves the
    // exponent. For 4.0f, 0x40800000, the difference 0x01000000 becomes 0x00800000 and the result
    // is 0x40000000, exactly 2.0f. For 2.0f it gives 1.5f.
    bits = 0x3F800000 + ((bits - 0x3F800000) >> 1);
    float out = 0.0f;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

TEST(WindMath, SquareRootEstimateKeepsTheBitArithmeticValues)
{
    // The expected value goes through the same square root and lengthSquared as the tested one.
    // Both sides then start from the same rounded square, which an exact comparison needs.
    for (float squared : {0.0001f, 0.04f, 0.25f, 1.0f, 2.0f, 4.0f, 12.25f, 144.0f, 1.0e6f})
        EXPECT_EQ(Dadez::WindMath::estimatedLength(Vector2(std::sqrt(squared), 0.0f)),
                  estimateByCopy(Vector2(std::sqrt(squared), 0.0f).lengthSquared()))
            << squared;
    EXPECT_EQ(Dadez::WindMath::estimatedLength(Vector2(0.0f, 2.0f)), 2.0f) << "exact for even powers of two";
    // The estimate of 9 is 3.125: 9 is 8 * 1.125, and halving 3.125 gives 1.5625, read back as 2 *
    // 1.5625. The tolerance of 0.2 covers that error.
    EXPECT_NEAR(Dadez::WindMath::estimatedLength(Vector2(3.0f, 0.0f)), 3.0f, 0.2f);
}

TEST(WindMath, TolerantComparisonOrdersNegativeFloatsAndKeepsAMarginOfTenUlps)
{
    using Dadez::WindMath::tolerantlyAbove;
    using Dadez::WindMath::tolerantlyBelow;
    const float max = 100.0f;
    EXPECT_TRUE(tolerantlyAbove(max, max)) << "on the edge counts as beyond it";
    EXPECT_TRUE(tolerantlyAbove(std::nextafter(max, 0.0f), max));
    // Near 100 neighbouring floats are about 0.0000076 apart, so 99.99 is over a thousand steps
    // away and far outside the margin.
    EXPECT_FALSE(tolerantlyAbove(99.99f, max));
    // Floats store sign and magnitude, so the raw bits of negative values sort backwards. These
    // pairs fail if the bits are compared without correcting for that.
    EXPECT_TRUE(tolerantlyBelow(-2.0f, -1.0f));
    EXPECT_FALSE(tolerantlyBelow(-1.0f, -2.0f));
    EXPECT_TRUE(tolerantlyBelow(-0.5f, 0.5f));
    // This is the float directly beneath 4, a single step away.
    EXPECT_FALSE(tolerantlyBelow(3.9999998f, 4.0f)) << "within the margin is not below";
}

TEST(WindParticleSet, SlotsAndTheHighestIndex)
{
    StubWindWorld world;
    // Four slots, so the loop fills the pool and the fifth particle has nowhere to go. The index
    // is an output and comes back as -1 on a refusal.
    WindParticleSet set(4, &world);
    int index = -1;
    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(set.addParticle(1.0f, {0, 0}, {0, 0}, {1, 1}, {}, {}, -1.0f, index, 80.0f));
    EXPECT_FALSE(set.addParticle(1.0f, {0, 0}, {0, 0}, {1, 1}, {}, {}, -1.0f, index, 80.0f));
    EXPECT_EQ(index, -1);
    set.removeParticle(0);
    EXPECT_EQ(set.mHighestIndex, 3) << "freeing slot 0 never lowers the highest index";
    // The order matters: slots 2 and 1 are freed while slot 3 is still alive, so the highest index
    // can fall only when 3 goes. It then passes the free slots 2 and 1 in one go and stops at 0.
    set.removeParticle(2);
    set.removeParticle(1);
    set.removeParticle(3);
    EXPECT_EQ(set.mHighestIndex, 0) << "only slot 0 below, and it is free";
    EXPECT_EQ(set.mLiveCount, 0);
    set.removeParticle(3);
    EXPECT_EQ(set.mLiveCount, 0) << "a free slot is not freed twice";
    ASSERT_TRUE(set.addParticle(1.0f, {0, 0}, {0, 0}, {1, 1}, {}, {}, -1.0f, index, 80.0f));
    // Slot 3 was the last one really freed; the second removal of it must not have put it on the
    // free list again.
    EXPECT_EQ(index, 3) << "freed slots are reused most recent first";
}

TEST(WindParticleSet, EndlessLifeOnlyEndsWhenRemoved)
{
    StubWindWorld world;
    WindParticleSet set(2, &world);
    int endless = -1;
    int timed = -1;
    // A life of -1 means endless, while the other particle gets 0.5 seconds. The 60 steps below
    // last a full second, twice what the timed one has.
    set.addParticle(1.0f, {10, 10}, {9.9f, 10}, {1, 1}, {}, {}, -1.0f, endless, 80.0f);
    set.addParticle(1.0f, {50, 10}, {49.9f, 10}, {1, 1}, {}, {}, 0.5f, timed, 80.0f);
    for (int i = 0; i < 60; ++i)
        set.updateParticles(kStep);
    EXPECT_TRUE(set.mParticles[size_t(endless)].alive);
    EXPECT_FALSE(set.mParticles[size_t(timed)].alive);
}

struct FlockCase
{
    // This becomes part of the test's name, where GoogleTest accepts letters, digits and
    // underscores and wants no duplicates.
    const char* name;
    bool bonus;
    bool firstOwned;     // the deflected particle belongs to a vacuum
    bool neighbourOwned; // its neighbour belongs to a vacuum
    bool expectTurn;     // the neighbour turns towards the group's direction
};

class WindFlocking : public ::testing::TestWithParam<FlockCase>
{
};

TEST_P(WindFlocking, ADeflectedParticleMakesItsGroupAlign)
{
    StubWindWorld world;
    world.bonus = GetParam().bonus;
    WindParticleSet set(3, &world);
    auto owner = reinterpret_cast<Dadez::WindGenerator*>(&world); // only compared, never used
    int a = -1;
    int b = -1;
    // a flies up and was deflected this step; b, 3 units away, flies right.
    set.addParticle(1.0f, {10, 10}, {10, 9.8f}, {1, 1}, {}, {}, -1.0f, a, 80.0f);
    set.addParticle(1.0f, {13, 10}, {12.8f, 10}, {1, 1}, {}, {}, -1.0f, b, 80.0f);
    // The trigger is set by hand in place of a real deflection, which raises the same flag in
    // applyWindCorrection.
    set.mParticles[size_t(a)].mAlignTrigger = true;
    set.mParticles[size_t(a)].mOwner = GetParam().firstOwned ? owner : nullptr;
    set.mParticles[size_t(b)].mOwner = GetParam().neighbourOwned ? owner : nullptr;
    set.updateParticles(kStep);
    const Vector2 stepB = set.mParticles[size_t(b)].step();
    EXPECT_NEAR(stepB.length(), 0.2f, 1e-3f) << "the speed is kept";
    if (GetParam().expectTurn)
    {
        // Half way between its own direction (1, 0) and the mean (1, 1)/sqrt 2.
        EXPECT_GT(stepB.y, 0.05f);
        // Half way lies at 22.5 degrees, so the step of 0.2 becomes about (0.185, 0.077). A
        // complete turn to the mean would make both parts equal.
        EXPECT_GT(stepB.x, stepB.y);
    }
    else
    {
        EXPECT_NEAR(stepB.y, 0.0f, 1e-5f);
    }
    EXPECT_FALSE(set.mParticles[size_t(a)].mAlignTrigger) << "triggers last one step";
}

// Ownership works in one direction: an unowned neighbour ignores a vacuum's particle, yet a
// vacuum's neighbour follows an unowned one. The bonus row has no owners at all, so its result
// comes from the level flag alone.
INSTANTIATE_TEST_SUITE_P(Cases, WindFlocking,
                         ::testing::Values(FlockCase{"fan_wind_aligns", false, false, false, true},
                                           FlockCase{"no_flocking_on_bonus_levels", true, false, false, false},
                                           FlockCase{"fan_wind_ignores_vacuum_wind", false, true, false, false},
                                           FlockCase{"vacuum_wind_follows_everyone", false, false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindFlocking, CloseNeighboursSeparateUnlessTerrainIsInTheWay)
{
    for (bool blocked : {false, true})
    {
        StubWindWorld world;
        if (blocked)
            world.solid.insert({9, 10}); // where the separation would put the particle
        // Particle a starts just right of x = 10, so the push of 0.05 takes it to 9.96 and across
        // into cell (9, 10), the one made solid.
        WindParticleSet set(2, &world);
        int a = -1;
        int b = -1;
        // Old and current positions are equal, so the particles have no motion of their own and a
        // change in x is due to the separation.
        set.addParticle(1.0f, {10.01f, 10.5f}, {10.01f, 10.5f}, {1, 1}, {}, {}, -1.0f, a, 80.0f);
        set.addParticle(1.0f, {11.0f, 10.5f}, {11.0f, 10.5f}, {1, 1}, {}, {}, -1.0f, b, 80.0f);
        set.updateParticles(kStep);
        const float x = set.mParticles[size_t(a)].position.x;
        if (blocked)
        {
            // A blocked push is dropped whole, not shortened to the part that would fit.
            EXPECT_FLOAT_EQ(x, 10.01f);
        }
        else
        {
            EXPECT_NEAR(x, 9.96f, 1e-4f) << "pushed 0.05 away from its neighbour";
        }
    }
}

TEST(WindSimulation, DepositsAverageIntoTheCellAndReadBack)
{
    StubWindWorld world;
    auto wind = WindTest::makeWind(world);
    // With cells of 2.5 units this point lies in x 25 to 27.5 and y 30 to 32.5. Adding (1, 1)
    // stays inside, while adding 2.5 to x leaves it.
    const Vector2 at(26.0f, 31.0f);
    EXPECT_EQ(wind->getWindVelocityAtPosition(at), Vector2());
    wind->addWindVelocityAtPosition(at, Vector2(8.0f, 0.0f), false);
    EXPECT_EQ(wind->getWindVelocityAtPosition(at), Vector2(4.0f, 0.0f));
    EXPECT_EQ(wind->getWindVelocityAtPosition(at + Vector2(1.0f, 1.0f)), Vector2(4.0f, 0.0f)) << "same 2.5-unit cell";
    EXPECT_EQ(wind->getWindVelocityAtPosition(at + Vector2(2.5f, 0.0f)), Vector2()) << "the next cell";
    wind->addWindVelocityAtPosition(at, Vector2(0.0f, -8.0f), true);
    // A deposit is averaged with what the cell holds: (4, 0) and (0, -8) give (2, -4). The first
    // deposit went the same way, 8 into a calm cell giving 4.
    EXPECT_EQ(wind->getWindVelocityAtPosition(at), Vector2(2.0f, -4.0f));
    EXPECT_TRUE(wind->isWindAtPositionGeneratedByVacuum(at)) << "the last writer was a vacuum";
    EXPECT_TRUE(wind->isWindActive());
    // Positions outside the grid read its border cells.
    wind->addWindVelocityAtPosition(Vector2(-50.0f, 500.0f), Vector2(2.0f, 2.0f), false);
    EXPECT_EQ(wind->getWindVelocityAtPosition(Vector2(0.1f, 59.9f)), Vector2(1.0f, 1.0f));
}

TEST(WindSimulation, FastParticlesWriteWindAndSlowOnesAreDropped)
{
    StubWindWorld world;
    auto wind = WindTest::makeWind(world);
    // 0.2 units per step is 12 units per second; 0.02 is 1.2, below the 2 units per second needed.
    Dadez::WindParticle* fast = wind->addParticle({20.0f, 30.0f}, {19.8f, 30.0f}, 80.0f);
    Dadez::WindParticle* slow = wind->addParticle({60.0f, 30.0f}, {59.98f, 30.0f}, 80.0f);
    ASSERT_TRUE(fast && slow);
    // Trail length and alpha are checked as ranges because addParticle chooses them itself, within
    // these limits.
    EXPECT_GE(fast->mTrailLength, 35.0f);
    EXPECT_LE(fast->mTrailLength, 65.0f);
    EXPECT_GE(fast->mAlpha, 0.25f);
    EXPECT_LE(fast->mAlpha, 0.85f);
    wind->update(kStep);
    EXPECT_TRUE(fast->alive);
    EXPECT_FALSE(slow->alive);
    // The read uses the position after the move, so it looks in the cell where the particle ended
    // the step.
    EXPECT_NEAR(wind->getWindVelocityAtPosition(fast->position).x, 6.0f, 0.01f) << "half of 12 into a calm cell";
    EXPECT_EQ(wind->getWindVelocityAtPosition({60.0f, 30.0f}), Vector2()) << "no wind from the slow one";
    // The stub counts its terrain calls, which proves that the update passes particles on to the
    // world.
    EXPECT_GT(world.terrainTests, 0);
}

TEST(WindSimulation, GridDecaysAndGoesQuietUntilTheNextDeposit)
{
    StubWindWorld world;
    auto wind = WindTest::makeWind(world);
    wind->addWindVelocityAtPosition({30, 30}, Vector2(2.0f, 0.0f), false); // 1.0 in the cell
    wind->update(kStep);
    // One step multiplies the wind by 1 - 0.25 / 60, about 0.9958, so the decay depends on the
    // length of the step.
    EXPECT_NEAR(wind->getWindVelocityAtPosition({30, 30}).x, 1.0f * (1.0f - 0.25f * kStep), 1e-6f);
    int steps = 1;
    // The limit of 1000 ends the loop, and fails the check after it, if the grid never goes quiet.
    // The count starts at 1 for the update already made.
    while (wind->isWindActive() && steps < 1000)
    {
        wind->update(kStep);
        ++steps;
    }
    EXPECT_FALSE(wind->isWindActive());
    EXPECT_EQ(wind->getWindVelocityAtPosition({30, 30}), Vector2()) << "calm below half a unit per second";
    // About ln(0.5) / ln(1 - 0.25/60) = 166 steps to fall from 1.0 to 0.5.
    EXPECT_NEAR(steps, 167, 2);
    // Averaging halves this deposit to 2.0, well above the half unit under which a cell goes calm.
    wind->addWindVelocityAtPosition({30, 30}, Vector2(4.0f, 0.0f), false);
    EXPECT_TRUE(wind->isWindActive());
}

TEST(WindSimulation, DrainRepulsionFieldPushesUpOverFiveColumnsAndFourRows)
{
    StubWindWorld world;
    auto wind = WindTest::makeWind(world);
    // The drain falls in column 20 and, counting rows down from the top at y = 60, in row 15 (39 /
    // 2.5 = 15.6). The field therefore covers columns 18 to 22 and rows 12 to 15.
    const Vector2 drain(51.0f, 21.0f);
    wind->createCloudRepulsionField(drain);
    const Dadez::Grid& grid = *wind->getGrid();
    const Dadez::GridCell centre = grid.getCellForPos(drain);
    int pushed = 0;
    // The loops visit the entire grid, so a cell written outside the field fails as surely as one
    // missed inside it.
    for (int column = 0; column < grid.mColumns; ++column)
    {
        for (int row = 0; row < grid.mRows; ++row)
        {
            const Vector2 v = wind->mVelocities->at(column, row);
            const bool inside = std::abs(column - centre.column) <= 2 && row <= centre.row && row >= centre.row - 3;
            EXPECT_EQ(v, inside ? Vector2(0.0f, 10.0f) : Vector2()) << column << ", " << row;
            pushed += inside;
        }
    }
    // This counts the cells the formula expects, not the ones written, and shows that the field
    // lies fully inside the grid: 5 columns by 4 rows.
    EXPECT_EQ(pushed, 20);
    // "rows above" are smaller row numbers: the cell above the drain is pushed, the one below not.
    EXPECT_EQ(wind->getWindVelocityAtPosition(drain + Vector2(0.0f, 2.5f)), Vector2(0.0f, 10.0f));
    EXPECT_EQ(wind->getWindVelocityAtPosition(drain - Vector2(0.0f, 2.5f)), Vector2());

    // At the grid's corner only the cells that exist are written.
    wind->createCloudRepulsionField(Vector2(0.5f, 59.5f));
    // The point lies in cell (0, 0), so columns -2 to 2 shrink to 0 to 2, and rows -3 to 0 shrink
    // to row 0. The first field is far off in rows 12 to 15 and cannot disturb these reads.
    EXPECT_EQ(wind->mVelocities->at(0, 0), Vector2(0.0f, 10.0f));
    EXPECT_EQ(wind->mVelocities->at(2, 0), Vector2(0.0f, 10.0f));
    EXPECT_EQ(wind->mVelocities->at(3, 0), Vector2());
    EXPECT_EQ(wind->mVelocities->at(0, 1), Vector2());
}

TEST(WindSimulation, ParticleOnTheMaximumEdgeIsOutside)
{
    StubWindWorld world;
    auto wind = WindTest::makeWind(world);
    // checkBounds needs just the particle it is given, so one outside the pool will do.
    Dadez::WindParticle edge;
    edge.position = Vector2(100.0f, 30.0f);
    wind->checkBounds(edge);
    EXPECT_TRUE(edge.mDying);
    // The particle is marked as dying and left a sliver of life, not set to zero.
    EXPECT_FLOAT_EQ(edge.lifeLeft, 0.00001f);
    Dadez::WindParticle inside;
    inside.position = Vector2(99.9f, 30.0f);
    wind->checkBounds(inside);
    EXPECT_FALSE(inside.mDying);
}

TEST(WindSimulation, AtItsMaximumDistanceAParticleCurlsOutLongerWhenSlow)
{
    for (float step : {0.01f, 0.4f})
    {
        StubWindWorld world;
        auto wind = WindTest::makeWind(world);
        Dadez::WindParticle* p = wind->addParticle({50.0f, 30.0f}, {50.0f - step, 30.0f}, 1.0f);
        // The distance travelled is put right at the limit of 1.0 given to addParticle, so the
        // coming update finds it reached.
        p->mDistanceTravelled = 1.0f;
        // The tiny step keeps lifeLeft within 0.01 of the value just assigned. At kStep the slower
        // particle would make 0.6 units per second, below the 2 it needs to avoid being dropped.
        wind->update(0.0001f);
        EXPECT_TRUE(p->mDying && p->mCurling && p->mTurnTrigger);
        EXPECT_NEAR(p->lifeLeft, step < 0.1f ? 10.0f : 2.5f, 0.01f) << step;
    }
}

TEST(WindSimulation, DeflectionAlongASurfaceKeepsTheSpeedButNotAHeadOnHit)
{
    StubWindWorld world;
    auto wind = WindTest::makeWind(world);
    const Vector2 up(0.0f, 1.0f); // a floor's outward normal
    Dadez::WindParticle slanted;
    slanted.position = Vector2(10.0f, 10.0f);
    slanted.oldPosition = Vector2(9.8f, 10.2f); // heading down and right
    slanted.mTurnRestraint = 2.8f;
    wind->applyWindCorrection(slanted, up, {}, slanted.position, {});
    EXPECT_TRUE(slanted.mAlignTrigger);
    // The step is (0.2, -0.2), of length sqrt(0.08). The correction may change its direction but
    // not that length.
    EXPECT_NEAR(slanted.step().length(), std::sqrt(0.08f), 1e-5f);
    EXPECT_GT(slanted.step().y, -0.2f) << "bent towards the surface's direction";

    Dadez::WindParticle headOn;
    headOn.position = Vector2(10.0f, 10.0f);
    // Straight down is exactly against the normal, an angle of zero and so well within the 0.15
    // limit.
    headOn.oldPosition = Vector2(10.0f, 10.2f);
    wind->applyWindCorrection(headOn, up, {}, headOn.position, {});
    // A bend is made by rewriting oldPosition, since the step is the difference of the two
    // positions. An unchanged oldPosition therefore means an unchanged direction.
    EXPECT_EQ(headOn.oldPosition, Vector2(10.0f, 10.2f)) << "within 0.15 radians of the normal: not bent";
    EXPECT_FALSE(headOn.mAlignTrigger);

    Dadez::WindParticle leaving;
    leaving.position = Vector2(10.0f, 10.0f);
    // The step (0.2, 0.2) has a positive part along the normal, so there is nothing to deflect.
    leaving.oldPosition = Vector2(9.8f, 9.8f);
    wind->applyWindCorrection(leaving, up, {}, leaving.position, {});
    EXPECT_EQ(leaving.oldPosition, Vector2(9.8f, 9.8f)) << "moving away from the surface";
}

TEST(WindSimulation, WithoutAWorldItStaysEmpty)
{
    // A null world is accepted: adding a particle returns null, and a deposit leaves the wind at
    // zero.
    WindSimulation wind(Orvel::AABB({0, 0}, {10, 10}), nullptr);
    EXPECT_TRUE(wind.isEmpty());
    EXPECT_EQ(wind.addParticle({1, 1}, {0, 1}, 80.0f), nullptr);
    wind.update(kStep);
    wind.addWindVelocityAtPosition({1, 1}, {5, 5}, false);
    EXPECT_EQ(wind.getWindVelocityAtPosition({1, 1}), Vector2());
}

TEST(WindParticleSet, FrameTailTurnsATriggeredParticleAndFadesIt)
{
    for (int direction : {0, 1, 2})
    {
        StubWindWorld world;
        // With a single slot there are no neighbours, so the turn cannot come from flocking.
        WindParticleSet set(1, &world);
        int index = -1;
        set.addParticle(1.0f, {10, 10}, {9.8f, 10}, {1, 1}, {}, {}, -1.0f, index, 80.0f);
        WindParticle& p = set.mParticles[size_t(index)];
        // 0 turns clockwise, 1 goes straight on and 2 turns counter-clockwise. As the particle
        // heads along +x, a left turn shows up as a positive y in its step.
        p.mTurnDirection = direction;
        p.mTurnTrigger = true;
        p.mAlpha = 0.5f;
        set.updateWindParticles(kStep);
        EXPECT_TRUE(p.mTurning);
        EXPECT_LT(p.mAlpha, 0.5f);
        const float y = p.step().y;
        if (direction == 1)
        {
            EXPECT_NEAR(y, 0.0f, 1e-6f) << "straight while it fades";
        }
        else
        {
            EXPECT_EQ(y > 0.0f, direction == 2) << "counter-clockwise turns left";
        }
        EXPECT_EQ(p.mOldPositions[0].mPosition, p.position) << "the trail's newest entry";
        // The particle covers about 0.2 units in this one frame, so 0.1 proves the distance was
        // added without relying on its exact value.
        EXPECT_GT(p.mDistanceTravelled, 0.1f);
    }
}

} // namespace
