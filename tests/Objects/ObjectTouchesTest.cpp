// Fingers on level objects, played through the world harness: a touch-enabled object takes the
// finger on its shape or within its slop (and the finger then cuts no dirt), a draggable object
// follows the finger, a touch spout pours while held, and objects attached under a parent follow
// it and keep their place when it goes.

#include <gtest/gtest.h>

#include <cmath>

#include "Objects/InteractiveObject.h"
#include "World/LevelObjects/LevelObjectWorld.h"
#include "Objects/Spout.h"
#include "World/WorldHarness.h"

using namespace Dadez;
using Orvel::Vector2;
using TestSupport::WorldHarness;

namespace
{

const std::vector<std::string> kDirtField = {
    "rrrrrrrrrrrrrrrrrrrr", "rddddddddddddddddddr", "rddddddddddddddddddr", "rddddddddddddddddddr",
    "rddddddddddddddddddr", "rddddddddddddddddddr", "rddddddddddddddddddr", "rddddddddddddddddddr",
    "rddddddddddddddddddr", "rrrrrrrrrrrrrrrrrrrr",
};

InteractiveObject& objectOf(WorldHarness& h, const std::string& name)
{
    WorldObject* record = h.findObject(name);
    EXPECT_NE(record, nullptr) << name;
    return *record->mObject;
}

} // namespace

// Where a finger goes down, relative to a touch-enabled one-cell-square object (half-width 0.8).
struct TouchOwnerCase
{
    const char* what;
    float dx;
    bool interactive;
    bool taken;
};

TEST(ObjectTouches, TheOwnerRuleTakesFingersOnAndNearTouchEnabledObjects)
{
    const TouchOwnerCase cases[] = {
        {"on the shape", 0.0f, true, true},
        {"within the slop", 0.8f + 4.0f, true, true},
        {"beyond the slop", 0.8f + 5.0f, true, false},
        {"on an object that takes no touches", 0.0f, false, false},
    };
    for (const TouchOwnerCase& c : cases)
    {
        WorldHarness h;
        h.map(kDirtField)
            .object("thing", {5, 5},
                    {{"Type", "object"},
                     {"Filename", "/Dadez/Objects/thing.hs"},
                     {"Interactive", c.interactive ? "1" : "0"}});
        ASSERT_TRUE(h.load()) << c.what;
        const Vector2 point = h.centreOf({5, 5}) + Vector2(c.dx, 0.0f);
        const LevelObjectWorld::TouchHit hit = h.world().mObjectWorld->findTouchOwner(point);
        EXPECT_EQ(hit.object == &objectOf(h, "thing"), c.taken) << c.what;

        // A finger the object takes cuts nothing; one it does not take cuts the dirt under it.
        h.world().handleTouchDown(1, point);
        h.step(1);
        const GridCell cell = h.world().mGrid->getCellForPos(point);
        EXPECT_EQ(h.material(cell.column, cell.row) == WorldDefs::MT_Dirt, c.taken) << c.what;
        EXPECT_EQ(h.world().heldObject(1) != nullptr, c.taken) << c.what;
        h.world().handleTouchUp(1, point);
        h.step(1);
        EXPECT_EQ(h.world().heldObject(1), nullptr) << c.what;
    }
}

TEST(ObjectTouches, ADraggedObjectFollowsTheFingerAtItsSpeedLimitAndStopsOnRelease)
{
    WorldHarness h;
    h.map(kDirtField)
        .object(
            "crate", {4, 5},
            {{"Type", "object"}, {"Filename", "/Dadez/Objects/crate.hs"}, {"Interactive", "1"}, {"Draggable", "1"}});
    ASSERT_TRUE(h.load());
    InteractiveObject& crate = objectOf(h, "crate");
    const Vector2 start = crate.getWorldPosition2D();
    const Vector2 grip = start + Vector2(0.3f, 0.2f);
    const Vector2 target = grip + Vector2(10.0f, 0.0f);

    h.world().handleTouchDown(1, grip);
    h.world().handleTouchMoved(1, grip, grip); // the first move takes the grip again
    h.world().handleTouchMoved(1, target, grip);
    h.step(1);
    ASSERT_TRUE(crate.mDragging);
    // 0.9 x the 80 units per second limit, not the 600 the distance asks for.
    EXPECT_NEAR(crate.getWorldPosition2D().x - start.x, 72.0f / 60.0f, 1e-3f);

    h.step(60);
    EXPECT_NEAR(crate.getWorldPosition2D().x, start.x + 10.0f, 0.05f);
    EXPECT_NEAR(crate.getWorldPosition2D().y, start.y, 0.05f);
    // The finger dragged the crate across the dirt without cutting it.
    const GridCell under = h.world().mGrid->getCellForPos(target);
    EXPECT_EQ(h.material(under.column, under.row), WorldDefs::MT_Dirt);

    h.world().handleTouchUp(1, target);
    h.step(1);
    EXPECT_FALSE(crate.mDragging);
    const Vector2 released = crate.getWorldPosition2D();
    h.step(30);
    EXPECT_EQ(crate.getWorldPosition2D(), released);
}

