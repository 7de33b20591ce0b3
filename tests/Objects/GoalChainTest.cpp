// The goal chain: spouts pour, drains pass particles on to converters, converters accept, refuse or
// break and feed the doors of a portal, and the portal completes when its doors are full.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Animation/MemoryFileHandler.h"
#include "ObjectTestWorld.h"
#include "Objects/Door.h"
#include "Objects/Generator.h"
#include "Objects/Portal.h"
#include "Objects/Spout.h"

using Orvel::Vector2;

namespace
{

using ObjectTest::list;

// At this step 30 particles per second means half a particle per update and 60 means exactly one,
// which the counts below rely on.
constexpr float kStep = 1.0f / 60.0f;

// Makes a spout straight from properties, without init(), so no definition file is needed and the
// spout has no shape until a test adds one. The world is attached first and is kept by pointer, so
// it must outlive the returned spout.
std::unique_ptr<Dadez::Spout> spout(ObjectTest::TestWorld& world, const Orvel::PropertyList& properties,
                                    const Vector2& position = Vector2::Zero, float angle = 0.0f)
{
    auto object = std::make_unique<Dadez::Spout>(position, angle, Vector2::One);
    object->setWorld(&world);
    object->setProperties(properties);
    return object;
}

} // namespace

TEST(DoorObject, NeedPerLinkAndOverflow)
{
    ObjectTest::TestWorld world;
    Dadez::Generator a(Vector2::Zero, 0.0f, Vector2::One), b(Vector2::Zero, 0.0f, Vector2::One);
    for (Dadez::Generator* g : {&a, &b})
        g->setProperties(list({{"AllowedFluids", "water"}}));

    Dadez::Door single(Vector2::Zero, 0.0f, Vector2::One);
    single.setWorld(&world);
    single.addGenerator(&a);
    // A lone generator has to deliver all 20.
    EXPECT_EQ(single.mInputs[0].needed, 20);
    // One particle short of the need, to check the boundary.
    a.addParticles(Dadez::OFT_Water, 19, 0.0f);
    single.update(kStep);
    EXPECT_FALSE(single.isFull());
    // The total is now 19 + 6 = 25: the door is full with 5 to spare, and the world's meter shows
    // all 25, surplus included.
    a.addParticles(Dadez::OFT_Water, 6, 0.0f);
    single.update(kStep);
    EXPECT_TRUE(single.isFull());
    EXPECT_EQ(single.getOverflow(), 5);
    EXPECT_EQ(world.goalDrops, 25);
    EXPECT_EQ(world.goalReports, 1);
    single.update(kStep);
    EXPECT_EQ(world.goalReports, 1) << "success is reported once";

    // A separate world, so the drop and report counts start from zero again.
    ObjectTest::TestWorld second;
    Dadez::Door shared(Vector2::Zero, 0.0f, Vector2::One);
    shared.setWorld(&second);
    Dadez::Generator c(Vector2::Zero, 0.0f, Vector2::One), d(Vector2::Zero, 0.0f, Vector2::One);
    for (Dadez::Generator* g : {&c, &d})
        g->setProperties(list({{"AllowedFluids", "water steam"}}));
    shared.addGenerator(&c);
    shared.addGenerator(&d);
    // The need of 20 is divided between the links, 10 for each of two.
    EXPECT_EQ(shared.mInputs[0].needed, 10);
    EXPECT_EQ(shared.mInputs[1].needed, 10);
    c.addParticles(Dadez::OFT_Water, 4, 0.0f);
    d.addParticles(Dadez::OFT_Water, 9, 0.0f);
    shared.update(kStep);
    EXPECT_FALSE(shared.isFull());
    EXPECT_EQ(second.goalDrops, 9) << "the meter shows the larger count, not the sum";
    // This brings d to its 10 while c remains at 4, and the door counts as full: one input
    // reaching its own need is enough. Before it, 4 + 9 = 13 was not, so the inputs are not added
    // up.
    d.addParticles(Dadez::OFT_Water, 1, 0.0f);
    shared.update(kStep);
    EXPECT_TRUE(shared.isFull());
    EXPECT_EQ(shared.getAcceptableFluids(), (std::set<int>{Dadez::OFT_Steam, Dadez::OFT_Water}));
}

