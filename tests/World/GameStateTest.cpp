// Level goals and rules: stars from time, requirement words, the no-fluid grace, broken
// generators and the bonus rules, judged on levels built through the harness.
#include <gtest/gtest.h>

#include "Data/PlayerDatabaseFixture.h"
#include "Objects/Generator.h"
#include "Objects/InteractiveObject.h"
#include "World/WorldHarness.h"

using namespace Dadez;
using TestSupport::WorldHarness;

namespace
{

const char* const kPortal = "/Dadez/Objects/portal.hs";
const char* const kStar = "/Dadez/Objects/star.hs";

// A rock box with a pool of water, a portal and two stars.
void buildGoalLevel(WorldHarness& h, bool withWater = true)
{
    // Twelve rows of 1 + 18 + 1 = 20 columns. Rows 0 and 11 become solid rock on the next line,
    // which closes the box so that the water cannot run out of the level.
    std::vector<std::string> rows(12, "r" + std::string(18, '.') + "r");
    rows.front() = rows.back() = std::string(20, 'r');
    // Overwrites columns 3 to 8 of row 9 and keeps the row's length. The pool starts well to the
    // left of the portal in column 15.
    if (withWater)
        rows[9].replace(3, 6, "wwwwww");
    // Only s2 names a fluid, which lets tests tell the count for steam from the count of both
    // stars.
    h.map(rows)
        .object("portal", {15, 9}, {{"Type", "portal"}, {"Filename", kPortal}})
        .object("s1", {5, 3}, {{"Type", "star"}, {"Filename", kStar}})
        .object("s2", {8, 3}, {{"Type", "star"}, {"Filename", kStar}, {"AllowedFluid", "steam"}});
}

TEST(GameStateRules, BonusStarsFromTime)
{
    struct Case
    {
        int seconds, requirement, stars;
    };
    // Each limit is tested at its last passing second and one past it. For a requirement of 30,
    // three stars last to 30, two to 45 (1.5 times) and one to 60 (twice); for 10, second 15 still
    // earns two and 16 only one.
    const Case cases[] = {{30, 30, 3}, {10, 30, 3}, {31, 30, 2}, {45, 30, 2}, {46, 30, 1},
                          {60, 30, 1}, {61, 30, 0}, {15, 10, 2}, {16, 10, 1}, {21, 10, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(World::getBonusNumStarSuccesses(c.seconds, c.requirement), c.stars)
            << c.seconds << "/" << c.requirement;
    }
}

TEST(GameStateRules, PortalCompletionWinsAndStarsCount)
{
    // Drives the goals by hand, reporting the star and switching the portal on directly, so the
    // result does not depend on where the simulated water flows.
    WorldHarness h;
    buildGoalLevel(h);
    ASSERT_TRUE(h.load());
    GameState& state = h.state();
    EXPECT_EQ(state.mPreset, GameState::SP_MainCharacter);
    // The portal is the one main goal; the two stars are counted apart as secondary goals, where
    // -1 asks for them whatever their fluid.
    EXPECT_EQ(state.mGoals.size(), 1u);
    EXPECT_EQ(state.getNumSecondaryGoalsOfType(-1), 2);
    EXPECT_EQ(state.getNumSecondaryGoalsOfType(WorldDefs::FT_Steam), 1);
    h.step(10);
    EXPECT_FALSE(state.isGameWon());
    EXPECT_FALSE(state.isGameOver());
    GameState::StarChange hatch{h.findObject("s1"), 1, 0};
    state._starChangeCallback(&hatch);
    // s1 names no fluid, yet its success is counted under water.
    EXPECT_EQ(state.getNumSecondaryGoalSuccesses(WorldDefs::FT_Water), 1);
    h.findObject("portal")->mObject->setOn(true); // a portal is complete once it is on
    h.step(1);
    EXPECT_TRUE(state.isGameWon());
}

TEST(GameStateRules, NoFluidLeftLosesAfterTheGraceOnlyTheFirstTime)
{
    WorldHarness h;
    buildGoalLevel(h, false);
    ASSERT_TRUE(h.load());
    GameState& state = h.state();
    h.step(1);
    EXPECT_FALSE(state.isGameOver()); // 0.6 s of grace start
    h.step(35);                       // 0.58 s
    EXPECT_FALSE(state.isGameOver());
    // Now 38 steps after the grace began, about 0.63 s at 60 steps a second, which is past the 0.6
    // s limit.
    h.step(3);
    EXPECT_TRUE(state.isGameOver());
    EXPECT_EQ(state.mLossReason, GameState::LR_NoFluid);
}

// Each level lost for want of fluid counts once toward "ACH_NOT_A_DROP" in the player database.
class NotADrop : public PlayerDatabaseFixture
{
};

TEST_F(NotADrop, EachLevelLostForWantOfFluidCountsOnce)
{
    // The achievement's row has to be there before the first loss, since the query below reads its
    // progress back.
    exec("INSERT INTO Achievements (ID, Progress) VALUES ('ACH_NOT_A_DROP', 0)");
    // Each pass loses a fresh world while the database lives on, so the progress should equal the
    // pass number: 1, then 2.
    for (int level = 1; level <= 2; ++level)
    {
        WorldHarness h;
        buildGoalLevel(h, false);
        ASSERT_TRUE(h.load());
        h.step(40);
        ASSERT_TRUE(h.state().isGameOver());
        EXPECT_EQ(h.state().mLossReason, GameState::LR_NoFluid);
        h.step(30); // the rules go on judging the lost level
        // If the 30 extra steps counted the same loss again, the first pass would already read
        // more than 1.
        EXPECT_EQ(intValue("SELECT Progress FROM Achievements WHERE ID = 'ACH_NOT_A_DROP'"), level);
    }
    // A level with water to spare counts nothing.
    WorldHarness h;
    buildGoalLevel(h);
    ASSERT_TRUE(h.load());
    // Far longer than the 0.6 s grace, so a level wrongly taken for empty would have been lost by
    // now. The 2 comes from the losses above.
    h.step(70);
    EXPECT_FALSE(h.state().isGameOver());
    EXPECT_EQ(intValue("SELECT Progress FROM Achievements WHERE ID = 'ACH_NOT_A_DROP'"), 2);
}

TEST(GameStateRules, BrokenGeneratorLosesWithTheCharactersCode)
{
    struct Case
    {
        const char* preset;
        int reason;
    };
    for (const Case& c :
         {Case{"Dadez", GameState::LR_GeneratorBrokenMain}, Case{"Wompel", GameState::LR_GeneratorBrokenSecond}})
    {
        WorldHarness h;
        buildGoalLevel(h);
        // The goal object's GoalPreset selects the character, and with it which of the two loss
        // reasons a broken generator gives.
        h.object("goal", {2, 2},
                 {{"Type", "spout"}, {"Filename", "/Dadez/Objects/spout.hs"}, {"Goal", "1"}, {"GoalPreset", c.preset}});
        h.object("gen", {12, 2}, {{"Type", "generator"}, {"Filename", "/Dadez/Objects/generator.hs"}});
        ASSERT_TRUE(h.load());
        // A step with the generator intact shows that its mere presence does not lose the level.
        h.step(1);
        EXPECT_FALSE(h.state().isGameOver());
        // Casting to a reference throws if the object is not a Generator, where a pointer cast
        // would give null.
        dynamic_cast<Generator&>(*h.findObject("gen")->mObject).mGeneratorBroken = true;
        h.step(1);
        EXPECT_TRUE(h.state().isGameOver()) << c.preset;
        EXPECT_EQ(h.state().mLossReason, c.reason) << c.preset;
    }
}

TEST(GameStateRules, RequirementWordsOnATable)
{
    struct Case
    {
        const char* requirements;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*play)(WorldHarness&);
        // Won and over are judged separately; both false means that the level is still being
        // played.
        bool won;
        bool over;
    };
    const Case cases[] = {
        // Won as soon as no acid is left, portals or not.
        {"waitforwin:0 losefluid:acidwater", [](WorldHarness&) {}, true, false},
        // Three hatched where two are required fails at once.
        {"seeds:2",
         [](WorldHarness& h)
         {
             // The level has only two stars, so s1 reports twice to make the third success.
             for (const char* name : {"s1", "s2", "s1"})
             {
                 GameState::StarChange c{h.findObject(name), 1, 0};
                 h.state()._starChangeCallback(&c);
             }
         },
         false, true},
        // A switch listed in noswitch that changed fails, even when switched back.
        {"noswitch:sw1,sw2", [](WorldHarness& h) { h.state()._switchChangeCallback("sw2"); }, false, true},
        // Touches over the limit fail; at the limit they pass.
        {"touches:1",
         [](WorldHarness& h)
         {
             h.state()._notifyTouch();
             h.state()._notifyTouch();
         },
         false, true},
        {"waitforwin:0 touches:1", [](WorldHarness& h) { h.state()._notifyTouch(); }, true, false},
        {"nomakeice", [](WorldHarness& h) { h.state()._notifyMadeIce(); }, false, true},
        {"nopop ignorebombs", [](WorldHarness&) {}, false, false}, // accepted without effect
        {"seeds", [](WorldHarness&) {}, false, false},             // no value: skipped
    };
    // Every case gets its own level with water in it, which keeps the loss for want of fluid out
    // of the results. One step runs before the play and one after it, so the rules judge what the
    // play changed.
    for (const Case& c : cases)
    {
        WorldHarness h;
        buildGoalLevel(h);
        h.requirements(c.requirements);
        ASSERT_TRUE(h.load());
        h.step(1);
        c.play(h);
        h.step(1);
        EXPECT_EQ(h.state().isGameWon(), c.won) << c.requirements;
        EXPECT_EQ(h.state().isGameOver(), c.over) << c.requirements;
        if (c.over)
        {
            EXPECT_EQ(h.state().mLossReason, GameState::LR_Requirement) << c.requirements;
        }
    }
}

TEST(GameStateRules, WinWaitHoldsRequirementResultsUntilItPasses)
{
    WorldHarness h;
    buildGoalLevel(h);
    // One touch already breaks touches:0, but the verdict must stay back for 1.5 s after the win.
    h.requirements("winwait:1.5 touches:0");
    ASSERT_TRUE(h.load());
    h.state()._notifyTouch();
    h.findObject("portal")->mObject->setOn(true);
    h.step(60);
    EXPECT_FALSE(h.state().isGameOver()); // 1.0 s after the win
    // 100 steps in all, about 1.67 s, so the wait is over and the broken requirement takes effect.
    h.step(40);
    EXPECT_TRUE(h.state().isGameOver());
}

TEST(GameStateRules, LevelWithoutPortalsPlaysTheBonusRules)
{
    WorldHarness h;
    h.map(std::vector<std::string>(8, std::string(8, '.')));
    h.object("goal", {2, 2},
             {{"Type", "spout"}, {"Filename", "/Dadez/Objects/spout.hs"}, {"Goal", "1"}, {"GoalPreset", "Wompel"}});
    ASSERT_TRUE(h.load());
    EXPECT_EQ(h.world().mGoalPreset, "Wompel");
    // The missing portal decides the rules here, even though the goal object still sets the
    // world's preset to Wompel.
    EXPECT_EQ(h.state().mPreset, GameState::SP_Bonus);
    EXPECT_FLOAT_EQ(h.state().mWinWait, 2.0f);
    h.world().mAcidTouchedCloud = true;
    h.step(1);
    EXPECT_TRUE(h.state().isGameOver());
    // A bonus level can end without a loss reason, so game over alone does not imply that one was
    // recorded.
    EXPECT_EQ(h.state().mLossReason, GameState::LR_None);
}

} // namespace
