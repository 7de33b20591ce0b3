// The star seed: it takes its fluid one particle per absorb window and hatches at its goal, fails on
// harmful or wrongly tempered fluid, shows moods as fluids come near, and refuses definitions that
// lack the parts it reads. Played through the level world where the player meets it, and on a
// stand-alone star for the exact report sequences.
#include <gtest/gtest.h>

#include "Graphics/Sprites/Sprite.h"

#include "ObjectTestWorld.h"
#include "Objects/Star.h"
#include "World/WorldHarness.h"

using namespace Dadez;
using TestSupport::WorldHarness;

namespace
{

const char* const kStar = "/Dadez/Objects/star.hs";
const Orvel::Vector2 kAt(10.0f, 10.0f);

// Records what a star reports to its two listeners.
struct Reports
{
    void state(void* data)
    {
        const auto* report = static_cast<StarSeedCallbackParameters*>(data);
        states.push_back(report->state);
        if (!report->fromFluid && report->state != SEED_TELEPORT)
            radii.push_back(report->cutRadius);
    }
    void goal(void* data)
    {
        const auto* report = static_cast<StarSeedGoalParameters*>(data);
        goals.push_back(report->hatched ? "hatched" : (report->failed ? "failed" : "none"));
    }
    std::vector<int> states;
    std::vector<float> radii; // of the teleport ramp reports
    std::vector<std::string> goals;
};

// A star loaded from the built content's definition, without a level around it.
struct LoneStar
{
    explicit LoneStar(const Orvel::PropertyList& properties = Orvel::PropertyList())
    {
        EXPECT_TRUE(files.serveContentDefinition(kStar)) << "build the dadez_content target first";
        star = std::make_unique<StarSeed>(kAt, 0.0f, Orvel::Vector2::One);
        star->setWorld(&world);
        star->init(kStar, properties, Orvel::CreateMemberCallbackPtr(log, &ObjectTest::LoadLog::loaded));
        star->setStateChangeCallback(Orvel::CreateMemberCallbackPtr(reports, &Reports::state));
        star->setGoalCallback(Orvel::CreateMemberCallbackPtr(reports, &Reports::goal));
    }

    // A particle in the star's body; true when the star took it.
    bool touch(int fluid, float temperature = 0.0f)
    {
        world.fluids.particles.push_back({kAt, kAt, true, fluid, temperature});
        ObjectTest::TestParticle& record = world.fluids.particles.back();
        ObjectParticle particle = ObjectTest::TestFluids::view(record);
        bool consumed = false;
        star->particleHasCollided(world.fluids, particle, 0, consumed);
        if (consumed)
            record.alive = false;
        return consumed;
    }

    WorldHarness files;
    ObjectTest::TestWorld world;
    ObjectTest::LoadLog log;
    Reports reports;
    std::unique_ptr<StarSeed> star;
};

std::string currentAnimation(Orvel::Sprite* sprite)
{
    return sprite && sprite->getCurrentAnimation() ? sprite->getCurrentAnimation()->getName() : std::string();
}

// A rock box of 20 x 14 cells with the star just above the floor at (10, 11), so that fluid poured
// on it pools in its body; `fluidRows` are drawn from row 1 down.
void buildStarLevel(WorldHarness& h, const std::vector<std::string>& fluidRows,
                    Dadez::LevelWriter::Properties extra = {})
{
    std::vector<std::string> rows(14, "r" + std::string(18, '.') + "r");
    rows.front() = rows.back() = std::string(20, 'r');
    for (size_t i = 0; i < fluidRows.size(); ++i)
        rows[i + 1].replace(1, fluidRows[i].size(), fluidRows[i]);
    Dadez::LevelWriter::Properties properties = {{"Type", "star"}, {"Filename", kStar}};
    properties.insert(properties.end(), extra.begin(), extra.end());
    h.map(rows).object("star", {10, 11}, properties);
}

StarSeed& starOf(WorldHarness& h)
{
    return dynamic_cast<StarSeed&>(*h.findObject("star")->mObject);
}

} // namespace

