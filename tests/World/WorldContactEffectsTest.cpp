// The effects a player sees where fluid meets objects and where a finger cuts, played through the
// world harness: a star killed by acid smokes and crackles, a plant drinking water splashes and one
// burnt by acid crackles and smokes, water poisoned by a toadstool bubbles, and a finger dragged
// through dirt throws crumbs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "World/WorldHarness.h"
#include "World/WorldTestFixtures.h"

using namespace Dadez;
using TestSupport::room;
using TestSupport::WorldHarness;

namespace
{

constexpr int kAcidSmokeTexture = 57; // three textures from here
constexpr int kAcidCrackleTexture = 60;
constexpr int kAcidBubbleTexture = 61;
constexpr int kSprayTexture = 48; // three textures from here

// Live particles of a set whose texture passes the test.
int liveWith(const Orvel::ParticleSet* set, const std::function<bool(int)>& texture)
{
    int count = 0;
    if (set == nullptr)
        return 0;
    for (int i = 0; i <= set->mHighestIndex; ++i)
    {
        const Orvel::Particle& p = set->mParticles[size_t(i)];
        count += p.alive && texture(p.textureIndex);
    }
    return count;
}

bool acidSmoke(int t)
{
    return t >= kAcidSmokeTexture && t < kAcidSmokeTexture + 3;
}
bool spray(int t)
{
    return t >= kSprayTexture && t < kSprayTexture + 3;
}

// A box with a block of fluid over an object standing on the floor; counts what the first frames
// show (the most of each kind of particle seen in one frame).
struct Seen
{
    int crackles = 0;
    int smoke = 0;
    int bubbles = 0;
    int sprays = 0;
};

Seen dropOn(WorldHarness& h, char fluid, const std::string& type, const std::string& definition, int frames)
{
    std::vector<std::string> rows = room(16, 22);
    for (int row = 2; row <= 6; ++row)
        rows[size_t(row)].replace(5, 6, std::string(6, fluid));
    h.map(rows).object("it", {8, 17}, {{"Type", type}, {"Filename", definition}});
    EXPECT_TRUE(h.load());
    Seen seen;
    for (int frame = 0; frame < frames; ++frame)
    {
        h.step(1);
        const World& w = h.world();
        seen.crackles = std::max(seen.crackles, liveWith(w.mCrackleParticles.get(),
                                                         [](int t) { return t == kAcidCrackleTexture; }));
        seen.smoke = std::max(seen.smoke, liveWith(w.mCrackleParticles.get(), acidSmoke)
                                              + liveWith(w.mSmokeParticles.get(), acidSmoke));
        seen.bubbles = std::max(seen.bubbles, liveWith(w.mCrackleParticles.get(),
                                                       [](int t) { return t == kAcidBubbleTexture; }));
        seen.sprays = std::max(seen.sprays, liveWith(w.mCrackleParticles.get(), spray));
    }
    return seen;
}

} // namespace

TEST(WorldContactEffects, AStarKilledByAcidSmokesAndCrackles)
{
    std::srand(2);
    WorldHarness h;
    ASSERT_TRUE(h.serveContentDefinition("/Dadez/Objects/star.hs")) << "build the dadez_content target first";
    const Seen seen = dropOn(h, 'x', "star", "/Dadez/Objects/star.hs", 120);
    EXPECT_GT(h.world().mStarAcidDeaths, 0);
    EXPECT_GT(seen.smoke, 5) << "smoke where the acid hit";
    EXPECT_GT(seen.crackles, 3) << "crackles at every other puff";

    // Water, which the star drinks, makes no such effect.
    std::srand(2);
    WorldHarness water;
    ASSERT_TRUE(water.serveContentDefinition("/Dadez/Objects/star.hs"));
    const Seen drinking = dropOn(water, 'w', "star", "/Dadez/Objects/star.hs", 120);
    EXPECT_EQ(water.world().mStarAcidDeaths, 0);
    EXPECT_EQ(drinking.crackles, 0);
}

TEST(WorldContactEffects, APlantSplashesWhenItDrinksAndSmokesWhenAcidBurnsIt)
{
    std::srand(4);
    WorldHarness drinking;
    ASSERT_TRUE(drinking.serveContentDefinition("/Dadez/Objects/plant.hs")) << "build the dadez_content target first";
    const Seen water = dropOn(drinking, 'w', "plant", "/Dadez/Objects/plant.hs", 120);
    EXPECT_GT(water.sprays, 0) << "water taken by the plant splashes";
    EXPECT_EQ(water.crackles, 0);

    std::srand(4);
    WorldHarness burnt;
    ASSERT_TRUE(burnt.serveContentDefinition("/Dadez/Objects/plant.hs"));
    const Seen acid = dropOn(burnt, 'x', "plant", "/Dadez/Objects/plant.hs", 120);
    EXPECT_GT(acid.crackles, 0);
    EXPECT_GT(acid.smoke, 0);
}

TEST(WorldContactEffects, WaterPoisonedByAToadstoolBubbles)
{
    std::srand(6);
    WorldHarness h;
    const Seen seen = dropOn(h, 'w', "toadstool", "/Dadez/Objects/toadstool.hs", 120);
    EXPECT_GT(seen.bubbles, 0) << "a contamination bubble where water touched the mushroom";
    EXPECT_GT(h.liveParticles(WorldDefs::FT_AcidWater), 0);
}

TEST(WorldContactEffects, AFingerDraggedThroughDirtThrowsCrumbs)
{
    std::srand(9);
    std::vector<std::string> rows = room(40, 20);
    for (int row = 6; row < 14; ++row)
        rows[size_t(row)].replace(1, 38, std::string(38, 'd'));
    WorldHarness h;
    h.map(rows);
    ASSERT_TRUE(h.load());
    const Orvel::Vector2 from = h.centreOf({3, 10});
    const Orvel::Vector2 to = h.centreOf({36, 10});
    h.world().handleTouchDown(1, from);
    Orvel::Vector2 at = from;
    int crumbs = 0;
    for (int frame = 1; frame <= 20; ++frame)
    {
        const Orvel::Vector2 next = from + (to - from) * (float(frame) / 20.0f);
        h.world().handleTouchMoved(1, next, at);
        at = next;
        h.step(1);
        crumbs = std::max(crumbs, liveWith(h.world().mSplashParticles.get(), [](int t) { return t >= 0 && t < 13; }));
    }
    h.world().handleTouchUp(1, at);
    h.step(1);
    EXPECT_EQ(h.material(20, 10), WorldDefs::MT_Empty) << "the stroke cut";
    EXPECT_GT(h.world().mDebrisThrown, 0);
    EXPECT_GT(crumbs, 0) << "crumbs of the dig textures fly from the cut";
}
