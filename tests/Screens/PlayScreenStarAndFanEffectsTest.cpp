// The effects star seeds and fans show in play, on levels of the built content tree through the play
// screen's own frames: a star fed water throws a ring of three puffs for every particle it takes and
// a ring of ten as it hatches; a star startled to death by acid leaves its ghost (the wompel's own
// for a wompel star) and five spirals, raises the play screen's frame flag for that one frame and
// counts the kill; a fan broken by acid disappears in a cloud of acid smoke and crackle with the
// corruption sound.
#include "Screens/PlayScreenSupport.h"

#include <cmath>

#include "Objects/Star.h"
#include "Objects/WindGenerator.h"
#include "World/WorldSoundLog.h"

using namespace PlayTest;

namespace
{

constexpr int kPuffTexture = 36;
constexpr int kDeathTexture = 51;
constexpr int kWompelDeathTexture = 52;
constexpr int kDeathSpiralTexture = 53;
constexpr int kAcidSmokeFirst = 57;
constexpr int kAcidSmokeLast = 59;
constexpr int kAcidCrackle = 60;

template <class Visit>
void forEachLive(const Orvel::ParticleSet& set, Visit&& visit)
{
    for (int32_t i = 0; i <= set.mHighestIndex; ++i)
    {
        const Orvel::Particle& p = set.mParticles[size_t(i)];
        if (p.alive)
            visit(p);
    }
}

int countTextures(const Orvel::ParticleSet& set, int first, int last)
{
    int n = 0;
    forEachLive(set, [&](const Orvel::Particle& p) { n += p.textureIndex >= first && p.textureIndex <= last; });
    return n;
}

// Live puffs of a star ring, by how far they fly in a step: the hatch ring's 0.8, the others' 0.5.
struct Puffs
{
    int hatch = 0;
    int small = 0;
};

Puffs countPuffs(const Orvel::ParticleSet& set)
{
    Puffs puffs;
    forEachLive(set,
                [&](const Orvel::Particle& p)
                {
                    if (p.textureIndex != kPuffTexture)
                        return;
                    const float step = (p.position - p.oldPosition).length();
                    if (step > 0.65f)
                        ++puffs.hatch;
                    else if (step > 0.3f)
                        ++puffs.small;
                });
    return puffs;
}

std::vector<Dadez::StarSeed*> starsOf(Dadez::World& world)
{
    std::vector<Dadez::StarSeed*> stars;
    for (const auto& record : world.mObjects)
        if (auto* star = dynamic_cast<Dadez::StarSeed*>(record->mObject.get()))
            stars.push_back(star);
    return stars;
}

} // namespace

class PlayScreenStarAndFanEffects : public PlayScreenFixture
{
protected:
    Dadez::Screen_Game* playLevel(const std::string& name)
    {
        Dadez::GameSettings::currentLevelName = name;
        Dadez::Screen_Game* game = play("/Dadez/Levels/" + name);
        if (game != nullptr)
            game->mCheckWinLose = false;
        return game;
    }
    // Pours one particle of a fluid onto a point each frame until the condition holds (at most
    // `most` frames); the condition is asked after every frame.
    template <class Condition>
    static bool pourUntil(Dadez::World& world, int fluid, const Orvel::Vector2& at, Condition condition, int most)
    {
        for (int frame = 0; frame < most; ++frame)
        {
            world.mObjectFluids->addParticle(fluid, at, at, 0.0f);
            frames(1);
            if (condition())
                return true;
        }
        return false;
    }
};

TEST_F(PlayScreenStarAndFanEffects, AStarTakingWaterPuffsThreeAtATimeAndTenAsItHatches)
{
    Dadez::Screen_Game* game = playLevel("acid_around");
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->finishedLoading());
    Dadez::World& world = *game->getWorld();
    const std::vector<Dadez::StarSeed*> stars = starsOf(world);
    ASSERT_FALSE(stars.empty());
    Dadez::StarSeed& star = *stars.front();
    frames(2);
    ASSERT_EQ(countPuffs(*world.mSplashParticles).hatch, 0);

    bool sawSmallRing = false;
    const bool hatched = pourUntil(
        world, Dadez::OFT_Water, star.getWorldPosition2D(),
        [&]
        {
            if (star.getState() == Dadez::SEED_HATCHED)
                return true;
            const Puffs puffs = countPuffs(*world.mSplashParticles);
            // Every particle taken throws three puffs at once, all living as long.
            EXPECT_EQ(puffs.small % 3, 0);
            EXPECT_EQ(puffs.hatch, 0) << "no hatch ring before the star hatches";
            sawSmallRing = sawSmallRing || puffs.small >= 3;
            return false;
        },
        10 * 60);
    ASSERT_TRUE(hatched) << "the star took " << star.getParticlesCollected() << " particles";
    EXPECT_TRUE(sawSmallRing);
    EXPECT_EQ(countPuffs(*world.mSplashParticles).hatch, 10);
    EXPECT_FALSE(Dadez::Screen_Game::mStarseedDead) << "a hatch is no death";
    // The puffs live 0.6 s.
    frames(45);
    EXPECT_EQ(countPuffs(*world.mSplashParticles).hatch, 0);
}

