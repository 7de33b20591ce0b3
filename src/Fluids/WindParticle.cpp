/*
 * Moves a fixed pool of particles by position Verlet: a particle's motion is the gap between
 * position and oldPosition, so turning and aligning rewrite oldPosition rather than velocity.
 * updateParticles counts down lives, lets neighbours steer one another and integrates.
 * updateWindParticles does the same once more, then shifts the trails, places the drawn heads and
 * turns the particles whose turn was triggered. Slots come from a free list, and the loops run up
 * to mHighestIndex, below which dead slots can lie between live ones.
 */
#include "Fluids/WindParticle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "Fluids/WindMath.h"
#include "Fluids/WindWorld.h"

namespace Dadez
{

namespace
{

// Neighbours within this squared distance steer the group's mean direction.
constexpr float kAlignRadiusSquared = 12.25f;
// Neighbours within this squared distance push the particle away.
constexpr float kSeparationRadiusSquared = 4.0f;
// Units of shift per close neighbour, not scaled by how small the gap is.
constexpr float kSeparationStep = 0.05f;

} // namespace

// The remainder runs from 0 to 10000, so a factor of 0.0001 spans 0 to 1 with both ends included.
float windRandomFraction(float factor)
{
    return factor * float(std::rand() % 10001);
}

void integrateWindParticle(WindParticle& p, float damping, float dt)
{
    const Orvel::Vector2 acceleration = p.force * p.inverseMass;
    const Orvel::Vector2 current = p.position;
    // The last step is carried over as a distance, so without force or damping a particle moves
    // equally far on each call, whatever dt is; only the force term scales with dt.
    const Orvel::Vector2 next = current + (current - p.oldPosition) * (1.0f - damping) + acceleration * (dt * dt);
    p.oldPosition = current;
    p.position = next;
    // dt must not be zero. This velocity is a result for readers such as the wind deposit; the
    // next step is not computed from it.
    p.velocity = (next - current) / dt;
    p.force = Orvel::Vector2::Zero;
}

WindParticle::WindParticle()
    : mOldPositions(size_t(MAX_NUM_OLD_POSITIONS))
{
}

void WindParticle::setNumOldFramePositions(int count)
{
    const PrevPosition last = mOldPositions.empty() ? PrevPosition{position, position} : mOldPositions.back();
    const size_t oldLast = mOldPositions.empty() ? 0 : mOldPositions.size() - 1;
    mNumOldPositions = std::max(1, count);
    mOldPositions.resize(size_t(mNumOldPositions));
    // Growing from 80 to 100 fills entries 79 to 99 with the old entry 79. When shrinking, the
    // loop does not run and the newest entries stay, as index 0 is the newest.
    for (size_t k = oldLast; k < mOldPositions.size(); ++k)
        mOldPositions[k] = last;
}

WindParticleSet::WindParticleSet(unsigned int capacity, WindWorld* world)
    : mParticles(capacity)
    , mCapacity(int(capacity))
    , mWorld(world)
{
    for (int i = 0; i < mCapacity; ++i)
        mFreeSlots.push_back(i);
}

bool WindParticleSet::addParticle(float mass, const Orvel::Vector2& position, const Orvel::Vector2& previousPosition,
                                  const Orvel::Vector2& scale, const Orvel::Vector2& velocity,
                                  const Orvel::Vector2& force, float life, int& outIndex, float maxDistance)
{
    if (mFreeSlots.empty())
    {
        outIndex = -1;
        return false;
    }
    const int k = mFreeSlots.front();
    mFreeSlots.pop_front();
    WindParticle& p = mParticles[size_t(k)];
    p.mass = mass;
    // With zero mass, forces have no effect and nothing is divided by zero.
    p.inverseMass = mass != 0.0f ? 1.0f / mass : 0.0f;
    p.position = position;
    p.oldPosition = previousPosition;
    p.velocity = velocity;
    p.force = force;
    p.size = scale;
    p.lifeLeft = life;
    p.mDistanceTravelled = 0.0f;
    p.mCurling = p.mTurnTrigger = p.mTurning = p.mDying = p.mBreezeExpirySet = false;
    p.mAlignTrigger = false;
    p.mMaxDistance = maxDistance;
    p.mOwner = nullptr;
    p.mPathIndex = -1;
    // The slot may have held another particle, so its whole trail is collapsed onto the new
    // position.
    for (WindParticle::PrevPosition& entry : p.mOldPositions)
        entry = {position, position};
    p.mHeadPosition = position;
    p.alive = true;
    p.setVisible(true);
    p.mTurnRate = 0.0f;
    p.mTurnDirection
        = windRandomFraction(0.0000999f) < 0.5f ? WindParticle::TD_CounterClockwise : WindParticle::TD_Clockwise;
    ++mLiveCount;
    mHighestIndex = std::max(mHighestIndex, k);
    outIndex = k;
    return true;
}

void WindParticleSet::removeParticle(int index)
{
    if (index < 0 || index >= mCapacity || !mParticles[size_t(index)].alive)
        return;
    mParticles[size_t(index)].alive = false;
    --mLiveCount;
    // A freed slot is the next one handed out, so an index kept after removal can soon name a
    // different particle.
    mFreeSlots.push_front(index);
    if (index == 0 || index != mHighestIndex)
        return;
    // Slot 0 is the fallback without being tested, so mHighestIndex is an upper bound that may
    // name a dead slot.
    int highest = 0;
    for (int j = index - 1; j >= 1; --j)
    {
        if (mParticles[size_t(j)].alive)
        {
            highest = j;
            break;
        }
    }
    mHighestIndex = highest;
}

void WindParticleSet::_flock(WindParticle& p)
{
    const Orvel::Vector2 s = p.step();
    Orvel::Vector2 sum = s;
    float count = 1.0f;
    bool trigger = p.mAlignTrigger;
    for (int j = 0; j <= mHighestIndex; ++j)
    {
        const WindParticle& q = mParticles[size_t(j)];
        if (!q.alive || q.mDying || (p.mOwner == nullptr && q.mOwner != nullptr))
            continue;
        // Read before the distance test: one deflected particle enables alignment however far away
        // it is.
        trigger = trigger || q.mAlignTrigger;
        const Orvel::Vector2 d = q.position - p.position;
        const float d2 = d.lengthSquared();
        if (!(d2 < kAlignRadiusSquared))
            continue;
        // The particle meets itself here at distance zero, so its own step counts twice; alone,
        // the mean is (s + s) / 2 = s.
        count += 1.0f;
        sum += q.step();
        if (!(d2 < kSeparationRadiusSquared) || d2 == 0.0f)
            continue;
        const Orvel::Vector2 c = p.position - WindMath::normalisedOrRaw(d) * kSeparationStep;
        // A separation never pushes the particle, or where it came from, into solid terrain.
        if (mWorld == nullptr || (mWorld->windMaterialAt(c) == 0 && mWorld->windMaterialAt(c - s) == 0))
        {
            p.position = c;
            // Both points shift together, so the push leaves the step unchanged.
            p.oldPosition = c - s;
        }
    }
    if (!trigger || p.mDying)
        return;
    const Orvel::Vector2 a = WindMath::normalisedOrRaw(sum / count);
    const Orvel::Vector2 w = WindMath::normalisedOrRaw(s + a);
    // Only the direction changes: a step (0.3, 0) with mean direction (0, 1) becomes about (0.09,
    // 0.29), still 0.3 long.
    p.oldPosition = p.position - w * s.length();
}

void WindParticleSet::updateParticles(float dt)
{
    const bool flocking = mWorld == nullptr || !mWorld->isBonusLevel();
    for (int i = 0; i <= mHighestIndex; ++i)
    {
        WindParticle& p = mParticles[size_t(i)];
        if (!p.alive)
            continue;
        // A life of zero or less means no limit, so ending a particle takes a small positive life.
        if (p.lifeLeft > 0.0f)
        {
            p.lifeLeft -= dt;
            if (p.lifeLeft <= 0.0f)
            {
                removeParticle(i);
                continue;
            }
        }
        if (flocking)
            _flock(p);
        integrateWindParticle(p, mIntegrator.mDamping, dt);
    }
    // Cleared only after the full pass, so that later particles still see the flags of earlier
    // ones.
    for (int i = 0; i <= mHighestIndex; ++i)
        mParticles[size_t(i)].mAlignTrigger = false;
}

void WindParticleSet::_updateTrailAndTurn(WindParticle& p)
{
    const Orvel::Vector2 s = p.step();
    const float e = WindMath::estimatedLength(s);
    const Orvel::Vector2 u = WindMath::normalisedOrRaw(s);

    // Sideways wander of the drawn head; a deflected particle that is not curling holds still.
    float offset = 0.0f;
    if (!p.mTurning || p.mCurling)
    {
        // Slow particles wander wider: a step of 0.1 with amplitude 1 gives 1.0, a step of 0.05 is
        // capped at 1.5.
        const float amplitude = e > 0.0f ? std::clamp(0.1f / e * p.mWanderAmplitude, 0.8f, 1.5f) : 1.5f;
        offset = std::sin(p.mWanderPhase * 0.5f
                          + p.mDistanceTravelled * 0.05f * p.mWanderFrequency * std::numbers::pi_v<float>)
            * amplitude;
    }
    p.mHeadPosition = p.position + Orvel::Vector2(-u.y, u.x) * offset;

    // Runs from the back so that each entry is copied before it is overwritten.
    for (size_t k = p.mOldPositions.size() - 1; k >= 1; --k)
        p.mOldPositions[k] = p.mOldPositions[k - 1];
    // Entry 0 still holds the previous position here, so the distance must be added before it is
    // replaced.
    p.mDistanceTravelled += WindMath::estimatedLength(p.position - p.mOldPositions[0].mPosition);
    p.mOldPositions[0] = {p.position, p.mHeadPosition};

    if (p.mTurnTrigger)
    {
        const float rate = p.mCurling ? std::clamp(0.07f * e, 0.022f, 0.12f) : 0.2f;
        p.mTurnRate = p.mTurnDirection == WindParticle::TD_Clockwise
            ? -rate
            : (p.mTurnDirection == WindParticle::TD_CounterClockwise ? rate : 0.0f);
        p.mTurnTrigger = false;
        p.mTurning = true;
    }
    if (p.mTurning)
    {
        // Maps step lengths 0.05 to 0.6 onto 0 to 1. At 0.325, k is 0.5, and a curling particle
        // keeps 0.825 of its alpha per call.
        const float k = e > 0.05f ? (std::min(0.6f, e) - 0.05f) / 0.55f : 0.0f;
        if (p.mCurling)
        {
            p.mTurnRate *= 1.1f;
            p.mAlpha *= std::clamp(0.95f - 0.25f * k, 0.7f, 0.95f);
        }
        else
        {
            p.mTurnRate *= std::clamp(1.1f - 0.2f * k, 0.9f, 1.1f);
            p.mAlpha *= std::clamp(0.965f - 0.085f * k, 0.88f, 0.965f);
        }
    }
    // Takes effect at the next integration, which continues along the rotated step at the same
    // speed.
    if (p.mTurnRate != 0.0f)
        p.oldPosition = p.position - WindMath::rotated(s, p.mTurnRate);
}

void WindParticleSet::updateWindParticles(float frameDt)
{
    updateParticles(frameDt);
    if (mLiveCount == 0)
        return;
    const int highest = mHighestIndex;
    for (int i = 0; i <= highest; ++i)
    {
        if (mParticles[size_t(i)].alive)
            _updateTrailAndTurn(mParticles[size_t(i)]);
    }
}

} // namespace Dadez
