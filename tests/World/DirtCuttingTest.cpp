// Dirt cutting: a tap clears the dirt cells whose centres lie strictly within the finger's radius,
// a drag clears a capsule, rock and ice are never cut by the finger, and cuts mark their blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "World/WorldHarness.h"

using namespace Dadez;
using TestSupport::WorldHarness;

namespace
{

std::vector<std::string> filled(char material, int size = 30)
{
    return std::vector<std::string>(size_t(size), std::string(size_t(size), material));
}

TEST(DirtCutting, TapCutsTheCellsWithinItsRadiusAndNotBeyond)
{
    WorldHarness h;
    h.map(filled('d'));
    ASSERT_TRUE(h.load());
    const GridCell centre(15, 15);
    h.tap(centre);
    h.step(1);
    const float radius = WorldDefs::TOUCH_RADIUS; // 3 units, 3.75 cells
    const Orvel::Vector2 p = h.centreOf(centre);
    int cut = 0;
    for (int r = 8; r <= 22; ++r)
    {
        for (int c = 8; c <= 22; ++c)
        {
            const float d = (h.centreOf({c, r}) - p).length();
            if (d < radius - 1e-3f)
            {
                EXPECT_EQ(h.material(c, r), WorldDefs::MT_Empty) << c << "," << r;
                ++cut;
            }
            else if (d > radius + 1.2f) // beyond the radius and the terrain pass's rounding of the hole
            {
                EXPECT_EQ(h.material(c, r), WorldDefs::MT_Dirt) << c << "," << r;
            }
        }
    }
    EXPECT_GT(cut, 30);
    EXPECT_EQ(h.world().mCutStrokeCount, 1);
    EXPECT_TRUE(h.world().mPlayerInteracted);
}

TEST(DirtCuttingCapsule, ClearsExactlyTheStrictDiscAndReportsMaterialsOnce)
{
    WorldHarness h;
    std::vector<std::string> rows = filled('d', 20);
    rows[10].replace(12, 3, "rri");
    h.map(rows);
    ASSERT_TRUE(h.load());
    World& w = h.world();
    const Orvel::Vector2 a = h.centreOf({10, 10});
    // Radius 1.6 = two cells exactly: the cells two away lie on the rim and are not cut.
    const std::vector<int> cleared = w._clearMaterialInCapsule(w.mMaterialGrid.get(), a, a, 1.6f,
                                                               {WorldDefs::MT_Dirt, WorldDefs::MT_Ice}, false, false);
    EXPECT_EQ(cleared, std::vector<int>{WorldDefs::MT_Dirt});
    EXPECT_EQ(h.material(10, 10), WorldDefs::MT_Empty);
    EXPECT_EQ(h.material(11, 11), WorldDefs::MT_Empty);
    EXPECT_EQ(h.material(12, 10), WorldDefs::MT_Rock); // rock: not in the list
    EXPECT_EQ(h.material(10, 12), WorldDefs::MT_Dirt); // exactly at the radius
    EXPECT_EQ(h.material(8, 9), WorldDefs::MT_Dirt);   // beyond it
    // A capsule along the row reaches the ice and reports it after the dirt.
    const std::vector<int> second = w._clearMaterialInCapsule(w.mMaterialGrid.get(), a, h.centreOf({16, 10}), 0.5f,
                                                              {WorldDefs::MT_Dirt, WorldDefs::MT_Ice}, false, false);
    EXPECT_EQ(second, (std::vector<int>{WorldDefs::MT_Ice, WorldDefs::MT_Dirt}));
    EXPECT_EQ(h.material(13, 10), WorldDefs::MT_Rock);
    EXPECT_EQ(h.material(14, 10), WorldDefs::MT_Empty);
    EXPECT_EQ(h.material(16, 10), WorldDefs::MT_Empty);
    EXPECT_EQ(h.material(16, 11), WorldDefs::MT_Dirt);
}

TEST(DirtCutting, DragCutsATunnelThatTheNextFrameRemeshes)
{
    WorldHarness h;
    h.map(filled('d', 40));
    ASSERT_TRUE(h.load());
    h.drag({5, 20}, {34, 20});
    h.step(1);
    for (int c = 5; c <= 34; ++c)
    {
        EXPECT_EQ(h.material(c, 20), WorldDefs::MT_Empty) << c;
    }
    EXPECT_EQ(h.material(20, 12), WorldDefs::MT_Dirt);
    // The tunnel's walls carry collision segments after the frame's remesh.
    EXPECT_EQ(h.status(20, 16), CS_Edge);
    EXPECT_EQ(h.world().mCutStrokeCount, 1);
}

TEST(DirtCutting, FingerNeverCutsRockOrIceAndTouchesAreDroppedWhileBlocked)
{
    WorldHarness h;
    std::vector<std::string> rows = filled('r', 20);
    for (int r = 0; r < 10; ++r)
        rows[size_t(r)] = std::string(20, 'i');
    h.map(rows);
    ASSERT_TRUE(h.load());
    h.tap({10, 5});
    h.tap({10, 15});
    h.step(1);
    EXPECT_EQ(h.materials(), rows);
    EXPECT_EQ(h.world().mCutStrokeCount, 0);

    WorldHarness d;
    d.map(filled('d', 20));
    ASSERT_TRUE(d.load());
    d.world().mTouchesAllowed = false;
    d.tap({10, 10});
    d.step(1);
    EXPECT_EQ(d.material(10, 10), WorldDefs::MT_Dirt);
}

} // namespace