TEST(StarSeedInWorld, WaterFallingOnTheStarIsTakenOneParticlePerWindowUntilItHatches)
{
    WorldHarness h;
    // A block of water right above the star falls into its body.
    buildStarLevel(h, {"......wwwwwwww", "......wwwwwwww", "......wwwwwwww", "......wwwwwwww"});
    ASSERT_TRUE(h.load());
    StarSeed& star = starOf(h);
    const int water = h.liveParticles(WorldDefs::FT_Water);
    ASSERT_GE(water, 5);

    // Until the first particle arrives nothing is taken; from then on at most one particle per
    // 0.15 s absorb window, whatever crowds into the body.
    int frames = 0;
    while (star.getParticlesCollected() == 0 && frames < 240)
    {
        h.step(1);
        ++frames;
    }
    ASSERT_EQ(star.getParticlesCollected(), 1) << "no water reached the star in " << frames << " frames";
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Water), water - 1);
    h.step(8); // 0.133 s: still inside the window
    EXPECT_EQ(star.getParticlesCollected(), 1);
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Water), water - 1);

    for (frames = 0; star.getState() != SEED_HATCHED && frames < 600; ++frames)
        h.step(1);
    ASSERT_EQ(star.getState(), SEED_HATCHED);
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Water), water - 5);
    EXPECT_EQ(h.state().getNumSecondaryGoalSuccesses(WorldDefs::FT_Water), 1);
    EXPECT_EQ(h.state().getNumSecondaryGoalFailures(-1), 0);
    EXPECT_TRUE(h.world().mStarSeeds.empty()); // the world's star list lets it go at once
    EXPECT_TRUE(star.getGlobalShapes().empty());

    // It fades out and the world deletes it 0.25 s after hatching.
    h.step(13); // 14 steps of 1/60 s since the hatch
    ASSERT_NE(h.findObject("star"), nullptr);
    h.step(3);
    EXPECT_EQ(h.findObject("star"), nullptr);
    EXPECT_EQ(h.state().getNumSecondaryGoalSuccesses(WorldDefs::FT_Water), 1);
    ASSERT_EQ(h.state().mSecondaryGoals.size(), 1u);
    EXPECT_EQ(h.state().mSecondaryGoals[0].star, nullptr) << "the goal lets the deleted star go";
}

TEST(StarSeedInWorld, AStarTheWorldDeletesLeavesItsGoalWithoutAPointerToIt)
{
    WorldHarness h;
    buildStarLevel(h, {});
    ASSERT_TRUE(h.load());
    ASSERT_EQ(h.state().mSecondaryGoals.size(), 1u);
    ASSERT_EQ(h.state().mSecondaryGoals[0].star, h.findObject("star"));

    starOf(h).mShouldDestroy = true;
    h.step(1);
    ASSERT_EQ(h.findObject("star"), nullptr);
    ASSERT_EQ(h.state().mSecondaryGoals.size(), 1u);
    EXPECT_EQ(h.state().mSecondaryGoals[0].star, nullptr);
    EXPECT_EQ(h.state().getNumSecondaryGoalsOfType(-1), 1) << "the goal stays on the score card";
    EXPECT_EQ(h.state().getNumSecondaryGoalSuccesses(-1), 0);
    h.step(60);
    EXPECT_FALSE(h.state().isGameWon());
}

TEST(StarSeedInWorld, AcidReachingTheStarFailsItsGoal)
{
    WorldHarness h;
    buildStarLevel(h, {".........xx", ".........xx"});
    ASSERT_TRUE(h.load());
    StarSeed& star = starOf(h);
    for (int frames = 0; star.getState() == SEED_COLLECTING && frames < 240; ++frames)
        h.step(1);
    EXPECT_EQ(star.getState(), SEED_FAILED);
    EXPECT_EQ(h.state().getNumSecondaryGoalFailures(WorldDefs::FT_Water), 1);
    EXPECT_EQ(h.state().getNumSecondaryGoalSuccesses(-1), 0);
    EXPECT_TRUE(h.world().mStarSeedDead);
}

TEST(StarSeedInWorld, MoodsFollowTheFluidsThatComeNear)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> rows; // fluid resting on a rock shelf beside the star, inside its attention area
        int mood;
        const char* moodAnimation; // on mood sprite A (the mouth)
    };
    const Case cases[] = {
        {"nothing near", {}, StarSeed::MOOD_Idle, "Idle"},
        {"water near", {"", "", "", "......www", "......rrr"}, StarSeed::MOOD_WaterNearby, "Rivez Nearby"},
        {"acid near", {"", "", "", "......xxx", "......rrr"}, StarSeed::MOOD_Afraid, "Acid Nearby"},
    };
    for (const Case& c : cases)
    {
        WorldHarness h;
        std::vector<std::string> rows(14, "r" + std::string(18, '.') + "r");
        rows.front() = rows.back() = std::string(20, 'r');
        for (size_t i = 0; i < c.rows.size(); ++i)
            rows[i + 1].replace(1, c.rows[i].size(), c.rows[i]);
        h.map(rows).object("star", {10, 7}, {{"Type", "star"}, {"Filename", kStar}});
        ASSERT_TRUE(h.load()) << c.name;
        h.step(30);
        StarSeed& star = starOf(h);
        EXPECT_EQ(star.getState(), SEED_COLLECTING) << c.name;
        EXPECT_EQ(star.getMood(), c.mood) << c.name;
        EXPECT_EQ(currentAnimation(star.getForegroundSprite(5)), c.moodAnimation) << c.name;
    }
}

