// The cloud whoosh: a cloud swept along by a strong wind whooshes once as it starts to move (the
// vacuum's whoosh when a vacuum made the wind), and a cloud the wind leaves alone stays quiet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fluids/WindSimulation.h"
#include "World/WorldHarness.h"
#include "World/WorldSoundLog.h"

using namespace Dadez;
using TestSupport::WorldHarness;
using TestSupport::WorldSoundLog;

namespace
{

constexpr int kWhoosh = 607;
constexpr int kVacuumWhoosh = 608;

// A rock box with a cloud and its water high up.
bool loadCloud(WorldHarness& h)
{
    std::vector<std::string> rows(30, "r" + std::string(38, '.') + "r");
    rows.front() = rows.back() = std::string(40, 'r');
    for (int r = 3; r <= 8; ++r)
        rows[size_t(r)].replace(12, 15, std::string(15, 'K'));
    h.map(rows);
    if (!h.load())
        return false;
    h.step(5);
    return h.world().mCloudTracker.mCloudCount >= 1;
}

// The cloud's particles seem to have just been carried a unit sideways (their trails lag behind),
// and the wind blows over each of them (nothing when the speed is zero).
void sweep(WorldHarness& h, float windSpeed, bool byVacuum)
{
    for (FluidParticle* p : h.particles(WorldDefs::FT_Cloud))
    {
        for (Orvel::Vector2& point : p->mTrail)
            point = p->mPos - Orvel::Vector2(1.0f, 0.0f);
        if (windSpeed > 0.0f)
            h.world().mWindSimulation->addWindVelocityAtPosition(p->mPos, Orvel::Vector2(windSpeed, 0.0f), byVacuum);
    }
}

struct WhooshCase
{
    const char* name;
    float windSpeed;
    bool byVacuum;
    int expectedGroup; // -1: no whoosh
};

class CloudWhoosh : public ::testing::TestWithParam<WhooshCase>
{
};

TEST_P(CloudWhoosh, ASweptCloudWhooshesOnceAndACalmOneStaysQuiet)
{
    const WhooshCase& c = GetParam();
    WorldHarness h;
    ASSERT_TRUE(loadCloud(h));
    WorldSoundLog log(h.world());
    // Two seconds of sweeping: one whoosh as the cloud starts to move; once it is swept along, most
    // of its particles are fast and it whooshes no more (nor before the 2.5 s re-arming).
    for (int frame = 0; frame < 120; ++frame)
    {
        sweep(h, c.windSpeed, c.byVacuum);
        h.step(1);
    }
    const int whooshes = log.count(kWhoosh, WorldSoundRequest::SR_OneShot);
    const int vacuumWhooshes = log.count(kVacuumWhoosh, WorldSoundRequest::SR_OneShot);
    EXPECT_EQ(whooshes, c.expectedGroup == kWhoosh ? 1 : 0);
    EXPECT_EQ(vacuumWhooshes, c.expectedGroup == kVacuumWhoosh ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Wind, CloudWhoosh,
                         ::testing::Values(WhooshCase{"swept_by_a_fan", 40.0f, false, kWhoosh},
                                           WhooshCase{"swept_by_a_vacuum", 40.0f, true, kVacuumWhoosh},
                                           WhooshCase{"calm", 0.0f, false, -1}),
                         [](const ::testing::TestParamInfo<WhooshCase>& info) { return std::string(info.param.name); });

} // namespace
