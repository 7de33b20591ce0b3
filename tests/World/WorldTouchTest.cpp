// Touches through the world: a finger on nobody digs dirt (a tap plays the tap sound once, a drag
// keeps the dig loop running while it cuts and pauses it when it stops cutting), rock is never cut,
// and every processed event is reported to the touch listener with its owner.
#include <gtest/gtest.h>

#include <vector>

#include "Objects/InteractiveObject.h"
#include "World/WorldHarness.h"
#include "World/WorldSoundLog.h"

using namespace Dadez;
using TestSupport::WorldHarness;
using TestSupport::WorldSoundLog;

namespace
{

struct TouchLog
{
    std::vector<World::TouchListenerRecord> records;
    void onTouch(void* data) { records.push_back(*static_cast<World::TouchListenerRecord*>(data)); }
};

std::vector<std::string> dirtOverRock()
{
    std::vector<std::string> rows(20, std::string(30, 'd'));
    for (int r = 14; r < 20; ++r)
        rows[size_t(r)] = std::string(30, 'r');
    return rows;
}

TEST(WorldTouch, TapOnDirtCutsAndPlaysTheTapSoundOnceWithoutTheDigLoop)
{
    WorldHarness h;
    h.map(dirtOverRock());
    ASSERT_TRUE(h.load());
    WorldSoundLog log(h.world());
    h.tap({10, 5});
    h.step(3);
    EXPECT_EQ(h.material(10, 5), WorldDefs::MT_Empty);
    EXPECT_EQ(log.count(0, WorldSoundRequest::SR_OneShot), 1);
    EXPECT_EQ(log.count(1, WorldSoundRequest::SR_Play), 0);
    EXPECT_TRUE(h.world().mDigLoop.isStopped());
    EXPECT_EQ(h.world().mCutStrokeCount, 1);
}

TEST(WorldTouch, DragStartsTheDigLoopOnceAndPausesItWhenTheFingerStopsCutting)
{
    WorldHarness h;
    h.map(dirtOverRock());
    ASSERT_TRUE(h.load());
    World& w = h.world();
    WorldSoundLog log(w);
    // Down on dirt (a tap cut), then four moves through dirt, frame by frame.
    w.handleTouchDown(1, h.centreOf({3, 5}));
    h.step(1);
    for (int c = 6; c <= 18; c += 4)
    {
        w.handleTouchMoved(1, h.centreOf({c, 5}), h.centreOf({c - 4, 5}));
        h.step(1);
    }
    EXPECT_EQ(log.count(1, WorldSoundRequest::SR_Play), 1);
    EXPECT_TRUE(w.mDigLoop.isPlaying());
    for (int c = 3; c <= 18; ++c)
        EXPECT_EQ(h.material(c, 5), WorldDefs::MT_Empty) << c;
    // Back over the cut path: nothing more to cut, so the loop pauses, once.
    w.handleTouchMoved(1, h.centreOf({10, 5}), h.centreOf({18, 5}));
    h.step(1);
    w.handleTouchMoved(1, h.centreOf({6, 5}), h.centreOf({10, 5}));
    h.step(1);
    EXPECT_EQ(log.count(1, WorldSoundRequest::SR_Pause), 1);
    EXPECT_TRUE(w.mDigLoop.isPaused());
    // Cutting again resumes the same loop rather than starting it anew.
    w.handleTouchMoved(1, h.centreOf({6, 10}), h.centreOf({6, 5}));
    h.step(1);
    EXPECT_EQ(log.count(1, WorldSoundRequest::SR_Resume), 1);
    EXPECT_EQ(log.count(1, WorldSoundRequest::SR_Play), 1);
    w.handleTouchUp(1, h.centreOf({6, 10}));
    h.step(1);
    EXPECT_TRUE(w.mDigLoop.isPaused());
    EXPECT_EQ(w.mCutStrokeCount, 1);
    EXPECT_EQ(log.count(0, WorldSoundRequest::SR_OneShot), 1); // the down's tap cut
}

TEST(WorldTouch, RockIsNeverCutAndADragOverRockKeepsTheDigLoopSilent)
{
    WorldHarness h;
    h.map(dirtOverRock());
    ASSERT_TRUE(h.load());
    WorldSoundLog log(h.world());
    h.drag({2, 17}, {27, 17});
    h.step(2);
    for (int c = 0; c < 30; ++c)
        EXPECT_EQ(h.material(c, 17), WorldDefs::MT_Rock) << c;
    EXPECT_TRUE(log.requests.empty());
    EXPECT_EQ(h.world().mCutStrokeCount, 0);
}

TEST(WorldTouch, ListenerHearsEveryEventWithItsOwnerAndUnknownFingersAreIgnored)
{
    WorldHarness h;
    h.map(dirtOverRock());
    ASSERT_TRUE(h.load());
    World& w = h.world();
    TouchLog log;
    w.mTouchListener = Orvel::CreateMemberCallbackPtr(log, &TouchLog::onTouch);
    w.handleTouchMoved(7, h.centreOf({5, 5}), h.centreOf({4, 5})); // never went down
    w.handleTouchDown(1, h.centreOf({5, 5}));
    w.handleTouchMoved(1, h.centreOf({9, 5}), h.centreOf({5, 5}));
    w.handleTouchMoved(1, h.centreOf({5, 5}), h.centreOf({9, 5}));
    w.handleTouchUp(1, h.centreOf({5, 5}));
    h.step(1);
    ASSERT_EQ(log.records.size(), 4u);
    EXPECT_EQ(log.records[0].kind, 0);
    EXPECT_TRUE(log.records[0].owned); // dirt was cut
    EXPECT_EQ(log.records[1].kind, 1);
    EXPECT_TRUE(log.records[1].owned);
    EXPECT_FALSE(log.records[2].owned); // back over its own hole: nothing cut
    EXPECT_EQ(log.records[3].kind, 2);
    EXPECT_EQ(log.records[3].objectKind, -1);
    EXPECT_TRUE(w.mTouchOwners.empty());
    // Touches that arrive while touches are not allowed are dropped, not delayed.
    w.mTouchesAllowed = false;
    h.tap({20, 5});
    w.mTouchesAllowed = true;
    h.step(1);
    EXPECT_EQ(h.material(20, 5), WorldDefs::MT_Dirt);
}

} // namespace

