// The decorative effects that touch, rain, the fluid reactions and the pools ask for: acid crackle,
// smoke and contamination bubbles, water sprays, and plain particles (rain puffs, frost, vapour and
// mist). The effects layer owns the particle sets and implements these; a set that is missing or
// full drops the effect.
#pragma once

#include "Math/Vector2.h"

namespace Dadez
{

class World;

// The world's decorative particle sets.
enum class EffectSet : int
{
    Splash,
    Crackle,
    Smoke,
    RainPuff
};

// One decorative particle as the callers describe it: what `ParticleSet::addParticle` takes, and
// the settings applied after adding.
struct EffectParticle
{
    float mass = 1.0f;
    Orvel::Vector2 position;
    Orvel::Vector2 previousPosition;
    float angle = 0.0f; // degrees
    Orvel::Vector2 size;
    float lifetime = 1.0f; // seconds
    float spin = 0.0f;
    int texture = 0;
    bool gravity = true;
    float opacity = 1.0f;
    bool hasStartSize = false;
    Orvel::Vector2 startSize;
    bool hasEndSize = false;
    Orvel::Vector2 endSize;
};

namespace WorldEffects
{

void spawnAcidCrackle(World& world, EffectSet set, const Orvel::Vector2& pos, const Orvel::Vector2& size);
void spawnAcidSmoke(World& world, EffectSet set, const Orvel::Vector2& pos, float lifeMin, float lifeMax,
                    const Orvel::Vector2& size, bool faint);
void spawnAcidContamination(World& world, EffectSet set, const Orvel::Vector2& pos, const Orvel::Vector2& size);
// Always into the crackle set; a zero velocity drifts in a random direction.
void _spawnWaterSpray(World& world, const Orvel::Vector2& pos, const Orvel::Vector2& velocity);
// Adds one particle; false when the set is missing or full.
bool addEffectParticle(World& world, EffectSet set, const EffectParticle& particle);

} // namespace WorldEffects

} // namespace Dadez
