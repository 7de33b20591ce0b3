// Switch effects played through the world harness: a switch water turned on gives off mist and
// three pulse rings (at itself and at the objects wired to it that pulse); a switch acid corrupted
// smokes at itself and at its wired objects on the ambient timer, its wired objects spark now and
// then; a pressed switch that acid corrupted crackles and smokes at itself and at the gears it drove
// until it is dead. Rates are read back by counting the particles born in each frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "World/LevelObjects/LevelObjectWorld.h"
#include "Objects/Switch.h"
#include "World/WorldHarness.h"
#include "World/WorldTestFixtures.h"

namespace
{

using Dadez::GridCell;
using Dadez::Switch;
using Dadez::World;
using Orvel::Vector2;
using TestSupport::room;
using TestSupport::WorldHarness;
namespace WorldDefs = Dadez::WorldDefs;

constexpr float kStep = WorldHarness::STEP;

// A wired object with a gear: two foreground sprites, the last (the gear) 8 units above its centre.
const char* const kGearedDefinition
    = "<InteractiveObject><Shapes><Shape><Point pos=\"-1 -1\"/><Point pos=\"1 -1\"/><Point pos=\"1 1\"/>"
      "<Point pos=\"-1 1\"/></Shape></Shapes><Sprites>"
      "<Sprite filename=\"/Dadez/Sprites/obj_gate.xml\" pos=\"0 0\" angle=\"0\" gridSize=\"2 2\"/>"
      "<Sprite filename=\"/Dadez/Sprites/obj_gear.xml\" pos=\"0 8\" angle=\"0\" gridSize=\"2 2\"/>"
      "</Sprites></InteractiveObject>";

using Match = std::function<bool(const Orvel::Particle&)>;

// Particles of a set born in the last frame (their age is one step) that match.
int births(const Orvel::ParticleSet& set, const Match& match)
{
    int n = 0;
    for (const Orvel::Particle& p : set.mParticles)
    {
        const float age = p.lifeTime - p.lifeLeft;
        n += p.alive && age > 0.0f && age < 1.5f * kStep && match(p) ? 1 : 0;
    }
    return n;
}

Match near(const Vector2& at, float radius, Match also = nullptr)
{
    return [=](const Orvel::Particle& p) { return (p.position - at).length() < radius && (!also || also(p)); };
}

Match textures(int first, int last)
{
    return [=](const Orvel::Particle& p) { return p.textureIndex >= first && p.textureIndex <= last; };
}

// The ambient smoke lives 4 to 5 s, the smoke of a pressed corrupted switch 3 to 3.5 s.
bool ambientSmoke(const Orvel::Particle& p)
{
    return p.lifeTime >= 4.0f - 1e-4f;
}

bool switchSmoke(const Orvel::Particle& p)
{
    return p.lifeTime <= 3.5f + 1e-4f;
}

class WorldObjectEffects : public ::testing::Test
{
protected:
    const GridCell kSwitchCell{8, 12};
    const GridCell kWiredCell{24, 12};

    void SetUp() override { std::srand(11); }

    // A room with a switch wired to one object (geared when asked) and, when `pulseless`, to a
    // second object that shows no pulses.
    void build(bool geared, bool pulseless = false)
    {
        h.map(room(34, 24));
        Dadez::LevelWriter::Properties switchProperties = {{"Type", "switch"},
                                                           {"Filename", "/Dadez/Objects/test_switch.hs"},
                                                           {"SwitchType", "flip"},
                                                           {"SpoutCollisionIndex", "0"},
                                                           {"ConnectedObject0", "wired"}};
        if (pulseless)
            switchProperties.push_back({"ConnectedObject1", "quiet"});
        h.object("sw", kSwitchCell, switchProperties);
        if (geared)
        {
            ASSERT_TRUE(h.serveContentDefinition("/Dadez/Objects/gate.hs"));
            h.mFiles.addFile("/Dadez/Objects/test_geared.hs", kGearedDefinition);
            h.object("wired", kWiredCell, {{"Type", "object"}, {"Filename", "/Dadez/Objects/test_geared.hs"}}, false);
        }
        else
        {
            h.object("wired", kWiredCell, {{"Type", "object"}, {"Filename", "/Dadez/Objects/test_wired.hs"}});
        }
        if (pulseless)
            h.object("quiet", {24, 4},
                     {{"Type", "object"}, {"Filename", "/Dadez/Objects/test_quiet.hs"}, {"NoPulse", "1"}});
        ASSERT_TRUE(h.load());
        mSwitch = dynamic_cast<Switch*>(h.findObject("sw")->mObject.get());
        ASSERT_NE(mSwitch, nullptr);
        ASSERT_EQ(mSwitch->mConnectedObjects.size(), pulseless ? 2u : 1u);
    }

    // Drops one particle of a fluid on the switch and steps a frame.
    void pour(int fluid)
    {
        ASSERT_NE(world().mFluidSimulation->addParticle(fluid, 1.0f, switchPos(), 0.0f), nullptr);
        h.step(1);
    }