TEST(ConverterObject, AllowedBlockedAndBreaking)
{
    struct Case
    {
        const char* name;
        int requirement;
        std::set<int> blocked;
        int fluid;
        float temperature;
        // Taken says whether the particle was accepted, which is not the same as being harmless:
        // the particle that breaks the converter is also taken.
        bool taken;
        bool broken;
        // The sign follows the temperature of the breaking particle: 1 for hot, -1 for cold and 0
        // for neutral. It also stays 0 while nothing has broken.
        int killKind;
    };
    // A wrong fluid, or steam that is not hot where heat is needed, is accepted and breaks the
    // converter. A blocked fluid is turned away at the door and does no harm. Water is exempt from
    // the heat requirement, as the first row shows at -4.
    const Case cases[] = {
        {"water whatever the temperature", 1, {}, Dadez::OFT_Water, -4.0f, true, false, 0},
        {"hot steam where hot is needed", 1, {}, Dadez::OFT_Steam, 4.0f, true, false, 0},
        {"neutral steam where hot is needed", 1, {}, Dadez::OFT_Steam, 0.0f, true, true, 0},
        {"acid, hot", 3, {}, Dadez::OFT_AcidWater, 4.0f, true, true, 1},
        {"acid, cold", 3, {}, Dadez::OFT_AcidWater, -4.0f, true, true, -1},
        {"blocked and not allowed", 3, {Dadez::OFT_AcidWater}, Dadez::OFT_AcidWater, 0.0f, false, false, 0},
    };
    for (const Case& c : cases)
    {
        ObjectTest::TestWorld world;
        Dadez::Generator converter(Vector2::Zero, 0.0f, Vector2::One);
        converter.setWorld(&world);
        converter.setProperties(list({{"AllowedFluids", "water steam"}}));
        converter.mTemperatureRequirement = c.requirement;
        converter.mBlockedFluids = c.blocked;
        EXPECT_EQ(converter.addParticles(c.fluid, 1, c.temperature), c.taken) << c.name;
        EXPECT_EQ(converter.isBroken(), c.broken) << c.name;
        EXPECT_EQ(converter.mKillKind, c.killKind) << c.name;
        EXPECT_EQ(world.brokenReports, c.broken ? 1 : 0) << c.name;
        // Once broken, the answers are reversed: allowed water is refused and acid is taken. The
        // second acid particle must not raise the report count again.
        if (c.broken)
        {
            EXPECT_FALSE(converter.addParticles(Dadez::OFT_Water, 1, 0.0f)) << "a broken converter refuses good fluid";
            EXPECT_TRUE(converter.addParticles(Dadez::OFT_AcidWater, 1, 0.0f)) << "and swallows wrong fluid";
            EXPECT_EQ(world.brokenReports, 1);
        }
    }
}

TEST(ConverterObject, EmitsQueuedParticlesAtItsRate)
{
    ObjectTest::TestWorld world;
    Dadez::Generator converter(Vector2(5, 5), 0.0f, Vector2::One);
    converter.setWorld(&world);
    converter.setProperties(list({{"AllowedFluids", "water"},
                                  {"SpawnOffset", Vector2(1, 0)},
                                  {"ParticlesPerSecond", 30.0f},
                                  {"SpawnDirection", Vector2(0, -1)},
                                  {"ParticleSpeed", 6.0f}}));
    // Ten are queued and five come out in the 12 steps below, so the queue never runs dry and the
    // rate alone sets the count.
    converter.addParticles(Dadez::OFT_Water, 10, 0.0f);
    // The first whole particle of the accumulator only finds the fluids.
    ObjectTest::step(converter, 2);
    EXPECT_TRUE(world.fluids.particles.empty());
    ObjectTest::step(converter, 2);
    ASSERT_EQ(world.fluids.particles.size(), 1u);
    // Half a particle builds up per step, so 12 steps make 6 whole ones; the first is spent on
    // finding the fluids, which leaves 5.
    ObjectTest::step(converter, 8);
    EXPECT_EQ(world.fluids.particles.size(), 5u) << "one particle every second step";
    // Nothing moves the particles here, so the first still sits where it was emitted: (5, 5) plus
    // the offset (1, 0).
    const ObjectTest::TestParticle& first = world.fluids.particles.front();
    EXPECT_EQ(first.position, Vector2(6, 5));
    // Speed is stored as the difference between the current and previous position, so 6 units per
    // second downward appears as -0.1 in one step.
    EXPECT_NEAR((first.position - first.previous).y, -6.0f * kStep, 1e-5f);
}

