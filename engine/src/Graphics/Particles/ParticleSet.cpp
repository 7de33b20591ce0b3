/*
 * Keeps a pool of particles, ages and moves them on each update, and draws the live ones as
 * sprites. A free list hands out slots, and mHighestIndex bounds the loops so that slots above the
 * last live particle are not visited. An update expires a particle before it would spin or move
 * it, and notifies the callback once the whole set is done. Drawing derives colour and size from a
 * particle's age and hands rotated quads to a SpriteBatch, which must already have been started.
 */
#include "Graphics/Particles/ParticleSet.h"

#include <algorithm>
#include <cmath>

#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"

namespace Orvel
{

namespace
{

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kHalfPi = 1.5707964f;

uint8_t scaleChannel(uint8_t channel, float factor)
{
    const float product = static_cast<float>(channel) * factor;
    // Written as a negated test so that a NaN product also gives 0: converting NaN or an
    // out-of-range float to an integer is undefined.
    if (!(product > 0.0f))
        return 0;
    if (product >= 255.0f)
        return 255;
    return static_cast<uint8_t>(static_cast<int>(product));
}

Color scaleColor(const Color& color, float factor)
{
    return Color(scaleChannel(color.r, factor), scaleChannel(color.g, factor), scaleChannel(color.b, factor),
                 scaleChannel(color.a, factor));
}

} // namespace

// Motion is carried by the gap between the two positions; velocity is only written, as a result.
// With no damping or acceleration, an x that went from 8 to 10 moves on to 12. The carried gap is
// not scaled by dt, so it presumes steps of equal length.
void VerletIntegrator::integrateParticle(Vector2& position, Vector2& oldPosition, Vector2& velocity,
                                         const Vector2& acceleration, float dt) const
{
    const Vector2 previous = position;
    const Vector2 move = (position - oldPosition) * (1.0f - mDamping);
    position = previous + move + acceleration * dt * dt;
    oldPosition = previous;
    if (dt != 0.0f)
        velocity = (position - previous) / dt;
}

ParticleSet::ParticleSet(unsigned capacity)
    : mParticles(capacity)
    , mCapacity(capacity)
{
    for (unsigned i = 0; i < capacity; ++i)
        mFreeList.push_back(static_cast<int32_t>(i));
}

void ParticleSet::initParticles(unsigned count)
{
    mParticles.insert(mParticles.begin(), count, Particle());
    for (unsigned i = 0; i < count; ++i)
        mFreeList.push_back(static_cast<int32_t>(i));
    mCapacity = count;
}

bool ParticleSet::addParticle(float mass, const Vector2& position, const Vector2& oldPosition, float angle,
                              const Vector2& size, const Vector2& velocity, const Vector2& force, float lifeTime,
                              float omega, int32_t textureIndex, int32_t& index)
{
    if (mFreeList.empty())
    {
        index = -1;
        return false;
    }
    // removeParticle puts freed slots at the front, so the slot freed last is the next one reused.
    index = mFreeList.front();
    mFreeList.pop_front();
    Particle& particle = mParticles[static_cast<size_t>(index)];
    particle.mass = mass;
    // A mass of 0 gets an inverse of 0, so forces do not accelerate that particle and nothing
    // divides by zero.
    particle.inverseMass = mass != 0.0f ? 1.0f / mass : 0.0f;
    particle.position = position;
    particle.oldPosition = oldPosition;
    particle.velocity = velocity;
    particle.force = force;
    particle.size = size;
    particle.endSize = size;
    particle.angle = angle;
    particle.lifeLeft = lifeTime;
    particle.lifeTime = lifeTime;
    particle.omega = omega;
    particle.textureIndex = textureIndex;
    particle.fadeOutTime = 0.5f;
    particle.alive = true;
    particle.useGravity = true;
    particle.extraFlag = true;
    ++mLiveCount;
    if (mHighestIndex < index)
        mHighestIndex = index;
    return true;
}

void ParticleSet::removeParticle(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= mParticles.size())
        return;
    Particle& particle = mParticles[static_cast<size_t>(index)];
    if (!particle.alive)
        return;
    particle.alive = false;
    --mLiveCount;
    mFreeList.push_front(index);
    // The bound drops to the next live slot: with 0, 2 and 5 alive, removing 5 passes 4 and 3 and
    // stops at 2. It goes no lower than 0 even when slot 0 is dead, which the alive checks in the
    // loops allow for.
    if (index == mHighestIndex && index != 0)
    {
        int32_t below = index - 1;
        while (below > 0 && !mParticles[static_cast<size_t>(below)].alive)
            --below;
        mHighestIndex = below;
    }
}

