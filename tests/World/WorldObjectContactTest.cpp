// Particles against objects: a particle moving into an object's shape is put back on the shape's
// edge with its motion across the edge turned back; a consumed particle is parked far outside the
// level at once and gone from the solver after the pass; doors and portals take nothing by contact.
#include <gtest/gtest.h>

#include <vector>

#include "Objects/InteractiveObject.h"
#include "World/WorldHarness.h"

using namespace Dadez;
using TestSupport::WorldHarness;

namespace
{

std::vector<std::string> emptyBox()
{
    std::vector<std::string> rows(20, "r" + std::string(18, '.') + "r");
    rows.front() = rows.back() = std::string(20, 'r');
    return rows;
}

TEST(WorldObjectContact, ParticleInsideAShapeIsPutBackOnItsNearestEdge)
{
    WorldHarness h;
    h.map(emptyBox()).object("block", {10, 10}, {{"Type", "object"}, {"Filename", "/Dadez/Objects/block.hs"}});
    ASSERT_TRUE(h.load());
    World& w = h.world();
    WorldObject* block = h.findObject("block");
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block->mObject, nullptr);
    const Orvel::AABB box = block->mObject->getBounds();
    const Orvel::Vector2 top(box.getCenter().x + 0.2f, box.mMax.y);
    FluidParticle* p
        = w.mFluidSimulation->addParticle(WorldDefs::FT_Water, 1.0f, top + Orvel::Vector2(0.0f, 2.0f), 0.0f);
    ASSERT_NE(p, nullptr);
    h.step(1); // binned
    // Fallen just through the top edge within one step.
    p->mPos = top - Orvel::Vector2(0.0f, 0.15f);
    p->mOldPos = top + Orvel::Vector2(0.1f, 0.15f);
    w._resolveObjectCollisions();
    EXPECT_TRUE(p->mAlive);
    EXPECT_NEAR(p->mPos.x, top.x, 1e-4f);
    EXPECT_NEAR(p->mPos.y, top.y, 1e-4f);
    // Its motion along the edge is kept.
    EXPECT_NEAR((p->mPos - p->mOldPos).x, -0.1f, 1e-4f);
    // A particle outside the shape, though inside the box's binning cells, is left alone.
    FluidParticle* q
        = w.mFluidSimulation->addParticle(WorldDefs::FT_Water, 1.0f, top + Orvel::Vector2(0.0f, 0.5f), 0.0f);
    h.step(1);
    q->mPos = q->mOldPos = top + Orvel::Vector2(0.0f, 0.5f);
    w._resolveObjectCollisions();
    EXPECT_EQ(q->mPos, top + Orvel::Vector2(0.0f, 0.5f));
}

TEST(WorldObjectContact, ParkedParticlesLeaveAtOnceAndAreRemovedOnce)
{
    WorldHarness h;
    h.map(emptyBox());
    ASSERT_TRUE(h.load());
    World& w = h.world();
    FluidParticle* p = w.mFluidSimulation->addParticle(WorldDefs::FT_Water, 1.0f, h.centreOf({5, 5}), 0.0f);
    ASSERT_NE(p, nullptr);
    w.addParticleToDeleteList(p);
    w.addParticleToDeleteList(p); // taken twice in one pass: queued once
    EXPECT_EQ(w.mDeleteList.size(), 1u);
    EXPECT_EQ(p->mPos, Orvel::Vector2(1000.0f, 1000.0f));
    for (const Orvel::Vector2& t : p->mTrail)
        EXPECT_EQ(t, Orvel::Vector2(1000.0f, 1000.0f));
    w.deleteAllParticlesInDeleteList();
    EXPECT_FALSE(p->mAlive);
    EXPECT_TRUE(w.mDeleteList.empty());
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Water), 0);
}

TEST(WorldObjectContact, DoorTakesNothingByContact)
{
    WorldHarness h;
    h.map(emptyBox()).object("door", {10, 10}, {{"Type", "door"}, {"Filename", "/Dadez/Objects/door.hs"}});
    ASSERT_TRUE(h.load());
    World& w = h.world();
    WorldObject* door = h.findObject("door");
    ASSERT_NE(door, nullptr);
    ASSERT_NE(door->mObject, nullptr);
    const Orvel::Vector2 inside = door->mObject->getBounds().getCenter();
    FluidParticle* p = w.mFluidSimulation->addParticle(WorldDefs::FT_Water, 1.0f, inside, 0.0f);
    h.step(1);
    p->mPos = p->mOldPos = inside;
    w._resolveObjectCollisions();
    EXPECT_EQ(p->mPos, inside);
}

} // namespace
