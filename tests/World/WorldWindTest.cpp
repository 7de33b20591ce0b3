// Wind in a level, played through the world harness: the wind grid over the level, fans blowing
// wind particles and pushing clouds, a vacuum pulling wind back along the path its wind finds and
// handing the clouds it swallows to its fan, decay zones calming wind, acid breaking a fan and its
// partner, and a fan whose generator line has no steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fluids/WindSimulation.h"
#include "Objects/WindGenerator.h"
#include "World/WorldTestFixtures.h"
#include "World/WorldHarness.h"

namespace
{

using Dadez::GridCell;
using Dadez::WindGenerator;
using Dadez::WindSimulation;
using Orvel::Vector2;
using TestSupport::kFanDefinition;
using TestSupport::kFieldDefinition;
using TestSupport::room;
using TestSupport::WorldHarness;

// A rectangle 6 wide and 8 high, with the object's own position at its middle.
const char* const kZoneDefinition
    = "<InteractiveObject><Shapes>"
      "<Shape><Point pos=\"-3 -4\"/><Point pos=\"3 -4\"/><Point pos=\"3 4\"/><Point pos=\"-3 4\"/></Shape>"
      "</Shapes></InteractiveObject>";

// Each test lays out its level in the same order: the map, then the objects, then h.load(), then
// steps. The simulation and the objects are looked up only after the load has succeeded.
class WorldWind : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed seed makes anything that draws on std::rand repeat from run to run.
        std::srand(7);
        // The paths must match the Filename properties the objects are given, and the files must
        // be in place before a level is loaded.
        h.mFiles.addFile("/Dadez/Objects/test_fan.hs", kFanDefinition);
        h.mFiles.addFile("/Dadez/Objects/test_zone.hs", kZoneDefinition);
        // No object placed here names this file. It is served for the attraction field that the
        // world is expected to give a vacuum by itself.
        h.mFiles.addFile("/Dadez/Objects/cloud_attraction_field.hs", kFieldDefinition);
    }

    // Places a fan, or a vacuum when the extra properties say so. The extras are appended after
    // the three common properties, so a key given again would stand in the list twice instead of
    // replacing the first.
    WorldHarness& fan(const std::string& name, GridCell cell, const std::string& angle,
                      Dadez::LevelWriter::Properties extra = {})
    {
        Dadez::LevelWriter::Properties properties
            = {{"Type", "windgenerator"}, {"Filename", "/Dadez/Objects/test_fan.hs"}, {"Angle", angle}};
        properties.insert(properties.end(), extra.begin(), extra.end());
        return h.object(name, cell, properties, false);
    }

    // Null when no object has the name or when the object is no WindGenerator. The pointer is
    // borrowed from the object's record, so it must not be deleted.
    WindGenerator* generator(const std::string& name)
    {
        Dadez::WorldObject* record = h.findObject(name);
        return record ? dynamic_cast<WindGenerator*>(record->mObject.get()) : nullptr;
    }

    WindSimulation& wind() { return *h.world().mWindSimulation; }

    int liveWindParticles() { return wind().mParticleSet->mLiveCount; }

    WorldHarness h;
};

TEST_F(WorldWind, GridCoversTheLevelAndItsBorderInCellsOfTwoAndAHalfUnits)
{
    h.map(room(40, 20));
    ASSERT_TRUE(h.load());
    const Orvel::AABB& bounds = h.world().mGameBounds;
    const Dadez::Grid* grid = wind().getGrid();
    ASSERT_NE(grid, nullptr);
    // A cell of 2.5 units gives the factor 0.4, and floor drops the part of a cell left at the
    // edge: 76.8 x 0.4 = 30.72 gives 30 columns, 60.8 x 0.4 = 24.32 gives 24 rows.
    EXPECT_EQ(grid->mColumns, int(std::floor((bounds.mMax.x - bounds.mMin.x) * 0.4f)));
    EXPECT_EQ(grid->mRows, int(std::floor((bounds.mMax.y - bounds.mMin.y) * 0.4f)));
    EXPECT_EQ(grid->mOrigin, Vector2(bounds.mMin.x, bounds.mMax.y)) << "rows count down from the top-left corner";
    // (40 + 56) x 0.8 = 76.8 units wide: 30 columns; (20 + 56) x 0.8 = 60.8 high: 24 rows.
    EXPECT_EQ(grid->mColumns, 30);
    EXPECT_EQ(grid->mRows, 24);
    // The level holds no generator, so nothing may have stirred the wind yet.
    EXPECT_FALSE(wind().isWindActive());
    EXPECT_EQ(liveWindParticles(), 0);
}

