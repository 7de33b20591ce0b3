// A fan on its own, in a stand-alone object world with a wind simulation: its emission rate and
// first step, the breeze's first particle and expiry, a line without steps, the memory-class
// thinning, acid and water on it, and the wind decay zone letting fluids through.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "../Fluids/WindTestSupport.h"
#include "ObjectTestWorld.h"
#include "Objects/WindDecayZone.h"
#include "Objects/WindGenerator.h"
#include "Utilities/PlatformManager.h"

namespace
{

using Dadez::WindGenerator;
using Orvel::Vector2;

// Sixty updates of this length make one second, which turns the loop counts below into time: 30
// updates are half a second, 300 are five.
constexpr float kStep = 1.0f / 60.0f;

class WindObjectWorld : public ObjectTest::TestWorld
{
public:
    WindObjectWorld()
        : wind(WindTest::makeWind(level))
    {
    }
    Dadez::WindSimulation* getWindSimulation() override { return wind.get(); }

    // Must stay declared before wind: members are built in declaration order and the constructor
    // hands level to makeWind. Destruction runs the other way, so the simulation goes before its
    // level.
    WindTest::StubWindWorld level;
    std::unique_ptr<Dadez::WindSimulation> wind;
};

class FanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed seed makes whatever is drawn from std::rand come out the same on each run.
        std::srand(3);
        // The platform manager is shared by the whole process, so the old memory class is kept for
        // TearDown; otherwise the value a test sets would leak into later tests.
        mSavedMemoryClass = Orvel::PlatformManager::getInstancePtr()->mMemoryClass;
        Orvel::PlatformManager::getInstancePtr()->mMemoryClass = 1024;
    }
    void TearDown() override { Orvel::PlatformManager::getInstancePtr()->mMemoryClass = mSavedMemoryClass; }

    // The fan stands at (50, 30), which the position checks below rely on, and the angle is in
    // radians. It gets its world before its properties.
    std::unique_ptr<WindGenerator> makeFan(Orvel::PropertyList properties, float angle = 0.0f)
    {
        auto fan = std::make_unique<WindGenerator>(Vector2(50.0f, 30.0f), angle, Vector2::One);
        fan->setWorld(&world);
        fan->setProperties(properties);
        return fan;
    }

    // Counts the live particles of the whole simulation, not of one fan, so a test that makes
    // several fans has to compare with an earlier count.
    int live() const { return world.wind->mParticleSet->mLiveCount; }

    WindObjectWorld world;
    int mSavedMemoryClass = 0;
};

Orvel::PropertyList props(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    Orvel::PropertyList list;
    for (const auto& [key, value] : entries)
        list.setValueForKey(key, value);
    return list;
}

TEST_F(FanTest, WindSpeedSetsTheRateAndTheFirstStep)
{
    auto fan = makeFan(props({{"WindSpeed", "0.5"}}));
    EXPECT_FLOAT_EQ(fan->mEmissionRate, 15.0f);
    for (int i = 0; i < 60; ++i)
        fan->update(kStep);
    // At 15 a second, 60 updates give 15 particles; the margin of one allows for rounding in the
    // summed time steps.
    EXPECT_NEAR(live(), 15, 1) << "15 particles in a second";
    for (const Dadez::WindParticle& p : world.wind->mParticleSet->mParticles)
    {
        // The set also holds entries that are not alive, and their step and position say nothing
        // about this fan.
        if (!p.alive)
            continue;
        EXPECT_NEAR(p.step().x, 0.5f, 1e-5f);
        EXPECT_NEAR(p.step().y, 0.0f, 1e-5f);
        EXPECT_TRUE(p.isVisible()) << "memory class 1024 draws every trail";
        // One of the four points 7/3 apart across the fan, starting 3.5 above it.
        const float across = 33.5f - p.position.y;
        // The step has no y part, so y still shows where the particle started. A y of 33.5 gives k
        // = 0, and 26.5 gives 7 / (7/3) = 3; a k between whole numbers would mean a start off the
        // four points.
        const float k = across / (7.0f / 3.0f);
        EXPECT_NEAR(k, std::round(k), 1e-3f);
        EXPECT_GE(std::round(k), 0.0f);
        EXPECT_LE(std::round(k), 3.0f);
    }
}

TEST_F(FanTest, BreezeBlowsAtOnceAndExpiresHalfASecondLater)
{
    auto breeze = makeFan(props({{"WindDistance", "1.0"},
                                 {"WindSpeed", "0.3"},
                                 {"numStepsOnGenLine", "1"},
                                 {"lengthOfGenLine", "0.1"},
                                 {"breezeOn", "1"}}));
    breeze->update(kStep);
    EXPECT_EQ(live(), 1) << "the first particle leaves on the first update";
    EXPECT_TRUE(world.wind->isBreezeMode());
    // Starts at one because the update above already used up part of the breeze's life.
    int steps = 1;
    // The cap of 100 ends the loop if the breeze never expires; the check on steps then fails
    // instead of the test hanging.
    while (breeze->mBreezeState == WindGenerator::BS_Alive && steps < 100)
    {
        breeze->update(kStep);
        ++steps;
    }
    EXPECT_NEAR(steps, 30, 1);
    EXPECT_EQ(live(), 1) << "one particle a second";
}