    World& world() { return h.world(); }
    Vector2 switchPos() const { return h.centreOf(kSwitchCell); }
    Vector2 wiredPos() const { return h.centreOf(kWiredCell); }

    WorldHarness h;
    Switch* mSwitch = nullptr;
};

TEST_F(WorldObjectEffects, APressedSwitchGivesOffMistAndThreePulsesAtItselfAndItsWiredObjects)
{
    build(false, true);
    World& w = world();
    h.step(1);
    EXPECT_EQ(births(*w.mSplashParticles, textures(36, 36)), 0) << "no mist before the switch is pressed";

    pour(WorldDefs::FT_Water);
    ASSERT_TRUE(mSwitch->isSwitchOn());
    ASSERT_EQ(w.mObjectWorld->getPressedSwitches().size(), 1u);
    const float width = 10.0f * w.mGrid->mAbsCellWidth;
    const Vector2 quietPos = h.centreOf({24, 4});

    int mist = 0;
    int pulsesAtSwitch = 0;
    int pulsesAtWired = 0;
    int pulsesAtQuiet = 0;
    std::vector<int> pulseFrames;
    const int frames = 600;
    for (int frame = 0; frame < frames; ++frame)
    {
        const Orvel::ParticleSet& splash = *w.mSplashParticles;
        if (frame > 0)
            h.step(1);
        mist += births(splash, near(switchPos(), 0.5f, textures(36, 36)));
        for (const Orvel::Particle& p : splash.mParticles)
        {
            const float age = p.lifeTime - p.lifeLeft;
            if (!p.alive || age <= 0.0f || age >= 1.5f * kStep || p.textureIndex < 55 || p.textureIndex > 56)
                continue;
            EXPECT_FLOAT_EQ(p.size.x, width);
            EXPECT_FLOAT_EQ(p.endSize.x, 3.0f * width);
            EXPECT_FLOAT_EQ(p.lifeTime, 1.25f);
            EXPECT_FALSE(p.useGravity);
            EXPECT_EQ(p.position, p.oldPosition) << "a pulse ring stands still";
            pulsesAtSwitch += (p.position - switchPos()).length() < 0.01f ? 1 : 0;
            pulsesAtWired += (p.position - wiredPos()).length() < 0.01f ? 1 : 0;
            pulsesAtQuiet += (p.position - quietPos).length() < 0.01f ? 1 : 0;
            if ((p.position - switchPos()).length() < 0.01f)
                pulseFrames.push_back(frame);
        }
    }
    // One step in three, give or take chance.
    EXPECT_GT(mist, frames / 3 - 45);
    EXPECT_LT(mist, frames / 3 + 45);
    EXPECT_EQ(pulsesAtSwitch, 3);
    EXPECT_EQ(pulsesAtWired, 3);
    EXPECT_EQ(pulsesAtQuiet, 0) << "an object with NoPulse shows none";
    ASSERT_EQ(pulseFrames.size(), 3u);
    // The three rings a third of a second apart from the press on (the press was frame 0's step).
    EXPECT_EQ(pulseFrames[0], 0);
    EXPECT_NEAR(pulseFrames[1], 20, 1);
    EXPECT_NEAR(pulseFrames[2], 40, 1);
    EXPECT_TRUE(w.mSwitchAnims.empty()) << "finished pulses are forgotten";
}

TEST_F(WorldObjectEffects, APressedSwitchThatIsDestroyedIsNoLongerListedAndGivesOffNothing)
{
    build(false);
    World& w = world();
    pour(WorldDefs::FT_Water);
    ASSERT_EQ(w.mObjectWorld->getPressedSwitches().size(), 1u);
    ASSERT_EQ(w.mSwitchAnims.count(mSwitch), 1u) << "its pulses are running";

    mSwitch->mShouldDestroy = true;
    h.step(1);
    ASSERT_EQ(h.findObject("sw"), nullptr) << "the world deleted the switch";
    mSwitch = nullptr;
    EXPECT_TRUE(w.mObjectWorld->getPressedSwitches().empty());
    EXPECT_TRUE(w.mSwitchAnims.empty());
    int mist = 0;
    for (int frame = 0; frame < 120; ++frame)
    {
        h.step(1);
        mist += births(*w.mSplashParticles, near(switchPos(), 0.5f, textures(36, 36)));
    }
    EXPECT_EQ(mist, 0);
}

TEST_F(WorldObjectEffects, MistPuffsTakeTheirSizeLifetimeAndDrift)
{
    build(false);
    World& w = world();
    pour(WorldDefs::FT_Water);
    ASSERT_TRUE(mSwitch->isSwitchOn());
    int seen = 0;
    for (int frame = 0; frame < 120; ++frame)
    {
        h.step(1);
        for (const Orvel::Particle& p : w.mSplashParticles->mParticles)
        {
            const float age = p.lifeTime - p.lifeLeft;
            if (!p.alive || p.textureIndex != 36 || age >= 1.5f * kStep)
                continue;
            ++seen;
            EXPECT_GE(p.size.x, 0.75f);
            EXPECT_LE(p.size.x, 1.25f);
            EXPECT_GE(p.lifeTime, 0.75f);
            EXPECT_LE(p.lifeTime, 1.25f);
            EXPECT_LT((p.position - switchPos()).length(), 0.5f);
        }
    }
    EXPECT_GT(seen, 10);
}

TEST_F(WorldObjectEffects, ACorruptedSwitchSmokesOnTheAmbientTimerAndItsWiredObjectSparks)
{
    build(false);
    World& w = world();
    pour(WorldDefs::FT_AcidWater);
    ASSERT_TRUE(mSwitch->isBroken());
    EXPECT_TRUE(w.mObjectWorld->getPressedSwitches().empty()) << "a switch broken unpressed is never listed";
    h.step(60); // the acid's own burst of smoke and crackle is over

    const int frames = 1800; // 30 s
    const int smokeRunsBefore = w.mAmbientSmokeRuns;
    const int sparkRunsBefore = w.mAmbientSparksRuns;
    int smokeAtSwitch = 0;
    int smokeAtWired = 0;
    int otherSmoke = 0;
    int sparksAtSwitch = 0;
    int sparksAtWired = 0;
    for (int frame = 0; frame < frames; ++frame)
    {
        h.step(1);
        smokeAtSwitch += births(*w.mSmokeParticles, near(switchPos(), 0.2f, ambientSmoke));
        smokeAtWired += births(*w.mSmokeParticles, near(wiredPos(), 0.2f, ambientSmoke));
        otherSmoke += births(*w.mSmokeParticles, switchSmoke);
        sparksAtSwitch += births(*w.mCrackleParticles, near(switchPos(), 3.5f));
        sparksAtWired += births(*w.mCrackleParticles, near(wiredPos(), 3.5f, textures(60, 60)));
    }
    // Every half second one puff at the switch and one at each wired object.
    const int smokeRuns = w.mAmbientSmokeRuns - smokeRunsBefore;
    EXPECT_NEAR(smokeRuns, frames / 30, 1);
    EXPECT_EQ(smokeAtSwitch, smokeRuns);
    EXPECT_EQ(smokeAtWired, smokeRuns);
    EXPECT_EQ(otherSmoke, 0) << "an unpressed corrupted switch has no per-step smoke";
    // Sparks every one to four seconds, one to three at each wired object and none at the switch.
    const int sparkRuns = w.mAmbientSparksRuns - sparkRunsBefore;
    EXPECT_GE(sparkRuns, frames / 240);
    EXPECT_LE(sparkRuns, frames / 60 + 1);
    EXPECT_GE(sparksAtWired, sparkRuns);
    EXPECT_LE(sparksAtWired, 3 * sparkRuns);
    EXPECT_EQ(sparksAtSwitch, 0);
}

TEST_F(WorldObjectEffects, APressedSwitchCorruptedByAcidCracklesAndSmokesAtItsGearsUntilDead)
{
    build(true);
    World& w = world();
    Dadez::InteractiveObject& wired = *h.findObject("wired")->mObject;
    Vector2 gear;
    ASSERT_TRUE(wired.getGearPosition(gear)) << "the wired object has its gear sprite";
    pour(WorldDefs::FT_Water);
    ASSERT_TRUE(mSwitch->isSwitchOn());
    pour(WorldDefs::FT_AcidWater);
    ASSERT_TRUE(mSwitch->isBroken());
    ASSERT_EQ(w.mObjectWorld->getPressedSwitches().size(), 1u) << "still listed as pressed";
    h.step(60);
    ASSERT_TRUE(wired.getGearPosition(gear));

    const int frames = 3000;
    int crackleAtSwitch = 0;
    int smokeAtSwitch = 0;
    int crackleAtGear = 0;
    int smokeAtGear = 0;
    for (int frame = 0; frame < frames; ++frame)
    {
        h.step(1);
        ASSERT_TRUE(wired.getGearPosition(gear));
        crackleAtSwitch += births(*w.mCrackleParticles, near(switchPos(), 3.5f));
        smokeAtSwitch += births(*w.mSmokeParticles, near(switchPos() + Vector2(0.0f, 1.25f), 1.4f, switchSmoke));
        crackleAtGear += births(*w.mCrackleParticles, near(gear, 3.5f));
        smokeAtGear += births(*w.mSmokeParticles, near(gear + Vector2(0.0f, 2.5f), 0.7f, switchSmoke));
    }
    // Chances of 1/25 and 1/30 a step at the switch, 1/25 and 1/20 at the gear.
    EXPECT_NEAR(crackleAtSwitch, frames / 25, 36);
    EXPECT_NEAR(smokeAtSwitch, frames / 30, 30);
    EXPECT_NEAR(crackleAtGear, frames / 25, 36);
    EXPECT_NEAR(smokeAtGear, frames / 20, 40);

    // Once its gate has finished its broken run the switch is dead: no more per-step effects.
    mSwitch->setDead();
    int after = 0;
    for (int frame = 0; frame < 600; ++frame)
    {
        h.step(1);
        after += births(*w.mSmokeParticles, switchSmoke);
        after += births(*w.mCrackleParticles, near(switchPos(), 3.5f));
    }
    EXPECT_EQ(after, 0);
}

} // namespace
