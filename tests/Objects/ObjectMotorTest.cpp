// Motors, paths and pins, and switches driving them.

#include <gtest/gtest.h>

#include <cmath>

#include "ObjectTestWorld.h"
#include "Objects/InteractiveObject.h"
#include "Objects/ObjectTuning.h"
#include "Objects/Spout.h"
#include "Objects/Switch.h"

using Dadez::InteractiveObject;
using Orvel::Vector2;

namespace
{

using ObjectTest::list;

// A quarter turn in radians, which is what a motor set to 90 degrees per second covers in the 60
// steps of one second.
constexpr float kHalfPi = 1.5707963f;

// The world goes in by address and before the properties, so the object already has a world to
// call while it reads them. The tests declare their world ahead of the object, which is then
// destroyed first; keep that order, or the object is left with a dangling pointer.
std::unique_ptr<InteractiveObject> motorObject(const Orvel::PropertyList& properties, ObjectTest::TestWorld& world)
{
    auto object = std::make_unique<InteractiveObject>(Vector2::Zero, 0.0f, Vector2::One, true, false);
    object->setWorld(&world);
    object->setProperties(properties);
    return object;
}

} // namespace

// Every row uses the same speed of 90 degrees per second for 60 steps of 1/60 s, so the angle
// shows the direction directly: +1.5708 forward, -1.5708 reversed, 0 paused. The off and on rows
// of a behaviour belong together: off must turn forward, and only switching on may change that.
TEST(ObjectMotor, RotatingMotorAndSwitchBehaviours)
{
    ObjectTest::TestWorld world;
    struct Case
    {
        const char* behaviour;
        bool switchOn;
        float angleAfterOneSecond;
    };
    const Case cases[] = {
        {"", true, kHalfPi},
        {"ReverseDirection", false, kHalfPi},
        {"ReverseDirection", true, -kHalfPi},
        {"Pause", false, kHalfPi},
        {"Pause", true, 0.0f},
    };
    for (const Case& c : cases)
    {
        Orvel::PropertyList properties = list({{"DegreesPerSecond", 90.0f}});
        if (*c.behaviour)
            properties.setValueForKey("SwitchBehavior", c.behaviour);
        auto object = motorObject(properties, world);
        // Rows with the switch off make no call at all instead of passing false. They show that a
        // rotating object turns by itself once loaded, with nobody switching its motor on.
        if (c.switchOn)
            object->setMotorOn(true);
        ObjectTest::step(*object, 60);
        EXPECT_NEAR(object->getLocalAngleZ(), c.angleAfterOneSecond, 1e-3f) << c.behaviour << " " << c.switchOn;
    }
}

TEST(ObjectMotor, GravitySwingStopsAtItsLimits)
{
    ObjectTest::TestWorld world;
    // At 90 degrees per second the 60 steps would cover 90 degrees, three times the limit of 30.
    // The object therefore reaches its limit after about a third of the run, and the remaining
    // steps show that it stays there.
    auto object = motorObject(
        list({{"DegreesPerSecond", 90.0f}, {"SwitchBehavior", "Gravity"}, {"MaxRelativeAngle", 30.0f}}), world);
    object->setMotorOn(true);
    ObjectTest::step(*object, 60);
    EXPECT_NEAR(object->getLocalAngleZ(), 30.0f * Dadez::ObjectTuning::kDegreesToRadians, 1e-4f);
    // Under this behaviour, switching off sends the object back to its starting angle and does not
    // freeze it at 30 degrees. The 60 steps again leave far more time than the way back needs.
    object->setMotorOn(false);
    ObjectTest::step(*object, 60);
    EXPECT_NEAR(object->getLocalAngleZ(), 0.0f, 1e-4f);
}

