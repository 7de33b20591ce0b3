// A pouring spout is heard and seen: its first particle plays the pour sound of its fluid (group
// 80 + fluid) once, the pouring loop keeps going while particles keep leaving, each particle leaves
// with a splash, and a muted spout pours silently.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "World/WorldHarness.h"
#include "World/WorldSoundLog.h"

using namespace Dadez;
using TestSupport::WorldHarness;
using TestSupport::WorldSoundLog;

namespace
{

const std::vector<std::string> kRoom = {
    "rrrrrrrrrrrr", "r..........r", "r..........r", "r..........r", "r..........r",
    "r..........r", "r..........r", "r..........r", "r..........r", "rrrrrrrrrrrr",
};

// Dead particles remain in the list with alive cleared, so its size would not give the number of
// splashes in the air.
int liveSplashes(World& world)
{
    int live = 0;
    for (const Orvel::Particle& p : world.mSplashParticles->mParticles)
        live += p.alive ? 1 : 0;
    return live;
}

struct PourCase
{
    // The level reads the fluid by this name, while the checks use fluidType for the particles and
    // the sound group. Both have to mean the same fluid.
    const char* fluid;
    int fluidType;
    bool muted;
};

class SpoutPour : public ::testing::TestWithParam<PourCase>
{
};

TEST_P(SpoutPour, TheFirstParticleIsHeardOnceTheLoopRunsAndEachLeavesASplash)
{
    const PourCase& c = GetParam();
    WorldHarness h;
    h.map(kRoom).object("tap", {6, 2},
                        {{"Type", "spout"},
                         {"Filename", "/Dadez/Objects/tap.hs"},
                         {"SpoutType", "openspout"},
                         {"FluidType", c.fluid},
                         {"ParticlesPerSecond", "30"},
                         {"Mute", c.muted ? "1" : "0"}});
    ASSERT_TRUE(h.load());
    World& w = h.world();
    // The log is attached after the load, so it holds only what the steps below request. The
    // listener captures the log's address, so the log must stay where it is.
    WorldSoundLog log(w);
    ASSERT_EQ(liveSplashes(w), 0);
    // Twenty steps are a third of a second, about ten particles at 30 per second. A sound for each
    // particle would therefore show up as far more than one.
    h.step(20);
    ASSERT_GT(h.liveParticles(c.fluidType), 3) << "the spout pours";
    EXPECT_GT(liveSplashes(w), 0) << "particles leave with a splash";
    const int pours = log.count(80 + c.fluidType, WorldSoundRequest::SR_OneShot);
    if (c.muted)
    {
        EXPECT_EQ(pours, 0);
        return;
    }
    EXPECT_EQ(pours, 1) << "one pour sound, then the loop";
    ASSERT_FALSE(w.mSpoutLoopTimers.empty());
    EXPECT_GT(w.mSpoutLoopTimers[0], 0.0f) << "the loop keeps going while particles leave";
}

// Water appears twice, so the suffix is needed to keep the generated test names unique.
INSTANTIATE_TEST_SUITE_P(Fluids, SpoutPour,
                         ::testing::Values(PourCase{"water", WorldDefs::FT_Water, false},
                                           PourCase{"acidwater", WorldDefs::FT_AcidWater, false},
                                           PourCase{"water", WorldDefs::FT_Water, true}),
                         [](const ::testing::TestParamInfo<PourCase>& info)
                         { return std::string(info.param.fluid) + (info.param.muted ? "_muted" : ""); });

} // namespace
