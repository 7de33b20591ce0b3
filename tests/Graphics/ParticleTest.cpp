// Particle pools, the Verlet step, colour and size over a particle's life, emitters read from
// emitter files (including damaged ones), and particles drawn into real pixels.
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Textures/ProgrammaticTexture2D.h"
#include "GraphicsTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <string>

using namespace Orvel;

namespace
{

// Adds a still particle with no force, no spin and texture index 0, so that tests vary only mass
// and life. Returns the slot it took, or -1 when the pool has no free slot.
int32_t add(ParticleSet& set, float mass = 1.0f, float life = 1.0f)
{
    // Neither a slot nor the -1 of a full pool, so a call that leaves the output alone fails the
    // comparisons in the tests.
    int32_t index = -2;
    set.addParticle(mass, Vector2(), Vector2(), 0, Vector2(1, 1), Vector2(), Vector2(), life, 0, 0, index);
    return index;
}

int32_t loadEmitter(ParticleEmitter& emitter, const std::string& xml)
{
    return emitter.loadFromMemory(xml.data(), xml.size());
}

// Counts the alive flags slot by slot instead of reading mLiveCount, which keeps the emitter tests
// independent of the set's own bookkeeping.
int liveCount(const ParticleEmitter& emitter)
{
    int count = 0;
    for (const Particle& p : emitter.mParticleSet.mParticles)
        count += p.alive ? 1 : 0;
    return count;
}

} // namespace

TEST(ParticleSetTest, SlotsAreHandedOutInOrderAndARemovedSlotIsReusedFirst)
{
    ParticleSet set(3);
    EXPECT_EQ(add(set), 0);
    EXPECT_EQ(add(set), 1);
    EXPECT_EQ(add(set), 2);
    int32_t index = 7;
    // A full pool refuses the particle: it returns false, writes -1 over the 7 already in the
    // output and leaves the live count at 3.
    EXPECT_FALSE(set.addParticle(1, Vector2(), Vector2(), 0, Vector2(1, 1), Vector2(), Vector2(), 1, 0, 0, index));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(set.mLiveCount, 3);

    set.removeParticle(1);
    EXPECT_EQ(set.mLiveCount, 2);
    // Slot 1 is the only free one here, so the add has to find the gap between two live slots.
    EXPECT_EQ(add(set), 1);
    // A reused slot keeps fields the add does not set, such as the fade-in time.
    set.mParticles[2].fadeInTime = 0.25f;
    set.removeParticle(2);
    EXPECT_EQ(add(set), 2);
    EXPECT_FLOAT_EQ(set.mParticles[2].fadeInTime, 0.25f);
    // Half a second is the fade-out of a particle that no emitter has configured. The colour test
    // below builds its cases on it.
    EXPECT_FLOAT_EQ(set.mParticles[2].fadeOutTime, 0.5f);
}

// The highest index bounds the live slots, so removing the top particle must walk down past slots
// freed earlier, while removing a lower one changes nothing.
TEST(ParticleSetTest, HighestIndexFollowsTheHighestLiveSlot)
{
    ParticleSet set(4);
    for (int i = 0; i < 4; ++i)
        add(set);
    set.removeParticle(2);
    EXPECT_EQ(set.mHighestIndex, 3);
    set.removeParticle(3);
    EXPECT_EQ(set.mHighestIndex, 1); // 2 is free too
    set.removeParticle(0);
    EXPECT_EQ(set.mHighestIndex, 1); // removing index 0 leaves it
    set.removeParticle(1);
    // An empty pool also reports 0, the same as a pool with only slot 0 alive. mLiveCount is what
    // tells the two apart.
    EXPECT_EQ(set.mHighestIndex, 0);
}

