// Object reports reaching the level's rules, played through the world harness: a switch that water
// turns on drives the object it is linked to and breaks a "noswitch" rule, a pouring spout breaks a
// "nospout" rule, and the bonus rules read the clouds (one cloud wins, a cloud off screen loses).

#include <gtest/gtest.h>

#include "Objects/InteractiveObject.h"
#include "World/LevelObjects/LevelObjectWorld.h"
#include "Objects/Switch.h"
#include "World/WorldHarness.h"

using namespace Dadez;
using TestSupport::WorldHarness;

namespace
{

// Levels with a portal play the goal rules (without one, the bonus rules).
const char* const kPortal = "/Dadez/Objects/portal.hs";

// A closed rock box that keeps the water in. The water block covers columns 3 to 5, so it falls
// towards the switch placed at column 4, row 7.
const std::vector<std::string> kBox = {
    "rrrrrrrrrrrr", "r..........r", "r..www.....r", "r..www.....r", "r..www.....r",
    "r..........r", "r..........r", "r..........r", "r..........r", "rrrrrrrrrrrr",
};

} // namespace

TEST(ObjectEvents, WaterOnASwitchDrivesItsLinkedObjectAndReachesTheRules)
{
    // Both runs use the same level and differ only in the rule, so a loss in the second run can be
    // put down to the rule.
    for (const bool forbidden : {false, true})
    {
        WorldHarness h;
        // The switch names its target by id, and the gate is added after it; the link must be
        // resolved by the time loading ends. The portal selects the goal rules.
        h.map(kBox)
            .object("sw", {4, 7},
                    {{"Type", "switch"},
                     {"Filename", "/Dadez/Objects/switch.hs"},
                     {"SwitchType", "flip"},
                     {"SpoutCollisionIndex", "0"},
                     {"ConnectedObject0", "gate"}})
            .object("gate", {9, 3},
                    {{"Type", "object"}, {"Filename", "/Dadez/Objects/gate.hs"}, {"DegreesPerSecond", "90"}})
            .object("portal", {9, 8}, {{"Type", "portal"}, {"Filename", kPortal}});
        if (forbidden)
            h.requirements("noswitch:sw");
        ASSERT_TRUE(h.load());
        // A cast to a reference throws std::bad_cast when the loaded object is not a Switch, so a
        // wrong type ends the test here instead of giving a bad pointer.
        auto& sw = dynamic_cast<Switch&>(*h.findObject("sw")->mObject);
        InteractiveObject& gate = *h.findObject("gate")->mObject;
        EXPECT_EQ(gate.mSwitch, &sw);
        // The motor has to be off before the water arrives, otherwise finding it on later would
        // say nothing about the switch.
        EXPECT_FALSE(gate.isMotorOn());

        // Stops at the first step that turns the switch on, so the checks below see the gate and
        // the pressed list at that moment. The limit of 240 keeps a switch that never turns on
        // from looping forever.
        for (int frame = 0; frame < 240 && !sw.isSwitchOn(); ++frame)
            h.step(1);
        ASSERT_TRUE(sw.isSwitchOn());
        EXPECT_TRUE(gate.isMotorOn());
        // Asserted rather than expected, because front() on an empty list is undefined.
        ASSERT_EQ(h.world().mObjectWorld->getPressedSwitches().size(), 1u);
        EXPECT_EQ(h.world().mObjectWorld->getPressedSwitches().front(), &sw);
        // One more step gives the rules their chance to act on the pressed switch; without the
        // rule the game must carry on.
        h.step(1);
        EXPECT_EQ(h.state().isGameOver(), forbidden);
        if (forbidden)
        {
            EXPECT_EQ(h.state().mLossReason, GameState::LR_Requirement);
        }
    }
}

TEST(ObjectEvents, APouringSpoutBreaksANoSpoutRuleOnlyForItsOwnName)
{
    // The first rule names an object that is not in the level, so the pouring tap must leave the
    // game running. The second names the tap itself.
    for (const char* rule : {"nospout:other", "nospout:tap"})
    {
        WorldHarness h;
        h.map(kBox)
            .object("tap", {8, 2},
                    {{"Type", "spout"},
                     {"Filename", "/Dadez/Objects/tap.hs"},
                     {"SpoutType", "openspout"},
                     {"FluidType", "water"},
                     {"ParticlesPerSecond", "30"}})
            .object("portal", {9, 8}, {{"Type", "portal"}, {"Filename", kPortal}});
        h.requirements(rule);
        ASSERT_TRUE(h.load());
        h.step(30);
        // Converting to std::string compares the text; two char pointers would be compared by
        // address.
        EXPECT_EQ(h.state().isGameOver(), std::string(rule) == "nospout:tap") << rule;
    }
}

// The bonus rules on a table: the clouds as the tracker holds them after a step.
struct BonusCase
{
    const char* what;
    int clouds;
    bool offScreen;
    // The outcome reported by the game state, which can differ from World::bonusWon(): a single
    // cloud off screen satisfies that count but still loses.
    bool won;
    bool lost;
};

TEST(BonusRules, OneCloudWinsAndACloudOffScreenLoses)
{
    const BonusCase cases[] = {
        {"two clouds on screen", 2, false, false, false},
        {"one cloud on screen", 1, false, true, false},
        {"one cloud off screen", 1, true, false, true},
        {"no cloud", 0, false, false, false},
    };
    for (const BonusCase& c : cases)
    {
        WorldHarness h;
        h.map({"rrrrrrrr", "r......r", "r......r", "rrrrrrrr"});
        ASSERT_TRUE(h.load());
        ASSERT_EQ(h.state().mPreset, GameState::SP_Bonus) << "a level without a portal plays the bonus rules";
        World& world = h.world();
        CloudTracker& tracker = world.mCloudTracker;
        // The clouds are written straight into the tracker, without particles. The count and last
        // index set after the loop must agree with the filled slots; with no clouds they are 0 and
        // -1.
        for (int i = 0; i < c.clouds; ++i)
        {
            Cloud& cloud = tracker.mClouds[size_t(i)];
            cloud.mActive = true;
            // Fifty units past the level's corner puts the whole 2 by 2 box outside, so no part of
            // it still counts as visible.
            const Orvel::Vector2 at
                = c.offScreen ? world.mLevelBounds.mMax + Orvel::Vector2(50.0f, 50.0f) : world.mLevelBounds.getCenter();
            cloud.mBounds = Orvel::AABB(at - Orvel::Vector2(1.0f, 1.0f), at + Orvel::Vector2(1.0f, 1.0f));
        }
        tracker.mCloudCount = c.clouds;
        tracker.mLastCloudIndex = c.clouds - 1;
        // bonusWon() looks at the number of clouds alone, so with one cloud off screen both it and
        // bonusFail() are true. The state checks further down require the loss to take precedence.
        EXPECT_EQ(world.bonusWon(), c.clouds == 1) << c.what;
        EXPECT_EQ(world.bonusFail(), c.lost) << c.what;
        // The reported position is the centre of the first cloud, or zero when there is none.
        const Orvel::Vector2 first = c.clouds > 0 ? tracker.mClouds[0].mBounds.getCenter() : Orvel::Vector2::Zero;
        EXPECT_EQ(world.getCloudPos(), first) << c.what;
        // Runs the rules directly on the clouds set above, through the game state's own update and
        // not the harness's step.
        h.state().update(WorldHarness::STEP);
        EXPECT_EQ(h.state().isGameWon(), c.won) << c.what;
        EXPECT_EQ(h.state().isGameOver(), c.lost) << c.what;
    }
}