TEST_F(WorldWind, FanBlowsWindParticlesThatPushAndCarryACloud)
{
    h.map(room(50, 24));
    fan("fan", {6, 12}, "0", {{"WindSpeed", "0.2"}});
    ASSERT_TRUE(h.load());
    WindGenerator* blower = generator("fan");
    ASSERT_NE(blower, nullptr);
    const Vector2 mouth = h.centreOf({6, 12});
    // The cloud starts 14 units ahead of the fan on its axis, so only a push along +x counts as
    // being carried.
    Dadez::FluidParticle* cloud
        = h.world().mFluidSimulation->addParticle(Dadez::WorldDefs::FT_Cloud, 1.0f, mouth + Vector2(14.0f, 0.0f), 0.0f);
    ASSERT_NE(cloud, nullptr);
    const float startX = cloud->mPos.x;

    h.step(90);
    // 6 particles a second at 0.2 units of step: 1.5 s of emission.
    EXPECT_GT(liveWindParticles(), 5);
    const Vector2 ahead = wind().getWindVelocityAtPosition(mouth + Vector2(8.0f, 0.0f));
    EXPECT_GT(ahead.x, 2.0f) << "wind ahead of the fan blows along its facing";
    // The sideways part must stay below the forward part, which keeps the wind within 45 degrees
    // of the facing.
    EXPECT_LT(std::fabs(ahead.y), ahead.x);
    EXPECT_FALSE(wind().isWindAtPositionGeneratedByVacuum(mouth + Vector2(8.0f, 0.0f)));
    // An exact comparison with the zero vector works here because the wind must not have reached
    // this spot at all.
    EXPECT_EQ(wind().getWindVelocityAtPosition(mouth - Vector2(10.0f, 0.0f)), Vector2()) << "nothing behind it";
    // Together with the first 90 steps this makes 240, or four seconds at 60 steps a second,
    // enough for the wind to reach the cloud and move it.
    h.step(150);
    EXPECT_GT(cloud->mPos.x, startX + 1.0f) << "the cloud rides the wind";
    for (const Dadez::WindParticle& p : wind().mParticleSet->mParticles)
    {
        // The set also keeps dead particles, whose positions say nothing about the wind. The other
        // loops over particles skip them for the same reason.
        if (p.alive)
        {
            EXPECT_GT(p.position.x, mouth.x - 2.0f) << "wind leaves the fan forwards";
        }
    }
}

TEST_F(WorldWind, FanWhoseGeneratorLineHasNoStepsBlowsFromItsMiddle)
{
    h.map(room(40, 20));
    fan("fan", {8, 10}, "90", {{"numStepsOnGenLine", "0"}});
    ASSERT_TRUE(h.load());
    h.step(20);
    // Without a live particle the loop below would check nothing and the test would pass empty.
    ASSERT_GT(liveWindParticles(), 0);
    const Vector2 centre = h.centreOf({8, 10});
    for (const Dadez::WindParticle& p : wind().mParticleSet->mParticles)
    {
        if (p.alive)
        {
            EXPECT_NEAR(p.position.x, centre.x, 0.5f) << "straight up from the fan's centre";
        }
    }
}

