// One particle of a fluid. Records live in fixed pool slots for the whole life of the solver, so
// pointers to them stay valid; holders test mAlive (and mFrozen) before use. The level world and the
// objects read and write these fields directly.
#pragma once

#include <algorithm>

#include "Math/Color.h"
#include "Math/Vector2.h"

namespace Dadez
{

class FluidPool;

class FluidParticle
{
public:
    static constexpr int kTrailLength = 8;

    FluidParticle() = default;
    FluidParticle(const FluidParticle&) = default;
    FluidParticle& operator=(const FluidParticle&) = default;
    virtual ~FluidParticle() = default;

    // Eases the interaction radius and the draw size toward their targets (inline: the
    // integration calls it for every particle of every step).
    void update(float dt)
    {
        easeRadius(dt);
        easeSize(mSize, dt);
    }
    void easeRadius(float dt)
    {
        if (easeToward(mRadius, mTargetRadius, 1.8f * dt))
            mInvRadius = 1.0f / mRadius;
    }
    // Eases `size` (the draw size, or a copy of it held by the caller) toward the target size.
    void easeSize(Orvel::Vector2& size, float dt) const
    {
        easeToward(size.x, mTargetSize.x, 0.8f * dt);
        easeToward(size.y, mTargetSize.y, 0.8f * dt);
    }

    // Whether six values are all finite: x - x is 0 for a finite x and NaN otherwise, and a NaN
    // makes the sum NaN. No branch per value, as every particle is tested twice a step.
    static bool allFinite(float a, float b, float c, float d, float e, float f)
    {
        return (a - a) + (b - b) + (c - c) + (d - d) + (e - e) + (f - f) == 0.0f;
    }
    // Whether the position, the last position and the velocity are all finite.
    bool hasFiniteMotion() const
    {
        return allFinite(mPos.x, mPos.y, mOldPos.x, mOldPos.y, mVelocity.x, mVelocity.y);
    }

    // The particle colour of the particle's fluid, from the shared fluid table.
    Orvel::Color getColor() const;

    Orvel::Vector2 mPos;
    Orvel::Vector2 mOldPos;
    Orvel::Vector2 mVelocity;
    Orvel::Vector2 mForce;
    Orvel::Vector2 mSize{1.0f, 1.0f};
    float mMass = 0.0f;
    float mInvMass = 0.0f;
    float mOrphanTimer = -1.0f;
    bool mAlive = false;
    bool mSlotFlagA = false;
    bool mSlotFlagB = true;
    Orvel::Vector2 mTargetSize{1.0f, 1.0f};
    Orvel::Vector2 mTrail[kTrailLength];
    float mDensity = 0.0f;
    float mNearDensity = 0.0f;
    float mTemperature = 0.0f;
    float mTint = 0.0f;
    int mDrawGroup = 0;
    int mCellIndex = 0;
    float mBounceScale = 1.0f;
    float mBounceTimer = 0.0f;
    bool mConsumed = false;
    int mSlotIndex = -1;
    int mFluidType = 0;
    float mRadius = 0.0f;
    float mInvRadius = 0.0f;
    float mTargetRadius = 0.0f;
    FluidPool* mPool = nullptr;
    // The cloud the particle belonged to when the cloud tracker last forgot every membership (at the
    // start of a world step): during the step's pair pass it tells which clouds were apart.
    const FluidPool* mLastStepPool = nullptr;
    bool mFrozen = false;
    bool mBurning = false;
    bool mVacuumed = false;

private:
    // Moves value toward target by at most maxStep; true when it moved.
    static bool easeToward(float& value, float target, float maxStep)
    {
        if (value < target)
        {
            value += std::min(maxStep, target - value);
            return true;
        }
        if (value > target)
        {
            value -= std::min(maxStep, value - target);
            return true;
        }
        return false;
    }
};

} // namespace Dadez