// A pool of capacity 0 is valid but refuses particles until initParticles gives it slots. After
// that it fills up and refuses like any other pool.
TEST(ParticleSetTest, InitParticlesSizesAnEmptyPool)
{
    ParticleSet set(0);
    int32_t index = 0;
    EXPECT_FALSE(set.addParticle(1, Vector2(), Vector2(), 0, Vector2(1, 1), Vector2(), Vector2(), 1, 0, 0, index));
    set.initParticles(2);
    EXPECT_EQ(set.mCapacity, 2u);
    EXPECT_EQ(add(set), 0);
    EXPECT_EQ(add(set), 1);
    EXPECT_EQ(add(set), -1);
}

// Motion comes from the difference between the current and the old position. Here that is 10 - 9 =
// 1, which damping cuts to 0.9999, so the particle lands on 10.9999.
TEST(ParticleSetTest, VerletStepMatchesTheDampedFormula)
{
    VerletIntegrator integrator;
    Vector2 position(10, 0), old(9, 0), velocity;
    integrator.integrateParticle(position, old, velocity, Vector2(), 0.1f);
    EXPECT_NEAR(position.x, 10.9999f, 1e-4f);
    EXPECT_FLOAT_EQ(position.y, 0.0f);
    // The old position must take the value from before the step, or the next step would measure
    // the wrong distance.
    EXPECT_FLOAT_EQ(old.x, 10.0f);
    // Velocity is a result of the step: 0.9999 travelled in 0.1 seconds gives 9.999.
    EXPECT_NEAR(velocity.x, 9.999f, 1e-3f);
}

TEST(ParticleSetTest, MasslessParticlesIgnoreForceAndForceIsClearedEachStep)
{
    ParticleSet set(2);
    int32_t massless = -1, heavy = -1;
    // A mass of 0 is stored as inverse mass 0, so force times inverse mass gives no acceleration
    // and nothing divides by zero. The life of -1 makes both particles endless.
    set.addParticle(0, Vector2(), Vector2(), 0, Vector2(1, 1), Vector2(), Vector2(100, 0), -1, 0, 0, massless);
    set.addParticle(2, Vector2(), Vector2(), 0, Vector2(1, 1), Vector2(), Vector2(100, 0), -1, 0, 0, heavy);
    EXPECT_FLOAT_EQ(set.mParticles[size_t(massless)].inverseMass, 0.0f);
    set.updateParticles(0.1f);
    EXPECT_FLOAT_EQ(set.mParticles[size_t(massless)].position.x, 0.0f);
    EXPECT_NEAR(set.mParticles[size_t(heavy)].position.x, 0.5f, 1e-5f); // 100 / 2 * 0.01
    // Force lasts for one step only, so a steady one such as gravity has to be applied again for
    // every step.
    EXPECT_EQ(set.mParticles[size_t(heavy)].force, Vector2(0, 0));
}

TEST(ParticleSetTest, ParticlesDieWhenTheirLifeRunsOutAndSpinOncePerStep)
{
    ParticleSet set(2);
    int32_t index = -1;
    set.addParticle(1, Vector2(), Vector2(), 0, Vector2(1, 1), Vector2(), Vector2(), 0.25f, 10, 0, index);
    // Damping is applied to the spin before the spin is added to the angle, and the step time
    // plays no part: 10 * 0.5 = 5, then 5 * 0.5 = 2.5, which makes the angle 5 and then 7.5.
    set.mSpinDamping = 0.5f;
    set.updateParticles(0.1f);
    EXPECT_FLOAT_EQ(set.mParticles[0].angle, 5.0f);
    set.updateParticles(0.1f);
    EXPECT_FLOAT_EQ(set.mParticles[0].angle, 7.5f);
    // The life goes 0.25, 0.15, 0.05 and then below zero, so the third step kills the particle and
    // lowers the live count.
    set.updateParticles(0.1f);
    EXPECT_FALSE(set.mParticles[0].alive);
    EXPECT_EQ(set.mLiveCount, 0);
}

