#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

namespace Orvel
{

class SpriteBatch;
class Texture;

// The motion part of a particle record.
class BaseParticle
{
public:
    virtual ~BaseParticle() = default;

    Vector2 position;
    Vector2 oldPosition;
    Vector2 velocity;
    Vector2 force;
    Vector2 size{1.0f, 1.0f};
    float mass = 0.0f;
    float inverseMass = 0.0f;
    float lifeLeft = -1.0f; // not above 0: endless
    bool alive = false;
    bool useGravity = false;
    bool extraFlag = true;
};

// One pooled particle: motion plus the look over its life.
class Particle : public BaseParticle
{
public:
    Vector2 offset;
    Vector2 startSize;
    Vector2 endSize;
    float angle = 0.0f; // degrees
    float alpha = 1.0f;
    float lifeTime = -1.0f;
    float omega = 0.0f; // degrees added to angle per step
    float fadeOutTime = 0.1f;
    float fadeInTime = 0.0f;
    int32_t textureIndex = 0;
    float apexStart = 0.0f;
    float apexEnd = 0.0f;
    bool slerpStart = false;
    bool slerpEnd = false;
};

// Damped position Verlet.
class VerletIntegrator
{
public:
    void integrateParticle(Vector2& position, Vector2& oldPosition, Vector2& velocity, const Vector2& acceleration,
                           float dt) const;

    float mDamping = 0.0001f;
};

class ParticleSet;

// Handed to a set's update callback.
struct ParticleSetUpdateParameters
{
    ParticleSet* set = nullptr;
};

// A fixed-size pool of particles with a free list; moves, ages and draws its live particles.
class ParticleSet
{
public:
    explicit ParticleSet(unsigned capacity);

    void initParticles(unsigned count);
    bool addParticle(float mass, const Vector2& position, const Vector2& oldPosition, float angle, const Vector2& size,
                     const Vector2& velocity, const Vector2& force, float lifeTime, float omega, int32_t textureIndex,
                     int32_t& index);
    void removeParticle(int32_t index);
    void updateParticles(float dt);
    // Textures must cover every live particle's texture index; particles whose index does not are
    // not drawn.
    void drawParticles(SpriteBatch* batch, const std::vector<SharedPtr<Texture>>& textures, const Color& color,
                       int layer);
    Vector2 getParticleSize(int32_t index) const;
    Color _getParticleColor(const Particle& particle, const Color& color) const;

    std::vector<Particle> mParticles;
    std::list<int32_t> mFreeList;
    int32_t mHighestIndex = -1;
    int32_t mLiveCount = 0;
    unsigned mCapacity = 0;
    float mSpinDamping = 1.0f;
    VerletIntegrator mIntegrator;
    SharedPtr<Callback> mUpdateCallback;
};

} // namespace Orvel