TEST(ObjectMotor, OpenPathArrival)
{
    // The path is 4 units long at 2 units per second, so arrival falls at step 120. The checks sit
    // at step 60 (x = 2), step 130 (just after arrival) and step 160. The motor is on from the
    // property list, so setMotorOn is not called.
    for (bool breakable : {false, true})
    {
        // A new world for each pass starts the sound log empty; a shared one would carry the first
        // gate's impact into the second count.
        ObjectTest::TestWorld world;
        Orvel::PropertyList properties = list(
            {{"PathPos0", Vector2(0, 0)}, {"PathPos1", Vector2(4, 0)}, {"MotorMoveSpeed", 2.0f}, {"MotorOn", 1}});
        properties.setValueForKey("MotorBreakable", breakable ? 1 : 0);
        auto object = motorObject(properties, world);
        ObjectTest::step(*object, 60);
        EXPECT_NEAR(object->getWorldPosition2D().x, 2.0f, 0.05f) << "halfway after one second";
        ObjectTest::step(*object, 70);
        EXPECT_NEAR(object->getWorldPosition2D().x, 4.0f, 0.05f) << breakable;
        EXPECT_EQ(world.soundCount(Dadez::ObjectTuning::kSoundMotorImpact), 1) << breakable;
        EXPECT_EQ(object->isMotorOn(), !breakable) << "a breakable gate stops at the end of its path";
        // The motor that cannot break is still on here while the object rests at the end of its
        // path. These extra steps prove that the impact sounds once on arrival and not again in
        // each step spent there.
        ObjectTest::step(*object, 30);
        EXPECT_EQ(world.soundCount(Dadez::ObjectTuning::kSoundMotorImpact), 1);
    }
}

TEST(ObjectMotor, ClosedPathLoopsAndPingPongReturns)
{
    ObjectTest::TestWorld world;
    auto loop = motorObject(list({{"PathPos0", Vector2(0, 0)},
                                  {"PathPos1", Vector2(2, 0)},
                                  {"PathPos2", Vector2(2, 2)},
                                  {"PathIsClosed", 1},
                                  {"MotorMoveSpeed", 4.0f},
                                  {"MotorBreakable", 0},
                                  {"MotorOn", 1}}),
                            world);
    // The loop is 2 + 2 + 2.83 units long: at 4 units/s it is round in about 1.7 s, and keeps going.
    float largestY = 0.0f;
    // 240 steps are 4 s, or 16 units of travel, which is a little over two rounds. The loop steps
    // by hand because y = 2 is reached only at the third point, and the object is elsewhere when
    // the run ends. One step covers 0.067 units, so the highest sample lies within the 0.1
    // tolerance of that corner.
    for (int i = 0; i < 240; ++i)
    {
        loop->update(1.0f / 60.0f);
        largestY = std::max(largestY, loop->getWorldPosition2D().y);
    }
    EXPECT_TRUE(loop->isMotorOn());
    EXPECT_NEAR(largestY, 2.0f, 0.1f);

    // One leg is 3 units at 0.05 units per step, so it takes 60 steps. The checks come after 62,
    // 122 and 152 steps, each two steps later than the ideal moment at the far end, the start and
    // halfway out. The tolerance of 0.15 is three steps of travel and absorbs that.
    auto pingPong = motorObject(list({{"PathPos0", Vector2(0, 0)},
                                      {"PathPos1", Vector2(3, 0)},
                                      {"MotorMoveSpeed", 3.0f},
                                      {"MotorPingPong", 1},
                                      {"MotorOn", 1}}),
                                world);
    ObjectTest::step(*pingPong, 62);
    EXPECT_NEAR(pingPong->getWorldPosition2D().x, 3.0f, 0.15f);
    ObjectTest::step(*pingPong, 60);
    EXPECT_NEAR(pingPong->getWorldPosition2D().x, 0.0f, 0.15f) << "back at the first point";
    ObjectTest::step(*pingPong, 30);
    EXPECT_NEAR(pingPong->getWorldPosition2D().x, 1.5f, 0.15f) << "and out again";
}