TEST_F(WorldWind, DecayZoneCalmsTheWindThatLooksIntoIt)
{
    // Plays the same level with or without the zone and returns the strongest rightward wind read
    // beyond the zone's place, while curling receives the count of curling particles.
    auto windBeyondZone = [&](bool zone, int& curling)
    {
        // Each run needs a world of its own, and SetUp filled only the fixture's harness, so the
        // definitions are served again here.
        WorldHarness fresh;
        fresh.mFiles.addFile("/Dadez/Objects/test_fan.hs", kFanDefinition);
        fresh.mFiles.addFile("/Dadez/Objects/test_zone.hs", kZoneDefinition);
        fresh.map(room(60, 24));
        fresh.object("fan", {6, 12},
                     {{"Type", "windgenerator"}, {"Filename", "/Dadez/Objects/test_fan.hs"}, {"Angle", "0"}}, false);
        if (zone)
            fresh.object(
                "zone", {24, 12},
                {{"Type", "winddecayzone"}, {"Filename", "/Dadez/Objects/test_zone.hs"}, {"WindCollision", "1"}},
                false);
        // EXPECT is used because a failed ASSERT returns without a value, which a lambda returning
        // a float cannot do.
        EXPECT_TRUE(fresh.load());
        curling = 0;
        // Starting from zero means a result of exactly 0 says that no reading in any frame blew to
        // the right.
        float strongest = 0.0f;
        for (int frame = 0; frame < 240; ++frame)
        {
            // Stepping one frame at a time lets the maximum catch a gust that has gone again by
            // the last frame.
            fresh.step(1);
            WindSimulation& w = *fresh.world().mWindSimulation;
            // Adds up over frames, so one particle that curls for ten frames counts ten times.
            for (const Dadez::WindParticle& p : w.mParticleSet->mParticles)
                curling += p.alive && p.mCurling ? 1 : 0;
            // Reads at 8, 10.5, 13 and 15.5 units, one grid cell apart. The zone's shape reaches
            // only 3 units from its middle, so all four lie past it.
            for (float dx = 8.0f; dx <= 16.0f; dx += 2.5f)
                strongest
                    = std::max(strongest, w.getWindVelocityAtPosition(fresh.centreOf({24, 12}) + Vector2(dx, 0.0f)).x);
        }
        return strongest;
    };
    int curlingWithout = 0;
    int curlingWith = 0;
    EXPECT_GT(windBeyondZone(false, curlingWithout), 2.0f) << "without a zone the wind reaches past its place";
    EXPECT_EQ(windBeyondZone(true, curlingWith), 0.0f) << "wind curls out before the zone and writes nothing past it";
    // The comparison is relative because the run without a zone is allowed some curling too.
    EXPECT_GT(curlingWith, curlingWithout);
}

TEST_F(WorldWind, DecayZoneWithoutWindCollisionLetsWindThrough)
{
    h.map(room(60, 24));
    fan("fan", {6, 12}, "0");
    // The same zone as in the test above, except that WindCollision is left out. That property
    // alone decides whether wind is stopped.
    h.object("zone", {24, 12}, {{"Type", "winddecayzone"}, {"Filename", "/Dadez/Objects/test_zone.hs"}}, false);
    ASSERT_TRUE(h.load());
    float strongest = 0.0f;
    for (int frame = 0; frame < 240; ++frame)
    {
        h.step(1);
        strongest
            = std::max(strongest, wind().getWindVelocityAtPosition(h.centreOf({24, 12}) + Vector2(10.0f, 0.0f)).x);
    }
    EXPECT_GT(strongest, 2.0f);
}

TEST_F(WorldWind, VacuumPullsWindBackAlongThePathItsWindFinds)
{
    h.map(room(50, 24));
    // Facing -x: its wind flies left to the wall and the grid there points back at it.
    fan("vacuum", {40, 12}, "180", {{"WindGeneratorType", "vacuum"}});
    ASSERT_TRUE(h.load());
    WindGenerator* vacuum = generator("vacuum");
    ASSERT_NE(vacuum, nullptr);
    ASSERT_TRUE(vacuum->isVacuum());
    ASSERT_NE(vacuum->mAttractionFieldObject, nullptr) << "the world gives every vacuum its attraction field";
    EXPECT_NE(h.findObject("_cloudAttractionField0"), nullptr);

    h.step(60);
    const Vector2 body = h.centreOf({40, 12});
    const std::vector<Vector2>& band = vacuum->getBandPoints(1);
    // Three points are also what makes front() and back() below valid to call.
    ASSERT_GE(band.size(), 3u) << "the first path is finished within a second";
    EXPECT_LT((band.front() - body).length(), 4.0f) << "paths start on the vacuum's generator line";
    // The path runs left from the vacuum and ends at the wall (x of the room's first column).
    EXPECT_LT(band.back().x, body.x - 20.0f);
    EXPECT_GT(band.back().x, h.centreOf({0, 12}).x);
    // The path is at least 20 units long, so a point 15 units out lies beside it and not beyond
    // its end.
    const Vector2 between = body - Vector2(15.0f, 0.0f);
    // The vacuum faces -x, yet the wind must be positive in x, which means it flows back towards
    // the vacuum.
    EXPECT_GT(wind().getWindVelocityAtPosition(between).x, 2.0f) << "wind along the path points at the vacuum";
    EXPECT_TRUE(wind().isWindAtPositionGeneratedByVacuum(between));
    EXPECT_EQ(liveWindParticles(), 0) << "a vacuum emits no wind particles of its own";
    EXPECT_LE(vacuum->mPathSteps, vacuum->mPathStepsTotal);
}