TEST(StarSeed, ReportsEachParticleAndHatchesOnTheFifth)
{
    LoneStar s;
    ASSERT_EQ(s.log.results, std::vector<int>{OLR_Loaded});
    s.star->update(0.2f); // the absorb window of a new star has passed
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(s.touch(OFT_Water)) << i;
        // A second particle inside the window is neither taken nor harmful.
        EXPECT_FALSE(s.touch(OFT_Water)) << i;
        ObjectTest::step(*s.star, 10);
    }
    EXPECT_EQ(s.reports.states, (std::vector<int>{0, 0, 0, 0, SEED_HATCHED}));
    EXPECT_EQ(s.reports.goals, std::vector<std::string>{"hatched"});
    EXPECT_EQ(currentAnimation(s.star->getForegroundSprite(2)), "FULL");
    EXPECT_TRUE(s.star->getShapes().empty());
    EXPECT_FALSE(s.star->shouldDestroy());
    ObjectTest::step(*s.star, 16);
    EXPECT_TRUE(s.star->shouldDestroy());
}

TEST(StarSeed, WhatTouchesTheBodyDecides)
{
    struct Case
    {
        const char* name;
        const char* temperatureWord; // the star's "FluidTemperature", or null
        int fluid;
        float temperature;
        bool taken;
        std::vector<int> states;
    };
    const Case cases[] = {
        {"water", nullptr, OFT_Water, 0.0f, true, {0}},
        {"steam fails", nullptr, OFT_Steam, 0.0f, true, {SEED_FAILED}},
        {"acid fails", nullptr, OFT_AcidWater, 0.0f, true, {SEED_FAILED}},
        {"ignored cloud water", nullptr, OFT_CloudWater, 0.0f, false, {}},
        {"dry cloud", nullptr, OFT_Cloud, 0.0f, false, {}},
        {"hot star, water at 0", "hot", OFT_Water, 0.0f, true, {SEED_FAILED}},
        {"hot star, hot water", "hot", OFT_Water, 2.0f, true, {0}},
        {"cold star, water at 0", "cold", OFT_Water, 0.0f, true, {SEED_FAILED}},
        {"cold star, cold water", "cold", OFT_Water, -2.0f, true, {0}},
        {"normal star, warm water", "normal", OFT_Water, 1.0f, true, {SEED_FAILED}},
    };
    for (const Case& c : cases)
    {
        Orvel::PropertyList properties;
        if (c.temperatureWord)
            properties.setValueForKey("FluidTemperature", c.temperatureWord);
        LoneStar s(properties);
        s.star->update(0.2f);
        EXPECT_EQ(s.touch(c.fluid, c.temperature), c.taken) << c.name;
        EXPECT_EQ(s.reports.states, c.states) << c.name;
    }
}

TEST(StarSeed, ACloudWithWaterFeedsAWaterStarAndFailsAnAcidStar)
{
    LoneStar water;
    water.world.fluids.cloudWater = 3;
    water.star->update(0.2f);
    EXPECT_FALSE(water.touch(OFT_Cloud)); // the cloud particle stays; its water goes
    EXPECT_EQ(water.star->getParticlesCollected(), 1);
    EXPECT_EQ(water.world.fluids.cloudWater, 2);
    EXPECT_EQ(water.world.fluids.magnetPoints.size(), 1u);

    LoneStar acid(ObjectTest::list({{"AllowedFluid", "acidwater"}}));
    acid.world.fluids.cloudWater = 3;
    acid.star->update(0.2f);
    acid.touch(OFT_Cloud);
    EXPECT_EQ(acid.star->getState(), SEED_FAILED);
    EXPECT_EQ(acid.reports.goals, std::vector<std::string>{"failed"});
}

