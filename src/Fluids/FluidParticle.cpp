#include "Fluids/FluidParticle.h"

#include <algorithm>

#include "Data/DadezConstants.h"

namespace Dadez
{

namespace
{

// Moves value toward target by at most maxStep; true when it moved.
bool easeToward(float& value, float target, float maxStep)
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

} // namespace

void FluidParticle::update(float dt)
{
    if (easeToward(mRadius, mTargetRadius, 1.8f * dt))
        mInvRadius = 1.0f / mRadius;
    easeToward(mSize.x, mTargetSize.x, 0.8f * dt);
    easeToward(mSize.y, mTargetSize.y, 0.8f * dt);
}

Orvel::Color FluidParticle::getColor() const
{
    if (mFluidType < 0 || mFluidType >= DadezConstants::NUM_FLUID_TYPES)
        return Orvel::Color::Black;
    return DadezConstants::FluidDescriptions[mFluidType].particleColor;
}

} // namespace Dadez