// Sets the remaining life by hand and asks for the colour directly, without stepping. Age is the
// full life of 2 seconds minus what is left.
TEST(ParticleSetTest, ColourHoldsThenFadesOverTheLastFadeOutSeconds)
{
    ParticleSet set(1);
    const int32_t index = add(set, 1.0f, 2.0f);
    Particle& p = set.mParticles[size_t(index)];
    ASSERT_FLOAT_EQ(p.fadeOutTime, 0.5f);
    struct Case
    {
        float lifeLeft;
        Color given;
        Color expected;
    };
    // At 0.5 seconds left the fade is just starting and the colour is still full. At 0.25 left the
    // factor is 0.25 / 0.5 = 0.5, and 127.5 is cut to 127 in all four channels. In the tinted case
    // 50 comes out as 150 while 100 and 200 stop at 255, which fits a tripling of the colour
    // channels capped at 255, with alpha kept.
    const Case cases[] = {
        {1.5f, Color::White, Color::White},      {1.5f, Color(200, 100, 50, 255), Color(255, 255, 150, 255)},
        {0.5f, Color::White, Color::White},      {0.25f, Color::White, Color(127, 127, 127, 127)},
        {2.0f, Color::White, Color(0, 0, 0, 0)}, // age 0 with no fade-in counts as not yet faded in
    };
    for (const Case& c : cases)
    {
        p.lifeLeft = c.lifeLeft;
        EXPECT_EQ(set._getParticleColor(p, c.given), c.expected) << "life left " << c.lifeLeft;
    }
}

// The size has three stretches: start size to full size until apexStart, full size until apexEnd,
// then towards the end size until death at 4 seconds.
TEST(ParticleSetTest, SizeGrowsToTheApexAndThenTowardsTheEndSize)
{
    ParticleSet set(1);
    const int32_t index = add(set, 1.0f, 4.0f);
    Particle& p = set.mParticles[size_t(index)];
    p.startSize = Vector2(0, 0);
    p.size = Vector2(10, 10);
    p.endSize = Vector2(20, 20);
    p.apexStart = 1.0f;
    p.apexEnd = 2.0f;
    p.slerpStart = true;
    p.lifeLeft = 3.5f; // age 0.5
    // Halfway to the apex the slerp follows a sine: 10 * sin(45 degrees) = 7.071. A linear blend
    // would give 5.
    EXPECT_NEAR(set.getParticleSize(index).x, 7.0710678f, 1e-4f);
    p.lifeLeft = 2.5f; // age 1.5
    EXPECT_FLOAT_EQ(set.getParticleSize(index).x, 10.0f);
    p.lifeLeft = 1.0f; // age 3: halfway from apex end to death
    // The end stretch is linear, as only slerpStart was set: (3 - 2) / (4 - 2) = 0.5, and 10 + 0.5
    // * (20 - 10) = 15.
    EXPECT_FLOAT_EQ(set.getParticleSize(index).x, 15.0f);
}

TEST(ParticleSetTest, UpdateCallbackReceivesTheSet)
{
    ParticleSet set(1);
    // Static storage lets the lambda write to it without a capture.
    static ParticleSet* seen = nullptr;
    set.mUpdateCallback = CreateCallbackPtr([](void* parameters)
                                            { seen = static_cast<ParticleSetUpdateParameters*>(parameters)->set; });
    set.updateParticles(0.1f);
    EXPECT_EQ(seen, &set);
}

// The emitter starts with an empty pool, so any slots a test uses come from the maxParticles of
// the file it loads.
class ParticleEmitterTest : public ::testing::Test
{
protected:
    // A fixed seed makes values drawn through std::rand the same on every run.
    void SetUp() override { std::srand(7); }
    ParticleEmitter mEmitter{0};
};

