// The ring gauge around the portal window, filled drop by drop the way the goal door fills it.
#include "ResultsTestSupport.h"

#include "Screens/Results/FloatingPortal.h"
#include "Screens/Results/WaterMeter.h"

namespace
{

using Dadez::FloatingPortal;
using Dadez::WaterMeter;

// A level in play as the meter sees it, counting the acid bursts asked for.
class FakeLevel : public Dadez::MeterLevelEffects
{
public:
    bool hasLevel() const override { return true; }
    int goalPreset() const override { return preset; }
    // Records where the burst was asked for and adds one real particle, so a test can check both
    // the sweep's path and the meter's live count.
    void spawnAcidBurst(Orvel::ParticleSet& particles, const Orvel::Vector2& front, const Orvel::Vector2& size) override
    {
        fronts.push_back(front);
        int32_t index = -1;
        particles.addParticle(1.0f, front, front, 0.0f, size, Orvel::Vector2(), Orvel::Vector2(), 2.0f, 0.0f, 0, index);
    }
    const std::vector<Orvel::SharedPtr<Orvel::Texture>>& effectTextures() override { return textures; }

    int preset = 0;
    std::vector<Orvel::Vector2> fronts;
    std::vector<Orvel::SharedPtr<Orvel::Texture>> textures;
};

class WaterMeterTest : public ResultsTest::ResultsFixture
{
protected:
    // Runs whole 1/60 s frames until the time is reached, so it can overshoot by about a frame;
    // callers need a tolerance that allows for that.
    void settle(WaterMeter& meter, float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f)
            meter.update(1.0f / 60.0f);
    }
};

TEST_F(WaterMeterTest, GoodDropsFillTheRingThenTheOverflowRingAndStopAtTwo)
{
    struct Case
    {
        int drops;
        float level;
    };
    // Twenty 0.05 steps fill the ring; drops 21 to 30 add 0.1 each; later drops change nothing.
    const Case cases[]
        = {{1, 0.05f}, {10, 0.5f}, {20, 1.0f}, {21, 1.1f}, {25, 1.5f}, {30, 2.0f}, {31, 2.0f}, {45, 2.0f}};
    for (const Case& c : cases)
    {
        FloatingPortal portal(nullptr);
        WaterMeter& meter = portal.getWaterMeter();
        // For 25 drops the target is 20 x 0.05 + 5 x 0.1 = 1.5.
        for (int i = 0; i < c.drops; ++i)
            meter.addDrop(true);
        EXPECT_NEAR(meter.targetLevel(), c.level, 1e-4f) << c.drops << " drops";
        // Two seconds: 0.025 s for each of twenty ring steps, 0.1 s for each of ten overflow
        // steps, and half a second to spare.
        settle(meter, 0.025f * 20 + 0.1f * 10 + 0.5f);
        EXPECT_NEAR(meter.displayedLevel(), c.level, 1e-4f) << c.drops << " drops";
    }
}

TEST_F(WaterMeterTest, TheDisplayedLevelTrailsTheTargetThroughShortTweens)
{
    FloatingPortal portal(nullptr);
    WaterMeter& meter = portal.getWaterMeter();
    for (int i = 0; i < 4; ++i)
        meter.addDrop(true);
    EXPECT_FLOAT_EQ(meter.displayedLevel(), 0.0f);
    // Half of one 0.025 s step, so the shown level lies strictly between 0 and 0.05 although the
    // target is already 0.2.
    meter.update(0.0125f);
    EXPECT_GT(meter.displayedLevel(), 0.0f);
    EXPECT_LT(meter.displayedLevel(), 0.05f);
    settle(meter, 0.2f);
    EXPECT_NEAR(meter.displayedLevel(), 0.2f, 1e-5f);
}

TEST_F(WaterMeterTest, AWrongDropBeforeTheRingIsFullStartsTheAcidSweepOnce)
{
    FloatingPortal portal(nullptr);
    WaterMeter& meter = portal.getWaterMeter();
    meter.addDrop(true);
    meter.addDrop(false);
    // Progress reads -1 with no sweep, 0 once one has started and 1 after it ended, where it
    // stays.
    EXPECT_FLOAT_EQ(meter.acidProgress(), 0.0f);
    EXPECT_NEAR(meter.targetLevel(), 0.05f, 1e-6f);
    meter.addDrop(false); // while the sweep runs
    settle(meter, 0.5f);
    // The sweep lasts one second, so half a second gives about 0.5; the further 0.7 s below
    // carries it past the end.
    EXPECT_NEAR(meter.acidProgress(), 0.5f, 0.05f);
    settle(meter, 0.7f);
    EXPECT_FLOAT_EQ(meter.acidProgress(), 1.0f);
    meter.addDrop(false); // after it ended
    EXPECT_FLOAT_EQ(meter.acidProgress(), 1.0f);
    EXPECT_NEAR(meter.targetLevel(), 0.05f, 1e-6f);
}