TEST(SpoutObject, EmissionRateAndSprinklerPositions)
{
    struct RateCase
    {
        int perSecond;
        std::vector<size_t> totals; // after each of the first four steps
    };
    // The unused fraction carries over between steps. At 30 per second it grows 0.5, 1, 1.5, 2,
    // giving totals 0, 1, 1, 2; at 90 it grows 1.5, 3, 4.5, 6, giving 1, 3, 4, 6.
    for (const RateCase& c : {RateCase{30, {0, 1, 1, 2}}, RateCase{90, {1, 3, 4, 6}}})
    {
        ObjectTest::TestWorld world;
        auto open = spout(world, list({{"FluidType", "water"}, {"ParticlesPerSecond", c.perSecond}}));
        for (size_t i = 0; i < c.totals.size(); ++i)
        {
            open->update(kStep);
            EXPECT_EQ(world.fluids.particles.size(), c.totals[i]) << c.perSecond << " step " << i;
        }
    }

    struct SprinklerCase
    {
        bool legacy;
        int steps;
        std::vector<float> offsets;
    };
    // With width 4 and 5 steps the normal spacing is 4 / (5 - 1) = 1, which reaches both edges;
    // the legacy spacing is 4 / 5 = 0.8, which stops at 1.2. Both then start over at -2. With 1 or
    // 0 steps there is no spacing to compute and the particles come out at the centre.
    const SprinklerCase sprinklers[] = {
        {false, 5, {-2, -1, 0, 1, 2, -2}},
        {true, 5, {-2, -1.2f, -0.4f, 0.4f, 1.2f, -2}},
        {false, 1, {0, 0, 0}},
        {false, 0, {0, 0, 0}},
        {true, 0, {0, 0, 0}},
    };
    for (const SprinklerCase& c : sprinklers)
    {
        ObjectTest::TestWorld world;
        // With a zero radius, particles emitted on the same spot are not pushed apart, so the
        // positions show the bare offsets.
        world.fluids.radiusSquared = 0.0f;
        // Pointing up the y axis: the sideways offsets run along x (negated).
        auto sprinkler = spout(world,
                               list({{"FluidType", "water"},
                                     {"ParticlesPerSecond", 60},
                                     {"SprinklerWidth", 4.0f},
                                     {"SprinklerSteps", c.steps},
                                     {"LegacySprinkler", c.legacy ? 1 : 0}}));
        // At 60 per second each step emits one particle, so as many steps are run as there are
        // expected offsets.
        ObjectTest::step(*sprinkler, static_cast<int>(c.offsets.size()));
        ASSERT_EQ(world.fluids.particles.size(), c.offsets.size());
        for (size_t i = 0; i < c.offsets.size(); ++i)
        {
            // The spout has the default angle of 0, so the sideways offset shows up in y.
            EXPECT_NEAR(world.fluids.particles[i].position.y, c.offsets[i], 1e-4f) << c.legacy << c.steps << " #" << i;
            // A division by zero steps would surface as NaN or infinity in the positions.
            EXPECT_TRUE(std::isfinite(world.fluids.particles[i].position.x));
        }
    }
}

