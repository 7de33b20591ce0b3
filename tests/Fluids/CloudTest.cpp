// Clouds: capacity rules, giving up water, bouncing, and the tracker joining and splitting clouds
// from the cloud-cloud records of each step.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "Fluids/CloudTracker.h"
#include "FluidTestSupport.h"

namespace
{

using namespace FluidTest;
using Dadez::Cloud;
using Dadez::CloudTracker;
using Orvel::Vector2;

// Particles step right by 1 and down by 1 from y = 10, so the last one is the lowest. Clouds keep
// pointers to these elements, so the returned vector must not grow or go away while a cloud uses
// it.
std::vector<FluidParticle> makeParticles(int count, float x = 0.0f)
{
    std::vector<FluidParticle> particles(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        particles[static_cast<size_t>(i)].mAlive = true;
        particles[static_cast<size_t>(i)].mPos = Vector2(x + static_cast<float>(i), static_cast<float>(10 - i));
    }
    return particles;
}

TEST(Cloud, HoldsAsMuchWaterAsItHasCloudParticles)
{
    Cloud cloud;
    std::vector<FluidParticle> clouds = makeParticles(10);
    // One more than the ten cloud particles can hold, to try the refusal at the limit.
    std::vector<FluidParticle> water = makeParticles(11);
    for (FluidParticle& p : clouds)
        cloud.addCloudParticle(&p);
    for (int i = 0; i < 9; ++i)
        cloud.addWaterToCloud(&water[static_cast<size_t>(i)]);
    EXPECT_FALSE(cloud.isFull());
    EXPECT_FLOAT_EQ(cloud.percentageFull(), 0.9f);
    cloud.addWaterToCloud(&water[9]);
    EXPECT_TRUE(cloud.isFull());
    // The eleventh drop is refused and its mPool stays null; a null pointer is ignored as well, so
    // the count remains 10.
    cloud.addWaterToCloud(&water[10]);
    cloud.addWaterToCloud(nullptr);
    EXPECT_EQ(cloud.mWaterParticles.size(), 10u);
    EXPECT_EQ(water[9].mPool, &cloud);
    EXPECT_EQ(water[10].mPool, nullptr);
    // Shrinks the cloud below the water it already holds: 8 places less 10 drops is -2, so the
    // remaining capacity is not cut off at zero.
    cloud.mParticles.resize(8);
    EXPECT_EQ(cloud.capcityRemaining(), -2);
    EXPECT_TRUE(cloud.mBounds.isValid());
}

// A cloud's box grows as AABB::expandToInclude grows a box by each particle's box, bit for bit:
// corners inside, beyond either side, signed zeros, and a coordinate that is not a number.
TEST(Cloud, BoxGrowsAsTheParticlesBoxesExpandIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<Vector2>> cases = {
        {{0.0f, 0.0f}, {1.0f, -1.0f}, {-2.0f, 3.0f}, {0.5f, 0.5f}},
        {{-0.0f, 0.0f}, {0.0f, -0.0f}, {-0.0f, -0.0f}},
        {{1.0f, 1.0f}, {nan, 2.0f}, {3.0f, nan}, {-4.0f, -4.0f}},
        {{5.0f, 5.0f}, {5.0f, 5.0f}, {4.0f, 6.0f}, {6.0f, 4.0f}},
    };
    // Compares bytes, because == would call 0.0 and -0.0 equal and would call a NaN different from
    // itself.
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (size_t c = 0; c < cases.size(); ++c)
    {
        std::vector<FluidParticle> particles(cases[c].size());
        for (size_t i = 0; i < particles.size(); ++i)
        {
            particles[i].mAlive = true;
            particles[i].mPos = cases[c][i];
            // Widths grow with the index, 0.5, 1.5, 2.5 and so on, so a particle whose centre lies
            // inside the box can still push its edges out.
            particles[i].mSize = Vector2(0.5f + static_cast<float>(i), 1.0f);
        }
        // Added one by one, and the second half taken from another cloud.
        Cloud added;
        Cloud first;
        Cloud second;
        for (size_t i = 0; i < particles.size(); ++i)
        {
            added.addCloudParticle(&particles[i]);
            (2 * i < particles.size() ? first : second).addCloudParticle(&particles[i]);
        }
        // With four particles, 0 and 1 are in first and 2 and 3 in second. After the take, first
        // must have the same box as the cloud that received all four in turn.
        first.takeParticlesOf(second);
        Orvel::AABB expected;
        // The expected box starts as a copy of the first particle's box, not as an expansion of an
        // empty one, and then grows in the order in which the particles were added.
        for (size_t i = 0; i < particles.size(); ++i)
        {
            const Vector2 half = particles[i].mSize * 0.5f;
            const Orvel::AABB box(particles[i].mPos - half, particles[i].mPos + half);
            if (i == 0)
                expected = box;
            else
                expected.expandToInclude(box);
        }
        for (const Cloud* cloud : {&added, &first})
        {
            SCOPED_TRACE(testing::Message() << "case " << c << (cloud == &added ? ", added" : ", taken"));
            EXPECT_TRUE(cloud->mBounds.isValid());
            EXPECT_TRUE(same(cloud->mBounds.mMin.x, expected.mMin.x));
            EXPECT_TRUE(same(cloud->mBounds.mMin.y, expected.mMin.y));
            EXPECT_TRUE(same(cloud->mBounds.mMax.x, expected.mMax.x));
            EXPECT_TRUE(same(cloud->mBounds.mMax.y, expected.mMax.y));
        }
    }
}

TEST(Cloud, GivesUpItsLowestWaterAndKnowsWhenItIsDry)
{
    Cloud cloud;
    std::vector<FluidParticle> clouds = makeParticles(3);
    std::vector<FluidParticle> water = makeParticles(2); // y = 10 and 9
    for (FluidParticle& p : clouds)
        cloud.addCloudParticle(&p);
    cloud.addWaterToCloud(&water[0]);
    cloud.addWaterToCloud(&water[1]);
    // The drop at y = 9 goes before the one at y = 10, although it was added later.
    EXPECT_EQ(cloud.consumeLowestWaterParticle(), &water[1]);
    EXPECT_TRUE(water[1].mConsumed);
    EXPECT_TRUE(cloud.hasWater());
    EXPECT_EQ(cloud.consumeLowestWaterParticle(), &water[0]);
    EXPECT_FALSE(cloud.hasWater());
    // Raises the flag by hand while no water is left, to show that a failed request returns null
    // and also lowers the flag again.
    cloud.mHasWater = true;
    EXPECT_EQ(cloud.consumeLowestWaterParticle(), nullptr);
    EXPECT_FALSE(cloud.hasWater());
}

TEST(Cloud, TappingTwiceWithinTheBounceRestartsNothing)
{
    Cloud cloud;
    std::vector<FluidParticle> clouds = makeParticles(2);
    for (FluidParticle& p : clouds)
        cloud.addCloudParticle(&p);
    cloud.bounceCloud();
    // A tap starts the timer at 0.1 rather than 0, and a timer of 0 is what a cloud at rest shows.
    EXPECT_FLOAT_EQ(clouds[0].mBounceTimer, 0.1f);
    cloud.update(0.5f);
    // The timer stands at 0.1 + 0.5 = 0.6 here. A second tap that restarted the bounce would set
    // it back to 0.1.
    cloud.bounceCloud();
    EXPECT_FLOAT_EQ(clouds[0].mBounceTimer, 0.6f);
    // Takes the timer to 2.1, past the end of the bounce, so it returns to exactly 0 and the scale
    // to 1.
    cloud.update(1.5f);
    EXPECT_EQ(clouds[0].mBounceTimer, 0.0f) << "the bounce ends after 2 s";
    EXPECT_FLOAT_EQ(clouds[0].mBounceScale, 1.0f);
}

TEST(CloudTracker, OutOfRangeSlotsMeanNoCloud)
{
    // Slots run from 0 to 399, so 400 is the first index past the end.
    CloudTracker tracker(400);
    EXPECT_EQ(tracker.getCloudPos(400), Vector2::Zero);
    // The box is huge and contains the origin, so a missing cloud wrongly placed at Vector2::Zero
    // would count as on screen.
    EXPECT_FALSE(tracker.cloudOnScreen(400, Orvel::AABB(Vector2(-1e6f, -1e6f), Vector2(1e6f, 1e6f))));
    EXPECT_FALSE(tracker.cloudOnScreen(-1, Orvel::AABB(Vector2(-1e6f, -1e6f), Vector2(1e6f, 1e6f))));
}

// Two blobs of cloud particles, a step at a time, as the level world drives them.
class CloudJoining : public ::testing::Test
{
protected:
    // Also called by hand from a test that runs several cases. It replaces the solver but only
    // appends to left and right, so those must be cleared before a second call.
    void SetUp() override
    {
        solver = makeSolver();
        tracker.mSimulation = solver.get();
        auto* behavior = new FluidSimulation::CollisionBehavior();
        behavior->mCallback = Orvel::CreateMemberCallbackPtr(*this, &CloudJoining::onCloudRecords);
        solver->addCollisionBehavior(kCloud, kCloud, behavior);
        // Each blob is three wide and two high: left covers x 30 to 32 and right x 70 to 72, both
        // at y 50 and 51, far too wide a gap to touch.
        for (int i = 0; i < 6; ++i)
        {
            left.push_back(solver->addParticle(kCloud, 1.0f, Vector2(30.0f + (i % 3), 50.0f + (i / 3)), 0.0f));
            right.push_back(solver->addParticle(kCloud, 1.0f, Vector2(70.0f + (i % 3), 50.0f + (i / 3)), 0.0f));
        }
    }