TEST_F(FanTest, LineWithoutStepsEmitsFromItsMiddle)
{
    // At a quarter turn the emission line lies along x, so a start away from its middle would show
    // as an x other than 50. A NaN position fails the check as well.
    auto fan = makeFan(props({{"numStepsOnGenLine", "0"}, {"WindSpeed", "0.4"}}), 1.5707964f);
    for (int i = 0; i < 30; ++i)
        fan->update(kStep);
    // Without live particles the loop below would check nothing and still pass.
    ASSERT_GT(live(), 3);
    for (const Dadez::WindParticle& p : world.wind->mParticleSet->mParticles)
    {
        if (p.alive)
        {
            EXPECT_NEAR(p.position.x, 50.0f, 1e-3f);
        }
    }
}

TEST_F(FanTest, SmallDevicesDrawAboutAThirdOfTheWind)
{
    Orvel::PlatformManager::getInstancePtr()->mMemoryClass = 256;
    auto fan = makeFan(props({{"WindSpeed", "1.0"}}));
    for (int i = 0; i < 300; ++i)
        fan->update(kStep);
    int visible = 0;
    const int made = live();
    // Only live particles count as visible, so the share is taken over the same particles as made.
    for (const Dadez::WindParticle& p : world.wind->mParticleSet->mParticles)
        visible += p.alive && p.isVisible() ? 1 : 0;
    // Guards the division and keeps the sample large enough for a random share. With 150 made, for
    // example, 35 to 70 visible ones would pass.
    ASSERT_GT(made, 100);
    EXPECT_NEAR(float(visible) / float(made), 0.35f, 0.12f);
}

TEST_F(FanTest, WaterStopsAcidBreaksLegacyBounces)
{
    for (bool legacy : {false, true})
    {
        // Each pass needs a fresh fan, because the acid breaks the one that is not legacy.
        auto fan = makeFan(props({{"Legacy", legacy ? "1" : "0"}}));
        // The corners are relative to the fan, so the square reaches two units either way from
        // (50, 30) and holds the three particles below.
        fan->addShape({{-2, -2}, {2, -2}, {2, 2}, {-2, 2}});
        fan->updateShapes();
        ObjectTest::TestParticle water{{50, 30}, {50, 30}, true, Dadez::OFT_Water, 0};
        ObjectTest::TestParticle acid{{50.5f, 30}, {50.2f, 30}, true, Dadez::OFT_AcidWater, 0};
        ObjectTest::TestParticle cloud{{50, 30}, {50, 30}, true, Dadez::OFT_Cloud, 0};
        bool consumed = false;
        Dadez::ObjectParticle view = ObjectTest::TestFluids::view(cloud);
        fan->particleHasCollided(world.fluids, view, 0, consumed);
        EXPECT_FALSE(consumed) << "cloud passes a fan";
        view = ObjectTest::TestFluids::view(water);
        fan->particleHasCollided(world.fluids, view, 0, consumed);
        EXPECT_TRUE(consumed);
        view = ObjectTest::TestFluids::view(acid);
        fan->particleHasCollided(world.fluids, view, 0, consumed);
        // The flag is still true from the water, so for a legacy fan this passes only if the
        // collision call itself sets it back to false.
        EXPECT_EQ(consumed, !legacy);
        EXPECT_EQ(fan->isBroken(), !legacy);
        if (!legacy)
        {
            // The world outlives both passes, so the count is compared with its value just before
            // the updates.
            const int before = live();
            for (int i = 0; i < 60; ++i)
                fan->update(kStep);
            EXPECT_EQ(live(), before) << "a broken fan blows nothing";
            EXPECT_FALSE(fan->shouldCreateNoise());
        }
    }
}

TEST(WindDecayZone, FluidsPassThroughUntouched)
{
    Dadez::WindDecayZone zone(Vector2(10, 10), 0.0f, Vector2::One);
    EXPECT_EQ(zone.getInteractiveType(), Dadez::IT_WindDecayZone);
    zone.setProperties(props({{"DecayZoneShapeIndex", "2"}}));
    EXPECT_EQ(zone.mDecayZoneShapeIndex, 2);
    EXPECT_FALSE(zone.mWindCollision) << "unseen by wind unless its definition says so";
    ObjectTest::TestFluids fluids;
    for (int fluid = 0; fluid < Dadez::OFT_Count; ++fluid)
    {
        ObjectTest::TestParticle p{{10, 10}, {9.5f, 10}, true, fluid, 0};
        Dadez::ObjectParticle view = ObjectTest::TestFluids::view(p);
        // Starts true so that the zone has to clear it; starting from false, a call that did
        // nothing would pass too.
        bool consumed = true;
        zone.particleHasCollided(fluids, view, 0, consumed);
        EXPECT_FALSE(consumed);
        // The previous position starts half a unit away from the current one, so a collision that
        // moved one onto the other would show here.
        EXPECT_EQ(p.previous, Vector2(9.5f, 10)) << "no bounce";
    }
}

} // namespace
