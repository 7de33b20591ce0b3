// The effect entry points of touch, rain, the reactions and the pools, handed to the world's
// particle sets. Before the sets exist (a level still loading) or when a set is full, the effect
// is dropped.
#include "World/World.h"
#include "World/WorldEffects.h"

namespace Dadez::WorldEffects
{

namespace
{

// Routes each effect from its EffectSet value to one of the world's particle sets. The entry
// points start at setOf, which lends a pointer that World keeps owning, and a null pointer ends
// the call with nothing spawned. The spawn functions then pass their arguments on to the World
// method of the same name, while addEffectParticle adds the particle itself and fills in the
// remaining settings afterwards.
Orvel::ParticleSet* setOf(World& world, EffectSet set)
{
    switch (set)
    {
    case EffectSet::Splash:
        return world.mSplashParticles.get();
    case EffectSet::Crackle:
        return world.mCrackleParticles.get();
    case EffectSet::Smoke:
        return world.mSmokeParticles.get();
    case EffectSet::RainPuff:
        return world.mRainPuffParticles.get();
    }
    // Reached only by a value outside the four enumerators, such as a cast integer; the callers
    // treat it like a missing set.
    return nullptr;
}

} // namespace

void spawnAcidCrackle(World& world, EffectSet set, const Orvel::Vector2& pos, const Orvel::Vector2& size)
{
    if (Orvel::ParticleSet* particles = setOf(world, set))
        world.spawnAcidCrackle(*particles, pos, size);
}

void spawnAcidSmoke(World& world, EffectSet set, const Orvel::Vector2& pos, float lifeMin, float lifeMax,
                    const Orvel::Vector2& size, bool faint)
{
    if (Orvel::ParticleSet* particles = setOf(world, set))
        world.spawnAcidSmoke(*particles, pos, lifeMin, lifeMax, size, faint);
}

void spawnAcidContamination(World& world, EffectSet set, const Orvel::Vector2& pos, const Orvel::Vector2& size)
{
    if (Orvel::ParticleSet* particles = setOf(world, set))
        world.spawnAcidContamination(*particles, pos, size);
}

void _spawnWaterSpray(World& world, const Orvel::Vector2& pos, const Orvel::Vector2& velocity)
{
    if (Orvel::ParticleSet* particles = setOf(world, EffectSet::Crackle))
        world._spawnWaterSpray(*particles, pos, velocity);
}

bool addEffectParticle(World& world, EffectSet set, const EffectParticle& particle)
{
    Orvel::ParticleSet* particles = setOf(world, set);
    if (particles == nullptr)
        return false;
    int32_t index = -1;
    // The displacement between the two positions, not divided by any time: from (1, 4) to (3, 4)
    // it is (2, 0).
    const Orvel::Vector2 velocity = particle.position - particle.previousPosition;
    if (!particles->addParticle(particle.mass, particle.position, particle.previousPosition, particle.angle,
                                particle.size, velocity, Orvel::Vector2(), particle.lifetime, particle.spin,
                                particle.texture, index))
        return false;
    // The index may be used only after addParticle has succeeded: it starts at -1, which size_t
    // would turn into a huge subscript.
    Orvel::Particle& added = particles->mParticles[size_t(index)];
    added.useGravity = particle.gravity;
    added.alpha = particle.opacity;
    if (particle.hasStartSize)
    {
        added.startSize = particle.startSize;
        added.slerpStart = true;
    }
    if (particle.hasEndSize)
    {
        added.endSize = particle.endSize;
        added.slerpEnd = true;
    }
    return true;
}

} // namespace Dadez::WorldEffects