TEST(ObjectTouches, ATouchSpoutPoursOnlyWhileHeld)
{
    WorldHarness h;
    h.map({"rrrrrrrrrrrr", "r..........r", "r..........r", "r..........r", "r..........r", "r..........r",
           "r..........r", "r..........r", "rrrrrrrrrrrr"})
        .object("tap", {5, 2},
                {{"Type", "spout"},
                 {"Filename", "/Dadez/Objects/tap.hs"},
                 {"SpoutType", "touchspout"},
                 {"FluidType", "water"},
                 {"ParticlesPerSecond", "60"}});
    ASSERT_TRUE(h.load());
    auto& tap = dynamic_cast<Spout&>(objectOf(h, "tap"));
    EXPECT_TRUE(tap.isInteractive());
    h.step(20);
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Water), 0);

    h.world().handleTouchDown(3, h.centreOf({5, 2}));
    h.step(20);
    EXPECT_TRUE(tap.isOn());
    const int poured = h.liveParticles(WorldDefs::FT_Water);
    EXPECT_GT(poured, 5);

    h.world().handleTouchUp(3, h.centreOf({5, 2}));
    h.step(20);
    EXPECT_FALSE(tap.isOn());
    EXPECT_LE(h.liveParticles(WorldDefs::FT_Water), poured + 1);
}

TEST(ObjectParents, AChildKeepsItsPlaceWhenAttachedAndFollowsItsParent)
{
    // A child 2 units right of a parent turned a quarter turn at scale 2 sits at (0, -1) in it.
    InteractiveObject parent(Vector2(1.0f, 1.0f), 1.5707964f, Vector2(2.0f, 2.0f), true, false);
    InteractiveObject child(Vector2(3.0f, 1.0f), 0.5f, Vector2(2.0f, 4.0f), true, false);
    ASSERT_TRUE(child.attachToParentObject(&parent));
    EXPECT_NEAR(child.getLocalPosition2D().x, 0.0f, 1e-5f);
    EXPECT_NEAR(child.getLocalPosition2D().y, -1.0f, 1e-5f);
    EXPECT_NEAR(child.getLocalAngleZ(), 0.5f - 1.5707964f, 1e-5f);
    EXPECT_NEAR(child.getLocalScale2D().y, 2.0f, 1e-5f);
    EXPECT_NEAR(child.getWorldPosition2D().x, 3.0f, 1e-5f);
    EXPECT_NEAR(child.getWorldPosition2D().y, 1.0f, 1e-5f);

    parent.setLocalPosition2D(Vector2(5.0f, 1.0f));
    EXPECT_NEAR(child.getWorldPosition2D().x, 7.0f, 1e-5f);

    // Neither the object itself nor one of its own children can become its parent.
    EXPECT_FALSE(parent.attachToParentObject(&parent));
    EXPECT_FALSE(parent.attachToParentObject(&child));
    EXPECT_EQ(parent.getParentObject(), nullptr);

    parent.detachChildObjects();
    EXPECT_EQ(child.getParentObject(), nullptr);
    EXPECT_NEAR(child.getWorldPosition2D().x, 7.0f, 1e-5f);
    EXPECT_NEAR(child.getWorldAngleZ(), 0.5f, 1e-5f);
}

TEST(ObjectParents, ALevelsChildObjectRidesOnItsDraggedParentAndStaysWhenTheParentGoes)
{
    WorldHarness h;
    h.map(kDirtField)
        .object("raft", {4, 5},
                {{"Type", "object"}, {"Filename", "/Dadez/Objects/raft.hs"}, {"Interactive", "1"}, {"Draggable", "1"}})
        .object("flag", {4, 3}, {{"Type", "object"}, {"Filename", "/Dadez/Objects/flag.hs"}, {"Parent", "raft"}})
        .object("loop", {8, 8}, {{"Type", "object"}, {"Filename", "/Dadez/Objects/loop.hs"}, {"Parent", "loop"}});
    ASSERT_TRUE(h.load());
    InteractiveObject& raft = objectOf(h, "raft");
    InteractiveObject& flag = objectOf(h, "flag");
    EXPECT_EQ(flag.getParentObject(), &raft);
    EXPECT_EQ(objectOf(h, "loop").getParentObject(), nullptr);
    const Vector2 offset = flag.getWorldPosition2D() - raft.getWorldPosition2D();

    const Vector2 grip = raft.getWorldPosition2D();
    h.world().handleTouchDown(1, grip);
    h.world().handleTouchMoved(1, grip, grip);
    h.world().handleTouchMoved(1, grip + Vector2(4.0f, 0.0f), grip);
    h.step(60);
    h.world().handleTouchUp(1, grip + Vector2(4.0f, 0.0f));
    h.step(1);
    const Vector2 moved = flag.getWorldPosition2D() - raft.getWorldPosition2D();
    EXPECT_NEAR(moved.x, offset.x, 1e-4f);
    EXPECT_NEAR(moved.y, offset.y, 1e-4f);
    EXPECT_GT(raft.getWorldPosition2D().x, grip.x + 3.9f);
    // The flag's shapes moved with it: a particle test at its new place finds it.
    int shape = -1;
    EXPECT_TRUE(flag.contains(flag.getWorldPosition2D(), shape));

    const Vector2 flagAt = flag.getWorldPosition2D();
    raft.mShouldDestroy = true;
    h.step(1);
    EXPECT_EQ(h.findObject("raft"), nullptr);
    EXPECT_EQ(flag.getParentObject(), nullptr);
    EXPECT_NEAR(flag.getWorldPosition2D().x, flagAt.x, 1e-4f);
    EXPECT_NEAR(flag.getWorldPosition2D().y, flagAt.y, 1e-4f);
}