TEST_F(WorldWind, VacuumSwallowsACloudAndItsFanBlowsItOutAfterHolding)
{
    h.map(room(50, 24));
    fan("out", {8, 5}, "0");
    fan("vacuum", {40, 12}, "180", {{"WindGeneratorType", "vacuum"}, {"ConnectedFan", "out"}});
    ASSERT_TRUE(h.load());
    WindGenerator* vacuum = generator("vacuum");
    WindGenerator* blower = generator("out");
    ASSERT_TRUE(vacuum && blower);
    // One ConnectedFan property on the vacuum must link both ways, so each side is checked to
    // point at the other.
    EXPECT_EQ(vacuum->mConnectedFan, blower);
    EXPECT_EQ(blower->mConnectedVacuum, vacuum);

    // Placed on the vacuum's own cell, the cloud is swallowed in the very first step.
    Dadez::FluidParticle* cloud
        = h.world().mFluidSimulation->addParticle(Dadez::WorldDefs::FT_Cloud, 1.0f, h.centreOf({40, 12}), 0.0f);
    ASSERT_NE(cloud, nullptr);
    h.step(1);
    EXPECT_TRUE(cloud->mFrozen) << "parked out of play";
    EXPECT_TRUE(cloud->mVacuumed);
    EXPECT_EQ(cloud->mPos, Vector2(1000.0f, 1000.0f));
    ASSERT_EQ(vacuum->mCapturedClouds.size(), 1u);

    // About one second has now passed since the capture: longer than the capture delay, shorter
    // than the four seconds of holding.
    h.step(60);
    EXPECT_TRUE(cloud->mFrozen) << "twenty clouds or fewer are held for four seconds";
    EXPECT_FALSE(cloud->mVacuumed) << "the capture delay has passed";
    EXPECT_TRUE(blower->getIsSpawningCloudsAtFan());
    int frames = 0;
    // Four seconds are 240 steps and 61 are gone, so about 180 remain. The limit of 400 ends the
    // loop if the cloud is never released.
    while (cloud->mFrozen && frames < 400)
    {
        h.step(1);
        ++frames;
    }
    ASSERT_FALSE(cloud->mFrozen);
    EXPECT_LT((cloud->mPos - h.centreOf({8, 5})).length(), 6.0f) << "blown out at one of the fan's mouths";
    EXPECT_TRUE(vacuum->mCapturedClouds.empty());
}

TEST_F(WorldWind, AcidBreaksAFanAndItsConnectedVacuum)
{
    h.map(room(50, 24));
    fan("out", {8, 5}, "0");
    fan("vacuum", {40, 12}, "180", {{"WindGeneratorType", "vacuum"}, {"ConnectedFan", "out"}});
    ASSERT_TRUE(h.load());
    // The acid touches only the fan, so the vacuum can break only through its connection.
    Dadez::FluidParticle* acid
        = h.world().mFluidSimulation->addParticle(Dadez::WorldDefs::FT_AcidWater, 1.0f, h.centreOf({8, 5}), 0.0f);
    ASSERT_NE(acid, nullptr);
    h.step(1);
    EXPECT_TRUE(generator("out")->isBroken());
    EXPECT_TRUE(generator("vacuum")->isBroken());
    EXPECT_FALSE(acid->mAlive) << "the acid is used up";
    // Particles blown before the break may live on, so the count is held against this value and
    // not against zero.
    const int before = liveWindParticles();
    h.step(30);
    EXPECT_LE(liveWindParticles(), before) << "a broken fan emits nothing";
}

TEST_F(WorldWind, WaterStopsInAFanWhileCloudPassesIt)
{
    h.map(room(40, 20));
    fan("fan", {10, 10}, "0");
    ASSERT_TRUE(h.load());
    Dadez::FluidSimulation& fluids = *h.world().mFluidSimulation;
    // Water and cloud start at the same point in the same step, so their kind alone explains the
    // different outcome.
    Dadez::FluidParticle* water = fluids.addParticle(Dadez::WorldDefs::FT_Water, 1.0f, h.centreOf({10, 10}), 0.0f);
    Dadez::FluidParticle* cloud = fluids.addParticle(Dadez::WorldDefs::FT_Cloud, 1.0f, h.centreOf({10, 10}), 0.0f);
    h.step(1);
    EXPECT_FALSE(water->mAlive);
    EXPECT_TRUE(cloud->mAlive);
    // Only a vacuum parks clouds; a plain fan must leave them in play.
    EXPECT_FALSE(cloud->mFrozen);
}

} // namespace