TEST(StarSeed, ASpongeStoresQuickParticlesAndReleasesOnePerWindow)
{
    LoneStar s(ObjectTest::list({{"IsSponge", 1}, {"NumParticlesToHatch", 3}}));
    s.star->update(0.2f);
    EXPECT_TRUE(s.touch(OFT_Water));  // absorbed
    EXPECT_TRUE(s.touch(OFT_Water));  // stored
    EXPECT_TRUE(s.touch(OFT_Water));  // stored
    EXPECT_FALSE(s.touch(OFT_Water)); // never more than the remaining goal
    EXPECT_EQ(s.star->getSpongeStore(), 2);
    ObjectTest::step(*s.star, 10);
    EXPECT_EQ(s.star->getParticlesCollected(), 2);
    ObjectTest::step(*s.star, 10);
    EXPECT_EQ(s.star->getState(), SEED_HATCHED);
    EXPECT_EQ(s.reports.goals, std::vector<std::string>{"hatched"});

    // A harmful particle inside the window makes the next release fail the star.
    LoneStar dirty(ObjectTest::list({{"IsSponge", 1}}));
    dirty.star->update(0.2f);
    EXPECT_TRUE(dirty.touch(OFT_Water));
    EXPECT_TRUE(dirty.touch(OFT_AcidWater));
    ObjectTest::step(*dirty.star, 10);
    EXPECT_EQ(dirty.star->getState(), SEED_FAILED);
}

TEST(StarSeed, WaterLeavingPlaysTheGoodbyeAndReturnsToIdle)
{
    LoneStar s;
    s.world.fluids.particles.push_back({kAt + Orvel::Vector2(3.0f, 0.0f), kAt, true, OFT_Water, 0.0f});
    ObjectTest::TestParticle& record = s.world.fluids.particles.back();
    ObjectParticle near = ObjectTest::TestFluids::view(record);
    s.star->particleHasCollidedWithOuterRadius(s.world.fluids, near);
    ObjectTest::step(*s.star, 2); // the mood changes in one step, its animations start in the next
    EXPECT_EQ(s.star->getMood(), StarSeed::MOOD_WaterNearby);
    EXPECT_EQ(currentAnimation(s.star->getForegroundSprite(5)), "Rivez Nearby");
    record.alive = false; // the water drained away
    s.star->update(ObjectTest::kStep);
    EXPECT_EQ(s.star->getNearParticleCount(), 0u);
    ObjectTest::step(*s.star, 2);
    EXPECT_EQ(s.star->getMood(), StarSeed::MOOD_Idle);
    EXPECT_EQ(currentAnimation(s.star->getForegroundSprite(5)), "Rivez No longer Nearby");
    EXPECT_EQ(currentAnimation(s.star->getForegroundSprite(4)), "Rivez No Longer Nearby");
}

TEST(StarSeed, DormantStarsAreHiddenAndTakeNothing)
{
    for (const char* type : {"mega", "baby"})
    {
        LoneStar s(ObjectTest::list({{"StarType", type}}));
        s.star->update(0.2f);
        EXPECT_FALSE(s.star->isVisible()) << type;
        EXPECT_FALSE(s.touch(OFT_Water)) << type;
        EXPECT_FALSE(s.touch(OFT_AcidWater)) << type;
        EXPECT_TRUE(s.reports.states.empty()) << type;
    }
}

TEST(StarSeed, MoodOperationsPlayTheirNamedAnimations)
{
    LoneStar s;
    s.star->wasAbandoned();
    s.star->update(ObjectTest::kStep);
    EXPECT_EQ(s.star->getMood(), StarSeed::MOOD_Abandoned);
    EXPECT_EQ(currentAnimation(s.star->getForegroundSprite(5)), "Abandoned");
    s.star->makeAfraid();
    s.star->update(ObjectTest::kStep);
    EXPECT_EQ(currentAnimation(s.star->getForegroundSprite(5)), "Acid Nearby");
    EXPECT_EQ(currentAnimation(s.star->getForegroundSprite(4)), "Rivez Nearby");
    s.star->setColor(Orvel::Color(10, 20, 30, 40));
    EXPECT_EQ(s.star->mTint, Orvel::Color(10, 20, 30, 40));
}