TEST(ObjectMotor, ZeroSpeedsAndTimesStayFinite)
{
    ObjectTest::TestWorld world;
    // A move speed of 0 holds the motor; a path of one repeated point ends its move at once.
    auto held = motorObject(list({{"PathPos0", Vector2(0, 0)},
                                  {"PathPos1", Vector2(4, 0)},
                                  {"MotorMoveSpeed", 0.0f},
                                  {"MotorTurnSpeed", 45.0f},
                                  {"MotorOn", 1}}),
                            world);
    // Zero distance at zero speed is the worst case for a travel time: dividing them gives 0/0, a
    // NaN that would spread to each later position. The wait time of 0 adds a second duration that
    // must not be used as a divisor unguarded.
    auto point = motorObject(list({{"PathPos0", Vector2(1, 1)},
                                   {"PathPos1", Vector2(1, 1)},
                                   {"MotorMoveSpeed", 0.0f},
                                   {"MotorWaitTime1", 0.0f},
                                   {"MotorBreakable", 0},
                                   {"MotorOn", 1}}),
                             world);
    ObjectTest::step(*held, 120);
    ObjectTest::step(*point, 120);
    for (InteractiveObject* object : {held.get(), point.get()})
    {
        EXPECT_TRUE(std::isfinite(object->getWorldPosition2D().x));
        EXPECT_TRUE(std::isfinite(object->getWorldPosition2D().y));
        EXPECT_TRUE(std::isfinite(object->getLocalAngleZ()));
    }
    // Exact equality is intended. Neither object may move at all, so no rounding can build up over
    // the 120 steps, and even a tiny drift is an error.
    EXPECT_EQ(held->getWorldPosition2D(), Vector2(0, 0));
    EXPECT_EQ(point->getWorldPosition2D(), Vector2(1, 1));
}

TEST(ObjectMotor, PinHoldsTheObjectWithinItsLimits)
{
    ObjectTest::TestWorld world;
    // The pin sits 2 units above the object, so the object hangs on an arm of length 2. Turned by
    // +90 degrees, the offset from the pin goes from (0, -2) to (2, 0), which puts the object at
    // (2, 2).
    auto pinned = motorObject(list({{"PinOffset", Vector2(0, 2)}, {"Draggable", 1}}), world);
    // Dragged far round to the right: the arm stops at +90 degrees (counter-clockwise) with no velocity.
    pinned->handleTouchDown(Vector2::Zero);
    // A move to the touch point itself comes first because the first move takes the grip. Starting
    // with the far target would make that the grip, and the object would have nothing to follow.
    pinned->handleTouchMoved(Vector2::Zero, Vector2::Zero);
    // Seen from the pin at (0, 2), this target lies at (6, 1), about 99.5 degrees
    // counter-clockwise from straight down. That is past the 90 degree stop, so the limit decides
    // the result and not the finger.
    pinned->handleTouchMoved(Vector2(6, 3), Vector2::Zero);
    ObjectTest::step(*pinned, 60);
    EXPECT_NEAR(pinned->mPinAngle, kHalfPi, 1e-4f);
    EXPECT_NEAR(pinned->getWorldPosition2D().x, 2.0f, 1e-3f);
    EXPECT_NEAR(pinned->getWorldPosition2D().y, 2.0f, 1e-3f);
    EXPECT_EQ(pinned->mVelocity, Vector2::Zero);
}