TEST_F(WaterMeterTest, AWrongDropAfterTheRingIsFullCountsAsAnOverflowStep)
{
    FloatingPortal portal(nullptr);
    WaterMeter& meter = portal.getWaterMeter();
    for (int i = 0; i < 20; ++i)
        meter.addDrop(true);
    // No update has run, so the displayed level is still 0 here: a full ring is judged by the
    // target, which is 1.0. The wrong drop then adds 0.1 and no sweep starts.
    meter.addDrop(false);
    EXPECT_FLOAT_EQ(meter.acidProgress(), -1.0f);
    EXPECT_NEAR(meter.targetLevel(), 1.1f, 1e-4f);
}

TEST_F(WaterMeterTest, OnlyTheFirstTwentyDropsQueueASoundAndResetStartsOver)
{
    FloatingPortal portal(nullptr);
    WaterMeter& meter = portal.getWaterMeter();
    for (int i = 0; i < 30; ++i)
        meter.addDrop(true);
    EXPECT_EQ(meter.dropSoundsQueued(), WaterMeter::kMaxQueuedDropSounds);
    settle(meter, 2.0f);
    EXPECT_EQ(meter.soundsPlayed(), WaterMeter::kMaxQueuedDropSounds);
    meter.addDrop(false);
    meter.reset();
    EXPECT_FLOAT_EQ(meter.displayedLevel(), 0.0f);
    EXPECT_FLOAT_EQ(meter.targetLevel(), 0.0f);
    EXPECT_FLOAT_EQ(meter.acidProgress(), -1.0f);
    EXPECT_EQ(meter.dropSoundsQueued(), 0);
    // Before the reset the ring was full and a wrong drop started no sweep. That the same drop now
    // does shows that reset clears the fullness too.
    meter.addDrop(false);
    EXPECT_FLOAT_EQ(meter.acidProgress(), 0.0f);
}

TEST_F(WaterMeterTest, TheSweepSpawnsBurstsAtItsFrontOnlyWhileALevelExists)
{
    {
        FloatingPortal alone(nullptr);
        alone.getWaterMeter().addDrop(false);
        settle(alone.getWaterMeter(), 0.5f);
        EXPECT_EQ(alone.getWaterMeter().particles().mLiveCount, 0);
    }
    // Declared before the portal so that it outlives it; the hook is given a plain pointer to this
    // local.
    FakeLevel level;
    Dadez::MeterLevelEffects::install(&level);
    FloatingPortal portal(nullptr);
    portal.setPortalScreenPositions(Orvel::Vector2(0.5f, 0.5f), 0.2f, Orvel::Vector2(0.5f, 0.5f));
    portal.setPortalToWorld(true);
    Orvel::SpriteBatch batch;
    portal.draw(batch); // takes the portal's centre and scale
    WaterMeter& meter = portal.getWaterMeter();
    meter.addDrop(false);
    settle(meter, 1.2f);
    // One burst every 0.05 s over the one-second sweep.
    EXPECT_GE(level.fronts.size(), 15u);
    // Twenty intervals of 0.05 s plus a possible burst at the start give 21. The lower bound
    // leaves room for frame rounding: a burst every four frames instead of three would make 15 in
    // 60.
    EXPECT_LE(level.fronts.size(), 21u);
    // The front starts at the top of the ring (0.95 x the disc radius above the centre).
    const float radius = 0.2f * ResultsTest::kScreenWidth * 0.95f;
    // The radius is 0.2 x 320 x 0.95 = 60.8, so the top of the ring is at (160, 179.2). The first
    // burst may lie 15.2 to either side and must be above y = 197.4, as y grows downwards.
    EXPECT_NEAR(level.fronts.front().x, 160.0f, 0.25f * radius);
    EXPECT_LT(level.fronts.front().y, 240.0f - 0.7f * radius);
    EXPECT_GT(meter.particles().mLiveCount, 0);
}

TEST_F(WaterMeterTest, TheSecondCharactersGoalUsesTheAcidPictures)
{
    FakeLevel level;
    level.preset = 1;
    Dadez::MeterLevelEffects::install(&level);
    FloatingPortal acid(nullptr);
    EXPECT_EQ(acid.getWaterMeter().meterTexturePath(), "/Dadez/Textures/portal_acidmeter.webp");
    EXPECT_EQ(acid.getWaterMeter().overflowTexturePath(), "/Dadez/Textures/portal_acidmeter_overflow.webp");
    level.preset = 0;
    FloatingPortal water(nullptr);
    EXPECT_EQ(water.getWaterMeter().meterTexturePath(), "/Dadez/Textures/portal_watermeter.webp");
}

} // namespace
