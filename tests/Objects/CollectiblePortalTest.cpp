// Collectibles found by uncovering them, and portals with several doors.

#include <gtest/gtest.h>

#include "Animation/MemoryFileHandler.h"
#include "ObjectTestWorld.h"
#include "Objects/Collectible.h"
#include "Objects/Door.h"
#include "Objects/Generator.h"
#include "Objects/Portal.h"

using Orvel::Vector2;

namespace
{

// Receives the collected callback and notes who sent it, in order. The pointers are not owned, and
// the cast from void* holds only if the sender passes a Dadez::Collectible pointer.
struct Collected
{
    void got(void* data) { items.push_back(static_cast<Dadez::Collectible*>(data)); }
    std::vector<Dadez::Collectible*> items;
};

} // namespace

TEST(CollectibleObject, CollectedOnceThenFadesAndGoes)
{
    ObjectTest::TestWorld world;
    Dadez::Collectible item(Vector2::Zero, 0.0f, Vector2::One);
    item.setWorld(&world);
    Collected log;
    item.mCollectedCallback = Orvel::CreateMemberCallbackPtr(log, &Collected::got);
    // Partly uncovered is not enough to be collected, even after a step.
    item.setExposed(Dadez::Collectible::ES_Partial);
    item.update(1.0f / 60.0f);
    EXPECT_TRUE(log.items.empty());
    // The item becomes exposed twice within a single step, yet the next update must report it
    // once.
    item.setExposed(Dadez::Collectible::ES_Exposed);
    item.setExposed(Dadez::Collectible::ES_Partial); // covered again before the step
    item.setExposed(Dadez::Collectible::ES_Exposed);
    item.update(1.0f / 60.0f);
    ASSERT_EQ(log.items.size(), 1u);
    EXPECT_EQ(log.items[0], &item);
    // Covering and uncovering an item that is already collected must not report it again.
    item.setExposed(Dadez::Collectible::ES_Partial);
    item.setExposed(Dadez::Collectible::ES_Exposed);
    // With the collecting step that makes 59 steps, still short of the 60 in one second; the 3
    // further steps below go past it.
    ObjectTest::step(item, 58);
    EXPECT_EQ(log.items.size(), 1u) << "collected exactly once";
    EXPECT_FALSE(item.shouldDestroy());
    ObjectTest::step(item, 3);
    EXPECT_TRUE(item.shouldDestroy()) << "the fade lasts one second";

    // The id has to be in the world's found set, and the world attached, before setProperties()
    // runs, because that is where the item learns it was found earlier and turns into a
    // half-transparent ghost.
    world.foundCollectibles.insert("gem_01");
    Dadez::Collectible ghost(Vector2::Zero, 0.0f, Vector2::One);
    ghost.setWorld(&world);
    Orvel::PropertyList properties;
    properties.setValueForKey("CollectibleID", "gem_01");
    ghost.setProperties(properties);
    EXPECT_TRUE(ghost.mIsGhost);
    EXPECT_EQ(ghost.mAlphaScale, 0.5f);

    // Fluid passes through.
    ObjectTest::TestParticle record{Vector2::Zero, Vector2(0, 1)};
    Dadez::ObjectParticle particle = ObjectTest::TestFluids::view(record);
    // Starts as true so that the handler has to write false itself; an untouched flag would fail
    // the check.
    bool consumed = true;
    item.particleHasCollided(world.fluids, particle, 0, consumed);
    EXPECT_FALSE(consumed);
    EXPECT_EQ(record.position, Vector2::Zero);
}

TEST(PortalObject, DoorsAndCompletion)
{
    TestSupport::MemoryFileHandler files;
    struct Case
    {
        const char* doors;
        size_t made;
    };
    // A door count of 0 still makes one door, so a portal is never without a way to be completed.
    for (const Case& c : {Case{"0", 1}, Case{"2", 2}})
    {
        // The same path is filled again on each pass, with that pass's door count spliced into the
        // default properties.
        files.addFile("/Test/Objects/portal.hs",
                      std::string(R"(<InteractiveObject><Shapes><Shape><Point pos="-1 -1"/><Point pos="1 -1"/>
            <Point pos="1 1"/></Shape></Shapes><DefaultProperties><Property name="NumberDoors" value=")")
                          + c.doors + R"("/></DefaultProperties></InteractiveObject>)");
        Dadez::Portal portal(Vector2(5, 5), 0.0f, Vector2::One);
        portal.init("/Test/Objects/portal.hs", Orvel::PropertyList(), Orvel::SharedPtr<Orvel::Callback>());
        // The doors are handed over to the caller, which from here on owns them and has to update
        // them; the portal only looks at their state.
        auto doors = portal.takeNewDoors();
        ASSERT_EQ(doors.size(), c.made);
        // The one-door row is there for the count alone; the filling below needs two doors.
        if (c.made < 2)
            continue;
        Dadez::Generator water(Vector2::Zero, 0.0f, Vector2::One), steam(Vector2::Zero, 0.0f, Vector2::One);
        Orvel::PropertyList waterOnly, steamOnly;
        waterOnly.setValueForKey("AllowedFluids", "water");
        steamOnly.setValueForKey("AllowedFluids", "steam");
        water.setProperties(waterOnly);
        steam.setProperties(steamOnly);
        // Each door gets its own generator, and the portal's acceptable fluids are the union over
        // its doors.
        doors[0]->addGenerator(&water);
        doors[1]->addGenerator(&steam);
        EXPECT_EQ(portal.getAcceptableFluids(), (std::set<int>{Dadez::OFT_Steam, Dadez::OFT_Water}));
        // A door with a single generator needs 20 particles, so this fills the first door exactly
        // while the second stays empty.
        water.addParticles(Dadez::OFT_Water, 20, 0.0f);
        doors[0]->update(1.0f / 60.0f);
        doors[1]->update(1.0f / 60.0f);
        portal.update(1.0f / 60.0f);
        EXPECT_FALSE(portal.isComplete()) << "one full door of two";
        steam.addParticles(Dadez::OFT_Steam, 22, 0.0f);
        // Doors are updated before the portal, so that the portal judges counts from this same
        // step.
        doors[1]->update(1.0f / 60.0f);
        portal.update(1.0f / 60.0f);
        EXPECT_TRUE(portal.isComplete());
        // The steam door received 22 of the 20 it needs and the water door exactly 20, so the
        // surplus is 2 + 0.
        EXPECT_EQ(portal.getOverflow(), 2);
    }
}
