#include "Fluids/Cloud.h"

#include <algorithm>
#include <cmath>

#include "Animation/CurveManager.h"
#include "Fluids/FluidParticle.h"
#include "Math/VectorTools.h"

namespace Dadez
{

namespace
{

constexpr const char* kBounceCurvePath = "/Dadez/Curves/zero_to_one_with_bounce.xml";
constexpr float kBounceStartTimer = 0.1f;
constexpr float kBounceLength = 2.0f;
constexpr float kBounceGrowth = 0.18f;
constexpr float kBounceTop = 1.18f;

Orvel::AABB boxOf(const FluidParticle& particle)
{
    const Orvel::Vector2 half = particle.mSize * 0.5f;
    return Orvel::AABB(particle.mPos - half, particle.mPos + half);
}

// Two floats (x, y) in the low lanes of a vector, the others zero; a lane mask of comparisons.
using CornerLanes = float __attribute__((vector_size(16)));
using CornerMask = int32_t __attribute__((vector_size(16)));

CornerLanes lanesOf(const Orvel::Vector2& v)
{
    return CornerLanes{v.x, v.y, 0.0f, 0.0f};
}

// Both axes of a valid box grown to a corner as AABB::expandToInclude grows it (below the minimum
// moves the minimum, else above the maximum moves the maximum; a NaN moves neither), by selects
// on vector lanes: whether a particle widens its cloud's box is as good as random to the branch
// predictor, and the lane masks stay in the vector registers (selects built from integer masks
// waited on moves between the two register files).
[[gnu::always_inline]] inline void growCorners(CornerLanes& low, CornerLanes& high, CornerLanes value)
{
    const CornerMask below = value < low;
    const CornerMask above = ~below & (value > high);
    low = below ? value : low;
    high = above ? value : high;
}

// The bounds grown to include the particle's box, as AABB::expandToInclude(box) does. Inline: the
// cloud join adds every cloud particle to its cloud every step.
[[gnu::always_inline]] inline void includeBox(Orvel::AABB& bounds, const Orvel::AABB& box)
{
    if (!bounds.mValid)
    {
        bounds.expandToInclude(box);
        return;
    }
    CornerLanes low = lanesOf(bounds.mMin);
    CornerLanes high = lanesOf(bounds.mMax);
    growCorners(low, high, lanesOf(box.mMin));
    growCorners(low, high, lanesOf(box.mMax));
    bounds.mMin = Orvel::Vector2(low[0], low[1]);
    bounds.mMax = Orvel::Vector2(high[0], high[1]);
}

} // namespace

Cloud::Cloud()
    : mBounceCurve(requestBounceCurve())
{
}

Orvel::SharedPtr<Orvel::Curve> Cloud::requestBounceCurve()
{
    Orvel::SharedPtr<Orvel::Curve> curve;
    Orvel::CurveManager::getManager()->getCurve(curve, kBounceCurvePath, Orvel::SharedPtr<Orvel::Callback>());
    return curve;
}

void Cloud::reset()
{
    mActive = false;
    mHasWater = false;
    mIsBurning = false;
    mWaterParticles.clear();
    mParticles.clear();
    mBounds.clear();
}

void Cloud::addCloudParticle(FluidParticle* particle)
{
    if (!particle)
        return;
    mParticles.push_back(particle);
    particle->mPool = this;
    const Orvel::AABB box = boxOf(*particle);
    if (mParticles.size() == 1)
        mBounds = box;
    else
        includeBox(mBounds, box);
    mBounds.mValid = 1;
}

void Cloud::takeParticlesOf(Cloud& other)
{
    std::vector<FluidParticle*>& mine = mParticles;
    std::vector<FluidParticle*>& theirs = other.mParticles;
    const size_t first = mine.size();
    // The list that already has room for both takes them (this cloud's first), so that clouds
    // joining step after step in other slots do not grow a list each time.
    if (mine.capacity() < first + theirs.size() && theirs.capacity() >= first + theirs.size())
    {
        theirs.insert(theirs.begin(), mine.begin(), mine.end());
        mine.swap(theirs);
    }
    else
        mine.insert(mine.end(), theirs.begin(), theirs.end());
    for (size_t k = first; k < mine.size(); ++k)
    {
        FluidParticle* particle = mine[k];
        particle->mPool = this;
        const Orvel::AABB box = boxOf(*particle);
        if (k == 0)
            mBounds = box;
        else
            includeBox(mBounds, box);
    }
    if (!mine.empty())
        mBounds.mValid = 1;
    other.reset();
}

void Cloud::addWaterToCloud(FluidParticle* particle)
{
    if (!particle || mWaterParticles.size() >= mParticles.size())
        return;
    mWaterParticles.push_back(particle);
    mHasWater = true;
    particle->mPool = this;
}

float Cloud::percentageFull() const
{
    if (mParticles.empty())
        return 0.0f;
    return static_cast<float>(mWaterParticles.size()) / static_cast<float>(mParticles.size());
}

FluidParticle* Cloud::consumeLowestWaterParticle()
{
    FluidParticle* lowest = nullptr;
    int available = 0;
    for (FluidParticle* particle : mWaterParticles)
    {
        if (!particle->mAlive || particle->mConsumed)
            continue;
        ++available;
        if (!lowest || particle->mPos.y < lowest->mPos.y)
            lowest = particle;
    }
    if (!lowest)
    {
        mHasWater = false;
        return nullptr;
    }
    lowest->mConsumed = true;
    if (available == 1)
        mHasWater = false;
    return lowest;
}

void Cloud::magnetFluidsToPosition(const Orvel::Vector2& target, float radius)
{
    const float radiusSquared = radius * radius;
    for (FluidParticle* particle : mWaterParticles)
    {
        if (!particle->mAlive)
            continue;
        const float distanceSquared = (particle->mPos - target).lengthSquared();
        if (distanceSquared > radiusSquared)
            continue;
        const float distance = std::sqrt(distanceSquared);
        particle->mForce += Orvel::VectorTools::calculateSpringForce(
            particle->mPos, particle->mVelocity, target, Orvel::Vector2::Zero, 0.9f * distance, 30.0f, 1.0f);
    }
}

float Cloud::_bounceCurveAt(float t) const
{
    // Without the curve file the bounce eases linearly.
    if (!mBounceCurve || mBounceCurve.get() == Orvel::CurveManager::EmptyCurve.get())
        return t;
    return mBounceCurve->evaluate(t);
}

void Cloud::bounceCloud()
{
    for (FluidParticle* particle : mParticles)
    {
        if (particle->mBounceTimer != 0.0f)
            continue;
        particle->mBounceTimer = kBounceStartTimer;
        particle->mBounceScale = kBounceTop - kBounceGrowth * _bounceCurveAt(0.05f);
    }
}

void Cloud::updateCloudBounce(float dt)
{
    for (FluidParticle* particle : mParticles)
    {
        if (!(particle->mBounceTimer > 0.0f))
            continue;
        particle->mBounceTimer += dt;
        particle->mBounceScale
            = kBounceTop - kBounceGrowth * _bounceCurveAt(std::min(particle->mBounceTimer / kBounceLength, 1.0f));
        if (particle->mBounceTimer >= kBounceLength)
            particle->mBounceTimer = 0.0f;
    }
}

} // namespace Dadez