void ParticleSet::updateParticles(float dt)
{
    for (int32_t i = 0; i <= mHighestIndex; ++i)
    {
        Particle& particle = mParticles[static_cast<size_t>(i)];
        if (!particle.alive)
            continue;
        // Only a positive lifetime counts down; a particle added with 0 or less stays until
        // removeParticle is called for it.
        if (particle.lifeLeft > 0.0f)
        {
            particle.lifeLeft -= dt;
            if (particle.lifeLeft <= 0.0f)
            {
                removeParticle(i);
                continue;
            }
        }
        if (particle.omega != 0.0f)
        {
            particle.omega *= mSpinDamping;
            // Added once per update without dt, so omega is in degrees per update.
            particle.angle += particle.omega;
        }
        const Vector2 acceleration = particle.force * particle.inverseMass;
        mIntegrator.integrateParticle(particle.position, particle.oldPosition, particle.velocity, acceleration, dt);
        // A force lasts one step; a lasting one has to be applied again before each update.
        particle.force = Vector2(0.0f, 0.0f);
    }
    if (mUpdateCallback)
    {
        ParticleSetUpdateParameters parameters{this};
        mUpdateCallback->invoke(&parameters);
    }
}

Color ParticleSet::_getParticleColor(const Particle& particle, const Color& color) const
{
    const float age = particle.lifeTime - particle.lifeLeft;
    float t = age / particle.fadeInTime;
    if (t > 0.0f)
        t = std::min(t, 1.0f);
    else
        t = 0.0f; // also catches a fade-in of 0 at age 0 (not a number)
    if (t >= 1.0f)
    {
        if (particle.fadeOutTime == 0.0f)
            return color;
        const Color tinted = scaleColor(color, particle.alpha);
        return scaleColor(tinted, particle.lifeLeft / particle.fadeOutTime);
    }
    return scaleColor(scaleColor(color, t), particle.alpha);
}

// The size runs from startSize to size until apexStart, holds until apexEnd, then runs to endSize
// at the end of life. The index is not checked and must name an existing slot.
Vector2 ParticleSet::getParticleSize(int32_t index) const
{
    const Particle& particle = mParticles[static_cast<size_t>(index)];
    const float age = particle.lifeTime - particle.lifeLeft;
    if (age < particle.apexStart)
    {
        float t = age / particle.apexStart;
        // The sine starts fast and settles (t of 0.5 becomes about 0.71); the cosine used after
        // apexEnd starts slowly (0.5 becomes about 0.29).
        if (particle.slerpStart)
            t = std::sin(t * kHalfPi);
        return particle.startSize + (particle.size - particle.startSize) * t;
    }
    if (age < particle.apexEnd)
        return particle.size;
    const float span = particle.lifeTime - particle.apexEnd;
    float t = span > 0.0f ? (age - particle.apexEnd) / span : 1.0f;
    if (particle.slerpEnd)
        t = 1.0f - std::cos(t * kHalfPi);
    return particle.size + (particle.endSize - particle.size) * t;
}

void ParticleSet::drawParticles(SpriteBatch* batch, const std::vector<SharedPtr<Texture>>& textures, const Color& color,
                                int layer)
{
    for (int32_t i = 0; i <= mHighestIndex; ++i)
    {
        const Particle& particle = mParticles[static_cast<size_t>(i)];
        if (!particle.alive)
            continue;
        if (particle.textureIndex < 0 || static_cast<size_t>(particle.textureIndex) >= textures.size())
            continue;
        const float radians = particle.angle * kDegreesToRadians;
        const float c = std::cos(radians);
        const float s = std::sin(radians);
        const Vector2 position(particle.position.x + particle.offset.x * c - particle.offset.y * s,
                               particle.position.y + particle.offset.y * c + particle.offset.x * s);
        Color drawColor;
        Vector2 size;
        // Exactly -1 marks a particle without a lifetime. Ageing leaves such a value untouched, so
        // the exact comparison holds, and the fades and size phases are skipped.
        if (particle.lifeLeft != -1.0f)
        {
            drawColor = _getParticleColor(particle, color);
            size = getParticleSize(i);
        }
        else
        {
            drawColor = scaleColor(color, particle.alpha);
            size = particle.size;
        }
        batch->drawQuad(layer, textures[static_cast<size_t>(particle.textureIndex)], position, radians, size, drawColor,
                        VCBM_MODULATE);
    }
}

} // namespace Orvel