TEST(StarSeed, DefinitionsWithoutItsPartsFailTheirLoad)
{
    const std::string sprite = R"(<Sprite filename="/Test/Sprites/blank.xml" pos="0 0" angle="0" gridSize="1 1"/>)";
    auto sprites = [&](int count)
    {
        std::string out = "<Sprites>";
        for (int i = 0; i < count; ++i)
            out += sprite;
        return out + "</Sprites>";
    };
    const std::string shape
        = R"(<Shapes><Shape><Point pos="-1 -1"/><Point pos="1 -1"/><Point pos="1 1"/><Point pos="-1 1"/></Shape></Shapes>)";
    auto defaults = [](const char* gnome)
    {
        return gnome ? std::string(R"(<DefaultProperties><Property name="GnomeType" value=")") + gnome
                + R"("/></DefaultProperties>)"
                     : std::string();
    };
    struct Case
    {
        const char* name;
        int sprites;
        const char* gnome;
        int result;
    };
    const Case cases[] = {
        {"complete", 6, "water", OLR_Loaded},
        {"no GnomeType", 6, nullptr, OLR_BadFile},
        {"five sprites", 5, "water", OLR_BadFile},
        {"no sprites", 0, "steam", OLR_BadFile},
        {"sludge needs its second gnome at 5", 6, "sludge", OLR_Loaded},
    };
    for (const Case& c : cases)
    {
        TestSupport::MemoryFileHandler files;
        files.addFile("/Test/Sprites/blank.xml",
                      R"(<Sprite><Animation name="IDLE" playbackMode="loop" fps="10" )"
                      R"(textureBasePath=""><Frame/></Animation></Sprite>)");
        files.addFile("/Test/star.hs",
                      "<InteractiveObject>" + shape + sprites(c.sprites) + defaults(c.gnome) + "</InteractiveObject>");
        ObjectTest::TestWorld world;
        ObjectTest::LoadLog log;
        StarSeed star(kAt, 0.0f, Orvel::Vector2::One);
        star.setWorld(&world);
        star.init("/Test/star.hs", Orvel::PropertyList(),
                  Orvel::CreateMemberCallbackPtr(log, &ObjectTest::LoadLog::loaded));
        EXPECT_EQ(log.results, std::vector<int>{c.result}) << c.name;
        // A refused star is never set up: stepping and drawing it touch no sprite.
        star.update(ObjectTest::kStep);
    }

    // Through the level world the refused star is dropped and the level plays on.
    WorldHarness h;
    h.mFiles.addFile("/Test/star.hs", "<InteractiveObject>" + shape + sprites(2) + "</InteractiveObject>");
    h.map({"rrrrrrrr", "r......r", "r......r", "rrrrrrrr"})
        .object("star", {3, 1}, {{"Type", "star"}, {"Filename", "/Test/star.hs"}}, false);
    ASSERT_TRUE(h.load());
    EXPECT_EQ(h.findObject("star"), nullptr);
    EXPECT_TRUE(h.world().mStarSeeds.empty());
    h.step(2);
}

TEST(StarSeedInWorld, TheGoalIsTypedByTheFluidTheLoadedStarTakes)
{
    WorldHarness h;
    h.map({"rrrrrrrrrr", "r........r", "r........r", "r........r", "rrrrrrrrrr"})
        .object("steam", {2, 2}, {{"Type", "star"}, {"Filename", "/Dadez/Objects/star_steam.hs"}})
        .object("water", {6, 2}, {{"Type", "star"}, {"Filename", kStar}});
    ASSERT_TRUE(h.load());
    EXPECT_EQ(h.state().getNumSecondaryGoalsOfType(WorldDefs::FT_Steam), 1);
    EXPECT_EQ(h.state().getNumSecondaryGoalsOfType(WorldDefs::FT_Water), 1);
}

TEST(StarSeed, ATeleportStarRampsItsCutAndJumpsEveryPeriod)
{
    LoneStar s(ObjectTest::list({{"StarType", "teleport"}, {"CutRadius", 4.0f}}));
    ObjectTest::step(*s.star, 220); // 3.67 s: before the ramp of the last 0.3 s
    EXPECT_TRUE(s.reports.states.empty()) << s.reports.states.size() << " first " << s.reports.states.front()
                                          << " radius " << (s.reports.radii.empty() ? -1.0f : s.reports.radii.front());
    ObjectTest::step(*s.star, 30); // past 4 s
    const auto jumps = std::count(s.reports.states.begin(), s.reports.states.end(), SEED_TELEPORT);
    EXPECT_EQ(jumps, 1);
    ASSERT_GE(s.reports.radii.size(), 2u);
    for (size_t i = 1; i < s.reports.radii.size(); ++i)
        EXPECT_GE(s.reports.radii[i] - s.reports.radii[i - 1], 0.25f - 1e-5f);
    EXPECT_LE(s.reports.radii.back(), 4.0f);
    ObjectTest::step(*s.star, 240);
    EXPECT_EQ(std::count(s.reports.states.begin(), s.reports.states.end(), SEED_TELEPORT), 2);
    EXPECT_EQ(s.star->getWorldPosition2D(), kAt); // its route is its own place
}
