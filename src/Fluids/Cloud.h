// A cloud: a connected group of cloud particles and the cloud-water particles it holds. A cloud
// holds at most as many water particles as it has cloud particles.
#pragma once

#include <vector>

#include "Animation/Curve.h"
#include "Containers/SharedPtr.h"
#include "Fluids/FluidPool.h"
#include "Math/Color.h"
#include "Math/Vector2.h"

namespace Dadez
{

class FluidParticle;

class Cloud : public FluidPool
{
public:
    // Requests the bounce curve from the curve manager.
    Cloud();
    // Shares a bounce curve already requested (the tracker asks once for all its slots).
    explicit Cloud(const Orvel::SharedPtr<Orvel::Curve>& bounceCurve)
        : mBounceCurve(bounceCurve)
    {
    }

    // The curve every cloud bounces along.
    static Orvel::SharedPtr<Orvel::Curve> requestBounceCurve();

    void reset();
    void addCloudParticle(FluidParticle* particle);
    // Adds every particle of the other cloud, in its order, as addCloudParticle would, and resets
    // the other cloud.
    void takeParticlesOf(Cloud& other);
    void addWaterToCloud(FluidParticle* particle);

    bool isFull() const { return mWaterParticles.size() == mParticles.size(); }
    int capcityRemaining() const
    {
        return static_cast<int>(mParticles.size()) - static_cast<int>(mWaterParticles.size());
    }
    float percentageFull() const;
    bool hasWater() const { return mHasWater; }
    bool isBurning() const { return mIsBurning; }
    void setBurning(bool burning) { mIsBurning = burning; }

    // Marks the lowest live, unconsumed water particle consumed and returns it; null when none.
    FluidParticle* consumeLowestWaterParticle();
    // Pulls the cloud's water within the radius toward the target with a damped spring.
    void magnetFluidsToPosition(const Orvel::Vector2& target, float radius);

    void bounceCloud();
    void updateCloudBounce(float dt);
    void update(float dt) { updateCloudBounce(dt); }

    bool mActive = false;
    bool mHasWater = false;
    bool mIsBurning = false;
    Orvel::SharedPtr<Orvel::Curve> mBounceCurve;
    std::vector<FluidParticle*> mWaterParticles; // not owned

private:
    float _bounceCurveAt(float t) const;
};

} // namespace Dadez
