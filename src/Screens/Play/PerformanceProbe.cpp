/*
 * Measures the frame rate in passes after a warm-up and settles a graphics level from it. A pass
 * that is too slow lowers the tier and starts another, until one is fast enough or a tier below 2
 * is too slow, which ends at level 0. Once finished, further frames change nothing.
 */
#include "Screens/Play/PerformanceProbe.h"

namespace Dadez
{

int PerformanceProbe::memoryClassForTier(int tier)
{
    if (tier >= 4)
        return 512;
    return tier == 2 ? 128 : 64;
}

int PerformanceProbe::_lowerTier(int tier)
{
    return tier >= 3 ? 2 : 1;
}

// With 50 and 20 ms held, a 30 ms frame replaces only the 20, while a 60 ms frame moves the 50 to
// second place.
void PerformanceProbe::_noteFrame(float dt)
{
    if (dt <= mSecondLongest)
        return;
    if (dt <= mLongest)
        mSecondLongest = dt;
    else
    {
        mSecondLongest = mLongest;
        mLongest = dt;
    }
}

PerformanceProbe::Outcome PerformanceProbe::frame(float dt)
{
    if (mFinished)
        return Outcome::Finished;
    mElapsed += dt;
    mFrameCount += 1;
    if (!mWarmedUp)
    {
        if (mElapsed < kWarmUp)
            return Outcome::Measuring;
        mElapsed = 0.0f;
        mFrameCount = 0;
        mWarmedUp = true;
    }
    _noteFrame(dt);
    if (mElapsed < kPassLength)
        return Outcome::Measuring;

    // The two longest frames are left out of the average; a pass made only of them counts as slow.
    const float measured = mElapsed - mLongest - mSecondLongest;
    // If 62 frames took 1.2 s and the two longest 0.1 s each, this gives 60 / 1.0 = 60 frames a
    // second.
    mLastAverage = measured > 0.0f ? static_cast<float>(mFrameCount - 2) / measured : 0.0f;
    if (mLastAverage <= kTooSlow)
    {
        if (mTier < 2)
        {
            mGraphicsLevel = 0;
            mFinished = true;
            return Outcome::Finished;
        }
        mTier = _lowerTier(mTier);
        // mWarmedUp stays set, so the next pass starts measuring without another warm-up.
        mElapsed = 0.0f;
        mFrameCount = 0;
        return Outcome::Lowered;
    }
    mTargetFramerate = mLastAverage > kHighRate;
    mTargetChosen = true;
    mGraphicsLevel = mTier;
    mFinished = true;
    return Outcome::Finished;
}

} // namespace Dadez
