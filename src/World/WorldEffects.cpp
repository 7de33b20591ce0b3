// World effects: the decorative particle sets and their effect textures, the spawners every world
// pass uses (acid crackle, smoke and contamination, water spray), and the per-step effects: swaying
// algae, glowing coal with its embers, the collectible burst and the ice sparkles.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Graphics/Textures/TextureManager.h"
#include "Utilities/Logger.h"
#include "World/World.h"
#include "World/WorldEffectRandom.h"

namespace Dadez
{

namespace
{

using namespace WorldDefs;

using EffectRandom::add;
using EffectRandom::kDegrees;
using EffectRandom::kPi;
using EffectRandom::spin;
using EffectRandom::uniform;

// Keeps the world's decorative particles and animated cell dots in step with the level.
// _createEffectSets allocates the particle sets and clears the dot records; after that,
// _updateEffects runs each step, matching dots to the grid, animating them, spawning particles and
// finally moving every set. The spawners share those sets and one texture list, which they address
// by position. They also share a single random sequence, so adding, removing or reordering a draw
// changes every later effect of a seeded run.
constexpr int kSmokeWhite = 36;
// These numbers are positions in the list built by effectTexturePaths. For example, 13 dig, 10
// rock, 9 pipe, 1 exit and 3 explode images take 0 to 35, which puts part_smoke_white at 36.
constexpr int kWaterSpray = 48;
constexpr int kAcidSmoke = 57;
constexpr int kAcidCrackle = 60;
constexpr int kAcidContamination = 61;
constexpr int kSparkle = 77;
constexpr float kGravity = -10.0f;
const Orvel::Color kGlowColours[3]
    = {Orvel::Color(255, 218, 148, 255), Orvel::Color(255, 167, 0, 255), Orvel::Color(150, 10, 0, 255)};
constexpr float kGlowCycle = 2.5f;

// Rotates counter-clockwise and keeps the length: (0.1, 0) turned by 90 degrees becomes (0, 0.1).
Orvel::Vector2 turned(const Orvel::Vector2& v, float degrees)
{
    const float c = std::cos(degrees * kDegrees);
    const float s = std::sin(degrees * kDegrees);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// A crackle or contamination spark: flung in a random direction, falling, shrinking as it dies.
bool spawnAcidSpark(Orvel::ParticleSet& set, const Orvel::Vector2& pos, const Orvel::Vector2& size,
                    const Orvel::Vector2& motion, int texture)
{
    const float theta = float(std::rand() % 361);
    const Orvel::Vector2 v = turned(motion, theta);
    const float life = uniform(ACID_SWITCHKILL_PARTICLELIFE_MIN, ACID_SWITCHKILL_PARTICLELIFE_MAX);
    // The old position is set one motion vector behind, so the particle's last move agrees with
    // the velocity passed in.
    Orvel::Particle* p = add(set, pos, pos - v, 0.0f, size, v, life, spin(90, 179), texture);
    if (p == nullptr)
        return false;
    // These settings can only be made after adding, on the particle that was handed back; a full
    // set has already returned above.
    p->useGravity = true;
    p->fadeOutTime = 0.0f;
    p->slerpEnd = true;
    p->endSize = Orvel::Vector2(0.25f, 0.25f);
    return true;
}

} // namespace

// The order is a contract with the index constants here and in WorldDefs. Inserting or removing an
// entry moves everything after it, so such a change has to be matched in those constants.
std::vector<std::string> World::effectTexturePaths(bool sludgeSprays)
{
    std::vector<std::string> paths;
    paths.reserve(size_t(EFFECT_TEXTURE_COUNT));
    auto numbered = [&](const std::string& prefix, int first, int last)
    {
        for (int i = first; i <= last; ++i)
            paths.push_back("/Dadez/Textures/" + prefix + std::to_string(i) + ".png");
    };
    auto named = [&](const std::string& name) { paths.push_back("/Dadez/Textures/" + name + ".png"); };
    numbered("part_dig_", 1, 13);
    numbered("part_rock_", 1, 10);
    numbered("part_pipe_", 1, 9);
    named("part_exit");
    numbered("part_explode_", 1, 3);
    named("part_smoke_white");
    named("part_smoke_black");
    // Both spray families have ten images, so the choice changes the pictures without moving any
    // later position.
    numbered(sludgeSprays ? "part_spray_sludge_" : "part_spray_", 1, 10);
    for (const char* name :
         {"part_water_spray_large", "part_water_spray_medium", "part_water_spray_small", "part_star_dead",
          "part_wompel_star_dead", "part_gnome_dead_circle", "part_gnome_dead_spiral", "obj_pulse_0", "obj_pulse_1"})
        named(name);
    numbered("part_acid_smoke_", 1, 3);
    named("part_acid_crackle");
    named("part_acid_corrupt_bubble");
    numbered("part_frost_", 1, 5);
    numbered("part_ice_shard_", 1, 2);
    // Repeated names are deliberate entries: each one holds a slot, and dropping the duplicates
    // would move the sparkles away from 77.
    for (const char* name : {"part_frost_2", "part_cold_bubble_2", "part_smoke_white", "part_hot_bubble_2",
                             "part_smoke_2", "part_cold_bubble_2", "part_smoke_2", "part_hot_bubble_2"})
        named(name);
    numbered("part_sparkle_", 1, 3);
    // Beyond the decorative list: the coal embers and the coal glow have entries of their own.
    numbered("part_ember_", 1, 2);
    named("part_coal_glow");
    return paths;
}

void World::_loadEffectTextures()
{
    // A filled list is kept, so reloading requires clearing it first.
    if (!mParticleTextures.empty())
        return;
    Orvel::TextureManager* manager = Orvel::TextureManager::getManager();
    for (const std::string& path : effectTexturePaths(false))
        mParticleTextures.push_back(
            manager->getTexture(path, Orvel::SharedPtr<Orvel::Callback>(), Orvel::PP_TRY_PLATFORM_VARIANTS, false));
}

Orvel::SharedPtr<Orvel::Texture> World::effectTexture(int index) const
{
    // Also covers calls made before loading, when the list is empty. The message is logged once
    // per run, since drawing may ask every frame; callers must handle a null result.
    if (index < 0 || size_t(index) >= mParticleTextures.size())
    {
        static bool logged = false;
        if (!logged)
            Orvel::Logger::printf("KQJ", Orvel::Logger::LS_ERROR, "effect texture %d is not in the list of %d\n", index,
                                  int(mParticleTextures.size()));
        logged = true;
        return Orvel::SharedPtr<Orvel::Texture>();
    }
    return mParticleTextures[size_t(index)];
}

void World::_createEffectSets()
{
    auto make = [](std::unique_ptr<Orvel::ParticleSet>& set, unsigned capacity)
    {
        set = std::make_unique<Orvel::ParticleSet>(capacity);
        set->initParticles(capacity);
    };
    make(mRainPuffParticles, 200);
    make(mSplashParticles, 200);
    // Water spray and ice sparkles share this set with the acid crackle, so heavy spray can leave
    // no room for the others.
    make(mCrackleParticles, 100);
    make(mGlowParticles, 15);
    make(mSmokeParticles, 100);
    make(mExtraParticlesA, 60);
    make(mExtraParticlesB, 60);
    // Emptying the records makes the _syncDots call below draw a new look for every dot.
    mAlgaeDotInfo.clear();
    mCoalDotInfo.clear();
    mSparkleTimer = 0.0f;
    // Values below 1 mean that no collectible burst is pending.
    mCollectibleEvent = -1;
    _resetObjectEffects();
    _syncDots();
    _requestWorldSounds();
}

bool World::spawnAcidCrackle(Orvel::ParticleSet& set, const Orvel::Vector2& pos, const Orvel::Vector2& size)
{
    // The motion is turned by a random angle, so sparks leave at the same speed, about 0.14, in
    // any direction.
    return spawnAcidSpark(set, pos, size, Orvel::Vector2(0.1f, 0.1f), kAcidCrackle);
}

bool World::spawnAcidContamination(Orvel::ParticleSet& set, const Orvel::Vector2& pos, const Orvel::Vector2& size)
{
    // Speed grows with size: a size of 5 by 5 gives 0.143 on each axis, about 0.2 in total.
    return spawnAcidSpark(set, pos, size, size * 0.0286f, kAcidContamination);
}

bool World::spawnAcidSmoke(Orvel::ParticleSet& set, const Orvel::Vector2& pos, float lifeMin, float lifeMax,
                           const Orvel::Vector2& size, bool faint)
{
    // Drawn first but used last, for the sideways drift. Moving it would change which random value
    // each property gets.
    const int c = std::rand();
    const float scale = uniform(0.75f, 1.25f);
    const float life = uniform(lifeMin, lifeMax);
    const float magnitude = float(90 + std::rand() % 90) * kDegrees;
    // Backward spin is slower: a magnitude of 100 degrees gives either +100 or -75.
    const float omega = std::rand() % 2 == 1 ? magnitude : -0.75f * magnitude;
    const int texture = kAcidSmoke + std::rand() % 3;
    // Rising 0.025 per step with a little sideways drift.
    const Orvel::Vector2 old(pos.x + 0.000003f * float(c % 10001) - 0.015f, pos.y - 0.025f);
    Orvel::Particle* p = add(set, pos, old, 0.0f, size * scale, Orvel::Vector2(), life, omega, texture);
    if (p == nullptr)
        return false;
    p->useGravity = false;
    if (faint)
        p->alpha = 0.15f;
    return true;
}

bool World::_spawnWaterSpray(Orvel::ParticleSet&, const Orvel::Vector2& pos, Orvel::Vector2 velocity)
{
    if (!mCrackleParticles)
        return false;
    // A zero velocity is a request for a random drift of up to 0.1 on each axis, which is how the
    // cloud callbacks use it.
    if (velocity.x == 0.0f && velocity.y == 0.0f)
        velocity = EffectRandom::drift();
    const float angle = float(std::rand() % 360);
    const float s = uniform(0.75f, 1.25f);
    const float life = uniform(0.75f, 1.25f);
    const float omega = spin(30, 59);
    const int texture = kWaterSpray + std::rand() % 3;
    return add(*mCrackleParticles, pos, pos - velocity, angle, Orvel::Vector2(s, s), velocity, life, omega, texture)
        != nullptr;
}

namespace
{

// First of the ten part_rock_ images in the effect texture list, so chips use 13 to 22.
constexpr int kRockChipTexture = 13;

// A spin of 30 to 59 degrees a step in radians, negative when the next draw is even.
float debrisSpin()
{
    const float magnitude = float(30 + std::rand() % 30) * kPi / 180.0f;
    return std::rand() % 2 == 0 ? -magnitude : magnitude;
}

} // namespace

void World::_throwRockChip(const Orvel::Vector2& centre, const Orvel::Vector2& from)
{
    // A chip of rock flies from the cut cell back toward where the finger came from.
    if (!mSplashParticles)
        return;
    const float s = 3.0f + 0.00005f * float(std::rand() % 10001);
    const float life = 0.25f + 0.000075f * float(std::rand() % 10001);
    const float omega = debrisSpin();
    const float angle = float(std::rand() % 360);
    const int texture = kRockChipTexture + std::rand() % 10;
    // Placing the previous position further along this direction makes the chip move the opposite
    // way. With from at (0, 0) and centre at (10, 0), the previous position is (11, 0) and the
    // first move is one unit back toward from.
    Orvel::Vector2 outward = centre - from;
    const float length = outward.length();
    // If both points coincide there is no direction to normalise; the near-zero vector is kept and
    // the chip starts almost at rest.
    outward = length > 1e-8f ? outward / length : outward;
    int32_t index = -1;
    // Only chips that found a free slot are counted.
    if (mSplashParticles->addParticle(0.5f, centre, centre + outward, angle, Orvel::Vector2(s, s),
                                      Orvel::Vector2(), Orvel::Vector2(), life, omega, texture, index))
        ++mDebrisThrown;
}

void World::_throwDirtCrumb(const Orvel::Vector2& centre)
{
    // A crumb of dirt pops up out of the cut with a little sideways drift.
    if (!mSplashParticles)
        return;
    // One draw sets both sides of the size, so crumbs stay square, between 2 and 2.5 units.
    const int x = std::rand() % 10001;
    const int y = std::rand() % 10001;
    const int s = std::rand() % 10001;
    const Orvel::Vector2 size(2.0f + 0.00005f * float(s), 2.0f + 0.00005f * float(s));
    // The previous position is 0.045 to 0.075 below the centre, so the crumb starts upward, with
    // up to 0.1 of sideways motion either way.
    const Orvel::Vector2 previous = centre + Orvel::Vector2(0.00002f * float(x) - 0.1f, 0.000003f * float(y) - 0.075f);
    const float life = 0.25f + 0.000075f * float(std::rand() % 10001);
    const float omega = debrisSpin();
    const float angle = float(std::rand() % 360);
    const int texture = std::rand() % 13;
    int32_t index = -1;
    if (mSplashParticles->addParticle(0.5f, centre, previous, angle, size, Orvel::Vector2(), Orvel::Vector2(), life,
                                      omega, texture, index))
        ++mDebrisThrown;
}

void World::_cloudAbsorbsWaterCallback(void* data)
{
    const auto* at = static_cast<const FluidCloudsJoinParameters*>(data);
    if (at != nullptr && mCrackleParticles)
        _spawnWaterSpray(*mCrackleParticles, Orvel::Vector2(at->x, at->y), Orvel::Vector2());
}

void World::_newCloudsJoinCallback(void* data)
{
    // Two clouds touching for the first time throw a burst of spray where they met.
    const auto* at = static_cast<const FluidCloudsJoinParameters*>(data);
    if (at == nullptr || !mCrackleParticles)
        return;
    // Counts meetings, not particles, so it rises even when the spray finds no free slot.
    ++mCloudsJoined;
    for (int i = 0; i < WorldDefs::CLOUD_JOINING_PARTICLES; ++i)
    {
        // Each particle starts at a random point within 3 units of the meeting point on both axes.
        const float x = at->x + 0.0006f * float(std::rand() % 10001) - 3.0f;
        const float y = at->y + 0.0006f * float(std::rand() % 10001) - 3.0f;
        _spawnWaterSpray(*mCrackleParticles, Orvel::Vector2(x, y), Orvel::Vector2());
    }
}

void World::_syncDots()
{
    // Dots of cells cleared since the last step go; new cells get their look drawn once.
    std::erase_if(mAlgaeDotInfo, [&](const auto& entry) { return mAlgaeDots.count(entry.first) == 0; });
    std::erase_if(mCoalDotInfo, [&](const auto& entry) { return mCoalDots.count(entry.first) == 0; });
    // Positions come from the grid, so without one old dots are still removed but none are added.
    if (!mGrid)
        return;
    for (const GridCell& cell : mAlgaeDots)
    {
        if (mAlgaeDotInfo.count(cell) != 0)
            continue;
        AlgaeDot dot;
        dot.position = mGrid->getCellPos(cell);
        // An empty texture list would mean a remainder by zero; 5 stands in for its size.
        dot.textureIndex = std::rand() % (mAlgaeTextures.empty() ? 5 : int(mAlgaeTextures.size()));
        dot.baseAngle = float(std::rand() % 360) * 0.017453292f;
        dot.angle = dot.baseAngle;
        // The scale ranges from 1.8 to about 3.09.
        const float scale = float(std::rand() % 100) * 0.013f + 1.8f;
        dot.baseScale = Orvel::Vector2(scale, scale);
        dot.size = dot.baseScale;
        dot.swaySpeed = float(std::rand() % 25) * 0.0001f + 0.01f;
        // The phase starts at 0.5 or above, which _updateAlgaeDots treats as fully grown, so these
        // dots sway at once. The wide range keeps neighbours out of step.
        dot.phase = float(std::rand() % 10001) * 0.003f + 0.5f;
        mAlgaeDotInfo[cell] = dot;
    }
    for (const GridCell& cell : mCoalDots)
    {
        if (mCoalDotInfo.count(cell) != 0)
            continue;
        CoalDot dot;
        dot.position = mGrid->getCellPos(cell);
        dot.textureIndex = std::rand() % (mCoalTextures.empty() ? 5 : int(mCoalTextures.size()));
        dot.angle = float(std::rand() % 360) * 0.017453292f;
        const float scale = float(std::rand() % 100) * 0.013f + 1.8f;
        dot.size = Orvel::Vector2(scale, scale);
        dot.phase = float(std::rand() % 10001) * 0.00004f;
        dot.rising = true;
        // Tested before the insertion, so with an empty map the first, fourth and seventh dots
        // glow.
        dot.glow = mCoalDotInfo.size() % 3 == 0;
        mCoalDotInfo[cell] = dot;
    }
}

// Blends through the three glow colours in two stretches of 1.25. At phase 0.5 the first stretch
// is 0.4 done: green is 218 - 20 = 198 and blue 148 - 59 = 89, while red stays at 255.
Orvel::Color World::coalGlowColour(float phase)
{
    constexpr int k = 2;
    constexpr float segment = kGlowCycle / float(k);
    // At phase 2.5 the division gives 2; the clamp keeps it at 1 so that i + 1 stays inside the
    // array, and t becomes 1, the last colour.
    const int i = std::clamp(int(phase / segment), 0, k - 1);
    const float t = std::min(1.0f, (phase - float(i) * segment) / segment);
    const Orvel::Color& a = kGlowColours[i];
    const Orvel::Color& b = kGlowColours[i + 1];
    auto channel = [t](uint8_t x, uint8_t y) { return uint8_t(int(x) + int((float(y) - float(x)) * t)); };
    return Orvel::Color(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a));
}

void World::_updateAlgaeDots(float step)
{
    for (auto& [cell, dot] : mAlgaeDotInfo)
    {
        if (dot.phase < 0.5f)
        {
            // Grows in with a bounce, then sways about its base angle.
            dot.phase += step;
            const float grown = std::min(1.0f, 2.0f * dot.phase);
            // The size overshoots before settling: at grown = 0.8 the factor is about 0.951 x 1.16
            // = 1.10. Once grown reaches 1 the factor is exactly 1, so the dot ends at its base
            // size.
            const float bounce = grown < 1.0f ? std::sin(grown * kPi * 0.5f) * (1.0f + 0.2f * grown) : 1.0f;
            dot.size = dot.baseScale * bounce;
        }
        else
        {
            // The sway advances by a fixed amount per call, not by the step length, and swings up
            // to 0.75 radians either way.
            dot.phase += dot.swaySpeed;
            dot.angle = dot.baseAngle + 0.75f * std::sin(dot.phase);
        }
    }
}

void World::_updateCoalDots(float step)
{
    for (auto& [cell, dot] : mCoalDotInfo)
    {
        // Each coal dot has a chance of one in 400 per call. The draw comes first in the
        // condition, so it is used up even when the particle sets are missing.
        if (std::rand() % 400 != 0 || !mSplashParticles || !mGlowParticles)
            continue;
        const float x = 0.000003f * float(std::rand() % 10001) - 0.015f;
        const float s = 0.5f + 0.000025f * float(std::rand() % 10001);
        const float life = uniform(3.0f, 4.0f);
        const float omega = spin(90, 179);
        const float angle = float(std::rand() % 360);
        const Orvel::Vector2 old = dot.position + Orvel::Vector2(x, -0.025f);
        const int ember = EFFECT_TEXTURE_EMBER + std::rand() % 2;
        if (Orvel::Particle* p = add(*mSplashParticles, dot.position, old, angle, Orvel::Vector2(s, s),
                                     Orvel::Vector2(), life, omega, ember))
            p->useGravity = false;
        // The halo shares the ember's start, motion, angle and spin so that the two travel
        // together. It ends 0.25 earlier and shrinks from 15 to 6 times the ember's size. Either
        // one may be refused by a full set without affecting the other.
        if (Orvel::Particle* g = add(*mGlowParticles, dot.position, old, angle, Orvel::Vector2(15.0f * s, 15.0f * s),
                                     Orvel::Vector2(), life - 0.25f, omega, EFFECT_TEXTURE_GLOW))
        {
            g->useGravity = false;
            g->endSize = Orvel::Vector2(6.0f * s, 6.0f * s);
        }
    }
    for (auto& [cell, dot] : mCoalDotInfo)
    {
        if (!dot.rising)
        {
            dot.phase -= step;
            if (dot.phase <= 0.0f)
            {
                // Landing exactly on the limit before turning keeps the phase from going negative,
                // which coalGlowColour does not clamp for its blend.
                dot.phase = 0.0f;
                dot.rising = true;
            }
        }
        else
        {
            dot.phase += step;
            if (dot.phase >= kGlowCycle)
            {
                // Turns just below the top of the cycle, and the next call starts counting down.
                dot.phase = 2.49f;
                dot.rising = false;
            }
        }
        dot.color = coalGlowColour(dot.phase);
    }
}

void World::_updateCollectibleBurst()
{
    // The event is a countdown: set to 3, it waits for two calls and bursts on the third. It only
    // runs down while the splash set exists.
    if (mCollectibleEvent < 1 || !mSplashParticles)
        return;
    const bool burst = mCollectibleEvent == 1;
    --mCollectibleEvent;
    if (!burst)
        return;
    // Overwrites the 0 left by the decrement with the idle value.
    mCollectibleEvent = -1;
    for (int i = 0; i < 10; ++i)
    {
        const float a = float(i) * 2.0f * kPi / 10.0f;
        // Ten puffs, 36 degrees apart, each get a previous position 0.8 inside the centre, so they
        // spread outward as an even ring.
        const Orvel::Vector2 old = mLastCollectiblePos - Orvel::Vector2(std::cos(a), std::sin(a)) * 0.8f;
        add(*mSplashParticles, mLastCollectiblePos, old, 180.0f, Orvel::Vector2(2.5f, 2.5f), Orvel::Vector2(), 0.6f,
            0.0f, kSmokeWhite);
    }
}

void World::_advanceEffectSets(float step)
{
    for (Orvel::ParticleSet* set :
         {mRainPuffParticles.get(), mSplashParticles.get(), mCrackleParticles.get(), mGlowParticles.get(),
          mSmokeParticles.get(), mExtraParticlesA.get(), mExtraParticlesB.get()})
    {
        if (set == nullptr || set->mLiveCount == 0)
            continue;
        // mHighestIndex is itself a slot in use, so the loop includes it; dead slots in between
        // are skipped by the alive test.
        for (int32_t i = 0; i <= set->mHighestIndex; ++i)
        {
            Orvel::Particle& p = set->mParticles[size_t(i)];
            // The force has to be added before updateParticles so that it counts in this step.
            if (p.alive && p.useGravity)
                p.force.y += kGravity;
        }
        set->updateParticles(step);
    }
}

void World::_updateEffects(float step)
{
    // Syncing comes first so that cleared cells stop emitting and new ones are animated at once.
    // Moving the sets comes last so that particles spawned during this step also advance in it.
    _syncDots();
    _updateAlgaeDots(step);
    _updateCoalDots(step);
    _updateCollectibleBurst();
    _updatePressedSwitchEffects();
    _updateSwitchPulses(step);
    _updateSpoutSounds(step);
    _advanceEffectSets(step);
}

void World::_updateIceSparkle(float dt)
{
    if (mIceSparkleCells.empty() || !mCrackleParticles || !mGrid)
        return;
    // Time runs only while there are sparkling cells, and the effect is tried at most once per
    // 0.25.
    mSparkleTimer -= dt;
    if (mSparkleTimer >= 0.0f)
        return;
    mSparkleTimer = 0.25f;
    const int n = int(mIceSparkleCells.size());
    // More ice sparkles more often: 4 cells get the minimum of 0.05, 40 cells 0.2, and 200 or more
    // succeed every time.
    const float chance = std::clamp(float(n) * 0.005f, 0.05f, 1.0f);
    if (uniform(0.0f, 1.0f) > chance)
        return;
    auto it = mIceSparkleCells.begin();
    // n is at least 1 because an empty collection returned earlier, so the remainder is defined
    // and the iterator stays before the end.
    std::advance(it, std::rand() % n);
    const Orvel::Vector2 centre = mGrid->getCellPos(it->first);
    const float angle = uniform(0.0f, 360.0f);
    const float life = uniform(1.0f, 1.3f);
    const float omega = uniform(-3.0f, 3.0f);
    // Equal old and new positions make the sparkle start at rest, and gravity is turned off below
    // so that it stays on its cell.
    if (Orvel::Particle* p = add(*mCrackleParticles, centre, centre, angle, Orvel::Vector2(4.0f, -4.0f),
                                 Orvel::Vector2(), life, omega, kSparkle + std::rand() % 3))
    {
        p->useGravity = false;
        p->fadeOutTime = 1.2f;
    }
}

} // namespace Dadez