TEST_F(PlayScreenStarAndFanEffects, AStarKilledByAcidLeavesItsGhostForOneFrameFlagAndCountsTheKill)
{
    struct Case
    {
        int gnomeType;
        int ghostTexture;
    };
    for (const Case& c : {Case{Dadez::StarSeed::GT_Water, kDeathTexture},
                          Case{Dadez::StarSeed::GT_Wompel, kWompelDeathTexture}})
    {
        SCOPED_TRACE(c.gnomeType);
        const int killedBefore = intValue("SELECT EventValue FROM PlayerData WHERE EventName = 'StarSeedsKilled'");
        Dadez::Screen_Game* game = playLevel("acid_around");
        ASSERT_NE(game, nullptr);
        Dadez::World& world = *game->getWorld();
        const std::vector<Dadez::StarSeed*> stars = starsOf(world);
        ASSERT_FALSE(stars.empty());
        Dadez::StarSeed& star = *stars.front();
        star.mGnomeType = c.gnomeType;
        frames(2);
        EXPECT_FALSE(Dadez::Screen_Game::mStarseedDead);

        const Orvel::Vector2 at = star.getWorldPosition2D();
        ASSERT_TRUE(pourUntil(world, Dadez::OFT_AcidWater, at,
                              [&] { return star.getState() == Dadez::SEED_FAILED; }, 5 * 60));
        // The frame the star died in raised the play screen's flag.
        EXPECT_TRUE(Dadez::Screen_Game::mStarseedDead);
        int ghosts = 0;
        forEachLive(*world.mSplashParticles,
                    [&](const Orvel::Particle& p)
                    {
                        if (p.textureIndex != c.ghostTexture)
                            return;
                        ++ghosts;
                        EXPECT_FALSE(p.useGravity);
                        EXPECT_FLOAT_EQ(p.fadeOutTime, 0.25f);
                        // It grows to 2.5 times its size of 3 to 4 units.
                        EXPECT_GE(p.endSize.x, 7.5f);
                        EXPECT_LE(p.endSize.x, 10.0f);
                        EXPECT_LT((p.position - at).length(), 1.0f);
                    });
        EXPECT_EQ(ghosts, 1);
        EXPECT_EQ(countTextures(*world.mSplashParticles, kDeathSpiralTexture, kDeathSpiralTexture), 5);
        const int otherGhost = c.ghostTexture == kDeathTexture ? kWompelDeathTexture : kDeathTexture;
        EXPECT_EQ(countTextures(*world.mSplashParticles, otherGhost, otherGhost), 0);
        EXPECT_EQ(countPuffs(*world.mSplashParticles).hatch, 0) << "a death throws no ring";
        EXPECT_EQ(intValue("SELECT EventValue FROM PlayerData WHERE EventName = 'StarSeedsKilled'"),
                  killedBefore + 1);

        // The flag is for that frame only.
        frames(1);
        EXPECT_FALSE(Dadez::Screen_Game::mStarseedDead);
        // The ghost fades within 1.25 s.
        frames(80);
        EXPECT_EQ(countTextures(*world.mSplashParticles, c.ghostTexture, c.ghostTexture), 0);
        leave();
    }
}

TEST_F(PlayScreenStarAndFanEffects, AFanBrokenByAcidDisappearsInAcidSmoke)
{
    Dadez::Screen_Game* game = playLevel("cloud_meet");
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->finishedLoading());
    Dadez::World& world = *game->getWorld();
    Dadez::WindGenerator* fan = nullptr;
    for (const auto& record : world.mObjects)
        if (auto* generator = dynamic_cast<Dadez::WindGenerator*>(record->mObject.get()))
            fan = generator;
    ASSERT_NE(fan, nullptr);
    frames(2);
    TestSupport::WorldSoundLog sounds(world);
    const int smokeBefore = countTextures(*world.mSmokeParticles, kAcidSmokeFirst, kAcidSmokeLast);

    const Orvel::Vector2 at = fan->getWorldPosition2D();
    size_t heardBeforeBreaking = 0;
    ASSERT_TRUE(pourUntil(world, Dadez::OFT_AcidWater, at,
                          [&]
                          {
                              if (!fan->isBroken())
                                  heardBeforeBreaking = sounds.requests.size();
                              return fan->isBroken();
                          },
                          3 * 60));
    // 35 puffs over a square 8 units across, a crackle with every other one.
    int smokeOverFan = 0;
    forEachLive(*world.mSmokeParticles,
                [&](const Orvel::Particle& p)
                {
                    if (p.textureIndex >= kAcidSmokeFirst && p.textureIndex <= kAcidSmokeLast
                        && std::abs(p.position.x - at.x) <= 4.2f && std::abs(p.position.y - at.y) <= 4.5f)
                        ++smokeOverFan;
                });
    EXPECT_GE(smokeOverFan, 35);
    EXPECT_GE(countTextures(*world.mSmokeParticles, kAcidSmokeFirst, kAcidSmokeLast) - smokeBefore, 35);
    EXPECT_GE(countTextures(*world.mCrackleParticles, kAcidCrackle, kAcidCrackle), 18);
    // The corruption sound in the frame the fan broke.
    int corruption = 0;
    for (size_t i = heardBeforeBreaking; i < sounds.requests.size(); ++i)
        corruption += sounds.requests[i].group == 50 && sounds.requests[i].kind == Dadez::WorldSoundRequest::SR_OneShot;
    EXPECT_GE(corruption, 1);
}
