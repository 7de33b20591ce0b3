// Rain from a touched cloud: a tap rains up to three drops over three frames with the rain tap
// sound, a second tap within the tap lock only plays the dry sound, a dry cloud rains nothing, and a
// held finger rains on its rhythm with the rain loop faded in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "World/WorldHarness.h"
#include "World/WorldSoundLog.h"

using namespace Dadez;
using TestSupport::WorldHarness;
using TestSupport::WorldSoundLog;

namespace
{

// A rock box with a cloud high up (with or without its water) and open air below.
std::vector<std::string> cloudBox(char cloud)
{
    std::vector<std::string> rows(30, "r" + std::string(38, '.') + "r");
    rows.front() = rows.back() = std::string(40, 'r');
    for (int r = 3; r <= 8; ++r)
        rows[size_t(r)].replace(12, 15, std::string(15, cloud));
    return rows;
}

// Loads the cloud box and lets its clouds form and take their water.
bool loadCloudBox(WorldHarness& h, char cloud)
{
    h.map(cloudBox(cloud));
    if (!h.load())
        return false;
    h.step(5);
    return true;
}

void tapAt(World& w, const Orvel::Vector2& at, int touchId)
{
    w.handleTouchDown(touchId, at);
    w.handleTouchUp(touchId, at);
}

// A cloud cell that holds a cloud particle: the first binning cell with a cloud in it.
Orvel::Vector2 pointOnCloud(WorldHarness& h)
{
    for (FluidParticle* p : h.particles(WorldDefs::FT_Cloud))
    {
        if (h.world().mFluidSimulation->positionInFluid(p->mPos))
            return p->mPos;
    }
    return {};
}

TEST(WorldRain, TapOnACloudWithWaterRainsDropsOverThreeFramesWithTheTapSound)
{
    WorldHarness h;
    ASSERT_TRUE(loadCloudBox(h, 'K'));
    World& w = h.world(); // clouds form and take their water
    const int cloudWater = h.liveParticles(WorldDefs::FT_CloudWater);
    ASSERT_GT(cloudWater, 10);
    ASSERT_GE(w.mCloudTracker.mCloudCount, 1);
    WorldSoundLog log(w);
    const Orvel::Vector2 at = pointOnCloud(h);
    tapAt(w, at, 1);
    h.step(1);
    EXPECT_EQ(log.count(604, WorldSoundRequest::SR_OneShot), 1);
    const int afterFirst = h.liveParticles(WorldDefs::FT_Water);
    EXPECT_GE(afterFirst, 0);
    h.step(2);
    const int drops = h.liveParticles(WorldDefs::FT_Water);
    EXPECT_GE(drops, 1);
    EXPECT_LE(drops, 3);
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_CloudWater), cloudWater - drops);
    // Every drop starts falling and may not go back into the cloud it left for a while.
    for (FluidParticle* p : h.particles(WorldDefs::FT_Water))
        EXPECT_LT(p->mPos.y - p->mOldPos.y, 0.0f);
    EXPECT_EQ(int(w.mNoReabsorb.size()), drops);
}

TEST(WorldRain, SecondTapWithinTheTapLockOnlyPlaysTheDrySound)
{
    WorldHarness h;
    ASSERT_TRUE(loadCloudBox(h, 'K'));
    World& w = h.world();
    WorldSoundLog log(w);
    const Orvel::Vector2 at = pointOnCloud(h);
    tapAt(w, at, 1);
    tapAt(w, at, 2);
    h.step(1);
    EXPECT_EQ(log.count(604, WorldSoundRequest::SR_OneShot), 1);
    EXPECT_EQ(log.count(606, WorldSoundRequest::SR_OneShot), 1);
    EXPECT_EQ(w.mTapSequences.size(), 1u);
}

TEST(WorldRain, DryCloudRainsNothingAndPlaysTheDrySound)
{
    WorldHarness h;
    ASSERT_TRUE(loadCloudBox(h, 'k'));
    World& w = h.world();
    WorldSoundLog log(w);
    const Orvel::Vector2 at = pointOnCloud(h);
    tapAt(w, at, 1);
    h.step(3);
    EXPECT_EQ(log.count(606, WorldSoundRequest::SR_OneShot), 1);
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Water), 0);
    EXPECT_EQ(log.count(605, WorldSoundRequest::SR_Play), 0);
}

