// Particles against the terrain: the segment push-out with its damped bounce, particles resting on
// and sliding along terrain, no tunnelling through walls at the highest speed, leaving the level.
#include <gtest/gtest.h>

#include <cmath>

#include "World/WorldHarness.h"

using namespace Dadez;
using TestSupport::WorldHarness;

namespace
{

// A closed rock box: one-cell walls at the level border (never thinned), empty inside.
std::vector<std::string> rockBox(int width, int height)
{
    std::vector<std::string> rows(size_t(height), "r" + std::string(size_t(width - 2), '.') + "r");
    rows.front() = rows.back() = std::string(size_t(width), 'r');
    return rows;
}

TEST(TerrainCollision, ParticleJustAboveAFloorIsPushedOutAndBouncesAFifth)
{
    WorldHarness h;
    h.map(rockBox(20, 12));
    ASSERT_TRUE(h.load());
    World& w = h.world();
    const MaterialInfo& floor = w.mMaterialGrid->at(10, 11); // the middle of the floor, past the fillets
    ASSERT_EQ(floor.collisionStatus, CS_Edge);
    const float floorY = floor.pointA.y;
    ASSERT_FLOAT_EQ(floorY, floor.pointB.y);
    FluidParticle* p = w.mFluidSimulation->addParticle(WorldDefs::FT_Water, 1.0f, {0.0f, 0.0f}, 0.0f);
    ASSERT_NE(p, nullptr);
    p->mPos = {w.mGrid->getCellPos({10, 11}).x, floorY + 0.05f};
    p->mOldPos = p->mPos + Orvel::Vector2(-0.02f, 0.3f); // moving down and right
    for (Orvel::Vector2& t : p->mTrail)
        t = p->mPos;
    // The floor cell's segment alone (the particle's own cell above it is empty).
    w._applySegmentForTest(*p, floor);
    EXPECT_NEAR(p->mPos.y, floorY + 0.1f, 1e-5f);
    const Orvel::Vector2 motion = p->mPos - p->mOldPos;
    EXPECT_NEAR(motion.y, 0.3f * 0.2f, 1e-5f);
    EXPECT_NEAR(motion.x, 0.02f, 1e-5f);

    // Already moving away but too close: pushed out, motion kept.
    p->mPos = {p->mPos.x, floorY + 0.02f};
    p->mOldPos = p->mPos - Orvel::Vector2(0.0f, 0.1f);
    w._applySegmentForTest(*p, floor);
    EXPECT_NEAR(p->mPos.y, floorY + 0.1f, 1e-5f);
    EXPECT_NEAR((p->mPos - p->mOldPos).y, 0.1f, 1e-5f);
}

TEST(TerrainCollision, WaterRestsOnTheFloorInsideTheLevel)
{
    WorldHarness h;
    std::vector<std::string> rows = rockBox(24, 16);
    for (int r = 2; r <= 5; ++r)
        rows[size_t(r)].replace(3, 9, "wwwwwwwww");
    h.map(rows);
    ASSERT_TRUE(h.load());
    const int count = h.liveParticles(WorldDefs::FT_Water);
    ASSERT_GT(count, 0);
    h.step(600);
    EXPECT_EQ(h.liveParticles(WorldDefs::FT_Water), count);
    // The floor's top; near the walls the inner corners are filleted, so water rests higher there.
    // A particle collides once it enters the floor's edge cell, so the lowest settle between the
    // floor's top and the push-out distance above it; the few particles gather in a heap up to three
    // layers deep (a layer about 0.8 units), so none rests more than 2.4 units above the floor.
    const float floorY = h.world().mLevelBounds.mMin.y + WorldHarness::CELL_SIZE;
    for (FluidParticle* p : h.particles(WorldDefs::FT_Water))
    {
        EXPECT_GE(p->mPos.y, floorY - 1e-4f);
        EXPECT_LT(p->mPos.y, floorY + 2.4f);
        const GridCell cell = h.world().mGrid->getCellForPos(p->mPos);
        EXPECT_NE(h.status(cell.column, cell.row), CS_Solid);
        EXPECT_LT((p->mPos - p->mOldPos).length(), 0.06f); // at rest, sliding at most
    }
}

TEST(TerrainCollision, WaterSlidesDownASlope)
{
    // A rock slope falling to the right; water dropped on its upper end ends up at its foot.
    std::vector<std::string> rows = rockBox(30, 20);
    for (int r = 6; r < 19; ++r)
    {
        const int end = std::min(28, 1 + (r - 6) * 2);
        for (int c = 1; c <= end && c < 29; ++c)
            rows[size_t(r)][size_t(c)] = 'r';
    }
    rows[3].replace(2, 3, "www");
    rows[4].replace(2, 3, "www");
    WorldHarness h;
    h.map(rows);
    ASSERT_TRUE(h.load());
    const std::vector<FluidParticle*> start = h.particles(WorldDefs::FT_Water);
    ASSERT_FALSE(start.empty());
    const float startX = start.front()->mPos.x;
    h.step(900);
    ASSERT_EQ(h.liveParticles(WorldDefs::FT_Water), int(start.size()));
    for (FluidParticle* p : h.particles(WorldDefs::FT_Water))
    {
        EXPECT_GT(p->mPos.x, startX + 3.0f);
        const GridCell cell = h.world().mGrid->getCellForPos(p->mPos);
        EXPECT_NE(h.status(cell.column, cell.row), CS_Solid) << cell.column << "," << cell.row;
    }
}

TEST(TerrainCollision, NoTunnellingThroughWallsAtTheHighestSpeed)
{
    struct Case
    {
        const char* what;
        int wallColumn; // first column of the wall
        int wallWidth;
    };
    // The level's one-cell border wall, and the thinnest free-standing rock wall the terrain pass
    // keeps (thinner walls are removed as too thin for the fluid).
    const Case cases[] = {{"border wall", 29, 1}, {"three-cell rock wall", 15, 3}};
    for (const Case& c : cases)
    {
        std::vector<std::string> rows = rockBox(30, 14);
        for (int r = 1; r < 13; ++r)
        {
            for (int k = 0; k < c.wallWidth && c.wallColumn + k < 30; ++k)
                rows[size_t(r)][size_t(c.wallColumn + k)] = 'r';
        }
        WorldHarness h;
        h.map(rows);
        ASSERT_TRUE(h.load());
        World& w = h.world();
        w.setAccelerometer({0.0f, 0.0f});
        const float wallLeft = w.mGrid->getCellPos({c.wallColumn, 5}).x - 0.4f;
        int launched = 0;
        for (int r = 3; r <= 10; ++r)
        {
            for (float offset : {0.0f, 0.13f, 0.37f})
            {
                const Orvel::Vector2 p0(wallLeft - 3.0f + offset, w.mGrid->getCellPos({5, r}).y + offset);
                // Far faster than the world lets a particle move in one step: its motion limit applies.
                const Orvel::Vector2 prev = p0 - Orvel::Vector2(5.0f, 0.0f);
                if (w.mFluidSimulation->addParticle(WorldDefs::FT_Water, 1.0f, p0, prev, 0.0f) != nullptr)
                    ++launched;
            }
        }
        for (int i = 0; i < 60; ++i)
        {
            w.update(WorldHarness::STEP);
            for (FluidParticle* p : h.particles(WorldDefs::FT_Water))
            {
                ASSERT_LT(p->mPos.x, wallLeft + 0.05f) << c.what << " after step " << i;
            }
        }
        EXPECT_EQ(h.liveParticles(WorldDefs::FT_Water), launched) << c.what;
    }
}

TEST(TerrainCollision, ParticlesLeavingTheLevelAreRemoved)
{
    WorldHarness h;
    h.map(std::vector<std::string>(10, std::string(10, '.')));
    ASSERT_TRUE(h.load());
    World& w = h.world();
    w.mFluidSimulation->addParticle(WorldDefs::FT_Water, 1.0f, {4.5f, 0.0f}, 0.0f);
    w.mFluidSimulation->addParticle(WorldDefs::FT_Steam, 1.0f, {0.0f, -4.5f}, 0.0f);
    w.mFluidSimulation->addParticle(WorldDefs::FT_Water, 1.0f, {0.0f, 6.0f}, 0.0f); // above: kept
    w._resolveParticleCollisions();
    EXPECT_EQ(w.mFluidSimulation->liveParticleCount(), 1);
    EXPECT_EQ(w.mSplashTimer, 0.0f);
}

TEST(TerrainCollision, ParticleInsideSolidReturnsToItsLastEmptyTrailPosition)
{
    WorldHarness h;
    std::vector<std::string> rows = rockBox(20, 20);
    for (int r = 15; r < 20; ++r)
        rows[size_t(r)] = std::string(20, 'r');
    h.map(rows);
    ASSERT_TRUE(h.load());
    World& w = h.world();
    FluidParticle* p = w.mFluidSimulation->addParticle(WorldDefs::FT_Water, 1.0f, {0, 0}, 0.0f);
    const Orvel::Vector2 inside = w.mGrid->getCellPos({10, 19});
    ASSERT_EQ(h.status(10, 19), CS_Solid);
    const Orvel::Vector2 free = w.mGrid->getCellPos({5, 10});
    p->mPos = inside;
    p->mOldPos = inside;
    for (Orvel::Vector2& t : p->mTrail)
        t = free;
    p->mTrail[0] = inside;
    w._collideWithTerrain(*p, w.mMaterialGrid.get(), *w.mGrid);
    EXPECT_EQ(p->mPos, free);
    EXPECT_EQ(p->mOldPos, free);
}

} // namespace
