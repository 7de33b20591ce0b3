// The random draws and the particle add of the world's decorative effects, shared by the effect
// spawners and the object effects. Every draw comes from the C library's rand(), so a seeded run
// repeats its effects.
#pragma once

#include <cstdlib>

#include "Graphics/Particles/ParticleSet.h"
#include "Math/Vector2.h"

namespace Dadez::EffectRandom
{

constexpr float kPi = 3.14159265f;
constexpr float kDegrees = kPi / 180.0f;

// a + (b - a) x 0.0001 x (rand() % 10001).
inline float uniform(float a, float b)
{
    return a + (b - a) * 0.0001f * float(std::rand() % 10001);
}

// A spin of a..b degrees in radians with a random sign.
inline float spin(int a, int b)
{
    const float magnitude = float(a + std::rand() % (b - a + 1)) * kDegrees;
    return std::rand() % 2 == 0 ? -magnitude : magnitude;
}

// A random drift of at most 0.1 units a step on each axis.
inline Orvel::Vector2 drift()
{
    const float x = 0.00002f * float(std::rand() % 10001) - 0.1f;
    const float y = 0.00002f * float(std::rand() % 10001) - 0.1f;
    return {x, y};
}

// An offset of up to `reach` units on each axis.
inline Orvel::Vector2 offset(float reach)
{
    const float x = 0.0002f * reach * float(std::rand() % 10001) - reach;
    const float y = 0.0002f * reach * float(std::rand() % 10001) - reach;
    return {x, y};
}

// Adds one particle of mass 1 and hands it back for the after-adding settings; null when the set
// is full.
inline Orvel::Particle* add(Orvel::ParticleSet& set, const Orvel::Vector2& pos, const Orvel::Vector2& oldPos,
                            float angle, const Orvel::Vector2& size, const Orvel::Vector2& velocity, float life,
                            float omega, int texture)
{
    int32_t index = -1;
    if (!set.addParticle(1.0f, pos, oldPos, angle, size, velocity, Orvel::Vector2(), life, omega, texture, index))
        return nullptr;
    return &set.mParticles[size_t(index)];
}

} // namespace Dadez::EffectRandom