// One file carries each kind of range, plus an unknown element, Bogus, which must be passed over
// without failing the load.
TEST_F(ParticleEmitterTest, ReadsEveryRangeFromTheFile)
{
    const std::string xml = R"(<Emitter name="sparks" maxParticles="16" active="1">
        <Gravity force="0 -9"/>
        <Particles number="5">
          <GrowToSize min="3 3"/>
          <Size min="1 2" max="3 4"/>
          <StartSize min="0.5 0.5"/>
          <Directions><Direction min="90" max="180"/></Directions>
          <Speed min="5" max="6"/><Mass min="2"/><Angle min="10" max="20"/><Omega min="1" max="2"/>
          <LifeTime min="1" max="2"/><FadeTime min="0.2" max="0.3"/><Apex start="0.1" end="0.4"/>
          <SizeSlerp start="1" end="0"/><Bogus min="1"/>
        </Particles>
        <EmitterZones><EmitterZone position="1 2" radius="3" rect="4 5" ringparticles="2" ringradius="6"/></EmitterZones>
      </Emitter>)";
    EXPECT_EQ(loadEmitter(mEmitter, xml), ParticleEmitter::LR_LOADED);
    EXPECT_STREQ(mEmitter.getName(), "sparks");
    EXPECT_EQ(mEmitter.mParticleSet.mCapacity, 16u);
    EXPECT_TRUE(mEmitter.mActive);
    EXPECT_TRUE(mEmitter.mUseGravity);
    EXPECT_EQ(mEmitter.mGravity, Vector2(0, -9));
    EXPECT_EQ(mEmitter.mEmissionsLeft, 5);
    EXPECT_EQ(mEmitter.mGrowToSizeMin, Vector2(1, 2)); // "Size" after "GrowToSize" overrides it
    EXPECT_EQ(mEmitter.mGrowToSizeMax, Vector2(3, 4));
    EXPECT_EQ(mEmitter.mStartSizeMax, Vector2(0.5f, 0.5f));
    ASSERT_EQ(mEmitter.mDirections.size(), 1u);
    // Directions are written in degrees and kept in radians: the max of 180 becomes pi.
    EXPECT_NEAR(mEmitter.mDirections[0].second, 3.1415926f, 1e-5f);
    EXPECT_FLOAT_EQ(mEmitter.mMinMass, 2.0f);
    // A range with only a min uses it for both ends, as the StartSize above does too.
    EXPECT_FLOAT_EQ(mEmitter.mMaxMass, 2.0f);
    EXPECT_FLOAT_EQ(mEmitter.mEndApexTime, 0.4f);
    EXPECT_TRUE(mEmitter.mSlerpStart);
    EXPECT_FALSE(mEmitter.mSlerpEnd);
    ASSERT_EQ(mEmitter.mZones.size(), 1u);
    EXPECT_EQ(mEmitter.mZones[0].rect, Vector2(4, 5));
    EXPECT_EQ(mEmitter.mZones[0].ringparticles, 2);
    EXPECT_EQ(mEmitter.mSpawnInterval, 0.0f); // no rate: never emits
}

// Ranges written backwards are swapped, and values outside the allowed span are pulled into it, so
// later random draws always get a low end that is not above the high end.
TEST_F(ParticleEmitterTest, DamagedRangesAreOrderedAndClampedInsteadOfAsserting)
{
    const std::string xml = R"(<Emitter maxParticles="4"><Particles>
          <Speed min="9" max="3"/><Angle min="-30" max="400"/>
          <Directions><Direction min="370" max="-5"/></Directions>
          <ParticlesPerSecond min="-5" max="-1"/><LifeTime min="2" max="1"/>
        </Particles><EmitterZones><EmitterZone ringparticles="0"/></EmitterZones></Emitter>)";
    EXPECT_EQ(loadEmitter(mEmitter, xml), ParticleEmitter::LR_LOADED);
    EXPECT_FLOAT_EQ(mEmitter.mMinSpeed, 3.0f);
    EXPECT_FLOAT_EQ(mEmitter.mMaxSpeed, 9.0f);
    EXPECT_FLOAT_EQ(mEmitter.mMinAngle, 0.0f);
    // The upper limit is strictly below a full turn, so 400 may not simply become 360.
    EXPECT_LT(mEmitter.mMaxAngle, 360.0f);
    ASSERT_EQ(mEmitter.mDirections.size(), 1u);
    EXPECT_LE(mEmitter.mDirections[0].first, mEmitter.mDirections[0].second);
    EXPECT_EQ(mEmitter.mSpawnInterval, 0.0f); // negative rates clamp to 0: no emission
    EXPECT_FLOAT_EQ(mEmitter.mMinLifeTime, 1.0f);
    // A ring of 0 is raised to 1, so that an emission still yields a particle.
    EXPECT_EQ(mEmitter.mZones[0].ringparticles, 1);
}