TEST(SpoutObject, FiniteQueueAndBlockedMouth)
{
    ObjectTest::TestWorld world;
    auto finite = spout(world,
                        list({{"FluidType", "water"},
                              {"NumberParticles", 3},
                              {"ParticlesPerSecond", 60},
                              {"OffsetToMouth", Vector2(2, 0)},
                              {"ParticleSpeed", 3.0f}}));
    EXPECT_EQ(finite->mParticlesLeft, 3);
    // Ten steps would allow ten particles at this rate; the supply of 3 has to stop it.
    ObjectTest::step(*finite, 10);
    EXPECT_EQ(world.fluids.particles.size(), 3u);
    EXPECT_EQ(finite->mParticlesLeft, 0);
    EXPECT_EQ(finite->getQueueLength(), 0u);
    // Freshly emitted particles are pushed apart; the newest leaves the mouth at its speed.
    EXPECT_NEAR(world.fluids.particles.back().position.x, 2.0f, 1e-5f);
    // At angle 0 the spout pours along +x, so a speed of 3 gives 3 / 60 = 0.05 between previous
    // and current x.
    EXPECT_NEAR(world.fluids.particles.back().position.x - world.fluids.particles.back().previous.x, 3.0f * kStep,
                1e-5f);
    EXPECT_GT((world.fluids.particles.front().position - Vector2(2, 0)).length(), 0.0f);

    ObjectTest::TestWorld dirty;
    // The filled cell lies against the origin, where this spout has its mouth.
    dirty.fillCellAt(Vector2(0.5f, 0.5f), 1);
    auto covered = spout(dirty, list({{"FluidType", "water"}, {"ParticlesPerSecond", 60}}));
    ObjectTest::step(*covered, 5);
    EXPECT_TRUE(covered->isMouthBlocked());
    EXPECT_TRUE(dirty.fluids.particles.empty());
    // A blocked mouth also refuses particles handed in from outside.
    EXPECT_FALSE(covered->addParticles(Dadez::OFT_Water, 1, 0.0f));
    dirty.solidCells.clear();
    // Exactly one particle comes out, not six: the five blocked steps do not save up a burst for
    // later.
    covered->update(kStep);
    EXPECT_EQ(dirty.fluids.particles.size(), 1u) << "cutting the dirt away resumes pouring";
    // One notice for becoming blocked and one for becoming free; the blocked steps in between add
    // none.
    EXPECT_EQ(dirty.mouthChanges, 2);
}

TEST(SpoutObject, ConnectedRangesAndTouchSpout)
{
    ObjectTest::TestWorld world;
    auto drain = spout(world, list({{"SpoutType", "pipe"}}));
    auto left = spout(world, list({{"SpoutType", "touchspout"}, {"FluidType", "water"}}));
    auto right = spout(world, list({{"SpoutType", "openspout"}, {"FluidType", "water"}, {"NumberParticles", 0}}));
    drain->addConnectedSpout(left.get(), 0.5f);
    drain->addConnectedSpout(right.get(), 0.5f);
    // Shares become whole percentages with both ends included: 0.5 takes 0 to 49 and the next 0.5
    // takes 50 to 99, so the ranges neither overlap nor leave a gap.
    EXPECT_EQ(drain->mConnectedRanges[0], std::make_pair(0, 49));
    EXPECT_EQ(drain->mConnectedRanges[1], std::make_pair(50, 99));
    EXPECT_EQ(left->getQueueLength(), 0u) << "a connected touch spout pours only what it is passed";
    EXPECT_EQ(left->getTouchSpoutFluidType(), -1);
    EXPECT_EQ(right->getTouchSpoutFluidType(), -1) << "asked of an open spout: a warning and -1";
    EXPECT_FALSE(left->addParticles(Dadez::OFT_Water, 1, 0.0f)) << "released, it takes nothing";
    // A touch spout accepts passed-on particles only while it is held, and letting go switches it
    // off again.
    left->handleTouchDown(Vector2::Zero);
    EXPECT_TRUE(left->addParticles(Dadez::OFT_Water, 1, 0.0f));
    left->handleTouchUp(Vector2::Zero);
    EXPECT_FALSE(left->isOn());
}