    void onCloudRecords(void* parameters)
    {
        // The callback passes an untyped pointer, so this cast has to name the same type the
        // solver sends.
        auto* behavior = static_cast<FluidSimulation::CollisionBehaviorParameters*>(parameters)->behavior;
        tracker.joinCloudRecords(behavior->mRecords);
    }

    // The order matters. Reset forgets the old memberships, the solver's update hands over the new
    // contact records, and the tracker's update then works on the clouds joined from them. A reset
    // after the solver would throw those clouds away.
    void step()
    {
        tracker.reset();
        solver->update(kStep);
        tracker.update(kStep);
    }

    std::unique_ptr<FluidSimulation> solver;
    CloudTracker tracker{400};
    // These point at particles owned by the solver and are stale once it is replaced.
    std::vector<FluidParticle*> left;
    std::vector<FluidParticle*> right;
};

TEST_F(CloudJoining, SeparateBlobsAreSeparateCloudsAndJoinWhenTheyMeet)
{
    step();
    EXPECT_EQ(tracker.mCloudCount, 2);
    // Checked first because two null pools would compare equal and let the loop below pass for
    // particles in no cloud.
    ASSERT_NE(left[0]->mPool, nullptr);
    EXPECT_NE(left[0]->mPool, right[0]->mPool);
    for (FluidParticle* p : left)
        EXPECT_EQ(p->mPool, left[0]->mPool);
    // The left blob's columns at 30, 31 and 32 centre on 31; the tolerance leaves room for
    // movement during the step.
    EXPECT_NEAR(tracker.getCloudPos(0).x, 31.0f, 2.0f);

    for (FluidParticle* p : right)
    {
        // Brings the right blob from 70..72 to 33..35, one unit beyond the left blob's last column
        // at 32.
        p->mPos.x -= 37.0f;
        // The old position moves too, so the jump does not enter the next step as a 37-unit
        // displacement.
        p->mOldPos = p->mPos;
    }
    step();
    EXPECT_EQ(tracker.mCloudCount, 1);
    for (FluidParticle* p : right)
        EXPECT_EQ(p->mPool, left[0]->mPool);
    EXPECT_EQ(tracker.mPreviousBounds.size(), 2u) << "last step's two clouds were archived";
}

TEST_F(CloudJoining, CloudSplitsWhenPartOfItDriftsAway)
{
    // Moved before the first step, so the two blobs start out as a single cloud.
    for (FluidParticle* p : right)
    {
        p->mPos.x -= 37.0f;
        p->mOldPos = p->mPos;
    }
    step();
    EXPECT_EQ(tracker.mCloudCount, 1);
    for (FluidParticle* p : right)
    {
        p->mPos.x += 37.0f;
        p->mOldPos = p->mPos;
    }
    step();
    EXPECT_EQ(tracker.mCloudCount, 2);
    EXPECT_NE(left[0]->mPool, right[0]->mPool);
}

// The slots are rebuilt every step from slot 0 up; a slot last step used and this step did not
// still lists last step's particles. Each particle's bounce advances once a step whichever cloud
// it is in, and a tapped cloud's bounce runs its 2 s whatever clouds join or part meanwhile.
TEST_F(CloudJoining, BounceAdvancesOnceAStepAsCloudsJoinAndPart)
{
    auto moveRight = [&](float dx)
    {
        for (FluidParticle* p : right)
        {
            p->mPos.x += dx;
            p->mOldPos = p->mPos;
        }
    };
    // Both offsets are added to the right blob's x. In the first case it is tapped at 70 and then
    // moved to 33; in the second it is tapped at 33, as part of the joined cloud, and moved back
    // to 70.
    struct Case
    {
        const char* what;
        float beforeTap;
        float afterTap;
    };
    const Case cases[] = {
        {"two clouds join after the tap", 0.0f, -37.0f},
        {"one cloud parts after the tap", -37.0f, 37.0f},
        {"two clouds stay apart", 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case starts from a new tracker and solver. SetUp comes last because it links the
        // tracker to the new solver and fills the cleared lists.
        tracker = CloudTracker(400);
        left.clear();
        right.clear();
        SetUp();
        moveRight(c.beforeTap);
        step();
        step();
        Cloud* tapped = tracker.cloudOf(*right[0]);
        ASSERT_NE(tapped, nullptr);
        tapped->bounceCloud();
        moveRight(c.afterTap);
        // The tap leaves 0.1 on the timer, so after n steps it must read 0.1 + n * kStep. A
        // particle advanced through two clouds in one step would already be a step ahead at n = 1.
        for (int n = 1; n <= 6; ++n)
        {
            step();
            for (FluidParticle* p : right)
                EXPECT_FLOAT_EQ(p->mBounceTimer, 0.1f + static_cast<float>(n) * kStep) << "step " << n;
        }
    }
}

TEST_F(CloudJoining, DetectionAtLoadRespectsTheWorldsNeighbourTest)
{
    solver->update(kStep); // bins the particles
    // Drops whatever the solver's callback joined during the update, so the clouds counted below
    // come from detectCloudPools alone.
    tracker.reset();
    // A wall at x = 31.5 splits the left blob.
    tracker.mNeighborTest = [](const FluidParticle& a, const FluidParticle& b, float radiusSquared)
    {
        // True when exactly one of the two is left of the wall: 31 and 32 are kept apart, 30 and
        // 31 are not.
        const bool acrossWall = (a.mPos.x < 31.5f) != (b.mPos.x < 31.5f);
        return !acrossWall && (a.mPos - b.mPos).lengthSquared() <= radiusSquared;
    };
    tracker.detectCloudPools();
    // The left blob gives one cloud from columns 30 and 31 and another from column 32; the right
    // blob is the third.
    EXPECT_EQ(tracker.mCloudCount, 3);
    EXPECT_NE(left[0]->mPool, left[2]->mPool);
    EXPECT_EQ(left[0]->mPool, left[1]->mPool);
}

} // namespace

namespace
{
// Kept at file level because the callback lambda captures nothing. The test sets the count to 0
// before using it.
int gCloudMeetings = 0;
Vector2 gLastMeeting;
} // namespace

// The tracker forgets every membership before each step, so the meeting of two clouds is told by
// last step's clouds: reported once, where they touch, in the step their particles become one cloud.
TEST_F(CloudJoining, TwoCloudsMeetingAreReportedOnceWhereTheyTouch)
{
    gCloudMeetings = 0;
    solver->mCloudsJoinCallback = Orvel::CreateCallbackPtr(
        [](void* data)
        {
            const auto* at = static_cast<const Dadez::FluidCloudsJoinParameters*>(data);
            gLastMeeting = Vector2(at->x, at->y);
            ++gCloudMeetings;
        });
    // The gate is static and shared by every solver, so a destructor clears it even when an ASSERT
    // leaves the test early.
    struct GateGuard
    {
        GateGuard() { FluidSimulation::sCloudsJoinGate = [] { return true; }; }
        ~GateGuard() { FluidSimulation::sCloudsJoinGate = nullptr; }
    } gate;
    auto moveRight = [&](float dx)
    {
        for (FluidParticle* p : right)
        {
            p->mPos.x += dx;
            p->mOldPos = p->mPos;
        }
    };

    // Two steps, so that the second already has a previous step's clouds to compare with and still
    // reports nothing.
    step();
    step();
    EXPECT_EQ(gCloudMeetings, 0) << "two clouds apart";
    moveRight(-37.0f);
    step();
    EXPECT_EQ(tracker.mCloudCount, 1);
    EXPECT_EQ(gCloudMeetings, 1) << "one report for the many touching pairs";
    // The joined blobs span x 30 to 35, and the reported point may lie at most one unit outside
    // that.
    EXPECT_GT(gLastMeeting.x, 29.0f);
    EXPECT_LT(gLastMeeting.x, 36.0f);
    // Many pairs still touch, but they already shared a cloud in the last step, so the count stays
    // at 1.
    step();
    EXPECT_EQ(gCloudMeetings, 1) << "one cloud now";

    // The step after this move must record two separate clouds, or the next contact would look
    // like one cloud staying together.
    moveRight(37.0f);
    step();
    ASSERT_EQ(tracker.mCloudCount, 2);
    moveRight(-37.0f);
    step();
    EXPECT_EQ(gCloudMeetings, 2) << "parted clouds meeting again are reported again";
}