TEST(SwitchObject, WaterTurnsASpoutAndAcidBreaksTheSwitch)
{
    ObjectTest::TestWorld world;
    Dadez::Switch lever(Vector2::Zero, 0.0f, Vector2::One);
    lever.setWorld(&world);
    lever.addShape({Vector2(-1, -1), Vector2(1, -1), Vector2(1, 1), Vector2(-1, 1)});
    lever.addShape({Vector2(-3, -1), Vector2(-2, -1), Vector2(-2, 1), Vector2(-3, 1)});
    // Index 0 names the square added first, and the collisions below pass the same shape index.
    // The second shape lies apart from it and is there to be left over when the switch breaks.
    lever.setProperties(list({{"SpoutCollisionIndex", 0}}));

    Dadez::Spout spout(Vector2(20, 0), 0.0f, Vector2::One);
    spout.setWorld(&world);
    spout.setProperties(list({{"DegreesPerSecond", 90.0f}, {"FluidType", "water"}}));
    lever.connectObject(&spout);
    // The connected spout rests until the switch goes on, so the quarter turn measured later can
    // only come from the switch.
    EXPECT_FALSE(spout.isMotorOn());

    // The second vector is the previous position, so this drop lies inside the square and moves
    // down by 0.1 per step.
    ObjectTest::TestParticle drop{Vector2(0, 0.5f), Vector2(0, 0.6f)};
    // Set this before calling view(), which copies the fluid type; a later change to the record
    // would not reach the particle.
    drop.fluidType = Dadez::OFT_Water;
    Dadez::ObjectParticle water = ObjectTest::TestFluids::view(drop);
    bool consumed = false;
    lever.particleHasCollided(world.fluids, water, 0, consumed);
    EXPECT_TRUE(consumed) << "the drop that turns a flip switch on is taken";
    EXPECT_TRUE(lever.isSwitchOn());
    EXPECT_TRUE(spout.isMotorOn());
    EXPECT_TRUE(spout.mActivatedBySwitch);
    ObjectTest::step(spout, 60);
    EXPECT_NEAR(spout.getLocalAngleZ(), kHalfPi, 1e-3f) << "the switch turns the spout";
    // The flag is still true from the first hit, so the check below also proves that the switch
    // writes false and does not merely leave the flag alone.
    lever.particleHasCollided(world.fluids, water, 0, consumed);
    EXPECT_FALSE(consumed) << "further water only bounces";

    ObjectTest::TestParticle acidRecord{Vector2(0, 0.5f), Vector2(0, 0.6f)};
    acidRecord.fluidType = Dadez::OFT_AcidWater;
    Dadez::ObjectParticle acid = ObjectTest::TestFluids::view(acidRecord);
    lever.particleHasCollided(world.fluids, acid, 0, consumed);
    EXPECT_TRUE(consumed);
    EXPECT_TRUE(lever.isBroken());
    EXPECT_TRUE(spout.mSwitchBroken);
    EXPECT_EQ(lever.getShapes().size(), 1u) << "the break removes the first shape";
    EXPECT_EQ(world.achievementCounts["ACH_CIRCUIT_BREAKER"], 1);
    // With the first shape removed, index 0 now refers to the shape that was second. The switch
    // must still neither take the acid nor count the achievement again.
    lever.particleHasCollided(world.fluids, acid, 0, consumed);
    EXPECT_FALSE(consumed) << "a broken switch only bounces acid";
    EXPECT_EQ(world.achievementCounts["ACH_CIRCUIT_BREAKER"], 1);
}

TEST(SwitchObject, MomentarySwitchTimesOut)
{
    ObjectTest::TestWorld world;
    Dadez::Switch button(Vector2::Zero, 0.0f, Vector2::One);
    button.setWorld(&world);
    button.addShape({Vector2(-1, -1), Vector2(1, -1), Vector2(1, 1), Vector2(-1, 1)});
    button.setProperties(list({{"SpoutCollisionIndex", 0}, {"SwitchType", "Momentary"}}));
    InteractiveObject gate(Vector2(5, 0), 0.0f, Vector2::One, true, false);
    gate.setProperties(list({{"DegreesPerSecond", 90.0f}}));
    button.connectObject(&gate);

    ObjectTest::TestParticle drop{Vector2(0, 0.5f), Vector2(0, 0.6f)};
    Dadez::ObjectParticle water = ObjectTest::TestFluids::view(drop);
    bool consumed = false;
    // Unlike the flip switch above, a momentary one lets the drop that presses it live on.
    button.particleHasCollided(world.fluids, water, 0, consumed);
    EXPECT_TRUE(button.isSwitchOn());
    EXPECT_FALSE(consumed);
    // Without buttons the timer is never set: the switch turns off in the next step.
    button.update(1.0f / 60.0f);
    EXPECT_FALSE(button.isSwitchOn());
    // The gate itself is never stepped, so its motor can only have been stopped by the switch when
    // it timed out.
    EXPECT_FALSE(gate.isMotorOn());
}