// Text that is not XML gives the same result as a wrong root element. The emitter stays usable
// after both, since the third load goes into the same object.
TEST_F(ParticleEmitterTest, WrongRootIsRejectedAndAnEmitterWithoutTexturesEmitsNothing)
{
    EXPECT_EQ(loadEmitter(mEmitter, "<Sprite/>"), ParticleEmitter::LR_NOT_AN_EMITTER);
    EXPECT_EQ(loadEmitter(mEmitter, "not xml"), ParticleEmitter::LR_NOT_AN_EMITTER);
    ASSERT_EQ(loadEmitter(mEmitter, R"(<Emitter maxParticles="8" active="1"><Particles>
        <ParticlesPerSecond min="100"/><LifeTime min="5"/></Particles></Emitter>)"),
              ParticleEmitter::LR_LOADED);
    // At 100 particles per second a full second would be ample time to emit, so the zero comes
    // from the empty texture list alone.
    mEmitter.update(1.0f);
    EXPECT_EQ(liveCount(mEmitter), 0);
}

// The number attribute counts emissions, not particles: 3 emissions with a ring of 4 give 12. The
// pool of 64 is large enough not to be the limit.
TEST_F(ParticleEmitterTest, NumberOfEmissionsTimesRingParticles)
{
    ASSERT_EQ(loadEmitter(mEmitter, R"(<Emitter maxParticles="64" active="1"><Particles number="3">
        <ParticlesPerSecond min="10" max="20"/><LifeTime min="5"/></Particles>
        <EmitterZones><EmitterZone position="0 0" ringparticles="4"/></EmitterZones></Emitter>)"),
              ParticleEmitter::LR_LOADED);
    // A null texture is enough here, because emitting only needs the list to have an entry and
    // nothing is drawn.
    mEmitter.mParticleTextures.push_back(SharedPtr<Texture>());
    // The slowest rate of 10 leaves 0.1 seconds between emissions, so one second has room for more
    // than the 3 allowed.
    mEmitter.update(1.0f);
    EXPECT_EQ(liveCount(mEmitter), 12);
    EXPECT_EQ(mEmitter.mEmissionsLeft, 0);
    // The life of 5 seconds outlasts both updates, so an unchanged count means that nothing was
    // emitted and nothing died.
    mEmitter.update(1.0f);
    EXPECT_EQ(liveCount(mEmitter), 12);
}

TEST_F(ParticleEmitterTest, RingParticlesSitAQuarterTurnApartAtTheRingRadius)
{
    ASSERT_EQ(loadEmitter(mEmitter, R"(<Emitter maxParticles="8" active="1"><Particles number="1">
        <ParticlesPerSecond min="10"/><LifeTime min="5"/></Particles>
        <EmitterZones><EmitterZone position="0 0" ringparticles="4" ringradius="10"/></EmitterZones></Emitter>)"),
              ParticleEmitter::LR_LOADED);
    mEmitter.mParticleTextures.push_back(SharedPtr<Texture>());
    mEmitter.setLocalPosition2D(Vector2(100, 50));
    mEmitter.setLocalScale2D(Vector2(2, 2));
    // One interval at 10 per second is 0.1 seconds, just enough for the single emission.
    mEmitter.update(0.1f);
    ASSERT_EQ(liveCount(mEmitter), 4);
    // The ring radius is scaled with the emitter, 10 * 2 = 20, and the slots go round from +x
    // through +y in steps of 90 degrees.
    const Vector2 expected[] = {{20, 0}, {0, 20}, {-20, 0}, {0, -20}};
    for (int i = 0; i < 4; ++i)
    {
        const Vector2 offset = mEmitter.mParticleSet.mParticles[size_t(i)].position - Vector2(100, 50);
        EXPECT_NEAR(offset.x, expected[i].x, 1e-3f) << i;
        EXPECT_NEAR(offset.y, expected[i].y, 1e-3f) << i;
    }
}