TEST(WorldRain, HeldFingerRainsOnItsRhythmWithTheRainLoopFadedIn)
{
    WorldHarness h;
    ASSERT_TRUE(loadCloudBox(h, 'K'));
    World& w = h.world();
    WorldSoundLog log(w);
    const Orvel::Vector2 at = pointOnCloud(h);
    w.handleTouchDown(1, at);
    h.step(8); // past the throw-out lock
    const int before = h.liveParticles(WorldDefs::FT_Water);
    for (int i = 0; i < 12; ++i)
    {
        w.handleTouchMoved(1, at, at);
        h.step(1);
    }
    const int rained = h.liveParticles(WorldDefs::FT_Water) - before;
    EXPECT_GE(rained, 1);
    EXPECT_LE(rained, 4); // one drop every fourth frame at most
    EXPECT_EQ(log.count(605, WorldSoundRequest::SR_Play), 1);
    EXPECT_EQ(log.count(605, WorldSoundRequest::SR_FadeIn), 1);
    EXPECT_TRUE(w.mRainLoop.isPlaying());
    w.handleTouchUp(1, at);
    h.step(40); // the fade-out runs 0.5 s and pauses the loop
    EXPECT_EQ(log.count(605, WorldSoundRequest::SR_FadeOut), 1);
    EXPECT_TRUE(w.mRainLoop.isPaused());
}

TEST(WorldRain, SweptFingerRainsARowOfDropsBackAlongItsPath)
{
    // The touch-down rains its drops in a random column order first; the row is checked against a
    // known sequence, not against whatever earlier tests left in the generator.
    std::srand(1);
    std::vector<std::string> rows(30, "r" + std::string(38, '.') + "r");
    rows.front() = rows.back() = std::string(40, 'r');
    for (int r = 3; r <= 8; ++r)
        rows[size_t(r)].replace(3, 34, std::string(34, 'K'));
    WorldHarness h;
    h.map(rows);
    ASSERT_TRUE(h.load());
    h.step(5);
    World& w = h.world();
    const Orvel::Vector2 start = pointOnCloud(h);
    Orvel::Vector2 from = start;
    for (FluidParticle* p : h.particles(WorldDefs::FT_Cloud))
    {
        if (p->mPos.x < from.x && p->mPos.y > h.centreOf({0, 7}).y && p->mPos.y < h.centreOf({0, 4}).y)
            from = p->mPos;
    }
    w.handleTouchDown(1, from);
    h.step(8); // past the throw-out lock
    const std::vector<FluidParticle*> tapDrops = h.particles(WorldDefs::FT_Water);
    const Orvel::Vector2 to = from + Orvel::Vector2(16.0f, 0.0f);
    w.handleTouchMoved(1, to, from);
    h.step(1);
    std::vector<float> xs;
    for (FluidParticle* p : h.particles(WorldDefs::FT_Water))
    {
        if (std::find(tapDrops.begin(), tapDrops.end(), p) == tapDrops.end())
            xs.push_back(p->mPos.x);
    }
    std::sort(xs.begin(), xs.end());
    ASSERT_EQ(xs.size(), 3u); // at to.x, to.x - 7.5 and to.x - 15
    EXPECT_NEAR(xs[2] - xs[1], 7.5f, 0.2f);
    EXPECT_NEAR(xs[1] - xs[0], 7.5f, 0.2f);
    EXPECT_NEAR(xs[2], to.x, 0.2f);
}

TEST(WorldRain, TapSequenceColumnsAreAPermutation)
{
    WorldHarness h;
    h.map(cloudBox('k'));
    ASSERT_TRUE(h.load());
    for (int i = 0; i < 20; ++i)
    {
        World::TouchEvent event;
        h.world()._generateRandomTapSequenceForRain(event);
        int seen = 0;
        for (int c : event.rainColumns)
            seen |= 1 << c;
        EXPECT_EQ(seen, 7);
    }
}

} // namespace

// The clouds of a level are found as it loads, before its first step: one connected blob of cloud
// cells is one cloud holding every cloud particle, wherever the particles lie in the binning grid.
TEST(WorldRain, ACloudBlobIsOneCloudAsTheLevelLoads)
{
    WorldHarness h;
    h.map(cloudBox('k'));
    ASSERT_TRUE(h.load());
    const CloudTracker& tracker = h.world().mCloudTracker;
    const size_t particles = h.particles(WorldDefs::FT_Cloud).size();
    ASSERT_GT(particles, 10u);
    EXPECT_EQ(tracker.mCloudCount, 1);
    ASSERT_FALSE(tracker.mClouds.empty());
    EXPECT_EQ(tracker.mClouds.front().mParticles.size(), particles);
    EXPECT_TRUE(tracker.mClouds.front().mBounds.mValid);
}