TEST(GoalChain, ASpoutFillsThePortalThroughDrainAndConverter)
{
    TestSupport::MemoryFileHandler files;
    files.addFile("/Test/Objects/portal.hs",
                  R"(<InteractiveObject><Shapes><Shape><Point pos="-2 -2"/><Point pos="2 -2"/>
        <Point pos="2 2"/><Point pos="-2 2"/></Shape></Shapes><DefaultProperties><Property name="NumberDoors" value="1"/>
        </DefaultProperties></InteractiveObject>)");
    ObjectTest::TestWorld world;
    Dadez::Portal portal(Vector2(30, 0), 0.0f, Vector2::One);
    portal.setWorld(&world);
    portal.init("/Test/Objects/portal.hs", Orvel::PropertyList(), Orvel::SharedPtr<Orvel::Callback>());
    std::vector<std::unique_ptr<Dadez::Door>> doors = portal.takeNewDoors();
    ASSERT_EQ(doors.size(), 1u);
    doors[0]->setWorld(&world);

    Dadez::Generator converter(Vector2(20, 0), 0.0f, Vector2::One);
    converter.setWorld(&world);
    // The angle of -pi / 2 turns the mouth offset (1, 0) to point down, so particles appear at (0,
    // 9). The drain at (0, 7) has a square reaching 3 units each way, from y = 4 to 10, so they
    // are inside it at once and need no falling.
    auto pourer
        = spout(world, list({{"FluidType", "water"}, {"ParticlesPerSecond", 30}, {"OffsetToMouth", Vector2(1, 0)}}),
                Vector2(0, 10), -1.5707963f);
    // A connected drain right under the mouth, linked to the converter (the drain's fluids pass on).
    auto drain = spout(world, list({{"SpoutType", "connecteddrain"}, {"AllowedFluids", "water"}}), Vector2(0, 7));
    drain->addShape({Vector2(-3, -3), Vector2(3, -3), Vector2(3, 3), Vector2(-3, 3)});
    drain->addGenerator(&converter, true);
    doors[0]->addGenerator(&converter);
    // The converter was given no fluids of its own; water reaches the portal's list by way of
    // drain, converter and door, which shows that both links took hold.
    EXPECT_EQ(portal.getAcceptableFluids(), std::set<int>{Dadez::OFT_Water});

    int steps = 0;
    while (!portal.isComplete() && steps < 600)
    {
        // Updates run in the direction of flow, from pourer to portal, so that what one stage
        // passes on can be seen by the next within the same step.
        pourer->update(kStep);
        ObjectTest::resolveContacts(world, *drain);
        drain->update(kStep);
        converter.update(kStep);
        doors[0]->update(kStep);
        portal.update(kStep);
        ++steps;
    }
    EXPECT_TRUE(portal.isComplete());
    // Half a particle per step means 20 particles need 40 steps, and 5 more are allowed for delays
    // along the chain.
    EXPECT_LE(steps, 45) << "20 particles at 30 per second";
    EXPECT_EQ(world.goalReports, 1);
    // The loop stops as soon as the portal is complete, so the 20th particle ends it and nothing
    // spills over.
    EXPECT_EQ(portal.getOverflow(), 0);
    EXPECT_FALSE(converter.isBroken());
}

TEST(GoalChain, AcidBreaksTheConverterAndTheDoorStaysEmpty)
{
    ObjectTest::TestWorld world;
    Dadez::Generator converter(Vector2(20, 0), 0.0f, Vector2::One);
    converter.setWorld(&world);
    Dadez::Door door(Vector2::Zero, 0.0f, Vector2::One);
    door.setWorld(&world);
    auto pourer
        = spout(world, list({{"FluidType", "acidwater"}, {"ParticlesPerSecond", 30}}), Vector2(0, 10), -1.5707963f);
    // The drain is centred on the pourer's mouth, so each particle starts inside its shape.
    auto drain = spout(world, list({{"SpoutType", "connecteddrain"}, {"AllowedFluids", "water"}}), Vector2(0, 10));
    drain->addShape({Vector2(-3, -3), Vector2(3, -3), Vector2(3, 3), Vector2(-3, 3)});
    // The link gives the converter the drain's water-only list, which makes acid a wrong fluid for
    // it. The drain itself still passes the acid on.
    drain->addGenerator(&converter, true);
    door.addGenerator(&converter);
    // At 30 per second these 60 steps pour about 30 acid particles, far more than the one that
    // breaks the converter, so the single report below also covers everything that arrives
    // afterwards.
    for (int i = 0; i < 60; ++i)
    {
        pourer->update(kStep);
        ObjectTest::resolveContacts(world, *drain);
        converter.update(kStep);
        door.update(kStep);
    }
    EXPECT_TRUE(converter.isBroken());
    // The acid arrives at a neutral temperature, so the break is recorded as neither hot nor cold.
    EXPECT_EQ(converter.mKillKind, 0);
    EXPECT_FALSE(door.isFull());
    EXPECT_EQ(world.brokenReports, 1);
}