TEST_F(ParticleEmitterTest, RatesAreDrawnAfterEveryEmissionWithinTheRange)
{
    mEmitter.setParticlesPerSecond(10, 20);
    for (int i = 0; i < 50; ++i)
    {
        // Each call draws a new rate. The interval is its inverse, so 20 per second gives the
        // lower bound of 0.05 and 10 gives the upper bound of 0.1.
        mEmitter.setParticlesPerSecond(10, 20);
        EXPECT_GE(mEmitter.mSpawnInterval, 0.05f - 1e-6f);
        EXPECT_LE(mEmitter.mSpawnInterval, 0.1f + 1e-6f);
    }
}

TEST_F(ParticleEmitterTest, GravityActsFromTheNextUpdate)
{
    ASSERT_EQ(loadEmitter(mEmitter, R"(<Emitter maxParticles="1" active="1"><Gravity force="0 10"/>
        <Particles number="1"><ParticlesPerSecond min="10"/><LifeTime min="5"/></Particles></Emitter>)"),
              ParticleEmitter::LR_LOADED);
    mEmitter.mParticleTextures.push_back(SharedPtr<Texture>());
    mEmitter.update(0.1f);
    // This refers into the pool and is read again after the second update, so an update must not
    // move the pool's storage.
    const Particle& p = mEmitter.mParticleSet.mParticles[0];
    ASSERT_TRUE(p.alive);
    // The new particle has not moved yet, but gravity is already stored as its force and waits for
    // the next step.
    EXPECT_FLOAT_EQ(p.position.y, 0.0f);
    EXPECT_EQ(p.force, Vector2(0, 10));
    mEmitter.update(0.1f);
    EXPECT_NEAR(p.position.y, 0.1f, 1e-5f); // 10 * 0.1 * 0.1
}

class ParticleDrawTest : public GraphicsTest::GLFixture
{
};

// Both particles are endless, so a negative life must not be taken for a fade that has run out.
TEST_F(ParticleDrawTest, EndlessParticlesAreDrawnOnceAsTintedQuads)
{
    SharedPtr<Texture> white = createProgrammaticSolidColorTexture2D("white", 4, 4, Color::White, TIMC_R8G8B8A8);
    ParticleSet set(2);
    int32_t a = -1, b = -1;
    set.addParticle(1, Vector2(16, 16), Vector2(16, 16), 0, Vector2(8, 8), Vector2(), Vector2(), -1, 0, 0, a);
    set.addParticle(1, Vector2(48, 48), Vector2(48, 48), 0, Vector2(8, 8), Vector2(), Vector2(), -1, 0, 5, b);
    set.mParticles[size_t(a)].alpha = 0.5f;
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    set.drawParticles(&batch, {white}, Color(255, 0, 0, 255), 100);
    batch.flush();
    const auto shot = frame();
    const auto centre = shot.pixel(16, 16);
    EXPECT_NEAR(int(centre.r), 64, 2); // red x 0.5 colour, then blended at alpha 0.5 over black
    EXPECT_EQ(int(centre.g), 0);
    // Ten pixels from the centre is clear of the 8 x 8 quad, so the background must show.
    EXPECT_EQ(shot.pixel(16, 26), (Dadez::Rgba8{0, 0, 0, 255}));
    // The second particle's texture index is outside the list: it is skipped, not drawn from garbage.
    EXPECT_EQ(shot.pixel(48, 48), (Dadez::Rgba8{0, 0, 0, 255}));
}