namespace
{

// A finger reaches a collectible only once the dirt over it is gone: while covered, the finger cuts.
TEST(WorldTouch, CollectibleIsTouchedOnlyOnceUncovered)
{
    WorldHarness h;
    h.map(dirtOverRock())
        .object("gem", {10, 6},
                {{"Type", "collectible"}, {"Filename", "/Dadez/Objects/gem.hs"}, {"CollectibleID", "gem"}});
    ASSERT_TRUE(h.load());
    World& w = h.world();
    WorldObject* gem = h.findObject("gem");
    ASSERT_NE(gem, nullptr);
    ASSERT_NE(gem->mObject, nullptr);
    TouchLog log;
    w.mTouchListener = Orvel::CreateMemberCallbackPtr(log, &TouchLog::onTouch);
    const Orvel::Vector2 at = gem->mObject->getBounds().getCenter();
    w.handleTouchDown(1, at);
    h.step(1);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].objectKind, -1); // covered: the finger cut instead
    EXPECT_EQ(w.mTouchOwners[1].kind, World::TO_None);
    EXPECT_EQ(h.material(10, 6), WorldDefs::MT_Empty);
    w.handleTouchUp(1, at);
    h.step(1);
    // The tap uncovered it; the next finger on it belongs to the collectible.
    w.handleTouchDown(2, at);
    h.step(1);
    ASSERT_EQ(log.records.size(), 3u);
    EXPECT_EQ(log.records[2].objectKind, IT_Collectible);
    EXPECT_EQ(w.mTouchOwners[2].kind, World::TO_Object);
    EXPECT_EQ(w.mTouchOwners[2].object, gem);
}

} // namespace
